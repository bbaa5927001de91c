/*
 * Maps each task status to its fixed texts: raw value, label and symbol name. No switch has a
 * default, so a compiler with switch warnings on can point out a status that was added but not
 * handled. The raw value is also the identity and the input of the hash, so changing it changes
 * both.
 */
#include "KavloCore/Domain/TaskStatus.h"

namespace kavlo {

QString toRawValue(TaskStatus status)
{
    switch (status) {
    case TaskStatus::todo:
        return QStringLiteral("todo");
    case TaskStatus::inProgress:
        return QStringLiteral("inProgress");
    case TaskStatus::review:
        return QStringLiteral("review");
    case TaskStatus::done:
        return QStringLiteral("done");
    }
    // Reached only when the enum holds a number outside its cases. Qt makes that undefined
    // behaviour in release builds, so the return after it is no fallback.
    Q_UNREACHABLE();
    return {};
}

QString id(TaskStatus status)
{
    return toRawValue(status);
}

QString title(TaskStatus status)
{
    switch (status) {
    case TaskStatus::todo:
        return QStringLiteral("To Do");
    case TaskStatus::inProgress:
        return QStringLiteral("In Progress");
    case TaskStatus::review:
        return QStringLiteral("Review");
    case TaskStatus::done:
        return QStringLiteral("Done");
    }
    Q_UNREACHABLE();
    return {};
}

QString symbol(TaskStatus status)
{
    switch (status) {
    case TaskStatus::todo:
        return QStringLiteral("circle");
    case TaskStatus::inProgress:
        return QStringLiteral("arrow.trianglehead.2.clockwise.rotate.90");
    case TaskStatus::review:
        return QStringLiteral("eye");
    case TaskStatus::done:
        return QStringLiteral("checkmark.circle.fill");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace kavlo
