// The mentions and attachments of messages on the live conversation stream: a decoration whose
// read failed is owed and reported once it can be read, a report about decorations never shows an
// older text than the consumer has, and attachments deleted while the socket was down are seen.

#include "tests/KavloData/Supabase/Chat/ConversationStreamFixture.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace ConversationDecorationsSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;
using Kind = ConversationEvent::Kind;
using Type = SupabaseRealtimePostgresChangeEventType;

namespace {

nlohmann::json attachmentRow(int id, int message, int created)
{
    return { { "id", rowID(id) }, { "workspace_id", rowID(1) }, { "conversation_id", rowID(10) },
        { "message_id", rowID(message) }, { "uploaded_by", rowID(91) }, { "storage_bucket", "message-attachments" },
        { "storage_object_path", "w/c/" + std::to_string(id) + ".pdf" }, { "mime_type", "application/pdf" },
        { "file_name", std::to_string(id) + ".pdf" }, { "caption", "" }, { "byte_size", 10 },
        { "created_at", timeText(created) } };
}

nlohmann::json mentionRow(int id, int message, int user)
{
    return { { "id", rowID(id) }, { "message_id", rowID(message) }, { "conversation_id", rowID(10) },
        { "mentioned_user_id", rowID(user) } };
}

//! The message events about `id`, in order.
QList<ConversationEvent> messageEvents(const QList<ConversationEvent> &events, const QUuid &id)
{
    QList<ConversationEvent> result;
    for (const ConversationEvent &event : events) {
        if ((event.kind() == Kind::messageCreated || event.kind() == Kind::messageUpdated)
            && event.message().id() == id)
            result.append(event);
    }
    return result;
}

QList<QUuid> attachmentIDs(const Message &message)
{
    QList<QUuid> ids;
    for (const MessageAttachment &attachment : message.attachments)
        ids.append(attachment.id());
    return ids;
}

//! Lets `seconds` of virtual time pass a second at a time, the stream handling each step.
bool runFor(ConversationStreamFixture &fixture, StreamCollector<ConversationEvent> &events, int seconds)
{
    for (int i = 0; i < seconds; ++i) {
        fixture.chat.clock->advance(1s);
        if (!fixture.barrier(events))
            return false;
    }
    return true;
}

} // namespace

class ConversationDecorationsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void owedDecorationsAreReportedOnceRead_data()
    {
        QTest::addColumn<bool>("mentionsFail");
        QTest::addColumn<bool>("attachmentsFail");
        QTest::addColumn<bool>("socketUp");
        QTest::addColumn<bool>("decorated"); // the message has a mention and an attachment
        QTest::newRow("mentions, socket up") << true << false << true << true;
        QTest::newRow("attachments, socket up") << false << true << true << true;
        QTest::newRow("both, socket up") << true << true << true << true;
        QTest::newRow("mentions, fallback polls") << true << false << false << true;
        QTest::newRow("attachments, fallback polls") << false << true << false << true;
        QTest::newRow("both, fallback polls") << true << true << false << true;
        QTest::newRow("a message without either, socket up") << true << true << true << false;
        QTest::newRow("a message without either, fallback polls") << true << true << false << false;
    }
    // Until its decorations are read, the message says they are not known; once read it is
    // reported again, also when it has none, so that the consumer learns they are as stored.
    void owedDecorationsAreReportedOnceRead()
    {
        QFETCH(bool, mentionsFail);
        QFETCH(bool, attachmentsFail);
        QFETCH(bool, socketUp);
        QFETCH(bool, decorated);
        ConversationStreamFixture fixture;
        auto events = fixture.open();
        QVERIFY(events);
        fixture.send(RealtimeEvent::connected());
        if (!socketUp)
            fixture.send(RealtimeEvent::disconnected(QStringLiteral("gone")));
        QVERIFY(fixture.barrier(*events));

        fixture.tables.messages.push_back(messageRow(100, 10, 1));
        if (decorated) {
            fixture.tables.messageMentions.push_back(mentionRow(300, 100, 90));
            fixture.tables.messageAttachments.push_back(attachmentRow(400, 100, 1));
        }
        fixture.tables.failMentionReads = mentionsFail;
        fixture.tables.failAttachmentReads = attachmentsFail;
        if (socketUp) {
            fixture.send(insertOf(messageRow(100, 10, 1)));
            QVERIFY(fixture.barrier(*events));
            fixture.chat.clock->advance(SupabaseConversationRepository::realtimeMessageBatchWindow);
            QVERIFY(fixture.barrier(*events));
        } else {
            QVERIFY(runFor(fixture, *events, 10)); // the first fallback poll
        }
        // Delivered at once, without what could not be read.
        QList<ConversationEvent> seen = messageEvents(events->values(), testID(100));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.at(0).kind(), Kind::messageCreated);
        QCOMPARE(seen.at(0).message().mentionedUserIDs.isEmpty(), mentionsFail || !decorated);
        QCOMPARE(seen.at(0).message().attachments.isEmpty(), attachmentsFail || !decorated);
        QVERIFY(!seen.at(0).message().decorationsKnown);

        // Still unreadable at the next tries: nothing more to say.
        QVERIFY(runFor(fixture, *events, socketUp ? 4 : 25));
        QCOMPARE(messageEvents(events->values(), testID(100)).size(), 1);

        // Readable again: the next try reports the message once more, whole.
        fixture.tables.failMentionReads = false;
        fixture.tables.failAttachmentReads = false;
        QVERIFY(runFor(fixture, *events, socketUp ? 10 : 60));
        seen = messageEvents(events->values(), testID(100));
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(1).kind(), Kind::messageUpdated);
        QCOMPARE(seen.at(1).message().body, QStringLiteral("Message 100"));
        QCOMPARE(seen.at(1).message().mentionedUserIDs, decorated ? QList<QUuid> { testID(90) } : QList<QUuid> {});
        QCOMPARE(attachmentIDs(seen.at(1).message()), decorated ? QList<QUuid> { testID(400) } : QList<QUuid> {});
        QVERIFY(seen.at(1).message().decorationsKnown);

        // Nothing is owed any more: no more tries (the next fallback poll would come a minute on).
        const int passes = fixture.passes();
        QVERIFY(runFor(fixture, *events, 30));
        QCOMPARE(fixture.passes(), passes);
        QCOMPARE(messageEvents(events->values(), testID(100)).size(), 2);
    }

    void anEditWhileDecorationsCannotBeReadKeepsThoseShown()
    {
        ConversationStreamFixture fixture;
        fixture.tables.messages.push_back(messageRow(100, 10, 1));
        auto events = fixture.open();
        QVERIFY(events);
        fixture.send(RealtimeEvent::connected());
        QVERIFY(fixture.barrier(*events));
        fixture.tables.messageMentions.push_back(mentionRow(300, 100, 90));
        fixture.tables.messageAttachments.push_back(attachmentRow(400, 100, 2));
        fixture.send(
            RealtimeEvent::postgresChange(rowChange("message_attachments", Type::insert, attachmentRow(400, 100, 2))));
        QVERIFY(fixture.barrier(*events));
        fixture.chat.clock->advance(SupabaseConversationRepository::realtimeMessageBatchWindow);
        QVERIFY(fixture.barrier(*events));

        fixture.tables.failMentionReads = true;
        fixture.tables.failAttachmentReads = true;
        nlohmann::json edited = messageRow(100, 10, 1, 3);
        edited["body"] = "Message 100 edited";
        fixture.tables.messages.at(0) = edited;
        fixture.send(RealtimeEvent::postgresChange(rowChange("messages", Type::update, edited)));
        QVERIFY(fixture.barrier(*events));
        fixture.chat.clock->advance(SupabaseConversationRepository::realtimeMessageBatchWindow);
        QVERIFY(fixture.barrier(*events));

        const QList<ConversationEvent> seen = messageEvents(events->values(), testID(100));
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(1).message().body, QStringLiteral("Message 100 edited"));
        QCOMPARE(seen.at(1).message().mentionedUserIDs, QList<QUuid> { testID(90) });
        QCOMPARE(attachmentIDs(seen.at(1).message()), QList<QUuid> { testID(400) });
        QVERIFY(!seen.at(1).message().decorationsKnown);
    }

    // A read served by a copy of the database that lags behind gives an older row than the one the
    // consumer was shown; a report about attachments still carries the newer text.
    void decorationReportsCarryTheNewestText_data()
    {
        QTest::addColumn<bool>("socketUp");
        QTest::newRow("attachment change over the socket") << true;
        QTest::newRow("attachment found by a fallback poll") << false;
    }
    void decorationReportsCarryTheNewestText()
    {
        QFETCH(bool, socketUp);
        ConversationStreamFixture fixture;
        auto events = fixture.open();
        QVERIFY(events);
        fixture.send(RealtimeEvent::connected());
        QVERIFY(fixture.barrier(*events));
        const nlohmann::json original = messageRow(100, 10, 1);
        nlohmann::json edited = messageRow(100, 10, 1, 3);
        edited["body"] = "Message 100 edited";
        fixture.tables.messages.push_back(edited);
        fixture.send(insertOf(original));
        fixture.send(RealtimeEvent::postgresChange(rowChange("messages", Type::update, edited)));
        QVERIFY(fixture.barrier(*events));
        fixture.chat.clock->advance(SupabaseConversationRepository::realtimeMessageBatchWindow);
        QVERIFY(fixture.barrier(*events));
        QCOMPARE(messageEvents(events->values(), testID(100)).constLast().message().body,
            QStringLiteral("Message 100 edited"));

        fixture.tables.messages.at(0) = original; // the lagging copy
        fixture.tables.messageAttachments.push_back(attachmentRow(400, 100, 4));
        if (socketUp) {
            fixture.send(RealtimeEvent::postgresChange(
                rowChange("message_attachments", Type::insert, attachmentRow(400, 100, 4))));
            QVERIFY(fixture.barrier(*events));
            fixture.chat.clock->advance(SupabaseConversationRepository::realtimeMessageBatchWindow);
            QVERIFY(fixture.barrier(*events));
        } else {
            fixture.send(RealtimeEvent::disconnected(QStringLiteral("gone")));
            QVERIFY(fixture.barrier(*events));
            QVERIFY(runFor(fixture, *events, 10)); // the first fallback poll
        }

        const QList<ConversationEvent> seen = messageEvents(events->values(), testID(100));
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen.at(2).kind(), Kind::messageUpdated);
        QCOMPARE(seen.at(2).message().body, QStringLiteral("Message 100 edited"));
        QVERIFY(seen.at(2).message().isEdited);
        QCOMPARE(attachmentIDs(seen.at(2).message()), QList<QUuid> { testID(400) });
    }

    void attachmentsDeletedWhileTheSocketIsDownAreSeen()
    {
        ConversationStreamFixture fixture;
        auto events = fixture.open();
        QVERIFY(events);
        fixture.send(RealtimeEvent::connected());
        QVERIFY(fixture.barrier(*events));
        for (const int message : { 100, 101, 102 }) {
            fixture.tables.messages.push_back(messageRow(message, 10, message - 99));
            fixture.send(insertOf(messageRow(message, 10, message - 99)));
        }
        fixture.tables.messageAttachments
            = { attachmentRow(400, 100, 1), attachmentRow(401, 100, 1), attachmentRow(402, 101, 2) };
        QVERIFY(fixture.barrier(*events));
        fixture.chat.clock->advance(SupabaseConversationRepository::realtimeMessageBatchWindow);
        QVERIFY(fixture.barrier(*events));
        QCOMPARE(createdMessageIDs(events->values()), (QList<QUuid> { testID(100), testID(101), testID(102) }));

        // Gone while nobody heard: one of the two files of 100, the only one of 101.
        fixture.send(RealtimeEvent::disconnected(QStringLiteral("gone")));
        QVERIFY(fixture.barrier(*events));
        fixture.tables.messageAttachments = { attachmentRow(401, 100, 1) };
        QVERIFY(runFor(fixture, *events, 10)); // the first fallback poll
        QList<ConversationEvent> seen = messageEvents(events->values(), testID(100));
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(1).kind(), Kind::messageUpdated);
        QCOMPARE(attachmentIDs(seen.at(1).message()), QList<QUuid> { testID(401) });
        seen = messageEvents(events->values(), testID(101));
        QCOMPARE(seen.size(), 2);
        QVERIFY(seen.at(1).message().attachments.isEmpty());
        QCOMPARE(messageEvents(events->values(), testID(102)).size(), 1);

        // Told once: neither the next poll nor the reconnection reports them again.
        QVERIFY(runFor(fixture, *events, 20));
        fixture.send(RealtimeEvent::connected());
        QVERIFY(fixture.barrier(*events));
        QCOMPARE(messageEvents(events->values(), testID(100)).size(), 2);
        QCOMPARE(messageEvents(events->values(), testID(101)).size(), 2);

        // With the socket up, a deletion whose old record holds the key alone.
        fixture.tables.messageAttachments.clear();
        fixture.send(RealtimeEvent::postgresChange(
            rowChange("message_attachments", Type::del, nullptr, { { "id", rowID(401) } })));
        QVERIFY(fixture.barrier(*events));
        fixture.chat.clock->advance(SupabaseConversationRepository::realtimeMessageBatchWindow);
        QVERIFY(fixture.barrier(*events));
        seen = messageEvents(events->values(), testID(100));
        QCOMPARE(seen.size(), 3);
        QVERIFY(seen.at(2).message().attachments.isEmpty());
    }
};

KAVLO_TEST(ConversationDecorationsTest)

} // namespace ConversationDecorationsSuite
#include "ConversationDecorationsTest.moc"
