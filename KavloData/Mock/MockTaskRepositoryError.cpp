/*
 * Supplies the fixed text for each preview project and task failure: the constructor looks the
 * message up by kind for the KavloError base, then keeps the kind for comparison and hashing.
 */
#include "KavloData/Mock/MockTaskRepositoryError.h"

#include <QString>

namespace kavlo {

namespace {

QString message(MockTaskRepositoryError::Kind kind)
{
    // There is no default label, so a compiler with switch warnings can point out a kind added to
    // the enum but not given a text here.
    switch (kind) {
    case MockTaskRepositoryError::Kind::taskNotFound:
        return QStringLiteral("Select a task to continue.");
    case MockTaskRepositoryError::Kind::taskDeletePermissionDenied:
        return QStringLiteral("Only the task creator or workspace owners/admins can delete tasks.");
    case MockTaskRepositoryError::Kind::workspaceAccessDenied:
        return QStringLiteral("This workspace is not available to the preview user.");
    case MockTaskRepositoryError::Kind::projectNotFound:
        return QStringLiteral("Select a project to continue.");
    case MockTaskRepositoryError::Kind::projectManagementPermissionDenied:
        return QStringLiteral("Only workspace owners and admins can manage projects.");
    case MockTaskRepositoryError::Kind::projectNameRequired:
        return QStringLiteral("Enter a project name to continue.");
    case MockTaskRepositoryError::Kind::projectNameDuplicate:
        return QStringLiteral("A project with that name already exists.");
    case MockTaskRepositoryError::Kind::projectDeleteLastProjectDenied:
        return QStringLiteral("Keep at least one project in this workspace.");
    case MockTaskRepositoryError::Kind::projectDeleteHasTasks:
        return QStringLiteral("Move or delete tasks in this project before deleting it.");
    }
    // Reached only if kind holds a value outside the enumerators, which callers must not pass; the
    // return satisfies compilers that still expect a value.
    Q_UNREACHABLE();
    return {};
}

} // namespace

MockTaskRepositoryError::MockTaskRepositoryError(Kind kind)
    : KavloError(message(kind))
    , m_kind(kind)
{
}

} // namespace kavlo
