#include "KavloData/LiveScaffold/ScaffoldWorkspaceRepository.h"

namespace kavlo {

ScaffoldWorkspaceRepository::ScaffoldWorkspaceRepository(std::shared_ptr<LiveScaffoldWorkspaceStore> store)
    : m_store(std::move(store))
{
    Q_ASSERT(m_store);
}

QCoro::Task<QList<Workspace>> ScaffoldWorkspaceRepository::workspaces(QUuid userID)
{
    co_return m_store->workspaces(userID);
}

QCoro::Task<QList<WorkspaceMembership>> ScaffoldWorkspaceRepository::memberships(QUuid userID)
{
    co_return m_store->memberships(userID);
}

QCoro::Task<QList<UserProfile>> ScaffoldWorkspaceRepository::members(QUuid workspaceID)
{
    co_return m_store->members(workspaceID);
}

QCoro::Task<QList<WorkspaceMember>> ScaffoldWorkspaceRepository::workspaceMembers(QUuid workspaceID)
{
    co_return m_store->workspaceMembers(workspaceID);
}

QCoro::Task<std::optional<QString>> ScaffoldWorkspaceRepository::inviteToken(QUuid workspaceID)
{
    co_return m_store->inviteToken(workspaceID);
}

QCoro::Task<WorkspaceMember> ScaffoldWorkspaceRepository::updateMemberRole(
    QUuid workspaceID, QUuid memberID, WorkspaceRole role)
{
    co_return m_store->updateMemberRole(workspaceID, memberID, role);
}

QCoro::Task<> ScaffoldWorkspaceRepository::removeMember(QUuid workspaceID, QUuid memberID)
{
    m_store->removeMember(workspaceID, memberID);
    co_return;
}

QCoro::Task<> ScaffoldWorkspaceRepository::leaveWorkspace(QUuid workspaceID)
{
    m_store->leaveWorkspace(workspaceID);
    co_return;
}

QCoro::Task<Workspace> ScaffoldWorkspaceRepository::archiveWorkspace(QUuid workspaceID)
{
    co_return m_store->archiveWorkspace(workspaceID);
}

QCoro::Task<Workspace> ScaffoldWorkspaceRepository::restoreWorkspace(QUuid workspaceID)
{
    co_return m_store->restoreWorkspace(workspaceID);
}

QCoro::Task<QList<Workspace>> ScaffoldWorkspaceRepository::archivedWorkspacesManageableByCurrentUser()
{
    co_return m_store->archivedWorkspacesManageableByCurrentUser();
}

QCoro::Task<Workspace> ScaffoldWorkspaceRepository::createWorkspace(WorkspaceSetupDraft draft)
{
    co_return m_store->createWorkspace(draft);
}

QCoro::Task<Workspace> ScaffoldWorkspaceRepository::joinWorkspace(QString inviteToken)
{
    co_return m_store->joinWorkspace(inviteToken);
}

} // namespace kavlo
