// What each chat data call puts on the wire: method, path, query items in order, body with its
// keys in order, and the "Prefer" header.

#include "KavloData/Supabase/Chat/SupabaseChatClient.h"
#include "KavloData/Supabase/Chat/SupabaseMessageClient.h"
#include "KavloData/Supabase/Wire/WireTimestamp.h"
#include "tests/support/ChatDataCallFixture.h"
#include "tests/support/KavloTest.h"

#include <QTest>

#include <functional>

namespace ChatRequestShapesSuite {

using namespace kavlo;
using namespace kavlo::test;
using Ordered = nlohmann::ordered_json;

namespace {

using Call = std::function<QCoro::Task<void>(std::shared_ptr<SupabaseLiveClient>)>;

// One table row: the call to make, followed by everything the single request it causes must look
// like. Rows are filled by position, so reordering these fields or adding one in the middle shifts
// the values of every row.
struct RequestShape {
    // Takes the live client as an argument because the backend and client are made afresh for each
    // row, after the table is built. It returns Task<void>, so a row says nothing about the value
    // the data call gives back.
    Call call;
    // Method and path also choose which request the backend double answers. They are never
    // compared directly: a wrong one shows up as an unmatched request.
    QByteArray method;
    QString path;
    // Compared as a whole list, so an extra item, a missing item or a different order fails the
    // row. Leave it empty for the POST calls, which carry their arguments in the body.
    QueryItemList query;
    //! The body as JSON text, keys in the order expected; empty for none.
    QByteArray body;
    //! The expected "Prefer" header; empty when none may be sent.
    QByteArray prefer;
    //! What the backend answers with status 200.
    QByteArray answer;
};

// The zeros at the end of the fraction matter: the expected filters and the read marker body
// contain this very text, so a timestamp written back with fewer digits would fail. The filter
// rows repeat the text literally and must change along with it.
const char *const readAtText = "2024-03-05T14:07:09.120000Z";

// The time passed into the calls is parsed from the same text that is expected on the wire, so
// those rows check the round trip from text to Timestamp and back. The result is dereferenced
// unchecked, so the constant must stay parseable.
Timestamp readAt()
{
    return *parseISO8601Date(QString::fromLatin1(readAtText));
}

// An array holding one row, used as the answer to the channel and direct message calls. Its ids
// need not agree with those in the request (the update row asks for channel 5), since the test
// examines only what was sent.
QByteArray conversationAnswer()
{
    return jsonBytes(nlohmann::json::array({ conversationRowJSON(2, 1, "design") }));
}

QByteArray messageAnswer()
{
    return jsonBytes(nlohmann::json::array({ messageRowJSON(6, 2, readAtText) }));
}

// Takes ordered_json because the plain json type sorts its keys, which would lose the order the
// rows are meant to pin down. The dump has no whitespace, the same form the received body is
// brought into before the comparison.
QByteArray body(const Ordered &json)
{
    return QByteArray::fromStdString(json.dump());
}

// Builds a PostgREST list filter and writes the ids exactly as given, without removing repeats. A
// row whose call gets 2, 3, 2 must therefore expect in({ 2, 3 }), which becomes "in.(", the two
// ids joined by a comma, and ")".
QString in(std::initializer_list<int> ids)
{
    QStringList texts;
    for (const int id : ids)
        texts.append(filterID(id));
    return QStringLiteral("in.(") + texts.join(u',') + u')';
}

// Keeps order and repeats, so idList(7, 8, 7) really holds three entries. That is what lets the
// rows show that the call itself drops the second 7.
template <typename... Ids> QList<QUuid> idList(Ids... ids)
{
    QList<QUuid> list;
    (list.append(testID(ids)), ...);
    return list;
}

QString eq(int id)
{
    return QStringLiteral("eq.") + filterID(id);
}

// The caption is padded with spaces so that each attachment sent also shows the trimming. The
// parameters are not in the constructor's order: byteSize comes last but one here, yet is passed
// ahead of bucket, path and type. The fixed id 70 and the kind have no key in the expected bodies.
MessageAttachment attachment(QString name, std::optional<QString> bucket, std::optional<QString> path,
    std::optional<QString> mimeType, qint64 byteSize, std::optional<QUuid> uploadedBy)
{
    return MessageAttachment(testID(70), AttachmentKind::document, std::move(name), QStringLiteral(" Caption "),
        byteSize, std::move(bucket), std::move(path), std::move(mimeType), uploadedBy);
}

} // namespace

} // namespace ChatRequestShapesSuite

// The macro has to stand at global scope, which is why the namespace is closed above and opened
// again below. It must also come before the type is used as a test data column.
Q_DECLARE_METATYPE(ChatRequestShapesSuite::RequestShape)

namespace ChatRequestShapesSuite {

// Q_OBJECT in a source file needs the generated .moc included at the end of that file. Without
// that include the class has no meta-object and the slots can't be found or linked.
class ChatRequestShapesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this first and then calls requestShape() once for each row. The lambdas are
    // only stored here, so nothing is sent while the table is built. They capture nothing, which
    // matters for coroutines: a captured value would live in the lambda object, not in the
    // coroutine frame.
    void requestShape_data()
    {
        // The column name must equal the variable name in QFETCH, because the value is looked up
        // by that text at run time.
        QTest::addColumn<RequestShape>("shape");
        // Expected for the two atomic sends and the read marker. The other rows leave the field
        // empty, which asserts that no such header goes out.
        const QByteArray represent = "return=representation";
        const QByteArray merge = "resolution=merge-duplicates,return=representation";
        // Most reads ask for all columns with these two; the rows that look for a newest time or
        // for ids name a single column instead, so no full rows are fetched for them.
        const QString select = QStringLiteral("select");
        const QString star = QStringLiteral("*");

        // --- Conversations and channels ---
        QTest::newRow("create channel: name trimmed, blank topic empty, members once each") << RequestShape {
            [](auto client) -> QCoro::Task<void> {
                // Members 7, 8, 7 become 7, 8, keeping the first occurrence of each. The blank
                // topic is still sent, as an empty string, rather than its key being left out.
                co_await SupabaseChatClient::create(client)->createChannel(testID(1),
                    ChannelDraft(QStringLiteral("  Design \n"), QStringLiteral("   "), true, idList(7, 8, 7)));
            },
            "POST", QStringLiteral("/rest/v1/rpc/create_channel"), {},
            body(Ordered { { "workspace_id", bodyID(1) }, { "channel_name", "Design" }, { "channel_topic", "" },
                { "channel_is_private", true }, { "member_ids", { bodyID(7), bodyID(8) } } }),
            {}, conversationAnswer()
        };
        // Ordered::array() is spelled out because empty braces would not give "[]". The key must
        // be present even without members.
        QTest::newRow("update channel: an empty member list is an empty array") << RequestShape {
            [](auto client) -> QCoro::Task<void> {
                // The channel comes first in the call and the workspace second, while the body
                // lists workspace_id before channel_id. Both are plain ids, so swapping them would
                // compile; the different numbers 5 and 1 make it visible.
                co_await SupabaseChatClient::create(client)->updateChannel(testID(5), testID(1),
                    ChannelDraft(QStringLiteral("Ops"), QStringLiteral(" On call "), false, QList<QUuid>()));
            },
            "POST", QStringLiteral("/rest/v1/rpc/update_channel"), {},
            body(Ordered { { "workspace_id", bodyID(1) }, { "channel_id", bodyID(5) }, { "channel_name", "Ops" },
                { "channel_topic", "On call" }, { "channel_is_private", false }, { "member_ids", Ordered::array() } }),
            {}, conversationAnswer()
        };
        QTest::newRow("open direct message")
            << RequestShape { [](auto client) -> QCoro::Task<void> {
                                 // Participants 4, 7, 4 are sent as 4, 7. Unlike the channel calls
                                 // there is no name, topic or privacy key.
                                 co_await SupabaseChatClient::create(client)->openDirectMessage(
                                     testID(1), idList(4, 7, 4));
                             },
                   "POST", QStringLiteral("/rest/v1/rpc/open_direct_message"), {},
                   body(Ordered { { "workspace_id", bodyID(1) }, { "participant_ids", { bodyID(4), bodyID(7) } } }), {},
                   conversationAnswer() };
        // Archiving and restoring send identical bodies, so only the function name in the path
        // tells them apart.
        QTest::newRow("archive channel") << RequestShape {
            [](auto client) -> QCoro::Task<void> {
                co_await SupabaseChatClient::create(client)->archiveChannel(testID(5), testID(1));
            },
            "POST", QStringLiteral("/rest/v1/rpc/archive_channel"), {},
            body(Ordered { { "workspace_id", bodyID(1) }, { "channel_id", bodyID(5) } }), {}, conversationAnswer()
        };
        QTest::newRow("restore channel") << RequestShape {
            [](auto client) -> QCoro::Task<void> {
                co_await SupabaseChatClient::create(client)->restoreChannel(testID(5), testID(1));
            },
            "POST", QStringLiteral("/rest/v1/rpc/restore_channel"), {},
            body(Ordered { { "workspace_id", bodyID(1) }, { "channel_id", bodyID(5) } }), {}, conversationAnswer()
        };
        // The archived_at filter keeps archived conversations out, and the order puts the latest
        // activity first. There is no filter on kind, so channels and direct messages come in one
        // read.
        QTest::newRow("conversations of a workspace")
            << RequestShape { [](auto client) -> QCoro::Task<void> {
                                 co_await SupabaseChatClient::create(client)->conversationRows(testID(1));
                             },
                   "GET", QStringLiteral("/rest/v1/conversations"),
                   { { select, star }, { QStringLiteral("workspace_id"), eq(1) },
                       { QStringLiteral("archived_at"), QStringLiteral("is.null") },
                       { QStringLiteral("order"), QStringLiteral("last_activity_at.desc") } },
                   {}, {}, "[]" };
        // The mirror image of the row above: archived_at must be set, the kind is narrowed to
        // channels, and the order follows the archiving time, newest first.
        QTest::newRow("archived channels")
            << RequestShape { [](auto client) -> QCoro::Task<void> {
                                 co_await SupabaseChatClient::create(client)->archivedChannelRows(testID(1));
                             },
                   "GET", QStringLiteral("/rest/v1/conversations"),
                   { { select, star }, { QStringLiteral("workspace_id"), eq(1) },
                       { QStringLiteral("kind"), QStringLiteral("eq.channel") },
                       { QStringLiteral("archived_at"), QStringLiteral("not.is.null") },
                       { QStringLiteral("order"), QStringLiteral("archived_at.desc") } },
                   {}, {}, "[]" };
        // Both the workspace and the id must match, and the archived_at filter means that an
        // archived conversation is not found by this call.
        QTest::newRow("one conversation")
            << RequestShape { [](auto client) -> QCoro::Task<void> {
                                 co_await SupabaseChatClient::create(client)->conversationRow(testID(1), testID(2));
                             },
                   "GET", QStringLiteral("/rest/v1/conversations"),
                   { { select, star }, { QStringLiteral("workspace_id"), eq(1) }, { QStringLiteral("id"), eq(2) },
                       { QStringLiteral("archived_at"), QStringLiteral("is.null") },
                       { QStringLiteral("limit"), QStringLiteral("1") } },
                   {}, {}, "[]" };
        QTest::newRow("memberships: ids once each, lower case")
            << RequestShape { [](auto client) -> QCoro::Task<void> {
                                 // The list 2, 3, 2 has to arrive as two ids; the repeat is
                                 // removed before the filter text is built.
                                 co_await SupabaseChatClient::create(client)->conversationMembershipRows(
                                     idList(2, 3, 2));
                             },
                   "GET", QStringLiteral("/rest/v1/conversation_memberships"),
                   { { select, star }, { QStringLiteral("conversation_id"), in({ 2, 3 }) } }, {}, {}, "[]" };
        QTest::newRow("read markers") << RequestShape {
            [](auto client) -> QCoro::Task<void> {
                // The ids 3, 2, 3 give 3, 2: first-seen order is kept and nothing is sorted. A
                // sorting or hash-ordered way of removing repeats would fail here, where the 2, 3,
                // 2 rows might still pass.
                co_await SupabaseChatClient::create(client)->conversationReadRows(idList(3, 2, 3), testID(4));
            },
            "GET", QStringLiteral("/rest/v1/conversation_reads"),
            { { select, star }, { QStringLiteral("conversation_id"), in({ 3, 2 }) },
                { QStringLiteral("user_id"), eq(4) } },
            {}, {}, "[]"
        };

        // --- Message reads ---
        QTest::newRow("all messages") << RequestShape { [](auto client) -> QCoro::Task<void> {
                                                           // Reads the whole conversation, oldest first. No
                                                           // limit item is expected, unlike the paged and
                                                           // catch-up reads below.
                                                           co_await SupabaseMessageClient::create(client)->messageRows(
                                                               testID(2));
                                                       },
            "GET", QStringLiteral("/rest/v1/messages"),
            { { select, star }, { QStringLiteral("conversation_id"), eq(2) },
                { QStringLiteral("order"), QStringLiteral("created_at.asc") } },
            {}, {}, "[]" };
        QTest::newRow("message in a conversation")
            << RequestShape { [](auto client) -> QCoro::Task<void> {
                                 // The conversation is the first argument and the message the
                                 // second. Filtering on both means that a message id from another
                                 // conversation yields no row.
                                 co_await SupabaseMessageClient::create(client)->messageRow(testID(2), testID(6));
                             },
                   "GET", QStringLiteral("/rest/v1/messages"),
                   { { select, star }, { QStringLiteral("conversation_id"), eq(2) }, { QStringLiteral("id"), eq(6) },
                       { QStringLiteral("limit"), QStringLiteral("1") } },
                   {}, {}, "[]" };
        // The overload with a single id drops the conversation filter and keeps the limit of one.
        QTest::newRow("message anywhere") << RequestShape {
            [](auto client) -> QCoro::Task<void> {
                co_await SupabaseMessageClient::create(client)->messageRow(testID(6));
            },
            "GET", QStringLiteral("/rest/v1/messages"),
            { { select, star }, { QStringLiteral("id"), eq(6) }, { QStringLiteral("limit"), QStringLiteral("1") } }, {},
            {}, "[]"
        };
        QTest::newRow("newest timeline page: one row more than the limit")
            << RequestShape { [](auto client) -> QCoro::Task<void> {
                                 // The first empty optional is the parent message and the second
                                 // the time to read before. No parent does not mean no filter: it
                                 // becomes is.null, so replies stay out of the timeline. No time
                                 // leaves the created_at item out. A limit of 30 asks for 31 rows,
                                 // and id breaks ties between equal times.
                                 co_await SupabaseMessageClient::create(client)->messageRowsPage(
                                     testID(2), std::nullopt, std::nullopt, 30);
                             },
                   "GET", QStringLiteral("/rest/v1/messages"),
                   { { select, star }, { QStringLiteral("conversation_id"), eq(2) },
                       { QStringLiteral("order"), QStringLiteral("created_at.desc,id.desc") },
                       { QStringLiteral("limit"), QStringLiteral("31") },
                       { QStringLiteral("parent_message_id"), QStringLiteral("is.null") } },
                   {}, {}, "[]" };
        QTest::newRow("older thread page: filters after the limit") << RequestShape {
            [](auto client) -> QCoro::Task<void> {
                // With parent 6 the page holds the replies to that message, and a limit of 10 asks
                // for 11. The comparison is strictly "lt", so a message created at exactly the
                // given time is not part of the older page.
                co_await SupabaseMessageClient::create(client)->messageRowsPage(testID(2), testID(6), readAt(), 10);
            },
            "GET", QStringLiteral("/rest/v1/messages"),
            { { select, star }, { QStringLiteral("conversation_id"), eq(2) },
                { QStringLiteral("order"), QStringLiteral("created_at.desc,id.desc") },
                { QStringLiteral("limit"), QStringLiteral("11") }, { QStringLiteral("parent_message_id"), eq(6) },
                { QStringLiteral("created_at"), QStringLiteral("lt.2024-03-05T14:07:09.120000Z") } },
            {}, {}, "[]"
        };
        // "gte" includes the given instant, so rows created at exactly that time are returned
        // again and a caller must expect repeats. Ascending order together with the fixed limit of
        // 500 means that a longer backlog is cut at its newest end.
        QTest::newRow("created since") << RequestShape {
            [](auto client) -> QCoro::Task<void> {
                co_await SupabaseMessageClient::create(client)->messageRowsCreatedAtOrAfter(idList(2, 3, 2), readAt());
            },
            "GET", QStringLiteral("/rest/v1/messages"),
            { { select, star }, { QStringLiteral("conversation_id"), in({ 2, 3 }) },
                { QStringLiteral("created_at"), QStringLiteral("gte.2024-03-05T14:07:09.120000Z") },
                { QStringLiteral("order"), QStringLiteral("created_at.asc,id.asc") },
                { QStringLiteral("limit"), QStringLiteral("500") } },
            {}, {}, "[]"
        };
        // The same shape as the read above, with updated_at in both the filter and the order; the
        // two have to change together for the limit to keep the earliest changes. A single id
        // still uses the in.() form.
        QTest::newRow("changed since") << RequestShape {
            [](auto client) -> QCoro::Task<void> {
                co_await SupabaseMessageClient::create(client)->messageRowsUpdatedAtOrAfter(idList(2), readAt());
            },
            "GET", QStringLiteral("/rest/v1/messages"),
            { { select, star }, { QStringLiteral("conversation_id"), in({ 2 }) },
                { QStringLiteral("updated_at"), QStringLiteral("gte.2024-03-05T14:07:09.120000Z") },
                { QStringLiteral("order"), QStringLiteral("updated_at.asc,id.asc") },
                { QStringLiteral("limit"), QStringLiteral("500") } },
            {}, {}, "[]"
        };
        // Descending order with a limit of 1 makes the backend return the newest time alone. This
        // overload for one conversation filters with eq and orders by created_at only.
        QTest::newRow("newest creation in one conversation")
            << RequestShape { [](auto client) -> QCoro::Task<void> {
                                 co_await SupabaseMessageClient::create(client)->latestMessageCreatedAt(testID(2));
                             },
                   "GET", QStringLiteral("/rest/v1/messages"),
                   { { select, QStringLiteral("created_at") }, { QStringLiteral("conversation_id"), eq(2) },
                       { QStringLiteral("order"), QStringLiteral("created_at.desc") },
                       { QStringLiteral("limit"), QStringLiteral("1") } },
                   {}, {}, "[]" };
        // The list overload uses an in.() filter and adds id to the order, so its query is not
        // just the single form with another filter.
        QTest::newRow("newest creation over conversations")
            << RequestShape { [](auto client) -> QCoro::Task<void> {
                                 co_await SupabaseMessageClient::create(client)->latestMessageCreatedAt(idList(2, 3));
                             },
                   "GET", QStringLiteral("/rest/v1/messages"),
                   { { select, QStringLiteral("created_at") }, { QStringLiteral("conversation_id"), in({ 2, 3 }) },
                       { QStringLiteral("order"), QStringLiteral("created_at.desc,id.desc") },
                       { QStringLiteral("limit"), QStringLiteral("1") } },
                   {}, {}, "[]" };
        QTest::newRow("newest change over conversations")
            << RequestShape { [](auto client) -> QCoro::Task<void> {
                                 co_await SupabaseMessageClient::create(client)->latestMessageUpdatedAt(idList(2, 3));
                             },
                   "GET", QStringLiteral("/rest/v1/messages"),
                   { { select, QStringLiteral("updated_at") }, { QStringLiteral("conversation_id"), in({ 2, 3 }) },
                       { QStringLiteral("order"), QStringLiteral("updated_at.desc,id.desc") },
                       { QStringLiteral("limit"), QStringLiteral("1") } },
                   {}, {}, "[]" };
        // An exact match on the time, so every digit of the fraction counts: a rounded timestamp
        // would find nothing. No limit is expected, since all ids sharing that instant are wanted.
        QTest::newRow("ids created at one time")
            << RequestShape { [](auto client) -> QCoro::Task<void> {
                                 co_await SupabaseMessageClient::create(client)->messageIDsCreatedAt(
                                     idList(2, 3), readAt());
                             },
                   "GET", QStringLiteral("/rest/v1/messages"),
                   { { select, QStringLiteral("id") }, { QStringLiteral("conversation_id"), in({ 2, 3 }) },
                       { QStringLiteral("created_at"), QStringLiteral("eq.2024-03-05T14:07:09.120000Z") },
                       { QStringLiteral("order"), QStringLiteral("id.asc") } },
                   {}, {}, "[]" };
        // As above, but matched on updated_at.
        QTest::newRow("ids changed at one time")
            << RequestShape { [](auto client) -> QCoro::Task<void> {
                                 co_await SupabaseMessageClient::create(client)->messageIDsUpdatedAt(
                                     idList(2), readAt());
                             },
                   "GET", QStringLiteral("/rest/v1/messages"),
                   { { select, QStringLiteral("id") }, { QStringLiteral("conversation_id"), in({ 2 }) },
                       { QStringLiteral("updated_at"), QStringLiteral("eq.2024-03-05T14:07:09.120000Z") },
                       { QStringLiteral("order"), QStringLiteral("id.asc") } },
                   {}, {}, "[]" };
        QTest::newRow("mentions, best effort: a repeated id sent once")
            << RequestShape { [](auto client) -> QCoro::Task<void> {
                                 // Here 6, 6 collapses to one id, and the filter is still an in.()
                                 // list with a single entry. No order is requested for mentions.
                                 co_await SupabaseMessageClient::create(client)->messageMentionRowsBestEffort(
                                     idList(6, 6));
                             },
                   "GET", QStringLiteral("/rest/v1/message_mentions"),
                   { { select, star }, { QStringLiteral("message_id"), in({ 6 }) } }, {}, {}, "[]" };
        QTest::newRow("attachments, best effort")
            << RequestShape { [](auto client) -> QCoro::Task<void> {
                                 // Attachments, unlike mentions, are ordered, by creation time and
                                 // then id, so equal times still give a stable sequence.
                                 co_await SupabaseMessageClient::create(client)->messageAttachmentRowsBestEffort(
                                     idList(6, 8));
                             },
                   "GET", QStringLiteral("/rest/v1/message_attachments"),
                   { { select, star }, { QStringLiteral("message_id"), in({ 6, 8 }) },
                       { QStringLiteral("order"), QStringLiteral("created_at.asc,id.asc") } },
                   {}, {}, "[]" };

        // --- Send ---
        QTest::newRow("atomic send: trimmed body, empty lists, no parent key") << RequestShape {
            [](auto client) -> QCoro::Task<void> {
                // This draft has no parent message, and the expected body has no parent_message_id
                // key at all rather than a null one. The two lists are different: when empty they
                // are still sent, as empty arrays. Line breaks around the text are trimmed along
                // with the spaces.
                co_await SupabaseChatClient::create(client)->sendMessageAndMarkReadAtomically(
                    MessageDraft(QStringLiteral(" \n Hi there \n"), QList<MessageAttachment>(), QList<QUuid>()),
                    testID(2), testID(9));
            },
            "POST", QStringLiteral("/rest/v1/rpc/send_message_and_mark_read"), {},
            body(Ordered { { "conversation_id", bodyID(2) }, { "author_id", bodyID(9) }, { "body", "Hi there" },
                { "mentioned_user_ids", Ordered::array() }, { "attachments", Ordered::array() } }),
            represent, messageAnswer()
        };
        QTest::newRow("atomic send: reply, mentions once each, attachment rules") << RequestShape {
            [](auto client) -> QCoro::Task<void> {
                // Three attachments go in and two come out. The first shows the fallbacks: blank
                // name to "attachment", no bucket to "message-attachments", blank type to no
                // mime_type key, size -5 to 0, and no uploader to the author, 9. The second has a
                // blank path and is dropped. The third keeps its own bucket, type, size 12 and
                // uploader 8, with the texts trimmed.
                const QList<MessageAttachment> attachments { attachment(QStringLiteral("  "), std::nullopt,
                                                                 QStringLiteral(" a/b.pdf "), QStringLiteral("  "), -5,
                                                                 std::nullopt),
                    attachment(QStringLiteral("no-path.png"), QStringLiteral("b"), QStringLiteral(" "), std::nullopt, 1,
                        std::nullopt),
                    attachment(QStringLiteral(" c.png "), QStringLiteral(" task-attachments "), QStringLiteral("c.png"),
                        QStringLiteral(" image/png "), 12, testID(8)) };
                // In this form the third draft argument is the parent message and the mentions
                // move to fourth place. The parent key is expected between the body and the
                // mentions, and mentions 7, 8, 7 shrink to 7, 8.
                co_await SupabaseChatClient::create(client)->sendMessageAndMarkReadAtomically(
                    MessageDraft(QStringLiteral("Hi"), attachments, testID(6), idList(7, 8, 7)), testID(2), testID(9));
            },
            "POST", QStringLiteral("/rest/v1/rpc/send_message_and_mark_read"), {},
            body(Ordered { { "conversation_id", bodyID(2) }, { "author_id", bodyID(9) }, { "body", "Hi" },
                { "parent_message_id", bodyID(6) }, { "mentioned_user_ids", { bodyID(7), bodyID(8) } },
                { "attachments",
                    { Ordered { { "uploaded_by", bodyID(9) }, { "storage_bucket", "message-attachments" },
                          { "storage_object_path", "a/b.pdf" }, { "file_name", "attachment" }, { "caption", "Caption" },
                          { "byte_size", 0 } },
                        Ordered { { "uploaded_by", bodyID(8) }, { "storage_bucket", "task-attachments" },
                            { "storage_object_path", "c.png" }, { "mime_type", "image/png" }, { "file_name", "c.png" },
                            { "caption", "Caption" }, { "byte_size", 12 } } } } }),
            represent, messageAnswer()
        };

        // --- Read markers, typing, counts, chat version ---
        QTest::newRow("read marker") << RequestShape {
            [](auto client) -> QCoro::Task<void> {
                // Although the method is called an upsert, it goes through a backend function and
                // not through a POST to the conversation_reads table. The time in the body must be
                // the same text that readAt() was parsed from.
                co_await SupabaseChatClient::create(client)->upsertConversationRead(testID(2), testID(4), readAt());
            },
            "POST", QStringLiteral("/rest/v1/rpc/mark_conversation_read"), {},
            body(
                Ordered { { "conversation_id", bodyID(2) }, { "user_id", bodyID(4) }, { "last_read_at", readAtText } }),
            represent, "[]"
        };
        QTest::newRow("typing: no user, lifetime as given") << RequestShape {
            [](auto client) -> QCoro::Task<void> {
                // User 4 is passed in but must not appear in the body. The lifetime 0 goes out
                // unchanged, not raised to a minimum or replaced by a default. The backend answers
                // with an empty body, which the call has to accept.
                co_await SupabaseChatClient::create(client)->setTypingState(testID(2), testID(4), true, 0);
            },
            "POST", QStringLiteral("/rest/v1/rpc/set_typing_state"), {},
            body(Ordered { { "conversation_id", bodyID(2) }, { "is_typing", true }, { "ttl_seconds", 0 } }), {}, {}
        };
        QTest::newRow("unread counts: lower-case ids once each, no read times")
            << RequestShape { [](auto client) -> QCoro::Task<void> {
                                 // A read time is supplied for conversation 2 so that the row can
                                 // show it is left out: the body holds only the conversation ids
                                 // and the author to exclude.
                                 QHash<QUuid, Timestamp> reads;
                                 reads.insert(testID(2), readAt());
                                 // These ids are expected in the filterID form, although they
                                 // travel in a body; the other bodies in this table use bodyID.
                                 co_await SupabaseChatClient::create(client)->unreadMessageCounts(
                                     idList(2, 3, 2), std::move(reads), testID(9));
                             },
                   "POST", QStringLiteral("/rest/v1/rpc/unread_message_counts"), {},
                   body(Ordered { { "conversation_ids", { filterID(2).toStdString(), filterID(3).toStdString() } },
                       { "excluding_author_id", filterID(9).toStdString() } }),
                   {}, "[]" };
        QTest::newRow("chat version") << RequestShape {
            [](auto client) -> QCoro::Task<void> {
                // The answer is a bare JSON number, not an array of rows as in the other calls
                // that return data.
                co_await SupabaseChatClient::create(client)->workspaceChatVersion(testID(1));
            },
            "POST", QStringLiteral("/rest/v1/rpc/workspace_chat_version"), {},
            body(Ordered { { "workspace_id", bodyID(1) } }), {}, "5"
        };
    }

    void requestShape()
    {
        // Fetches a copy of the row, so the stored lambda outlives the coroutine that it starts
        // below.
        QFETCH(RequestShape, shape);
        // A fresh fixture for each row starts with no recorded requests, which the count of
        // exactly one relies on.
        ChatDataCallFixture fixture;
        // The answer must be set up before the call runs, because the request is made and answered
        // inside syncWait().
        fixture.backend.on(shape.method, shape.path).reply(200, shape.answer);

        syncWait(shape.call(fixture.client));

        const QList<RecordedRequest> requests = fixture.backend.requests();
        // Checked before first() is used, which is not allowed on an empty list; a failing
        // QCOMPARE returns from the function. It also catches a call that sends a second request.
        QCOMPARE(requests.size(), 1);
        const RecordedRequest &request = requests.first();
        // This is where a wrong method or path is caught, as the answer was registered for just
        // that pair.
        QVERIFY(request.matched);
        QCOMPARE(request.queryItems, shape.query);
        // The same for all rows: each chat call must carry the signed-in user's token, reads
        // included.
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer access-token"));
        QCOMPARE(request.header("Prefer"), shape.prefer);
        // A request without a body must not claim a content type either, so both are checked in
        // this branch.
        if (shape.body.isEmpty()) {
            QVERIFY(request.body.isEmpty());
            QVERIFY(!request.hasHeader("Content-Type"));
        } else {
            // Key order matters: compare the ordered forms.
            QCOMPARE(QString::fromStdString(Ordered::parse(request.body.toStdString()).dump()),
                QString::fromUtf8(shape.body));
            // Reached only for rows with a body. The body is parsed and dumped again before it is
            // compared, so spacing is free while key order is not.
            QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        }
    }

    // Lists that are empty once repeats are gone cost no request and answer at once.
    void emptyIDListsSendNothing()
    {
        // No answer is registered on this backend, as no call here may get as far as the network.
        ChatDataCallFixture fixture;
        QVERIFY(syncWait(fixture.chat->conversationMembershipRows({})).isEmpty());
        // A valid user id doesn't change the outcome: the empty conversation list alone decides
        // that nothing is sent.
        QVERIFY(syncWait(fixture.chat->conversationReadRows({}, testID(4))).isEmpty());
        QVERIFY(syncWait(fixture.messages->messageRowsCreatedAtOrAfter({}, readAt())).isEmpty());
        QVERIFY(syncWait(fixture.messages->messageRowsUpdatedAtOrAfter({}, readAt())).isEmpty());
        // The list type is written out because this method also has an overload for a single
        // conversation id, and bare braces would fit both. The result is an optional, and for no
        // conversations it is empty rather than some default time.
        QVERIFY(!syncWait(fixture.messages->latestMessageCreatedAt(QList<QUuid> {})));
        QVERIFY(!syncWait(fixture.messages->latestMessageUpdatedAt({})));
        QVERIFY(syncWait(fixture.messages->messageIDsCreatedAt({}, readAt())).isEmpty());
        QVERIFY(syncWait(fixture.messages->messageIDsUpdatedAt({}, readAt())).isEmpty());
        // The strict and best-effort variants of the mention and attachment reads are both
        // covered, as each must stop at an empty list.
        QVERIFY(syncWait(fixture.messages->messageMentionRows({})).isEmpty());
        QVERIFY(syncWait(fixture.messages->messageMentionRowsBestEffort({})).isEmpty());
        QVERIFY(syncWait(fixture.messages->messageAttachmentRows({})).isEmpty());
        QVERIFY(syncWait(fixture.messages->messageAttachmentRowsBestEffort({})).isEmpty());
        QVERIFY(syncWait(fixture.chat->unreadMessageCounts({}, {}, testID(9))).isEmpty());
        // One count covers all the calls above, so it must stay last. If it fails, the number
        // tells how many calls sent something but not which ones.
        QCOMPARE(fixture.backend.requestCount(), 0);
    }
};

KAVLO_TEST(ChatRequestShapesTest)

} // namespace ChatRequestShapesSuite
#include "ChatRequestShapesTest.moc"
