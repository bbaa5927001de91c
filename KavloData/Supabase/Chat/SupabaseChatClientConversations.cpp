// Conversation and channel calls of the live client: the channel and direct-message procedures,
// and the reads of conversations, their members and the user's read markers.

#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/Supabase/Chat/SupabaseChatClient.h"
#include "KavloData/Supabase/Client/DataCallConventions.h"
#include "KavloData/Supabase/Client/SupabaseDataCall.h"
#include "KavloData/Supabase/Support/IDChunkedReads.h"

namespace kavlo {

namespace {

// Shared by the three conversation reads below, which go to the table directly; the calls that
// change a conversation go through a procedure instead.
const QString conversationsPath = QStringLiteral("rest/v1/conversations");

// PostgREST takes the comparison and its value as one text, so an id filter is sent as "eq."
// followed by the id, and the column name is the key of the query item.
QString eq(const QUuid &id)
{
    return QStringLiteral("eq.") + lowercaseUUIDString(id);
}

//! A procedure that answers the conversation it created or changed: one row required.
QCoro::Task<ConversationRow> conversationProcedure(
    std::shared_ptr<SupabaseLiveClient> client, QString procedure, QByteArray body, std::stop_token stopToken)
{
    // The parameters are taken by value because this is a coroutine: the client and the body then
    // live in its frame, whatever the caller does with its own copies.
    SupabaseDataCall call = SupabaseDataCall::procedure(procedure, std::move(body));
    const QList<ConversationRow> rows
        = co_await SupabaseDataCall::decoded<QList<ConversationRow>>(std::move(client), std::move(call), stopToken);
    // The answer is read as a list even though one conversation is expected. An empty list counts
    // as a failure here, unlike in conversationRow, where it means none.
    co_return firstRowRequired(rows);
}

} // namespace

std::shared_ptr<SupabaseChatClient> SupabaseChatClient::create(std::shared_ptr<SupabaseLiveClient> core)
{
    // The constructor is private, so std::make_shared could not reach it. A shared owner is
    // required: sendMessageAndMarkReadLegacy calls shared_from_this, which throws on an object no
    // shared_ptr owns.
    return std::shared_ptr<SupabaseChatClient>(new SupabaseChatClient(std::move(core)));
}

// Members are initialized in the order the class declares them, so m_core must stay declared
// first. The other two clients are built from m_core and not from the parameter, which has been
// moved from by then.
SupabaseChatClient::SupabaseChatClient(std::shared_ptr<SupabaseLiveClient> core)
    : m_core(std::move(core))
    , m_messages(SupabaseMessageClient::create(m_core))
    , m_workspaces(SupabaseWorkspaceClient::create(m_core))
{
}

// The backend validates the drafts: a blank name, an empty member list and the like reach it as
// they are and come back as its refusal.

QCoro::Task<ConversationRow> SupabaseChatClient::createChannel(
    QUuid workspaceID, ChannelDraft draft, std::stop_token stopToken)
{
    // Copied before the first suspension, so the core outlives the request even if this object is
    // released meanwhile. Nothing after a co_await in these calls may read a member through
    // `this`.
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    const CreateChannelRequest request { workspaceID, draft.name.trimmed(), draft.topic.trimmed(), draft.isPrivate,
        uniqued(draft.memberIDs) };
    co_return co_await conversationProcedure(
        self, QStringLiteral("create_channel"), encodeWireBody(request), stopToken);
}

QCoro::Task<ConversationRow> SupabaseChatClient::updateChannel(
    QUuid channelID, QUuid workspaceID, ChannelDraft draft, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    // The fields are filled by position, workspace first, while this method takes the channel
    // first. Both are QUuid, so a swap would still compile.
    const UpdateChannelRequest request { workspaceID, channelID, draft.name.trimmed(), draft.topic.trimmed(),
        draft.isPrivate, uniqued(draft.memberIDs) };
    co_return co_await conversationProcedure(
        self, QStringLiteral("update_channel"), encodeWireBody(request), stopToken);
}

QCoro::Task<ConversationRow> SupabaseChatClient::openDirectMessage(
    QUuid workspaceID, QList<QUuid> participantIDs, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    // Participants A, B, A are sent as A and B; the signed-in user is neither added nor removed
    // here.
    const OpenDirectMessageRequest request { workspaceID, uniqued(participantIDs) };
    co_return co_await conversationProcedure(
        self, QStringLiteral("open_direct_message"), encodeWireBody(request), stopToken);
}

QCoro::Task<ConversationRow> SupabaseChatClient::archiveChannel(
    QUuid channelID, QUuid workspaceID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    // Only the two ids are sent, workspace first as in the update; the changed row comes back in
    // the answer.
    co_return co_await conversationProcedure(self, QStringLiteral("archive_channel"),
        encodeWireBody(ChannelLifecycleRequest { workspaceID, channelID }), stopToken);
}

QCoro::Task<ConversationRow> SupabaseChatClient::restoreChannel(
    QUuid channelID, QUuid workspaceID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    co_return co_await conversationProcedure(self, QStringLiteral("restore_channel"),
        encodeWireBody(ChannelLifecycleRequest { workspaceID, channelID }), stopToken);
}

QCoro::Task<QList<ConversationRow>> SupabaseChatClient::conversationRows(QUuid workspaceID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    // The query items combine as AND. A null test needs "is.null", since an "eq" comparison with
    // null matches no row in SQL. Reads carry no body and no extra headers, hence the last two
    // values.
    SupabaseDataCall call { conversationsPath, QStringLiteral("GET"),
        { { QStringLiteral("select"), QStringLiteral("*") }, { QStringLiteral("workspace_id"), eq(workspaceID) },
            { QStringLiteral("archived_at"), QStringLiteral("is.null") },
            { QStringLiteral("order"), QStringLiteral("last_activity_at.desc") } },
        std::nullopt, {} };
    co_return co_await SupabaseDataCall::decoded<QList<ConversationRow>>(self, std::move(call), stopToken);
}

QCoro::Task<QList<ConversationRow>> SupabaseChatClient::archivedChannelRows(
    QUuid workspaceID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    // The archive filter is the reverse of the one in conversationRows, so a channel is in one
    // list or the other. An archived direct message is in neither because of the kind filter.
    // Requiring a time also keeps nulls out of the sort, which PostgreSQL would put first in
    // descending order.
    SupabaseDataCall call { conversationsPath, QStringLiteral("GET"),
        { { QStringLiteral("select"), QStringLiteral("*") }, { QStringLiteral("workspace_id"), eq(workspaceID) },
            { QStringLiteral("kind"), QStringLiteral("eq.channel") },
            { QStringLiteral("archived_at"), QStringLiteral("not.is.null") },
            { QStringLiteral("order"), QStringLiteral("archived_at.desc") } },
        std::nullopt, {} };
    co_return co_await SupabaseDataCall::decoded<QList<ConversationRow>>(self, std::move(call), stopToken);
}

QCoro::Task<std::optional<ConversationRow>> SupabaseChatClient::conversationRow(
    QUuid workspaceID, QUuid conversationID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    // The id alone is not enough: a conversation of another workspace, or an archived one, gives
    // an empty answer.
    SupabaseDataCall call { conversationsPath, QStringLiteral("GET"),
        { { QStringLiteral("select"), QStringLiteral("*") }, { QStringLiteral("workspace_id"), eq(workspaceID) },
            { QStringLiteral("id"), eq(conversationID) }, { QStringLiteral("archived_at"), QStringLiteral("is.null") },
            { QStringLiteral("limit"), QStringLiteral("1") } },
        std::nullopt, {} };
    const QList<ConversationRow> rows
        = co_await SupabaseDataCall::decoded<QList<ConversationRow>>(self, std::move(call), stopToken);
    // An empty list becomes none and is not an error.
    co_return firstRow(rows);
}

QCoro::Task<QList<ConversationMembershipRow>> SupabaseChatClient::conversationMembershipRows(
    QList<QUuid> conversationIDs, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    // Builds the request for one chunk of ids. The ids travel in the query string, so one request
    // for a long list would need a very long URL. No order is asked for, so callers must not rely
    // on the order of the rows.
    const auto callFor = [](const QList<QUuid> &chunk) {
        return SupabaseDataCall { QStringLiteral("rest/v1/conversation_memberships"), QStringLiteral("GET"),
            { { QStringLiteral("select"), QStringLiteral("*") },
                { QStringLiteral("conversation_id"), inFilter(chunk) } },
            std::nullopt, {} };
    };
    // The named lambda stays in this coroutine's frame until the await ends, so it is there for
    // every chunk.
    co_return co_await decodedInIDChunks<ConversationMembershipRow>(
        self, std::move(conversationIDs), callFor, stopToken);
}

QCoro::Task<QList<ConversationReadRow>> SupabaseChatClient::conversationReadRows(
    QList<QUuid> conversationIDs, QUuid userID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    // The user id is captured by value, and each chunk repeats the filter on it, which keeps other
    // members' markers out. A conversation the user has no marker for has no row in the result.
    const auto callFor = [userID](const QList<QUuid> &chunk) {
        return SupabaseDataCall { QStringLiteral("rest/v1/conversation_reads"), QStringLiteral("GET"),
            { { QStringLiteral("select"), QStringLiteral("*") }, { QStringLiteral("conversation_id"), inFilter(chunk) },
                { QStringLiteral("user_id"), eq(userID) } },
            std::nullopt, {} };
    };
    co_return co_await decodedInIDChunks<ConversationReadRow>(self, std::move(conversationIDs), callFor, stopToken);
}

} // namespace kavlo
