// Message reads of the live client: whole conversations, single messages, timeline and thread
// pages, what changed since a point in time, and the mentions and attachments of messages.

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/Supabase/Client/DataCallConventions.h"
#include "KavloData/Supabase/Client/SupabaseDataCall.h"
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "KavloData/Supabase/Wire/WireTimestamp.h"

#include <limits>

namespace kavlo {

namespace {

const QString messagesPath = QStringLiteral("rest/v1/messages");
// The id settles the order among rows that share a creation time, so repeated reads list them the
// same way. Descending time also puts equal times next to each other, which the trimming in
// messageRowsPage relies on.
const QString newestFirst = QStringLiteral("created_at.desc,id.desc");

QString eq(const QUuid &id)
{
    return QStringLiteral("eq.") + lowercaseUUIDString(id);
}

// The prefix carries the operator with its dot, so u"lt." gives "lt." followed by the ISO 8601
// text. With "eq." a row matches only when its stored time equals that text exactly, so any
// precision lost on the way to the text would make the filter miss.
QString timestampFilter(QStringView prefix, Timestamp time)
{
    return prefix.toString() + iso8601Timestamp(time);
}

SupabaseQueryItem item(QString name, QString value)
{
    return SupabaseQueryItem { std::move(name), std::move(value) };
}

// Base of every read of the messages table here: a GET without body or extra headers. The caller
// supplies the whole query, including the select, whose columns must fit the row type it decodes.
SupabaseDataCall messagesRead(SupabaseLiveClient::QueryItems queryItems)
{
    return SupabaseDataCall { messagesPath, QStringLiteral("GET"), std::move(queryItems), std::nullopt, {} };
}

//! Thread roots have no parent; a thread's replies name their root.
SupabaseQueryItem parentFilter(const std::optional<QUuid> &parentMessageID)
{
    // A missing parent needs its own operator, because SQL equality never matches NULL. A page
    // asked for without a parent therefore holds thread roots only, and replies show up only when
    // their root is named.
    return item(
        QStringLiteral("parent_message_id"), parentMessageID ? eq(*parentMessageID) : QStringLiteral("is.null"));
}

// Takes the read as a task, so that a failure inside it surfaces at the co_await within the try.
// The caller gets an empty list both when there are no rows and when the read failed, and cannot
// tell the two apart.
template <typename Row> QCoro::Task<QList<Row>> rowsBestEffort(QCoro::Task<QList<Row>> read)
{
    try {
        co_return co_await std::move(read);
    } catch (const CancellationError &) {
        // This handler has to stand before the catch-all. Swallowed there, a cancelled read would
        // look like a finished one that found nothing.
        throw;
    } catch (...) {
        // Mentions and attachments decorate messages; a backend without them, or any failure,
        // leaves the messages bare rather than failing their read.
    }
    co_return QList<Row> {};
}

} // namespace

// Reads the conversation in one request, oldest first, with roots and replies mixed because no
// parent filter is sent. No limit is sent either; messageRowsPage is the bounded way to read.
QCoro::Task<QList<MessageRow>> SupabaseLiveClient::messageRows(QUuid conversationID, std::stop_token stopToken)
{
    // Held in the coroutine frame, this keeps the client alive while the read is suspended, even
    // if the caller drops its own reference. It requires that the client is already owned by a
    // shared_ptr; otherwise shared_from_this throws. The other methods here do the same.
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    SupabaseDataCall call = messagesRead({ item(QStringLiteral("select"), QStringLiteral("*")),
        item(QStringLiteral("conversation_id"), eq(conversationID)),
        item(QStringLiteral("order"), QStringLiteral("created_at.asc")) });
    co_return co_await SupabaseDataCall::decoded<QList<MessageRow>>(self, std::move(call), stopToken);
}

// Both filters must match, so the id of a message that belongs to another conversation finds
// nothing instead of returning that message.
QCoro::Task<std::optional<MessageRow>> SupabaseLiveClient::messageRow(
    QUuid conversationID, QUuid messageID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    SupabaseDataCall call = messagesRead({ item(QStringLiteral("select"), QStringLiteral("*")),
        item(QStringLiteral("conversation_id"), eq(conversationID)), item(QStringLiteral("id"), eq(messageID)),
        item(QStringLiteral("limit"), QStringLiteral("1")) });
    const QList<MessageRow> rows
        = co_await SupabaseDataCall::decoded<QList<MessageRow>>(self, std::move(call), stopToken);
    co_return firstRow(rows);
}

// For callers that know only the message id. The row found may belong to any conversation the
// backend lets this client read.
QCoro::Task<std::optional<MessageRow>> SupabaseLiveClient::messageRow(QUuid messageID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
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
QCoro::Task<MessageRowsPage> SupabaseLiveClient::messageRowsPage(QUuid conversationID,
    std::optional<QUuid> parentMessageID, std::optional<Timestamp> before, qint64 limit, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    // One row more than the page is asked for, so the largest page leaves room for it.
    const qint64 pageSize = std::clamp<qint64>(limit, 1, std::numeric_limits<qint64>::max() - 1);

    // A limit of 50 asks for 51 rows. A limit of zero or less has been raised to 1 and asks for 2.
    QueryItems queryItems { item(QStringLiteral("select"), QStringLiteral("*")),
        item(QStringLiteral("conversation_id"), eq(conversationID)), item(QStringLiteral("order"), newestFirst),
        item(QStringLiteral("limit"), QString::number(pageSize + 1)), parentFilter(parentMessageID) };
    // The comparison is strict, so the row whose time became the cursor is not returned again.
    // Without a cursor the page starts at the newest message.
    if (before)
        queryItems.append(item(QStringLiteral("created_at"), timestampFilter(u"lt.", *before)));
    SupabaseDataCall pageRead = messagesRead(std::move(queryItems));
    const QList<MessageRow> fetched
        = co_await SupabaseDataCall::decoded<QList<MessageRow>>(self, std::move(pageRead), stopToken);
    // The extra row did not come, so nothing older exists and no group can be cut, even when the
    // page is exactly full: 50 rows out of 51 asked for is the last page. An empty result ends
    // here too.
    if (fetched.size() <= pageSize)
        co_return MessageRowsPage { fetched, false };

    // More than pageSize rows arrived, so this index is valid. It is the first row left out of the
    // page.
    const Timestamp boundary = fetched.at(pageSize).createdAt;
    QList<MessageRow> rows = fetched.first(pageSize);
    // With a page size of 3 and times 9, 8, 7 and then 7, the boundary is 7: the last row goes and
    // the page is 9, 8. The next page, read below 8, then starts with both rows of 7. With 9, 8, 7
    // and then 6, nothing is removed.
    while (!rows.isEmpty() && rows.constLast().createdAt == boundary)
        rows.removeLast();
    // The page may be shorter than the limit although older rows exist, so a caller must go by the
    // flag and not by the number of rows.
    if (!rows.isEmpty())
        co_return MessageRowsPage { rows, true };

    // Reached when every fetched row has the same time. With a page size of 2 and times 7, 7, 7,
    // 7, 5, the first read saw three rows of 7, and this one fetches all four, so it carries no
    // limit. The cursor is not needed again: the boundary comes from a row that already passed it.
    SupabaseDataCall groupRead = messagesRead({ item(QStringLiteral("select"), QStringLiteral("*")),
        item(QStringLiteral("conversation_id"), eq(conversationID)), item(QStringLiteral("order"), newestFirst),
        parentFilter(parentMessageID), item(QStringLiteral("created_at"), timestampFilter(u"eq.", boundary)) });
    const QList<MessageRow> group
        = co_await SupabaseDataCall::decoded<QList<MessageRow>>(self, std::move(groupRead), stopToken);
    // Only existence matters here, so one id is enough. In the example above the row of 5 is found
    // and the page reports older rows.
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

// The bound is inclusive, so rows at exactly the given time come back too. A caller that passes
// the time of its newest known message must expect to see that message again; messageIDsCreatedAt
// lists the ids at one exact time. Roots and replies are both included.
QCoro::Task<QList<MessageRow>> SupabaseLiveClient::messageRowsCreatedAtOrAfter(
    QList<QUuid> conversationIDs, Timestamp time, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    const QList<QUuid> ids = uniqued(conversationIDs);
    // Without conversations there can be no match, so the answer is given without asking the
    // backend.
    if (ids.isEmpty())
        co_return QList<MessageRow> {};
    SupabaseDataCall call = messagesRead(
        { item(QStringLiteral("select"), QStringLiteral("*")), item(QStringLiteral("conversation_id"), inFilter(ids)),
            item(QStringLiteral("created_at"), timestampFilter(u"gte.", time)),
            item(QStringLiteral("order"), QStringLiteral("created_at.asc,id.asc")) });
    co_return co_await SupabaseDataCall::decoded<QList<MessageRow>>(self, std::move(call), stopToken);
}

// Filters and sorts on the update time, so an old message that was changed later is found here
// even though messageRowsCreatedAtOrAfter would pass it over. The bound is inclusive here as well.
QCoro::Task<QList<MessageRow>> SupabaseLiveClient::messageRowsUpdatedAtOrAfter(
    QList<QUuid> conversationIDs, Timestamp time, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    const QList<QUuid> ids = uniqued(conversationIDs);
    if (ids.isEmpty())
        co_return QList<MessageRow> {};
    SupabaseDataCall call = messagesRead(
        { item(QStringLiteral("select"), QStringLiteral("*")), item(QStringLiteral("conversation_id"), inFilter(ids)),
            item(QStringLiteral("updated_at"), timestampFilter(u"gte.", time)),
            item(QStringLiteral("order"), QStringLiteral("updated_at.asc,id.asc")) });
    co_return co_await SupabaseDataCall::decoded<QList<MessageRow>>(self, std::move(call), stopToken);
}

// Reads just the time column of the newest row. Ties need no second sort key, since tied rows
// would give the same answer.
QCoro::Task<std::optional<Timestamp>> SupabaseLiveClient::latestMessageCreatedAt(
    QUuid conversationID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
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

// Gives one time for all the conversations together, not one for each: the limit of one row
// applies to the combined result. An empty list and conversations without messages both give no
// value.
QCoro::Task<std::optional<Timestamp>> SupabaseLiveClient::latestMessageCreatedAt(
    QList<QUuid> conversationIDs, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    const QList<QUuid> ids = uniqued(conversationIDs);
    if (ids.isEmpty())
        co_return std::nullopt;
    SupabaseDataCall call = messagesRead({ item(QStringLiteral("select"), QStringLiteral("created_at")),
        item(QStringLiteral("conversation_id"), inFilter(ids)), item(QStringLiteral("order"), newestFirst),
        item(QStringLiteral("limit"), QStringLiteral("1")) });
    const QList<MessageTimestampRow> rows
        = co_await SupabaseDataCall::decoded<QList<MessageTimestampRow>>(self, std::move(call), stopToken);
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first().createdAt;
}

QCoro::Task<std::optional<Timestamp>> SupabaseLiveClient::latestMessageUpdatedAt(
    QList<QUuid> conversationIDs, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    const QList<QUuid> ids = uniqued(conversationIDs);
    if (ids.isEmpty())
        co_return std::nullopt;
    // The selected column and the decoded row type belong together: updated_at is read into
    // MessageUpdateTimestampRow, while the creation time uses MessageTimestampRow. Change one only
    // with the other.
    SupabaseDataCall call = messagesRead({ item(QStringLiteral("select"), QStringLiteral("updated_at")),
        item(QStringLiteral("conversation_id"), inFilter(ids)),
        item(QStringLiteral("order"), QStringLiteral("updated_at.desc,id.desc")),
        item(QStringLiteral("limit"), QStringLiteral("1")) });
    const QList<MessageUpdateTimestampRow> rows
        = co_await SupabaseDataCall::decoded<QList<MessageUpdateTimestampRow>>(self, std::move(call), stopToken);
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first().updatedAt;
}

namespace {

// Shared body of the two exact-time lookups below. The column goes into the query as it stands,
// and both callers pass a fixed name. The parameters are taken by value because the coroutine
// frame must own them while the read is suspended.
QCoro::Task<QList<QUuid>> messageIDsAt(std::shared_ptr<SupabaseLiveClient> client, QList<QUuid> conversationIDs,
    QString column, Timestamp time, std::stop_token stopToken)
{
    const QList<QUuid> ids = uniqued(conversationIDs);
    if (ids.isEmpty())
        co_return QList<QUuid> {};
    // Sorting by id gives the same set of messages the same order on each read.
    SupabaseDataCall call = messagesRead(
        { item(QStringLiteral("select"), QStringLiteral("id")), item(QStringLiteral("conversation_id"), inFilter(ids)),
            item(column, timestampFilter(u"eq.", time)), item(QStringLiteral("order"), QStringLiteral("id.asc")) });
    const QList<IdentifierRow> rows
        = co_await SupabaseDataCall::decoded<QList<IdentifierRow>>(std::move(client), std::move(call), stopToken);
    QList<QUuid> messageIDs;
    messageIDs.reserve(rows.size());
    for (const IdentifierRow &row : rows)
        messageIDs.append(row.id);
    co_return messageIDs;
}

} // namespace

// Duplicate and empty conversation lists are dealt with in messageIDsAt, so they are passed on
// unchanged.
QCoro::Task<QList<QUuid>> SupabaseLiveClient::messageIDsCreatedAt(
    QList<QUuid> conversationIDs, Timestamp time, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    co_return co_await messageIDsAt(self, std::move(conversationIDs), QStringLiteral("created_at"), time, stopToken);
}

QCoro::Task<QList<QUuid>> SupabaseLiveClient::messageIDsUpdatedAt(
    QList<QUuid> conversationIDs, Timestamp time, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    co_return co_await messageIDsAt(self, std::move(conversationIDs), QStringLiteral("updated_at"), time, stopToken);
}

// A failure reaches the caller from here; messageMentionRowsBestEffort turns it into an empty
// list. No order is requested, so callers should not rely on one.
QCoro::Task<QList<MessageMentionRow>> SupabaseLiveClient::messageMentionRows(
    QList<QUuid> messageIDs, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    const QList<QUuid> ids = uniqued(messageIDs);
    if (ids.isEmpty())
        co_return QList<MessageMentionRow> {};
    SupabaseDataCall call { QStringLiteral("rest/v1/message_mentions"), QStringLiteral("GET"),
        { item(QStringLiteral("select"), QStringLiteral("*")), item(QStringLiteral("message_id"), inFilter(ids)) },
        std::nullopt, {} };
    co_return co_await SupabaseDataCall::decoded<QList<MessageMentionRow>>(self, std::move(call), stopToken);
}

QCoro::Task<QList<MessageMentionRow>> SupabaseLiveClient::messageMentionRowsBestEffort(
    QList<QUuid> messageIDs, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    const QList<QUuid> ids = uniqued(messageIDs);
    if (ids.isEmpty())
        co_return QList<MessageMentionRow> {};
    // The strict read does the work and only its failures are dropped; a cancellation still
    // throws.
    co_return co_await rowsBestEffort(self->messageMentionRows(ids, stopToken));
}

// Rows are sorted by creation time across all the messages asked for, so attachments of different
// messages can be interleaved and have to be matched up by message. The id keeps attachments
// created at the same time in a steady order.
QCoro::Task<QList<MessageAttachmentRow>> SupabaseLiveClient::messageAttachmentRows(
    QList<QUuid> messageIDs, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    const QList<QUuid> ids = uniqued(messageIDs);
    if (ids.isEmpty())
        co_return QList<MessageAttachmentRow> {};
    SupabaseDataCall call { QStringLiteral("rest/v1/message_attachments"), QStringLiteral("GET"),
        { item(QStringLiteral("select"), QStringLiteral("*")), item(QStringLiteral("message_id"), inFilter(ids)),
            item(QStringLiteral("order"), QStringLiteral("created_at.asc,id.asc")) },
        std::nullopt, {} };
    co_return co_await SupabaseDataCall::decoded<QList<MessageAttachmentRow>>(self, std::move(call), stopToken);
}

// An empty list can mean that the messages have no attachments or that the read failed. Use
// messageAttachmentRows where that difference matters.
QCoro::Task<QList<MessageAttachmentRow>> SupabaseLiveClient::messageAttachmentRowsBestEffort(
    QList<QUuid> messageIDs, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    const QList<QUuid> ids = uniqued(messageIDs);
    if (ids.isEmpty())
        co_return QList<MessageAttachmentRow> {};
    co_return co_await rowsBestEffort(self->messageAttachmentRows(ids, stopToken));
}

} // namespace kavlo
