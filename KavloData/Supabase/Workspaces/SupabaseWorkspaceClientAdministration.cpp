// Workspace administration calls of the live client: creating and joining workspaces, invite
// tokens, member roles and removal, leaving, archiving and restoring.

#include "KavloCore/Foundation/DecodingError.h"
#include "KavloData/Supabase/Client/SupabaseDataCall.h"
#include "KavloData/Supabase/Support/SupabaseOrderings.h"
#include "KavloData/Supabase/Workspaces/SupabaseWorkspaceClient.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace kavlo {

// The draft is encoded before the wait, and the answer is read as an object that wraps the rows,
// not as a bare list. Only the first row counts. After the wait only locals and static helpers are
// used, so this object is not needed again.
QCoro::Task<Workspace> SupabaseWorkspaceClient::createWorkspace(WorkspaceSetupDraft draft, std::stop_token stopToken)
{
    SupabaseDataCall call = SupabaseDataCall::procedure(
        QStringLiteral("create_workspace"), encodeWireBody(CreateWorkspaceRequest::make(draft)));
    const WorkspaceRPCResponse response
        = co_await SupabaseDataCall::decoded<WorkspaceRPCResponse>(m_core, std::move(call), stopToken);
    co_return makeWorkspace(firstRowRequired(response.rows));
}

// A blank token is not refused here: it is trimmed to empty text and the request is still made.
// The answer has the same wrapped shape as in createWorkspace.
QCoro::Task<Workspace> SupabaseWorkspaceClient::joinWorkspace(QString inviteToken, std::stop_token stopToken)
{
    JoinWorkspaceWithInviteRequest request;
    // Only the outer blanks go: the token's letter case and every other character are its own.
    request.inviteToken = inviteToken.trimmed();
    SupabaseDataCall call
        = SupabaseDataCall::procedure(QStringLiteral("join_workspace_with_invite"), encodeWireBody(request));
    const WorkspaceRPCResponse response
        = co_await SupabaseDataCall::decoded<WorkspaceRPCResponse>(m_core, std::move(call), stopToken);
    co_return makeWorkspace(firstRowRequired(response.rows));
}

QCoro::Task<std::optional<QString>> SupabaseWorkspaceClient::inviteToken(QUuid workspaceID, std::stop_token stopToken)
{
    SupabaseDataCall call = SupabaseDataCall::procedure(
        QStringLiteral("workspace_invite_token"), encodeWireBody(WorkspaceInviteTokenRequest { workspaceID }));
    // The raw bytes are fetched, not a decoded type, because the token may come as a JSON string,
    // list, object or plain text, which decodeStringResponse tells apart.
    const QByteArray bytes = co_await SupabaseDataCall::send(m_core, std::move(call), stopToken);
    // A JSON string leaves the decoder untrimmed, so it is trimmed here: " ab " gives "ab", and a
    // string of blanks counts as no token.
    const QString token = decodeStringResponse(QByteArrayView(bytes)).trimmed();
    if (token.isEmpty())
        co_return std::nullopt;
    co_return token;
}

QCoro::Task<WorkspaceMember> SupabaseWorkspaceClient::updateMemberRole(
    QUuid workspaceID, QUuid memberID, WorkspaceRole role, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    // The profile lookup after the first wait is a member call, so the frame must own this object
    // until then. shared_from_this throws unless a shared_ptr already owns the client.
    const std::shared_ptr<SupabaseWorkspaceClient> area = shared_from_this();
    SupabaseDataCall call = SupabaseDataCall::procedure(QStringLiteral("workspace_update_member_role"),
        encodeWireBody(WorkspaceMemberRoleUpdateRequest { workspaceID, memberID, toRawValue(role) }));
    const QList<MembershipRow> rows
        = co_await SupabaseDataCall::decoded<QList<MembershipRow>>(self, std::move(call), stopToken);
    const MembershipRow row = firstRowRequired(rows);
    // (Not a braced list: GCC 12 cannot keep an initializer list's array across a co_await.)
    const QList<QUuid> userIDs(1, row.userID);
    // The backend has already answered the role change, so the lookup must not fail the call: on a
    // failure the list is empty and the member is built from the membership row alone.
    const QList<ProfileRow> profiles = co_await area->bestEffortProfiles(userIDs, stopToken);
    const std::optional<ProfileRow> profile = firstRow(profiles);
    // The role is the stored one the backend answered with, not the one asked for.
    co_return WorkspaceMember(makeMemberProfile(profile, row), row.resolvedRole());
}

// The task carries no value, so a caller can learn of a failure only through an exception from the
// awaited send.
QCoro::Task<void> SupabaseWorkspaceClient::removeMember(QUuid workspaceID, QUuid memberID, std::stop_token stopToken)
{
    SupabaseDataCall call = SupabaseDataCall::procedure(QStringLiteral("workspace_remove_member"),
        encodeWireBody(WorkspaceMemberRemovalRequest { workspaceID, memberID }));
    // A successful status is the whole answer; the body is not examined.
    co_await SupabaseDataCall::send(m_core, std::move(call), stopToken);
}

// The request names only the workspace; who leaves follows from the session the core holds.
QCoro::Task<void> SupabaseWorkspaceClient::leaveWorkspace(QUuid workspaceID, std::stop_token stopToken)
{
    SupabaseDataCall call = SupabaseDataCall::procedure(
        QStringLiteral("workspace_leave"), encodeWireBody(WorkspaceLeaveRequest { workspaceID }));
    co_await SupabaseDataCall::send(m_core, std::move(call), stopToken);
}

QCoro::Task<Workspace> SupabaseWorkspaceClient::mutateWorkspaceLifecycle(
    QString path, QUuid workspaceID, std::stop_token stopToken)
{
    // Filled in by hand because `path` arrives complete, while procedure() takes a bare name. The
    // path is not checked, so the caller alone decides which operation runs.
    SupabaseDataCall call;
    call.path = std::move(path);
    call.method = QStringLiteral("POST");
    call.body = encodeWireBody(WorkspaceLifecycleRequest { workspaceID });
    // The rows come as a bare list here, without the response object that creating and joining
    // unwrap.
    const QList<WorkspaceRow> rows
        = co_await SupabaseDataCall::decoded<QList<WorkspaceRow>>(m_core, std::move(call), stopToken);
    co_return makeWorkspace(firstRowRequired(rows));
}

QCoro::Task<QList<Workspace>> SupabaseWorkspaceClient::archivedWorkspacesManageableByCurrentUser(
    std::stop_token stopToken)
{
    // The procedure takes no arguments; its body is an empty object.
    SupabaseDataCall call = SupabaseDataCall::procedure(
        QStringLiteral("workspace_archived_manageable_by_current_user"), QByteArrayLiteral("{}"));
    // No rows is an ordinary answer and gives an empty list, so firstRowRequired has no place
    // here.
    const QList<WorkspaceRow> rows
        = co_await SupabaseDataCall::decoded<QList<WorkspaceRow>>(m_core, std::move(call), stopToken);
    QList<Workspace> workspaces;
    workspaces.reserve(rows.size());
    for (const WorkspaceRow &row : rows)
        workspaces.append(makeWorkspace(row));
    sortArchivedWorkspaces(workspaces);
    co_return workspaces;
}

} // namespace kavlo
