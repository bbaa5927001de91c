#pragma once
//! The preview workspaces, memberships and member administration, forwarded to the preview store.

#include "KavloCore/Services/WorkspaceRepository.h"
#include "KavloData/Mock/KavloMockStore.h"

#include <memory>

namespace kavlo {

// Every operation is the store's, with the caller's arguments unchanged (a user id is never
// replaced by the store's current user). Errors are the store's, unchanged
// (WorkspaceSetupRepositoryError, MockAccessError).
class MockWorkspaceRepository final : public WorkspaceRepository {
public:
    explicit MockWorkspaceRepository(std::shared_ptr<KavloMockStore> store);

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
    std::shared_ptr<KavloMockStore> m_store;
};

} // namespace kavlo
