#pragma once
//! Workspaces, members and their administration on the live backend.

#include "KavloCore/Services/WorkspaceRepository.h"

#include <memory>

namespace kavlo {

class SupabaseWorkspaceClient;

// Holds the one shared client and nothing else, and implements every operation (none falls back
// to the interface's "unsupported" default). Errors are the client's, passed on unchanged.
class SupabaseWorkspaceRepository final : public WorkspaceRepository {
public:
    explicit SupabaseWorkspaceRepository(std::shared_ptr<SupabaseWorkspaceClient> client);

    [[nodiscard]] const std::shared_ptr<SupabaseWorkspaceClient> &client() const noexcept { return m_client; }

    QCoro::Task<QList<Workspace>> workspaces(QUuid userID, std::stop_token stopToken = {}) override;
    QCoro::Task<QList<WorkspaceMembership>> memberships(QUuid userID, std::stop_token stopToken = {}) override;
    QCoro::Task<QList<UserProfile>> members(QUuid workspaceID) override;
    QCoro::Task<QList<WorkspaceMember>> workspaceMembers(QUuid workspaceID, std::stop_token stopToken = {}) override;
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
    std::shared_ptr<SupabaseWorkspaceClient> m_client;
};

} // namespace kavlo
