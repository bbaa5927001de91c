/*
 * Gives each activity kind its snake case text, which is also its id and the input to its hash.
 * Changing a text here therefore changes all three.
 */
#include "KavloCore/Domain/TaskActivityKind.h"

namespace kavlo {

QString toRawValue(TaskActivityKind kind)
{
    // With no default label, a compiler can warn when a new enumerator lacks a case. That matters
    // because reaching Q_UNREACHABLE is undefined behaviour in a release build; the return after
    // it gives no fallback to rely on.
    switch (kind) {
    case TaskActivityKind::taskCreated:
        return QStringLiteral("task_created");
    case TaskActivityKind::taskUpdated:
        return QStringLiteral("task_updated");
    case TaskActivityKind::taskStatusChanged:
        return QStringLiteral("task_status_changed");
    case TaskActivityKind::taskPriorityChanged:
        return QStringLiteral("task_priority_changed");
    case TaskActivityKind::subtaskAdded:
        return QStringLiteral("subtask_added");
    case TaskActivityKind::subtaskUpdated:
        return QStringLiteral("subtask_updated");
    case TaskActivityKind::subtaskCompleted:
        return QStringLiteral("subtask_completed");
    case TaskActivityKind::subtaskReopened:
        return QStringLiteral("subtask_reopened");
    case TaskActivityKind::subtaskRemoved:
        return QStringLiteral("subtask_removed");
    case TaskActivityKind::attachmentAdded:
        return QStringLiteral("attachment_added");
    case TaskActivityKind::attachmentRemoved:
        return QStringLiteral("attachment_removed");
    }
    Q_UNREACHABLE();
    return {};
}

QString id(TaskActivityKind kind)
{
    return toRawValue(kind);
}

} // namespace kavlo
