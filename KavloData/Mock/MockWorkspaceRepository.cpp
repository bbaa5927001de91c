/*
 * Answers workspace calls by running the matching store call inside a coroutine. Nothing here
 * awaits, so each store call runs in one go, and what it throws is captured in the task and
 * reaches whoever awaits it. The repository keeps no data of its own; repositories given the same
 * store see each other's changes.
 */
#include "KavloData/Mock/MockWorkspaceRepository.h"

namespace kavlo {

MockWorkspaceRepository::MockWorkspaceRepository(std::shared_ptr<KavloMockStore> store)
    : m_store(std::move(store))
{
    // Checks the member because the parameter is empty after the move. Release builds drop the
    // assertion, and the methods below dereference the pointer unchecked, so callers must pass a
    // store.
    Q_ASSERT(m_store);
}

QCoro::Task<QList<Workspace>> MockWorkspaceRepository::workspaces(QUuid userID)
{
    co_return m_store->workspaces(userID);
}

QCoro::Task<QList<WorkspaceMembership>> MockWorkspaceRepository::memberships(QUuid userID)
{
    co_return m_store->memberships(userID);
}

QCoro::Task<QList<UserProfile>> MockWorkspaceRepository::members(QUuid workspaceID)
{
    co_return m_store->members(workspaceID);
}

QCoro::Task<QList<WorkspaceMember>> MockWorkspaceRepository::workspaceMembers(QUuid workspaceID)
{
    co_return m_store->workspaceMembers(workspaceID);
}

QCoro::Task<std::optional<QString>> MockWorkspaceRepository::inviteToken(QUuid workspaceID)
{
    co_return m_store->inviteToken(workspaceID);
}

QCoro::Task<WorkspaceMember> MockWorkspaceRepository::updateMemberRole(
    QUuid workspaceID, QUuid memberID, WorkspaceRole role)
{
    co_return m_store->updateMemberRole(workspaceID, memberID, role);
}

QCoro::Task<> MockWorkspaceRepository::removeMember(QUuid workspaceID, QUuid memberID)
{
    m_store->removeMember(workspaceID, memberID);
    // Makes this body a coroutine; without it a store error would be thrown at the call itself
    // instead of through the task.
    co_return;
}

QCoro::Task<> MockWorkspaceRepository::leaveWorkspace(QUuid workspaceID)
{
    m_store->leaveWorkspace(workspaceID);
    co_return;
}

QCoro::Task<Workspace> MockWorkspaceRepository::archiveWorkspace(QUuid workspaceID)
{
    co_return m_store->archiveWorkspace(workspaceID);
}

QCoro::Task<Workspace> MockWorkspaceRepository::restoreWorkspace(QUuid workspaceID)
{
    co_return m_store->restoreWorkspace(workspaceID);
}

QCoro::Task<QList<Workspace>> MockWorkspaceRepository::archivedWorkspacesManageableByCurrentUser()
{
    co_return m_store->archivedWorkspacesManageableByCurrentUser();
}

QCoro::Task<Workspace> MockWorkspaceRepository::createWorkspace(WorkspaceSetupDraft draft)
{
    co_return m_store->createWorkspace(draft);
}

// The token goes to the store as given, with no trimming or check here.
QCoro::Task<Workspace> MockWorkspaceRepository::joinWorkspace(QString inviteToken)
{
    co_return m_store->joinWorkspace(inviteToken);
}

} // namespace kavlo
