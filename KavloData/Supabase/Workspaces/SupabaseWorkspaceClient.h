#pragma once
//! The live backend's workspace calls: memberships, workspaces, members and the own profile, and the administration of
//! workspaces and their members.

#include "KavloCore/Domain/ProfileUpdateDraft.h"
#include "KavloCore/Domain/UserProfile.h"
#include "KavloCore/Domain/Workspace.h"
#include "KavloCore/Domain/WorkspaceMember.h"
#include "KavloCore/Domain/WorkspaceMembership.h"
#include "KavloCore/Domain/WorkspaceRole.h"
#include "KavloCore/Domain/WorkspaceSetupDraft.h"
#include "KavloCore/Foundation/JsonCoding.h"
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "KavloData/Supabase/Wire/ProfileWorkspaceRecords.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <stop_token>

namespace kavlo {

// Like every area client, it holds nothing but the core: each call goes through the core's
// authenticated wrapper (one shared token refresh, the same answer limits and error mapping), and
// every coroutine keeps the core alive for as long as it runs.
class SupabaseWorkspaceClient final : public std::enable_shared_from_this<SupabaseWorkspaceClient> {
public:
    //! The calls over `core`, which holds the session and sends every request.
    [[nodiscard]] static std::shared_ptr<SupabaseWorkspaceClient> create(std::shared_ptr<SupabaseLiveClient> core);

    [[nodiscard]] const std::shared_ptr<SupabaseLiveClient> &core() const noexcept { return m_core; }

    //! The membership rows of one user ("user_id" filter).
    QCoro::Task<QList<MembershipRow>> membershipRowsForUserID(QUuid userID, std::stop_token stopToken = {});
    //! The membership rows of one workspace ("workspace_id" filter).
    QCoro::Task<QList<MembershipRow>> membershipRows(QUuid workspaceID, std::stop_token stopToken = {});
    //! The workspace rows of `ids` (de-duplicated); no request for none.
    QCoro::Task<QList<WorkspaceRow>> workspaceRows(QList<QUuid> ids, std::stop_token stopToken = {});
    //! The profile rows of `ids` (de-duplicated); no request for none. Never fails: any failure
    //! gives the empty list.
    QCoro::Task<QList<ProfileRow>> bestEffortProfiles(QList<QUuid> ids, std::stop_token stopToken = {});
    //! The user's workspaces that are not archived, once per membership, by name.
    QCoro::Task<QList<Workspace>> workspaces(QUuid userID, std::stop_token stopToken = {});
    //! The user's memberships of workspaces that are not archived, by workspace id.
    QCoro::Task<QList<WorkspaceMembership>> memberships(QUuid userID, std::stop_token stopToken = {});
    //! The profiles of the workspace's members, owners first, then admins, then by name.
    QCoro::Task<QList<UserProfile>> members(QUuid workspaceID, std::stop_token stopToken = {});
    //! The same members with their roles.
    QCoro::Task<QList<WorkspaceMember>> workspaceMembers(QUuid workspaceID, std::stop_token stopToken = {});
    //! Saves the draft as the signed-in user's profile, marked complete now; the user as stored.
    QCoro::Task<UserProfile> updateCurrentUserProfile(ProfileUpdateDraft draft, std::stop_token stopToken = {});
    //! A workspace row with the defaults for the texts the backend left blank.
    [[nodiscard]] static Workspace makeWorkspace(const WorkspaceRow &row);
    //! A member's profile from the membership and, when there is one, the profile row.
    [[nodiscard]] static UserProfile makeMemberProfile(
        const std::optional<ProfileRow> &profile, const MembershipRow &membership);

    // Workspace administration calls
    //! A new workspace from the setup form.
    QCoro::Task<Workspace> createWorkspace(WorkspaceSetupDraft draft, std::stop_token stopToken = {});
    //! The workspace joined with the token (outer blanks removed, nothing else changed).
    QCoro::Task<Workspace> joinWorkspace(QString inviteToken, std::stop_token stopToken = {});
    //! The workspace's invite token; none when the answer holds no text.
    QCoro::Task<std::optional<QString>> inviteToken(QUuid workspaceID, std::stop_token stopToken = {});
    //! The member with the role the backend stored.
    QCoro::Task<WorkspaceMember> updateMemberRole(
        QUuid workspaceID, QUuid memberID, WorkspaceRole role, std::stop_token stopToken = {});
    QCoro::Task<void> removeMember(QUuid workspaceID, QUuid memberID, std::stop_token stopToken = {});
    //! The signed-in user leaves the workspace.
    QCoro::Task<void> leaveWorkspace(QUuid workspaceID, std::stop_token stopToken = {});
    //! Archives or restores, as `path` ("rest/v1/rpc/workspace_archive" or "..._restore") says;
    //! the workspace as it is afterwards.
    QCoro::Task<Workspace> mutateWorkspaceLifecycle(QString path, QUuid workspaceID, std::stop_token stopToken = {});
    //! Every archived workspace the signed-in user may manage, by name, then by id for equal names.
    QCoro::Task<QList<Workspace>> archivedWorkspacesManageableByCurrentUser(std::stop_token stopToken = {});
    //! The text of a procedure answer that carries one: a JSON string as it is, the text found in
    //! a JSON list or object (empty when none), else the body's own text trimmed (empty when it
    //! is not UTF-8). Never fails.
    [[nodiscard]] static QString decodeStringResponse(QByteArrayView bytes);
    //! The text found in one parsed value: a non-blank string (trimmed), a list's first text, an
    //! object's text under the token keys, else its only text entry. (A template only so that
    //! bytes never convert to JSON.)
    template <std::same_as<Json> Value>
    [[nodiscard]] static std::optional<QString> decodeStringResponse(const Value &value)
    {
        return decodeStringResponseValue(value);
    }
    [[nodiscard]] static std::optional<QString> decodeStringResponseValue(const Json &value);

private:
    explicit SupabaseWorkspaceClient(std::shared_ptr<SupabaseLiveClient> core);

    std::shared_ptr<SupabaseLiveClient> m_core;
};

} // namespace kavlo
