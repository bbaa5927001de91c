// Read markers, typing state and unread counts of the live client, each through its procedure
// and, on a backend without it, through plain table requests.

#include "KavloCore/Async/WhenAll.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/Supabase/Chat/SupabaseChatClient.h"
#include "KavloData/Supabase/Client/DataCallConventions.h"
#include "KavloData/Supabase/Client/SupabaseDataCall.h"
#include "KavloData/Supabase/Diagnostics/KavloTypingDiagnostics.h"
#include "KavloData/Supabase/Wire/WireTimestamp.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace kavlo {

namespace {

const QString typingStatesPath = QStringLiteral("rest/v1/conversation_typing_states");
const QString readerConflictTarget = QStringLiteral("conversation_id,user_id");

const SupabaseLiveClient::Headers returnRepresentation { { "Prefer", "return=representation" } };
const SupabaseLiveClient::Headers mergeDuplicates { { "Prefer", "resolution=merge-duplicates,return=representation" } };

//! At most this many fallback counts are in flight at once.
constexpr qsizetype legacyCountWindow = 4;

QString eq(const QUuid &id)
{
    return QStringLiteral("eq.") + lowercaseUUIDString(id);
}

// Besides a missing procedure, the read marker and the typing state fall back on any refusal with
// a client or server status: the table write may work where the procedure does not.
bool isRefusedWithErrorStatus(const SupabaseLiveError &error)
{
    return error.kind() == SupabaseLiveError::Kind::requestFailed && error.statusCode() >= 400
        && error.statusCode() <= 599;
}

QString typingFlag(bool isTyping)
{
    return isTyping ? QStringLiteral("1") : QStringLiteral("0");
}

//! `now` plus the lifetime, at least one second, without overflowing at the far end of time.
Timestamp typingExpiry(Timestamp now, qint64 ttlSeconds)
{
    constexpr qint64 microsecondsPerSecond = 1'000'000;
    const qint64 latestSeconds
        = (std::numeric_limits<qint64>::max() - std::max<qint64>(now.microsecondsSinceEpoch(), 0))
        / microsecondsPerSecond;
    const qint64 seconds = std::clamp<qint64>(ttlSeconds, 1, std::max<qint64>(latestSeconds, 1));
    return Timestamp::fromMicrosecondsSinceEpoch(now.microsecondsSinceEpoch() + seconds * microsecondsPerSecond);
}

// --- Unread counts on a backend without the procedure ----------------------------------------------

QCoro::Task<qint64> legacyUnreadMessageCount(std::shared_ptr<SupabaseLiveClient> client, QUuid conversationID,
    std::optional<Timestamp> since, QUuid excludingAuthorID, std::stop_token stopToken)
{
    SupabaseLiveClient::QueryItems queryItems { { QStringLiteral("select"), QStringLiteral("id") },
        { QStringLiteral("conversation_id"), eq(conversationID) },
        { QStringLiteral("author_id"), QStringLiteral("neq.") + lowercaseUUIDString(excludingAuthorID) } };
    if (since)
        queryItems.append({ QStringLiteral("created_at"), QStringLiteral("gt.") + iso8601Timestamp(*since) });
    SupabaseDataCall call { QStringLiteral("rest/v1/messages"), QStringLiteral("GET"), std::move(queryItems),
        std::nullopt, {} };
    const QList<IdentifierRow> rows
        = co_await SupabaseDataCall::decoded<QList<IdentifierRow>>(client, std::move(call), stopToken);
    co_return qint64(rows.size());
}

// The counts run in a window: each worker takes the next id in list order when its previous count
// is done. After the first failure no further count starts; the ones in flight finish and their
// results are dropped, and that first failure is the outcome.
struct LegacyCountRun {
    QList<QUuid> conversationIDs;
    QHash<QUuid, Timestamp> readTimestampsByConversation;
    QUuid excludingAuthorID;
    std::stop_token stopToken;
    qsizetype nextIndex = 0;
    QHash<QUuid, qint64> counts;
    std::exception_ptr firstFailure;
};

QCoro::Task<void> legacyCountWorker(std::shared_ptr<SupabaseLiveClient> client, std::shared_ptr<LegacyCountRun> run)
{
    while (!run->firstFailure && run->nextIndex < run->conversationIDs.size()) {
        const QUuid conversationID = run->conversationIDs.at(run->nextIndex++);
        std::optional<Timestamp> since;
        if (const auto found = run->readTimestampsByConversation.constFind(conversationID);
            found != run->readTimestampsByConversation.cend())
            since = *found;
        try {
            const qint64 count = co_await legacyUnreadMessageCount(
                client, conversationID, since, run->excludingAuthorID, run->stopToken);
            run->counts.insert(conversationID, count);
        } catch (...) {
            if (!run->firstFailure)
                run->firstFailure = std::current_exception();
        }
    }
}

QCoro::Task<QHash<QUuid, qint64>> legacyUnreadMessageCounts(std::shared_ptr<SupabaseLiveClient> client,
    QList<QUuid> conversationIDs, QHash<QUuid, Timestamp> readTimestampsByConversation, QUuid excludingAuthorID,
    std::stop_token stopToken)
{
    const auto run = std::make_shared<LegacyCountRun>();
    run->conversationIDs = std::move(conversationIDs);
    run->readTimestampsByConversation = std::move(readTimestampsByConversation);
    run->excludingAuthorID = excludingAuthorID;
    run->stopToken = std::move(stopToken);

    std::vector<QCoro::Task<void>> workers;
    const qsizetype workerCount = std::min(run->conversationIDs.size(), legacyCountWindow);
    for (qsizetype i = 0; i < workerCount; ++i)
        workers.push_back(legacyCountWorker(client, run));
    co_await whenAll(std::move(workers));
    if (run->firstFailure)
        std::rethrow_exception(run->firstFailure);
    co_return QHash<QUuid, qint64>(run->counts);
}

} // namespace

QCoro::Task<void> SupabaseChatClient::upsertConversationRead(
    QUuid conversationID, QUuid userID, Timestamp lastReadAt, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    const QString readAt = iso8601Timestamp(lastReadAt);
    try {
        SupabaseDataCall call { QStringLiteral("rest/v1/rpc/mark_conversation_read"), QStringLiteral("POST"), {},
            encodeWireBody(ConversationReadRPCRequest { conversationID, userID, readAt }), returnRepresentation };
        co_await SupabaseDataCall::decoded<QList<ConversationReadRow>>(self, std::move(call), stopToken);
        co_return;
    } catch (const SupabaseLiveError &error) {
        if (!isMarkConversationReadRPCUnavailable(error) && !isRefusedWithErrorStatus(error))
            throw;
    }
    SupabaseDataCall fallback { QStringLiteral("rest/v1/conversation_reads"), QStringLiteral("POST"),
        { { QStringLiteral("on_conflict"), readerConflictTarget } },
        encodeWireBody(ConversationReadUpsertRequest { conversationID, userID, readAt }), mergeDuplicates };
    co_await SupabaseDataCall::decoded<QList<ConversationReadRow>>(self, std::move(fallback), stopToken);
}

QCoro::Task<void> SupabaseChatClient::setTypingState(
    QUuid conversationID, QUuid userID, bool isTyping, qint64 ttlSeconds, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    const QString flag = typingFlag(isTyping);
    std::optional<SupabaseLiveError> procedureFailure;
    try {
        // The procedure takes the lifetime as given and the user from the session.
        SupabaseDataCall call = SupabaseDataCall::procedure(QStringLiteral("set_typing_state"),
            encodeWireBody(SetTypingStateRPCRequest { conversationID, isTyping, ttlSeconds }));
        co_await SupabaseDataCall::send(self, std::move(call), stopToken);
        logKavloTypingDataLayer(QStringLiteral("set_typing_state RPC succeeded (isTyping=%1 ttlSeconds=%2)")
                                    .arg(flag, QString::number(ttlSeconds)));
        co_return;
    } catch (const SupabaseLiveError &error) {
        if (!isSetTypingStateRPCUnavailable(error) && !isRefusedWithErrorStatus(error))
            throw;
        procedureFailure = error;
    }
    logKavloTypingDataLayer(QStringLiteral("set_typing_state RPC fallback engaged (isTyping=%1): ").arg(flag)
        + procedureFailure->description());

    if (isTyping) {
        const Timestamp now = self->clock()->now();
        const ConversationTypingStateUpsertRequest request { conversationID, userID,
            iso8601Timestamp(typingExpiry(now, ttlSeconds)), iso8601Timestamp(now) };
        SupabaseDataCall upsert { typingStatesPath, QStringLiteral("POST"),
            { { QStringLiteral("on_conflict"), readerConflictTarget } }, encodeWireBody(request), mergeDuplicates };
        co_await SupabaseDataCall::decoded<QList<ConversationTypingStateRow>>(self, std::move(upsert), stopToken);
    } else {
        SupabaseDataCall remove { typingStatesPath, QStringLiteral("DELETE"),
            { { QStringLiteral("conversation_id"), eq(conversationID) }, { QStringLiteral("user_id"), eq(userID) } },
            std::nullopt, returnRepresentation };
        co_await SupabaseDataCall::decoded<QList<ConversationTypingStateRow>>(self, std::move(remove), stopToken);
    }
    logKavloTypingDataLayer(
        QStringLiteral("set_typing_state fallback relation mutation succeeded (isTyping=%1)").arg(flag));
}

QCoro::Task<QHash<QUuid, qint64>> SupabaseChatClient::unreadMessageCounts(QList<QUuid> conversationIDs,
    QHash<QUuid, Timestamp> readTimestampsByConversation, QUuid excludingAuthorID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    const QList<QUuid> ids = uniqued(conversationIDs);
    if (ids.isEmpty())
        co_return QHash<QUuid, qint64> {};
    try {
        // The procedure finds each read position itself; the read times serve the fallback only.
        SupabaseDataCall call = SupabaseDataCall::procedure(QStringLiteral("unread_message_counts"),
            encodeWireBody(UnreadMessageCountsRequest(ids, excludingAuthorID)));
        const QList<UnreadMessageCountRow> rows
            = co_await SupabaseDataCall::decoded<QList<UnreadMessageCountRow>>(self, std::move(call), stopToken);
        QHash<QUuid, qint64> counts;
        counts.reserve(ids.size());
        for (const QUuid &id : ids)
            counts.insert(id, 0);
        for (const UnreadMessageCountRow &row : rows)
            counts.insert(row.conversationID, row.unreadCount);
        co_return counts;
    } catch (const SupabaseLiveError &error) {
        if (!isUnreadMessageCountsRPCUnavailable(error))
            throw;
    }
    co_return co_await legacyUnreadMessageCounts(
        self, ids, std::move(readTimestampsByConversation), excludingAuthorID, stopToken);
}

QCoro::Task<qint64> SupabaseChatClient::unreadMessageCount(
    QUuid conversationID, std::optional<Timestamp> since, QUuid excludingAuthorID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    const std::shared_ptr<SupabaseChatClient> area = shared_from_this();
    QHash<QUuid, Timestamp> readTimestamps;
    if (since)
        readTimestamps.insert(conversationID, *since);
    // Built before the wait: GCC 12 rejects a braced list inside a co_await expression.
    QList<QUuid> conversationIDs { conversationID };
    const QHash<QUuid, qint64> counts
        = co_await area->unreadMessageCounts(std::move(conversationIDs), readTimestamps, excludingAuthorID, stopToken);
    co_return counts.value(conversationID, 0);
}

} // namespace kavlo
