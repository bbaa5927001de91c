#pragma once
//! Workspaces, memberships, members and their administration: the service interface every
//! backend implements.

#include "KavloCore/Domain/UserProfile.h"
#include "KavloCore/Domain/Workspace.h"
#include "KavloCore/Domain/WorkspaceMember.h"
#include "KavloCore/Domain/WorkspaceMembership.h"
#include "KavloCore/Domain/WorkspaceRole.h"
#include "KavloCore/Domain/WorkspaceSetupDraft.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <optional>
#include <stop_token>

namespace kavlo {

// The member operations take the member's user id, which is also the `id` of their
// WorkspaceMember. Operations with a body here may be left out by an implementation; their
// default fails with RepositoryOperationUnsupportedError (reported through co_await) and does
// nothing else.
class WorkspaceRepository {
public:
    WorkspaceRepository() = default;
    virtual ~WorkspaceRepository() = default;
    Q_DISABLE_COPY_MOVE(WorkspaceRepository)

    //! The workspaces the user belongs to. A stop request abandons the read: the request is
    //! aborted and the call ends with CancellationError.
    virtual QCoro::Task<QList<Workspace>> workspaces(QUuid userID, std::stop_token stopToken = {}) = 0;
    //! The user's memberships; a stop request abandons the read as above.
    virtual QCoro::Task<QList<WorkspaceMembership>> memberships(QUuid userID, std::stop_token stopToken = {}) = 0;
    //! The profiles of the workspace's members.
    virtual QCoro::Task<QList<UserProfile>> members(QUuid workspaceID) = 0;
    //! The members with their roles. Default: "Workspace member role resolution" is unsupported.
    virtual QCoro::Task<QList<WorkspaceMember>> workspaceMembers(QUuid workspaceID, std::stop_token stopToken = {});
    //! The workspace's current invite token; absent when there is none.
    virtual QCoro::Task<std::optional<QString>> inviteToken(QUuid workspaceID) = 0;
    //! The member with the new role. Default: "Workspace member role updates" is unsupported.
    virtual QCoro::Task<WorkspaceMember> updateMemberRole(QUuid workspaceID, QUuid memberID, WorkspaceRole role);
    //! Default: "Workspace member removal" is unsupported.
    virtual QCoro::Task<> removeMember(QUuid workspaceID, QUuid memberID);
    //! The signed-in user leaves the workspace. Default: "Leaving workspaces" is unsupported.
    virtual QCoro::Task<> leaveWorkspace(QUuid workspaceID);
    //! The workspace as archived. Default: "Workspace archiving" is unsupported.
    virtual QCoro::Task<Workspace> archiveWorkspace(QUuid workspaceID);
    //! The workspace as restored. Default: "Workspace restore" is unsupported.
    virtual QCoro::Task<Workspace> restoreWorkspace(QUuid workspaceID);
    //! Archived workspaces the signed-in user may restore. Default: "Archived workspace
    //! management" is unsupported.
    virtual QCoro::Task<QList<Workspace>> archivedWorkspacesManageableByCurrentUser();
    //! The new workspace. The application model derives the draft's slug with
    //! WorkspaceSlugFormatter; in-memory backends apply the rule again.
    virtual QCoro::Task<Workspace> createWorkspace(WorkspaceSetupDraft draft) = 0;
    //! The workspace joined. The token has been read by
    //! WorkspaceInviteTokenFormatter::normalizeJoinInput.
    virtual QCoro::Task<Workspace> joinWorkspace(QString inviteToken) = 0;
};

} // namespace kavlo
