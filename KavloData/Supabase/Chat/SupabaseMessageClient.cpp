// Message reads of the live client: whole conversations, single messages, timeline and thread
// pages, what changed since a point in time, and the mentions and attachments of messages.

#include "KavloData/Supabase/Chat/SupabaseMessageClient.h"

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/Supabase/Chat/SupabaseCatchUpReads.h"
#include "KavloData/Supabase/Client/DataCallConventions.h"
#include "KavloData/Supabase/Client/SupabaseDataCall.h"
#include "KavloData/Supabase/Support/IDChunkedReads.h"
#include "KavloData/Supabase/Wire/WireTimestamp.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace kavlo {

namespace {

const QString messagesPath = QStringLiteral("rest/v1/messages");
const QString newestFirst = QStringLiteral("created_at.desc,id.desc");

QString eq(const QUuid &id)
{
    return QStringLiteral("eq.") + lowercaseUUIDString(id);
}

QString timestampFilter(QStringView prefix, Timestamp time)
{
    return prefix.toString() + iso8601Timestamp(time);
}

SupabaseQueryItem item(QString name, QString value)
{
    return SupabaseQueryItem { std::move(name), std::move(value) };
}

SupabaseDataCall messagesRead(SupabaseLiveClient::QueryItems queryItems)
{
    return SupabaseDataCall { messagesPath, QStringLiteral("GET"), std::move(queryItems), std::nullopt, {} };
}

//! Thread roots have no parent; a thread's replies name their root.
SupabaseQueryItem parentFilter(const std::optional<QUuid> &parentMessageID)
{
    return item(
        QStringLiteral("parent_message_id"), parentMessageID ? eq(*parentMessageID) : QStringLiteral("is.null"));
}

template <typename Row> QCoro::Task<QList<Row>> rowsBestEffort(QCoro::Task<QList<Row>> read)
{
    try {
        co_return co_await std::move(read);
    } catch (const CancellationError &) {
        throw;
    } catch (...) {
        // Mentions and attachments decorate messages; a backend without them, or any failure,
        // leaves the messages bare rather than failing their read.
    }
    co_return QList<Row> {};
}

} // namespace

std::shared_ptr<SupabaseMessageClient> SupabaseMessageClient::create(std::shared_ptr<SupabaseLiveClient> core)
{
    return std::shared_ptr<SupabaseMessageClient>(new SupabaseMessageClient(std::move(core)));
}

SupabaseMessageClient::SupabaseMessageClient(std::shared_ptr<SupabaseLiveClient> core)
    : m_core(std::move(core))
{
}

QCoro::Task<QList<MessageRow>> SupabaseMessageClient::messageRows(QUuid conversationID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    SupabaseDataCall call = messagesRead({ item(QStringLiteral("select"), QStringLiteral("*")),
        item(QStringLiteral("conversation_id"), eq(conversationID)),
        item(QStringLiteral("order"), QStringLiteral("created_at.asc")) });
    co_return co_await SupabaseDataCall::decoded<QList<MessageRow>>(self, std::move(call), stopToken);
}

QCoro::Task<std::optional<MessageRow>> SupabaseMessageClient::messageRow(
    QUuid conversationID, QUuid messageID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    SupabaseDataCall call = messagesRead({ item(QStringLiteral("select"), QStringLiteral("*")),
        item(QStringLiteral("conversation_id"), eq(conversationID)), item(QStringLiteral("id"), eq(messageID)),
        item(QStringLiteral("limit"), QStringLiteral("1")) });
    const QList<MessageRow> rows
        = co_await SupabaseDataCall::decoded<QList<MessageRow>>(self, std::move(call), stopToken);
    co_return firstRow(rows);
}

QCoro::Task<std::optional<MessageRow>> SupabaseMessageClient::messageRow(QUuid messageID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    SupabaseDataCall call = messagesRead({ item(QStringLiteral("select"), QStringLiteral("*")),
        item(QStringLiteral("id"), eq(messageID)), item(QStringLiteral("limit"), QStringLiteral("1")) });
    const QList<MessageRow> rows
        = co_await SupabaseDataCall::decoded<QList<MessageRow>>(self, std::move(call), stopToken);
    co_return firstRow(rows);
}

// The page asks for one row more than it returns, which tells whether older rows exist without a
// count.
//
// The cursor of the next older page is a creation time alone (the oldest row's, passed back as
// `before` and read with "lt."), and creation times are not unique. Were a page to end inside a
// group of rows that share one creation time, the next page would skip the rest of the group. So
// a page never ends inside such a group: when the first row left out shares its creation time
// with the page's last rows, those rows are left out too and come with the next page. Only when
// that would leave nothing (the whole page is one group) does the page grow instead: it holds the
// whole group, however large, and one more read tells whether older rows exist.
QCoro::Task<MessageRowsPage> SupabaseMessageClient::messageRowsPage(QUuid conversationID,
    std::optional<QUuid> parentMessageID, std::optional<Timestamp> before, qint64 limit, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    // One row more than the page is asked for, so the largest page leaves room for it.
    const qint64 pageSize = std::clamp<qint64>(limit, 1, std::numeric_limits<qint64>::max() - 1);

    SupabaseLiveClient::QueryItems queryItems { item(QStringLiteral("select"), QStringLiteral("*")),
        item(QStringLiteral("conversation_id"), eq(conversationID)), item(QStringLiteral("order"), newestFirst),
        item(QStringLiteral("limit"), QString::number(pageSize + 1)), parentFilter(parentMessageID) };
    if (before)
        queryItems.append(item(QStringLiteral("created_at"), timestampFilter(u"lt.", *before)));
    SupabaseDataCall pageRead = messagesRead(std::move(queryItems));
    const QList<MessageRow> fetched
        = co_await SupabaseDataCall::decoded<QList<MessageRow>>(self, std::move(pageRead), stopToken);
    if (fetched.size() <= pageSize)
        co_return MessageRowsPage { fetched, false };

    const Timestamp boundary = fetched.at(pageSize).createdAt;
    QList<MessageRow> rows = fetched.first(pageSize);
    while (!rows.isEmpty() && rows.constLast().createdAt == boundary)
        rows.removeLast();
    if (!rows.isEmpty())
        co_return MessageRowsPage { rows, true };

    SupabaseDataCall groupRead = messagesRead({ item(QStringLiteral("select"), QStringLiteral("*")),
        item(QStringLiteral("conversation_id"), eq(conversationID)), item(QStringLiteral("order"), newestFirst),
        parentFilter(parentMessageID), item(QStringLiteral("created_at"), timestampFilter(u"eq.", boundary)) });
    const QList<MessageRow> group
        = co_await SupabaseDataCall::decoded<QList<MessageRow>>(self, std::move(groupRead), stopToken);
    SupabaseDataCall olderRead = messagesRead({ item(QStringLiteral("select"), QStringLiteral("id")),
        item(QStringLiteral("conversation_id"), eq(conversationID)), item(QStringLiteral("order"), newestFirst),
        item(QStringLiteral("limit"), QStringLiteral("1")), parentFilter(parentMessageID),
        item(QStringLiteral("created_at"), timestampFilter(u"lt.", boundary)) });
    const QList<IdentifierRow> older
        = co_await SupabaseDataCall::decoded<QList<IdentifierRow>>(self, std::move(olderRead), stopToken);
    // Should the group have gone in the meantime, the rows already read still make a page whose
    // cursor skips nothing.
    co_return MessageRowsPage { group.isEmpty() ? fetched.first(pageSize) : group, !older.isEmpty() };
}

namespace {

Timestamp createdAtOf(const MessageRow &row)
{
    return row.createdAt;
}

Timestamp updatedAtOf(const MessageRow &row)
{
    return row.updatedAt;
}

Timestamp attachmentCreatedAtOf(const MessageAttachmentRow &row)
{
    return row.createdAt;
}

// The rows of `path` that match `filters` and whose `column` lies at or after `from`, earliest
// first and then by id, read a page at a time. Each page goes on from the last time of the one
// before (with "gte.", dropping the rows of that time it already had), so nothing is skipped
// however many rows share a time; a page that is one time throughout is followed by one read of
// the whole of that time, and the pages after it start past it.
template <typename Row>
QCoro::Task<QList<Row>> pagedSince(std::shared_ptr<SupabaseLiveClient> client, QString path,
    SupabaseLiveClient::QueryItems filters, QString column, Timestamp from, Timestamp (*timeOf)(const Row &),
    std::stop_token stopToken)
{
    QList<Row> rows;
    Timestamp cursor = from;
    bool pastCursor = false;
    QSet<QUuid> haveAtCursor;
    const QString order = column + QStringLiteral(".asc,id.asc");
    for (;;) {
        SupabaseLiveClient::QueryItems queryItems = filters;
        queryItems.append(item(column, timestampFilter(pastCursor ? u"gt." : u"gte.", cursor)));
        queryItems.append(item(QStringLiteral("order"), order));
        queryItems.append(item(QStringLiteral("limit"), QString::number(catchUpPageSize)));
        SupabaseDataCall pageRead { path, QStringLiteral("GET"), std::move(queryItems), std::nullopt, {} };
        const QList<Row> page = co_await SupabaseDataCall::decoded<QList<Row>>(client, std::move(pageRead), stopToken);
        for (const Row &row : page) {
            if (!pastCursor && timeOf(row) == cursor && haveAtCursor.contains(row.id))
                continue;
            rows.append(row);
        }
        if (page.size() < catchUpPageSize)
            co_return rows;
        const Timestamp last = timeOf(page.constLast());
        if (last != cursor || pastCursor) {
            cursor = last;
            pastCursor = false;
            haveAtCursor.clear();
            for (const Row &row : page) {
                if (timeOf(row) == last)
                    haveAtCursor.insert(row.id);
            }
            if (haveAtCursor.size() < page.size())
                continue;
        } else {
            for (const Row &row : page)
                haveAtCursor.insert(row.id);
        }
        // The whole page shares one time: read all of that time, then go on past it.
        SupabaseLiveClient::QueryItems groupItems = filters;
        groupItems.append(item(column, timestampFilter(u"eq.", cursor)));
        groupItems.append(item(QStringLiteral("order"), QStringLiteral("id.asc")));
        SupabaseDataCall groupRead { path, QStringLiteral("GET"), std::move(groupItems), std::nullopt, {} };
        const QList<Row> group
            = co_await SupabaseDataCall::decoded<QList<Row>>(client, std::move(groupRead), stopToken);
        for (const Row &row : group) {
            if (!haveAtCursor.contains(row.id))
                rows.append(row);
        }
        pastCursor = true;
        haveAtCursor.clear();
    }
}

// `pagedSince` over the conversations, a bounded number of ids per filter, the pieces merged in
// the same order.
template <typename Row>
QCoro::Task<QList<Row>> pagedSinceInConversations(std::shared_ptr<SupabaseLiveClient> client, QString path,
    QList<QUuid> conversationIDs, QString column, Timestamp from, Timestamp (*timeOf)(const Row &),
    std::stop_token stopToken)
{
    const auto readChunk = [client, path, column, from, timeOf, stopToken](const QList<QUuid> &chunk) {
        SupabaseLiveClient::QueryItems filters { item(QStringLiteral("select"), QStringLiteral("*")),
            item(QStringLiteral("conversation_id"), inFilter(chunk)) };
        return pagedSince<Row>(client, path, std::move(filters), column, from, timeOf, stopToken);
    };
    const auto mergeOrder
        = [timeOf](const Row &a, const Row &b) { return timeOf(a) != timeOf(b) ? timeOf(a) < timeOf(b) : a.id < b.id; };
    co_return co_await readInIDChunks<Row>(std::move(conversationIDs), readChunk, mergeOrder);
}

} // namespace

QCoro::Task<QList<MessageRow>> SupabaseMessageClient::messageRowsCreatedAtOrAfter(
    QList<QUuid> conversationIDs, Timestamp time, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    co_return co_await pagedSinceInConversations<MessageRow>(
        self, messagesPath, std::move(conversationIDs), QStringLiteral("created_at"), time, &createdAtOf, stopToken);
}

QCoro::Task<QList<MessageRow>> SupabaseMessageClient::messageRowsUpdatedAtOrAfter(
    QList<QUuid> conversationIDs, Timestamp time, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    co_return co_await pagedSinceInConversations<MessageRow>(
        self, messagesPath, std::move(conversationIDs), QStringLiteral("updated_at"), time, &updatedAtOf, stopToken);
}

QCoro::Task<QList<MessageAttachmentRow>> messageAttachmentRowsCreatedAtOrAfter(
    std::shared_ptr<SupabaseLiveClient> self, QList<QUuid> conversationIDs, Timestamp time, std::stop_token stopToken)
{
    co_return co_await pagedSinceInConversations<MessageAttachmentRow>(self,
        QStringLiteral("rest/v1/message_attachments"), std::move(conversationIDs), QStringLiteral("created_at"), time,
        &attachmentCreatedAtOf, stopToken);
}

QCoro::Task<QList<MessageRow>> messageRowsWithIDs(
    std::shared_ptr<SupabaseLiveClient> self, QList<QUuid> messageIDs, std::stop_token stopToken)
{
    const auto callFor = [](const QList<QUuid> &chunk) {
        return messagesRead({ item(QStringLiteral("select"), QStringLiteral("*")),
            item(QStringLiteral("id"), inFilter(chunk)), item(QStringLiteral("order"), QStringLiteral("id.asc")) });
    };
    co_return co_await decodedInIDChunks<MessageRow>(self, std::move(messageIDs), callFor, stopToken);
}

QCoro::Task<std::optional<Timestamp>> SupabaseMessageClient::latestMessageCreatedAt(
    QUuid conversationID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    SupabaseDataCall call = messagesRead({ item(QStringLiteral("select"), QStringLiteral("created_at")),
        item(QStringLiteral("conversation_id"), eq(conversationID)),
        item(QStringLiteral("order"), QStringLiteral("created_at.desc")),
        item(QStringLiteral("limit"), QStringLiteral("1")) });
    const QList<MessageTimestampRow> rows
        = co_await SupabaseDataCall::decoded<QList<MessageTimestampRow>>(self, std::move(call), stopToken);
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first().createdAt;
}

namespace {

// The latest of the rows' times, none for no rows: a read over many conversations answers the
// newest of each piece of them.
template <typename Row> std::optional<Timestamp> newestOf(const QList<Row> &rows, Timestamp Row::*time)
{
    std::optional<Timestamp> newest;
    for (const Row &row : rows) {
        if (!newest || row.*time > *newest)
            newest = row.*time;
    }
    return newest;
}

} // namespace

QCoro::Task<std::optional<Timestamp>> SupabaseMessageClient::latestMessageCreatedAt(
    QList<QUuid> conversationIDs, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    const auto callFor = [](const QList<QUuid> &chunk) {
        return messagesRead({ item(QStringLiteral("select"), QStringLiteral("created_at")),
            item(QStringLiteral("conversation_id"), inFilter(chunk)), item(QStringLiteral("order"), newestFirst),
            item(QStringLiteral("limit"), QStringLiteral("1")) });
    };
    const QList<MessageTimestampRow> rows
        = co_await decodedInIDChunks<MessageTimestampRow>(self, std::move(conversationIDs), callFor, stopToken);
    co_return newestOf(rows, &MessageTimestampRow::createdAt);
}

QCoro::Task<std::optional<Timestamp>> SupabaseMessageClient::latestMessageUpdatedAt(
    QList<QUuid> conversationIDs, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    const auto callFor = [](const QList<QUuid> &chunk) {
        return messagesRead({ item(QStringLiteral("select"), QStringLiteral("updated_at")),
            item(QStringLiteral("conversation_id"), inFilter(chunk)),
            item(QStringLiteral("order"), QStringLiteral("updated_at.desc,id.desc")),
            item(QStringLiteral("limit"), QStringLiteral("1")) });
    };
    const QList<MessageUpdateTimestampRow> rows
        = co_await decodedInIDChunks<MessageUpdateTimestampRow>(self, std::move(conversationIDs), callFor, stopToken);
    co_return newestOf(rows, &MessageUpdateTimestampRow::updatedAt);
}

namespace {

QCoro::Task<QList<QUuid>> messageIDsAt(std::shared_ptr<SupabaseLiveClient> client, QList<QUuid> conversationIDs,
    QString column, Timestamp time, std::stop_token stopToken)
{
    const auto callFor = [column, time](const QList<QUuid> &chunk) {
        return messagesRead({ item(QStringLiteral("select"), QStringLiteral("id")),
            item(QStringLiteral("conversation_id"), inFilter(chunk)), item(column, timestampFilter(u"eq.", time)),
            item(QStringLiteral("order"), QStringLiteral("id.asc")) });
    };
    const auto byID = [](const IdentifierRow &a, const IdentifierRow &b) { return a.id < b.id; };
    const QList<IdentifierRow> rows = co_await decodedInIDChunks<IdentifierRow>(
        std::move(client), std::move(conversationIDs), callFor, stopToken, byID);
    QList<QUuid> messageIDs;
    messageIDs.reserve(rows.size());
    for (const IdentifierRow &row : rows)
        messageIDs.append(row.id);
    co_return messageIDs;
}

} // namespace

QCoro::Task<QList<QUuid>> SupabaseMessageClient::messageIDsCreatedAt(
    QList<QUuid> conversationIDs, Timestamp time, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    co_return co_await messageIDsAt(self, std::move(conversationIDs), QStringLiteral("created_at"), time, stopToken);
}

QCoro::Task<QList<QUuid>> SupabaseMessageClient::messageIDsUpdatedAt(
    QList<QUuid> conversationIDs, Timestamp time, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    co_return co_await messageIDsAt(self, std::move(conversationIDs), QStringLiteral("updated_at"), time, stopToken);
}

QCoro::Task<QList<MessageMentionRow>> SupabaseMessageClient::messageMentionRows(
    QList<QUuid> messageIDs, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    const auto callFor = [](const QList<QUuid> &chunk) {
        return SupabaseDataCall { QStringLiteral("rest/v1/message_mentions"), QStringLiteral("GET"),
            { item(QStringLiteral("select"), QStringLiteral("*")),
                item(QStringLiteral("message_id"), inFilter(chunk)) },
            std::nullopt, {} };
    };
    co_return co_await decodedInIDChunks<MessageMentionRow>(self, std::move(messageIDs), callFor, stopToken);
}

QCoro::Task<QList<MessageMentionRow>> SupabaseMessageClient::messageMentionRowsBestEffort(
    QList<QUuid> messageIDs, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    const std::shared_ptr<SupabaseMessageClient> area = shared_from_this();
    const QList<QUuid> ids = uniqued(messageIDs);
    if (ids.isEmpty())
        co_return QList<MessageMentionRow> {};
    co_return co_await rowsBestEffort(area->messageMentionRows(ids, stopToken));
}

QCoro::Task<QList<MessageAttachmentRow>> SupabaseMessageClient::messageAttachmentRows(
    QList<QUuid> messageIDs, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    const auto callFor = [](const QList<QUuid> &chunk) {
        return SupabaseDataCall { QStringLiteral("rest/v1/message_attachments"), QStringLiteral("GET"),
            { item(QStringLiteral("select"), QStringLiteral("*")), item(QStringLiteral("message_id"), inFilter(chunk)),
                item(QStringLiteral("order"), QStringLiteral("created_at.asc,id.asc")) },
            std::nullopt, {} };
    };
    const auto mergeOrder = [](const MessageAttachmentRow &a, const MessageAttachmentRow &b) {
        return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.id < b.id;
    };
    co_return co_await decodedInIDChunks<MessageAttachmentRow>(
        self, std::move(messageIDs), callFor, stopToken, mergeOrder);
}

QCoro::Task<QList<MessageAttachmentRow>> SupabaseMessageClient::messageAttachmentRowsBestEffort(
    QList<QUuid> messageIDs, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    const std::shared_ptr<SupabaseMessageClient> area = shared_from_this();
    const QList<QUuid> ids = uniqued(messageIDs);
    if (ids.isEmpty())
        co_return QList<MessageAttachmentRow> {};
    co_return co_await rowsBestEffort(area->messageAttachmentRows(ids, stopToken));
}

} // namespace kavlo
