#pragma once
//! The live scaffold's workspaces, memberships and member administration, forwarded to the
//! scaffold store.

#include "KavloCore/Services/WorkspaceRepository.h"
#include "KavloData/LiveScaffold/LiveScaffoldWorkspaceStore.h"

#include <memory>

namespace kavlo {

// Every operation is the store's, with the caller's arguments; its errors pass through unchanged.
class ScaffoldWorkspaceRepository final : public WorkspaceRepository {
public:
    explicit ScaffoldWorkspaceRepository(std::shared_ptr<LiveScaffoldWorkspaceStore> store);

    QCoro::Task<QList<Workspace>> workspaces(QUuid userID) override;
    QCoro::Task<QList<WorkspaceMembership>> memberships(QUuid userID) override;
    QCoro::Task<QList<UserProfile>> members(QUuid workspaceID) override;
    QCoro::Task<QList<WorkspaceMember>> workspaceMembers(QUuid workspaceID) override;
    QCoro::Task<std::optional<QString>> inviteToken(QUuid workspaceID) override;
    QCoro::Task<WorkspaceMember> updateMemberRole(QUuid workspaceID, QUuid memberID, WorkspaceRole role) override;
    QCoro::Task<> removeMember(QUuid workspaceID, QUuid memberID) override;
    QCoro::Task<> leaveWorkspace(QUuid workspaceID) override;
    QCoro::Task<Workspace> archiveWorkspace(QUuid workspaceID) override;
    QCoro::Task<Workspace> restoreWorkspace(QUuid workspaceID) override;
    QCoro::Task<QList<Workspace>> archivedWorkspacesManageableByCurrentUser() override;
    QCoro::Task<Workspace> createWorkspace(WorkspaceSetupDraft draft) override;
    QCoro::Task<Workspace> joinWorkspace(QString inviteToken) override;

private:
    std::shared_ptr<LiveScaffoldWorkspaceStore> m_store;
};

} // namespace kavlo
