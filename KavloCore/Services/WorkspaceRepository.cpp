/*
 * Gives the optional workspace operations bodies that touch no state and end in an error naming
 * the operation, thrown by one shared helper.
 */
#include "KavloCore/Services/WorkspaceRepository.h"

#include "KavloCore/Services/RepositoryOperationUnsupportedError.h"

namespace kavlo {

using detail::unsupportedOperation;

QCoro::Task<QList<WorkspaceMember>> WorkspaceRepository::workspaceMembers(QUuid, std::stop_token)
{
    // The template argument only gives `co_return` an expression of the task's result type; the
    // helper throws before any list exists.
    co_return unsupportedOperation<QList<WorkspaceMember>>(QStringLiteral("Workspace member role resolution"));
}

QCoro::Task<WorkspaceMember> WorkspaceRepository::updateMemberRole(QUuid, QUuid, WorkspaceRole)
{
    co_return unsupportedOperation<WorkspaceMember>(QStringLiteral("Workspace member role updates"));
}

QCoro::Task<> WorkspaceRepository::removeMember(QUuid, QUuid)
{
    // The helper's default type is void, which fits `Task<>`. Without `co_return` this would be a
    // plain function, and the error would escape at the call instead of at `co_await`.
    co_return unsupportedOperation(QStringLiteral("Workspace member removal"));
}

QCoro::Task<> WorkspaceRepository::leaveWorkspace(QUuid)
{
    co_return unsupportedOperation(QStringLiteral("Leaving workspaces"));
}

QCoro::Task<Workspace> WorkspaceRepository::archiveWorkspace(QUuid)
{
    co_return unsupportedOperation<Workspace>(QStringLiteral("Workspace archiving"));
}

QCoro::Task<Workspace> WorkspaceRepository::restoreWorkspace(QUuid)
{
    co_return unsupportedOperation<Workspace>(QStringLiteral("Workspace restore"));
}

QCoro::Task<QList<Workspace>> WorkspaceRepository::archivedWorkspacesManageableByCurrentUser()
{
    // Failing, rather than returning an empty list, keeps "not supported" distinct from "nothing
    // archived".
    co_return unsupportedOperation<QList<Workspace>>(QStringLiteral("Archived workspace management"));
}

} // namespace kavlo
