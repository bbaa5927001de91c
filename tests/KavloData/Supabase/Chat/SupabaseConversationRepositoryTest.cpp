// The live conversation repository's queries and mutations over the chat tables double: how rows
// become conversations and messages, the list and page orders, sending with the older backend's
// fallback, and the read marker.

#include "KavloCore/Services/StoredMessageIncompleteError.h"
#include "tests/KavloData/Supabase/Chat/ConversationStreamFixture.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace SupabaseConversationRepositorySuite {

using namespace kavlo;
using namespace kavlo::test;

namespace {

// Builds a conversation row of workspace 1 whose last activity is `activity` seconds after the
// fixture's base time. `kind` goes in unchanged, so a test can pass untidy spellings.
nlohmann::json conversationAt(
    int id, const char *name, int activity, const char *kind = "channel", bool isPrivate = false)
{
    nlohmann::json row = conversationRowJSON(id, 1, name);
    row["last_activity_at"] = timeText(activity);
    row["kind"] = kind;
    row["is_private"] = isPrivate;
    return row;
}

// The row's own number joins both arguments, for example 13 and 92 give 1392. It stays unique as
// long as the user numbers are below 100.
nlohmann::json conversationMember(int conversation, int user)
{
    return { { "id", rowID(conversation * 100 + user) }, { "conversation_id", rowID(conversation) },
        { "user_id", rowID(user) }, { "created_at", timeText(0) } };
}

// Keeps order and repeats: `{ 91, 92, 91 }` gives three entries, which the sending test relies on.
QList<QUuid> ids(std::initializer_list<int> numbers)
{
    QList<QUuid> result;
    for (const int n : numbers)
        result.append(testID(n));
    return result;
}

} // namespace

// Every test that talks to the repository builds its own fixture, so table rows, scripted replies
// and request counts do not carry over from one test, or one data row, to the next.
class SupabaseConversationRepositoryTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void conversationsAreMappedAndOrdered()
    {
        ConversationStreamFixture fixture;
        ChatTablesDouble &tables = fixture.tables;
        // Workspace members in row order: 91 before 90.
        tables.workspaceMemberships
            = { membershipRowJSON(std::nullopt, 1, 91), membershipRowJSON(std::nullopt, 1, 90) };
        // The rows are stored out of their expected order. Activities 5, 5, 9 and 1 must come out
        // as 13, 12, 11, 14. The tie between 11 and 12 is the telling part: both the stored order
        // and a case-sensitive comparison, where `B` sorts before `a`, would put "Beta" first.
        tables.conversations = { conversationAt(11, "Beta", 5), conversationAt(12, "alpha", 5),
            conversationAt(13, "  ", 9, " Direct_Message "), conversationAt(14, "secret", 1, "dm", true) };
        tables.conversations[1]["topic"] = "  Daily  ";
        // User 92 is stored before 90, so that the participants show the order of the rows and not
        // that of the ids.
        tables.conversationMemberships = { conversationMember(13, 92), conversationMember(13, 90) };
        tables.unreadCounts[rowID(13)] = 2;

        const QList<Conversation> listed
            = syncWait(fixture.repository->conversations(ConversationStreamFixture::workspace()));
        QCOMPARE(listed.size(), 4);
        // Newest activity first; at equal times by name without regard to case.
        QCOMPARE(listed.at(0).id(), testID(13));
        // The kind is recognised although the row spells it " Direct_Message ", with blanks around
        // it and capitals.
        QCOMPARE(listed.at(0).kind, ConversationKind::directMessage);
        // A name made of blanks counts as no name, and a title is made up in its place.
        QCOMPARE(listed.at(0).name, QStringLiteral("Conversation ABCDEF00"));
        QCOMPARE(listed.at(0).participantIDs, ids({ 92, 90 }));
        QCOMPARE(listed.at(0).unreadCount, 2);
        QCOMPARE(listed.at(1).name, QStringLiteral("alpha"));
        QCOMPARE(listed.at(1).topic, QStringLiteral("Daily"));
        // A public channel without membership rows of its own takes the members of the workspace,
        // in their row order.
        QCOMPARE(listed.at(1).participantIDs, ids({ 91, 90 }));
        QCOMPARE(listed.at(2).name, QStringLiteral("Beta"));
        // A private channel ("dm" is no direct-message kind) without members has no participants.
        QCOMPARE(listed.at(3).kind, ConversationKind::channel);
        QCOMPARE(listed.at(3).participantIDs, QList<QUuid> {});
        QCOMPARE(listed.at(3).unreadCount, 0);
    }

    void archivingBuildsTheChannelFromTheReturnedRow()
    {
        ConversationStreamFixture fixture;
        nlohmann::json archived = conversationAt(10, "general", 3);
        archived["archived_at"] = timeText(4);
        // The procedure answers with an array holding the one archived row.
        fixture.chat.backend.on("POST", "/rest/v1/rpc/archive_channel")
            .reply(ScriptedResponse::json(200, QByteArray::fromStdString(nlohmann::json::array({ archived }).dump())));
        fixture.tables.conversations.clear(); // no longer among the visible ones
        // The count is not part of the returned row, so it must still be looked up for a
        // conversation that is no longer listed.
        fixture.tables.unreadCounts[rowID(10)] = 7;
        const Conversation conversation
            = syncWait(fixture.repository->archiveChannel(testID(10), ConversationStreamFixture::workspace()));
        QCOMPARE(conversation.archivedAt, std::optional<Timestamp>(timeAt(4)));
        QCOMPARE(conversation.unreadCount, 7);
        // The channel is public and has no membership rows, so these are the fixture's two
        // workspace members in the order it stored them.
        QCOMPARE(conversation.participantIDs, ids({ 90, 91 }));
    }

    void pagesComeOldestFirstWithTheirCursor()
    {
        ConversationStreamFixture fixture;
        fixture.tables.messages = { messageRow(100, 10, 1), messageRow(101, 10, 2), messageRow(102, 10, 3) };
        // The reply is the newest message of the conversation, at 4 seconds. If the main pages did
        // not leave replies out, it would push 101 off the first page.
        nlohmann::json reply = messageRow(103, 10, 4);
        reply["parent_message_id"] = rowID(101);
        fixture.tables.messages.push_back(reply);
        fixture.tables.messageMentions.push_back(
            { { "message_id", rowID(102) }, { "conversation_id", rowID(10) }, { "mentioned_user_id", rowID(91) } });
        // The same mention is stored a second time on purpose, and user 91 must still be listed
        // once.
        fixture.tables.messageMentions.push_back(
            { { "message_id", rowID(102) }, { "conversation_id", rowID(10) }, { "mentioned_user_id", rowID(91) } });

        // With a limit of 2, the page takes the two newest of the three top-level messages, 101
        // and 102, and hands them over oldest first.
        const MessagePage first = syncWait(fixture.repository->messagesPage(testID(10), std::nullopt, 2));
        QCOMPARE(first.messages.size(), 2);
        QCOMPARE(first.messages.at(0).id(), testID(101));
        QCOMPARE(first.messages.at(1).id(), testID(102));
        QCOMPARE(first.messages.at(1).mentionedUserIDs, ids({ 91 }));
        QVERIFY(first.hasMore);
        // The cursor is the creation time of the oldest message on the page, here 101 at 2
        // seconds.
        QCOMPARE(first.nextBefore, std::optional<Timestamp>(timeAt(2)));

        // The cursor excludes its own time, so 101 does not come again and only 100 is left. The
        // limit of 0 still yields a message and does not mean an empty page.
        const MessagePage last = syncWait(fixture.repository->messagesPage(testID(10), first.nextBefore, 0));
        QCOMPARE(last.messages.size(), 1);
        QCOMPARE(last.messages.at(0).id(), testID(100));
        QVERIFY(!last.hasMore);
        // The cursor is set even on the last page, so its presence does not mean that more
        // follows; `hasMore` tells that.
        QCOMPARE(last.nextBefore, std::optional<Timestamp>(timeAt(1)));

        // A thread page holds the replies alone, without the message 101 that they answer.
        const MessagePage thread
            = syncWait(fixture.repository->threadMessagesPage(testID(10), testID(101), std::nullopt, 30));
        QCOMPARE(thread.messages.size(), 1);
        QCOMPARE(thread.messages.at(0).parentMessageID, std::optional<QUuid>(testID(101)));

        const MessagePage none = syncWait(fixture.repository->messagesPage(testID(11), std::nullopt, 30));
        QVERIFY(none.messages.isEmpty());
        QVERIFY(!none.hasMore);
        // An empty page has no oldest message to take a cursor from.
        QCOMPARE(none.nextBefore, std::nullopt);

        // The light lookup leaves mentions and attachments out.
        const std::optional<Message> source
            = syncWait(fixture.repository->sourceLookupMessage(testID(10), testID(102)));
        QVERIFY(source);
        QVERIFY(source->mentionedUserIDs.isEmpty());
        // The full read of the same message does bring the mention, so the empty list above comes
        // from the kind of lookup and not from missing data.
        QCOMPARE(syncWait(fixture.repository->message(testID(10), testID(102)))->mentionedUserIDs, ids({ 91 }));
    }

    void sendFallsBackOnlyForAMissingProcedure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("refusal");
        QTest::addColumn<bool>("legacy");
        QTest::newRow("missing procedure")
            << 404 << QByteArray(R"({"message":"Could not find the function public.send_message_and_mark_read"})")
            << true;
        QTest::newRow("other refusal") << 400 << QByteArray(R"({"message":"body too long"})") << false;
    }

    void sendFallsBackOnlyForAMissingProcedure()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, refusal);
        QFETCH(bool, legacy);
        ConversationStreamFixture fixture;
        LoopbackBackend &backend = fixture.chat.backend;
        backend.on("POST", "/rest/v1/rpc/send_message_and_mark_read").reply(ScriptedResponse::json(status, refusal));
        // Kept by reference because the number of inserts is what tells the two paths apart at the
        // end.
        auto &insert = backend.on("POST", "/rest/v1/messages");
        insert.reply(ScriptedResponse::json(
            201, QByteArray::fromStdString(nlohmann::json::array({ messageRow(200, 10, 7, -1, 90) }).dump())));
        // The older path records mentions and the read marker in requests of their own, so these
        // need replies as well.
        backend.on("POST", "/rest/v1/message_mentions").reply(201, "[]");
        backend.on("POST", "/rest/v1/rpc/mark_conversation_read").reply(200, "[]");

        // User 91 is mentioned twice in the draft. The sent message must list 91 and 92 once each,
        // in order of first mention.
        const MessageDraft draft(QStringLiteral("Hi"), {}, ids({ 91, 92, 91 }));
        // Any other refusal has to reach the caller with nothing inserted. Falling back here would
        // store a message the procedure had just turned down.
        if (!legacy) {
            QVERIFY(liveErrorOf(fixture.repository->sendMessage(draft, testID(10), testID(90))));
            QCOMPARE(insert.requestCount(), 0);
            return;
        }
        const Message sent = syncWait(fixture.repository->sendMessage(draft, testID(10), testID(90)));
        QCOMPARE(sent.id(), testID(200));
        QCOMPARE(sent.mentionedUserIDs, ids({ 91, 92 }));
        // Exactly one insert, so the fallback does not store the message twice.
        QCOMPARE(insert.requestCount(), 1);
    }

    // The separate writes store the message first; what they could not record after it (mentions,
    // attachments) leaves the message stored without it. The send ends with the message as stored,
    // which the caller shows as sent, and the text that says what is missing.
    void aMessageStoredIncompleteIsSentAsStored_data()
    {
        // A status of 201 lets that write succeed; the others refuse it. The message insert itself
        // succeeds in every row.
        QTest::addColumn<int>("mentionStatus");
        QTest::addColumn<int>("attachmentStatus");
        QTest::addColumn<QString>("description");
        QTest::newRow("attachments refused")
            << 201 << 403 << QStringLiteral("Your message was sent, but its attachments could not be saved.");
        QTest::newRow("mentions refused")
            << 403 << 201 << QStringLiteral("Your message was sent, but its mentions could not be saved.");
        QTest::newRow("both refused")
            << 500 << 503
            << QStringLiteral("Your message was sent, but its mentions and attachments could not be saved.");
    }
    void aMessageStoredIncompleteIsSentAsStored()
    {
        QFETCH(int, mentionStatus);
        QFETCH(int, attachmentStatus);
        QFETCH(QString, description);
        ConversationStreamFixture fixture;
        LoopbackBackend &backend = fixture.chat.backend;
        // Reporting the procedure as missing forces the separate writes, the path on which a
        // message can be stored without its additions.
        backend.on("POST", "/rest/v1/rpc/send_message_and_mark_read")
            .reply(ScriptedResponse::json(
                404, R"({"message":"Could not find the function public.send_message_and_mark_read"})"));
        backend.on("POST", "/rest/v1/messages")
            .reply(ScriptedResponse::json(
                201, QByteArray::fromStdString(nlohmann::json::array({ messageRow(200, 10, 7, -1, 90) }).dump())));
        backend.on("POST", "/rest/v1/message_mentions").reply(ScriptedResponse::json(mentionStatus, "[]"));
        backend.on("POST", "/rest/v1/rpc/mark_conversation_read").reply(200, "[]");
        backend.on("POST", "/rest/v1/message_attachments").reply(ScriptedResponse::json(attachmentStatus, "[]"));

        const MessageAttachment uploaded(testID(70), AttachmentKind::document, QStringLiteral("plan.pdf"), QString(),
            10, QStringLiteral("message-attachments"), QStringLiteral("w/c/plan.pdf"),
            QStringLiteral("application/pdf"));
        const MessageDraft draft(QStringLiteral("Hi"), { uploaded }, ids({ 91 }));
        // Stays empty when the send returns normally or throws something else, so the check after
        // the handlers fails in both cases.
        std::optional<Message> stored;
        QString text;
        try {
            syncWait(fixture.repository->sendMessage(draft, testID(10), testID(90)));
        } catch (const StoredMessageIncompleteError &error) {
            stored = error.storedMessage();
            text = error.description();
        } catch (...) {
        }
        QVERIFY(stored);
        QCOMPARE(text, description);
        QCOMPARE(stored->id(), testID(200));
        // The two additions stand or fall separately: with mentions refused at 403 and attachments
        // accepted at 201, the stored message still carries its attachment.
        QCOMPARE(stored->attachments,
            attachmentStatus == 201 ? QList<MessageAttachment> { uploaded } : QList<MessageAttachment> {});
        QCOMPARE(stored->mentionedUserIDs, mentionStatus == 201 ? ids({ 91 }) : QList<QUuid> {});
    }

    // A message read whose mentions or attachments could not be read comes without them and says
    // so.
    void decorationsThatCannotBeReadAreNotKnown_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("known");
        QTest::newRow("all read") << QString() << true;
        QTest::newRow("attachments fail") << QStringLiteral("attachments") << false;
        QTest::newRow("mentions fail") << QStringLiteral("mentions") << false;
    }
    void decorationsThatCannotBeReadAreNotKnown()
    {
        QFETCH(QString, failing);
        QFETCH(bool, known);
        ConversationStreamFixture fixture;
        fixture.tables.messages = { messageRow(100, 10, 1) };
        fixture.tables.messageMentions.push_back(
            { { "message_id", rowID(100) }, { "conversation_id", rowID(10) }, { "mentioned_user_id", rowID(91) } });
        // The name in the data row picks the one read that fails; the other keeps working.
        fixture.tables.failAttachmentReads = failing == u"attachments";
        fixture.tables.failMentionReads = failing == u"mentions";
        const MessagePage page = syncWait(fixture.repository->messagesPage(testID(10), std::nullopt, 30));
        // A failed read of the additions must not cost the page its message.
        QCOMPARE(page.messages.size(), 1);
        // One flag covers both additions, so it is false as soon as either read fails.
        QCOMPARE(page.messages.at(0).decorationsKnown, known);
        // When only the attachments fail, the mention that was read is still delivered, although
        // the flag is false.
        QCOMPARE(page.messages.at(0).mentionedUserIDs, failing == u"mentions" ? QList<QUuid> {} : ids({ 91 }));
        // The single read and the full list must report the same as the page.
        QCOMPARE(syncWait(fixture.repository->message(testID(10), testID(100)))->decorationsKnown, known);
        QCOMPARE(syncWait(fixture.repository->messages(testID(10))).at(0).decorationsKnown, known);
        // The light lookup reads neither: whoever shows the message keeps what it shows.
        QVERIFY(!syncWait(fixture.repository->sourceLookupMessage(testID(10), testID(100)))->decorationsKnown);
    }

    void markingReadUsesTheNewestMessage()
    {
        ConversationStreamFixture fixture;
        auto &marker = fixture.chat.backend.on("POST", "/rest/v1/rpc/mark_conversation_read").reply(200, "[]");
        // The conversation has no messages yet, so the call must finish without sending a marker.
        syncWait(fixture.repository->markConversationRead(testID(10), testID(90)));
        QCOMPARE(marker.requestCount(), 0); // nothing to read up to

        // The marker must carry the time of 101, at 6 seconds, and not that of the older 100.
        fixture.tables.messages = { messageRow(100, 10, 1), messageRow(101, 10, 6) };
        syncWait(fixture.repository->markConversationRead(testID(10), testID(90)));
        QCOMPARE(marker.requestCount(), 1);
        const nlohmann::json body = nlohmann::json::parse(marker.requests().at(0).body.toStdString());
        // The first 19 characters are the date and time down to the second, `2024-03-05T14:00:06`.
        // Leaving out the fraction and the zone keeps the check independent of how the request
        // spells them.
        QVERIFY2(body.dump().find(timeText(6).substr(0, 19)) != std::string::npos, body.dump().c_str());
    }
};

KAVLO_TEST(SupabaseConversationRepositoryTest)

} // namespace SupabaseConversationRepositorySuite
#include "SupabaseConversationRepositoryTest.moc"
