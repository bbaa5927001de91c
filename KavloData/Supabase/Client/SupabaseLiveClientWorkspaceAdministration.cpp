// Workspace administration calls of the live client: creating and joining workspaces, invite
// tokens, member roles and removal, leaving, archiving and restoring.

#include "KavloData/Supabase/Client/SupabaseDataCall.h"
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "KavloData/Support/SupabaseOrderings.h"

#include <QStringDecoder>

#include <array>
#include <utility>

namespace kavlo {

namespace {

// Answers nested deeper than this are not searched: no backend answer holds a token that deep,
// and a hostile answer must not exhaust the stack.
constexpr int maximumStringResponseDepth = 32;

std::optional<QString> stringResponseValue(const Json &value, int depth)
{
    if (depth > maximumStringResponseDepth)
        return std::nullopt;
    if (value.is_string()) {
        QString text = QString::fromStdString(value.get<std::string>()).trimmed();
        if (text.isEmpty())
            return std::nullopt;
        return text;
    }
    if (value.is_array()) {
        for (const Json &element : value) {
            if (auto text = stringResponseValue(element, depth + 1))
                return text;
        }
        return std::nullopt;
    }
    if (!value.is_object())
        return std::nullopt;

    static const std::array<QString, 5> preferredKeys = { QStringLiteral("workspace_invite_token"),
        QStringLiteral("invite_token"), QStringLiteral("token"), QStringLiteral("value"), QStringLiteral("result") };
    for (const QString &preferred : preferredKeys) {
        for (auto member = value.begin(); member != value.end(); ++member) {
            if (QString::fromStdString(member.key()).toLower() != preferred)
                continue;
            if (auto text = stringResponseValue(member.value(), depth + 1))
                return text;
            // One entry per preferred key is tried; an empty one moves on to the next key.
            break;
        }
    }
    // Otherwise a single text among all entries decides; two or more make the answer ambiguous.
    std::optional<QString> found;
    for (const Json &member : value) {
        if (auto text = stringResponseValue(member, depth + 1)) {
            if (found)
                return std::nullopt;
            found = std::move(text);
        }
    }
    return found;
}

SupabaseDataCall procedureCall(const QString &name, QByteArray body)
{
    SupabaseDataCall call;
    call.path = QStringLiteral("rest/v1/rpc/") + name;
    call.method = QStringLiteral("POST");
    call.body = std::move(body);
    return call;
}

} // namespace

QString SupabaseLiveClient::decodeStringResponse(QByteArrayView bytes)
{
    const Json json = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!json.is_discarded()) {
        if (json.is_string())
            return QString::fromStdString(json.get<std::string>());
        if (json.is_array() || json.is_object())
            return decodeStringResponseValue(json).value_or(QString());
    }
    // Not JSON, or a bare number or Boolean: the body's own text.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    return text.trimmed();
}

std::optional<QString> SupabaseLiveClient::decodeStringResponseValue(const Json &value)
{
    return stringResponseValue(value, 0);
}

QCoro::Task<Workspace> SupabaseLiveClient::createWorkspace(WorkspaceSetupDraft draft)
{
    SupabaseDataCall call
        = procedureCall(QStringLiteral("create_workspace"), encodeWireBody(CreateWorkspaceRequest::make(draft)));
    const WorkspaceRPCResponse response
        = co_await SupabaseDataCall::decoded<WorkspaceRPCResponse>(shared_from_this(), std::move(call));
    co_return makeWorkspace(firstRowRequired(response.rows));
}

QCoro::Task<Workspace> SupabaseLiveClient::joinWorkspace(QString inviteToken)
{
    JoinWorkspaceWithInviteRequest request;
    // Only the outer blanks go: the token's letter case and every other character are its own.
    request.inviteToken = inviteToken.trimmed();
    SupabaseDataCall call = procedureCall(QStringLiteral("join_workspace_with_invite"), encodeWireBody(request));
    const WorkspaceRPCResponse response
        = co_await SupabaseDataCall::decoded<WorkspaceRPCResponse>(shared_from_this(), std::move(call));
    co_return makeWorkspace(firstRowRequired(response.rows));
}

QCoro::Task<std::optional<QString>> SupabaseLiveClient::inviteToken(QUuid workspaceID)
{
    SupabaseDataCall call = procedureCall(
        QStringLiteral("workspace_invite_token"), encodeWireBody(WorkspaceInviteTokenRequest { workspaceID }));
    const QByteArray bytes = co_await SupabaseDataCall::send(shared_from_this(), std::move(call));
    const QString token = decodeStringResponse(QByteArrayView(bytes)).trimmed();
    if (token.isEmpty())
        co_return std::nullopt;
    co_return token;
}

QCoro::Task<WorkspaceMember> SupabaseLiveClient::updateMemberRole(QUuid workspaceID, QUuid memberID, WorkspaceRole role)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    SupabaseDataCall call = procedureCall(QStringLiteral("workspace_update_member_role"),
        encodeWireBody(WorkspaceMemberRoleUpdateRequest { workspaceID, memberID, toRawValue(role) }));
    const QList<MembershipRow> rows = co_await SupabaseDataCall::decoded<QList<MembershipRow>>(self, std::move(call));
    const MembershipRow row = firstRowRequired(rows);
    // (Not a braced list: GCC 12 cannot keep an initializer list's array across a co_await.)
    const QList<QUuid> userIDs(1, row.userID);
    const QList<ProfileRow> profiles = co_await self->bestEffortProfiles(userIDs);
    const std::optional<ProfileRow> profile = firstRow(profiles);
    // The role is the stored one the backend answered with, not the one asked for.
    co_return WorkspaceMember(makeMemberProfile(profile, row), row.resolvedRole());
}

QCoro::Task<void> SupabaseLiveClient::removeMember(QUuid workspaceID, QUuid memberID)
{
    SupabaseDataCall call = procedureCall(QStringLiteral("workspace_remove_member"),
        encodeWireBody(WorkspaceMemberRemovalRequest { workspaceID, memberID }));
    // A successful status is the whole answer; the body is not examined.
    co_await SupabaseDataCall::send(shared_from_this(), std::move(call));
}

QCoro::Task<void> SupabaseLiveClient::leaveWorkspace(QUuid workspaceID)
{
    SupabaseDataCall call
        = procedureCall(QStringLiteral("workspace_leave"), encodeWireBody(WorkspaceLeaveRequest { workspaceID }));
    co_await SupabaseDataCall::send(shared_from_this(), std::move(call));
}

QCoro::Task<Workspace> SupabaseLiveClient::mutateWorkspaceLifecycle(QString path, QUuid workspaceID)
{
    SupabaseDataCall call;
    call.path = std::move(path);
    call.method = QStringLiteral("POST");
    call.body = encodeWireBody(WorkspaceLifecycleRequest { workspaceID });
    const QList<WorkspaceRow> rows
        = co_await SupabaseDataCall::decoded<QList<WorkspaceRow>>(shared_from_this(), std::move(call));
    co_return makeWorkspace(firstRowRequired(rows));
}

QCoro::Task<QList<Workspace>> SupabaseLiveClient::archivedWorkspacesManageableByCurrentUser()
{
    // The procedure takes no arguments; its body is an empty object.
    SupabaseDataCall call
        = procedureCall(QStringLiteral("workspace_archived_manageable_by_current_user"), QByteArrayLiteral("{}"));
    const QList<WorkspaceRow> rows
        = co_await SupabaseDataCall::decoded<QList<WorkspaceRow>>(shared_from_this(), std::move(call));
    QList<Workspace> workspaces;
    workspaces.reserve(rows.size());
    for (const WorkspaceRow &row : rows)
        workspaces.append(makeWorkspace(row));
    sortArchivedWorkspaces(workspaces);
    co_return workspaces;
}

} // namespace kavlo
