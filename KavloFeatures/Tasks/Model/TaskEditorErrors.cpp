/*
 * Gives each refusal kind of the task and project editors its user-facing sentence. The
 * constructors look the sentence up and hand it to the KavloError base, then keep the kind, which
 * is what equality compares.
 */
#include "KavloFeatures/Tasks/Model/TaskEditorErrors.h"

namespace kavlo {

namespace {

QString taskEditorDescription(TaskEditorMutationError::Kind kind)
{
    switch (kind) {
    case TaskEditorMutationError::Kind::titleRequired:
        return QStringLiteral("Enter a task title to continue.");
    case TaskEditorMutationError::Kind::projectRequired:
        return QStringLiteral("Select a project to continue.");
    case TaskEditorMutationError::Kind::taskNotFound:
        return QStringLiteral("Select a task to continue.");
    }
    // The switch has no default, so a compiler can warn about an unhandled kind. A value outside
    // the enum must not get here, as Q_UNREACHABLE() makes that undefined behaviour.
    Q_UNREACHABLE();
    return {};
}

QString projectEditorDescription(ProjectEditorMutationError::Kind kind)
{
    switch (kind) {
    case ProjectEditorMutationError::Kind::nameRequired:
        return QStringLiteral("Enter a project name to continue.");
    case ProjectEditorMutationError::Kind::projectNotFound:
        return QStringLiteral("Select a project to continue.");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace

TaskEditorMutationError::TaskEditorMutationError(Kind kind)
    : KavloError(taskEditorDescription(kind))
    , m_kind(kind)
{
}

ProjectEditorMutationError::ProjectEditorMutationError(Kind kind)
    : KavloError(projectEditorDescription(kind))
    , m_kind(kind)
{
}

} // namespace kavlo
