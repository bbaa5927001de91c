// The live conversation stream end to end over an in-memory realtime feed and the chat tables
// double, in virtual time: start-up, catching up on every connection, the message batch, fallback
// polling and the reconciliation against the chat version.

#include "tests/KavloData/Supabase/Chat/ConversationStreamFixture.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace SupabaseConversationStreamSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;
using Kind = ConversationEvent::Kind;

namespace {

//! What changed: neither typing (the fixture's barriers are typing events) nor the words that the
//! stream lost touch or is in touch again.
QList<ConversationEvent> changes(const QList<ConversationEvent> &events)
{
    QList<ConversationEvent> result;
    for (const ConversationEvent &event : events) {
        if (event.kind() != Kind::typingStateChanged && event.kind() != Kind::caughtUp
            && event.kind() != Kind::outOfTouch)
            result.append(event);
    }
    return result;
}

//! The kinds of `events`, typing left out.
QList<Kind> kindsBesideTyping(const QList<ConversationEvent> &events)
{
    QList<Kind> result;
    for (const ConversationEvent &event : events) {
        if (event.kind() != Kind::typingStateChanged)
            result.append(event.kind());
    }
    return result;
}

} // namespace

class SupabaseConversationStreamTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsQuietlyAndCatchesUpOnEveryConnection()
    {
        ConversationStreamFixture fixture;
        fixture.tables.messages.push_back(messageRow(100, 10, 1));
        auto events = fixture.open();
        QVERIFY(events);
        QCOMPARE(fixture.passes(), 1); // the priming pass, which announces nothing

        fixture.send(RealtimeEvent::connected());
        QVERIFY(fixture.barrier(*events));
        QCOMPARE(fixture.passes(), 2);
        // The first catch-up finds nothing, and says the stream is in touch.
        QCOMPARE(kindsBesideTyping(events->values()), QList<Kind> { Kind::caughtUp });

        // Stored while the socket was down; then the socket comes back and a newer message
        // arrives over it at once.
        fixture.send(RealtimeEvent::disconnected(QStringLiteral("gone")));
        fixture.tables.messages.push_back(messageRow(101, 10, 2));
        fixture.send(RealtimeEvent::connected());
        fixture.tables.messages.push_back(messageRow(102, 10, 3));
        fixture.send(insertOf(messageRow(102, 10, 3)));
        QVERIFY(fixture.barrier(*events));
        fixture.chat.clock->advance(SupabaseConversationRepository::realtimeMessageBatchWindow);
        QVERIFY(fixture.barrier(*events));
        QCOMPARE(createdMessageIDs(events->values()), (QList<QUuid> { testID(101), testID(102) }));
        // The drop says the stream is out of touch; the reconnect's catch-up says it is in touch
        // again after what it read (the newer message too: it was stored before the pass read the
        // messages, and its insert then repeats it).
        QCOMPARE(kindsBesideTyping(events->values()),
            (QList<Kind> {
                Kind::caughtUp, Kind::outOfTouch, Kind::messageCreated, Kind::messageCreated, Kind::caughtUp }));

        // A later catch-up finds nothing new.
        fixture.tables.chatVersion = 2;
        fixture.chat.clock->advance(10s);
        QVERIFY(fixture.barrier(*events));
        QCOMPARE(createdMessageIDs(events->values()), (QList<QUuid> { testID(101), testID(102) }));
        QCOMPARE(kindsBesideTyping(events->values()).count(Kind::caughtUp), 2);
    }

    void realtimeInsertsCountOnlyByID()
    {
        ConversationStreamFixture fixture;
        auto events = fixture.open();
        QVERIFY(events);
        fixture.send(RealtimeEvent::connected());
        fixture.send(insertOf(messageRow(103, 10, 30)));
        // Committed after the newer one: older, but never seen.
        fixture.send(insertOf(messageRow(102, 10, 20)));
        fixture.send(insertOf(messageRow(103, 10, 30))); // a repeat
        QVERIFY(fixture.barrier(*events));
        fixture.chat.clock->advance(SupabaseConversationRepository::realtimeMessageBatchWindow);
        QVERIFY(fixture.barrier(*events));
        fixture.send(insertOf(messageRow(102, 10, 20))); // a repeat after the flush
        QVERIFY(fixture.barrier(*events));
        fixture.chat.clock->advance(1s);
        QVERIFY(fixture.barrier(*events));
        QCOMPARE(createdMessageIDs(events->values()), (QList<QUuid> { testID(103), testID(102) }));
    }

    void messageRowsWaitForTheBatchWindow()
    {
        ConversationStreamFixture fixture;
        auto events = fixture.open();
        QVERIFY(events);
        fixture.send(RealtimeEvent::connected());
        QVERIFY(fixture.barrier(*events));
        const int mentionReads = int(fixture.chat.backend.requests("GET", u"/rest/v1/message_mentions").size());

        fixture.send(insertOf(messageRow(100, 10, 1)));
        fixture.send(insertOf(messageRow(101, 10, 2, -1, 90))); // the user's own
        QVERIFY(fixture.barrier(*events));
        fixture.chat.clock->advance(SupabaseConversationRepository::realtimeMessageBatchWindow - 1us);
        QVERIFY(fixture.barrier(*events));
        QVERIFY(createdMessageIDs(events->values()).isEmpty());

        fixture.chat.clock->advance(1us);
        QVERIFY(fixture.barrier(*events));
        QCOMPARE(createdMessageIDs(events->values()), (QList<QUuid> { testID(100), testID(101) }));
        QCOMPARE(fixture.chat.backend.requests("GET", u"/rest/v1/message_mentions").size(), mentionReads + 1);

        // The known conversation moved silently: the unread count rose for the other author's
        // message only, so a later pass that reads 1 reports no change.
        fixture.tables.unreadCounts[rowID(10)] = 1;
        fixture.tables.chatVersion = 2;
        fixture.chat.clock->advance(10s);
        QVERIFY(fixture.barrier(*events));
        QCOMPARE(changes(events->values()).size(), 2);
    }

    // A consumer waiting for the backend to be reached again hears it from the first pass that
    // reads it after the link was lost: a reconnect's catch-up, its retry, or a fallback poll while
    // the socket is down. A pass that fails says nothing, and passes while in touch say it no more.
    void saysOnceItIsInTouchAgain()
    {
        ConversationStreamFixture fixture;
        auto events = fixture.open();
        QVERIFY(events);
        const auto saidInTouch = [&] { return kindsBesideTyping(events->values()).count(Kind::caughtUp); };

        fixture.tables.failConversationReads = true;
        fixture.send(RealtimeEvent::connected());
        QVERIFY(fixture.barrier(*events));
        QCOMPARE(fixture.passes(), 2);
        QCOMPARE(saidInTouch(), 0);

        fixture.tables.failConversationReads = false;
        fixture.chat.clock->advance(60s);
        QVERIFY(fixture.barrier(*events));
        QCOMPARE(saidInTouch(), 1);
        fixture.tables.chatVersion = 2; // a reconciliation pass reads again, in touch all along
        fixture.chat.clock->advance(10s);
        QVERIFY(fixture.barrier(*events));
        QCOMPARE(saidInTouch(), 1);

        const int before = fixture.passes();
        fixture.send(RealtimeEvent::disconnected(QStringLiteral("lost")));
        QVERIFY(fixture.barrier(*events));
        QCOMPARE(saidInTouch(), 1);
        fixture.chat.clock->advance(10s);
        QVERIFY(fixture.barrier(*events));
        QCOMPARE(fixture.passes(), before + 1);
        QCOMPARE(saidInTouch(), 2);
        fixture.chat.clock->advance(20s);
        QVERIFY(fixture.barrier(*events));
        QCOMPARE(fixture.passes(), before + 2);
        QCOMPARE(saidInTouch(), 2);

        fixture.send(RealtimeEvent::connected());
        QVERIFY(fixture.barrier(*events));
        QCOMPARE(saidInTouch(), 3);
        QVERIFY(changes(events->values()).isEmpty());
    }

    // Out of touch, the stream says so once, before what it delivers meanwhile: a message that
    // comes over the socket while the reconnect's catch-up is owed may be newer than one the socket
    // missed. The catch-up that reads the backend says how far the consumer now has everything.
    void saysWhenItLosesTouchAndHowFarItHasDeliveredEverything()
    {
        ConversationStreamFixture fixture;
        fixture.tables.messages.push_back(messageRow(100, 10, 10));
        auto events = fixture.open();
        QVERIFY(events);
        // The messages and the words, in order (the catch-up's unread counts aside).
        const auto said = [&] {
            QList<Kind> kinds = kindsBesideTyping(events->values());
            kinds.removeIf([](Kind kind) { return kind == Kind::readStateUpdated; });
            return kinds;
        };
        fixture.send(RealtimeEvent::connected());
        QVERIFY(fixture.barrier(*events));

        fixture.send(RealtimeEvent::disconnected(QStringLiteral("gone")));
        fixture.tables.messages.push_back(messageRow(101, 10, 20));
        fixture.tables.failConversationReads = true;
        fixture.send(RealtimeEvent::connected());
        fixture.tables.messages.push_back(messageRow(102, 10, 60));
        fixture.send(insertOf(messageRow(102, 10, 60)));
        QVERIFY(fixture.barrier(*events));
        fixture.chat.clock->advance(SupabaseConversationRepository::realtimeMessageBatchWindow);
        QVERIFY(fixture.barrier(*events));
        QCOMPARE(said(), (QList<Kind> { Kind::caughtUp, Kind::outOfTouch, Kind::messageCreated }));

        fixture.tables.failConversationReads = false;
        fixture.chat.clock->advance(1s);
        QVERIFY(fixture.barrier(*events));
        QCOMPARE(createdMessageIDs(events->values()), (QList<QUuid> { testID(102), testID(101) }));
        QCOMPARE(said(),
            (QList<Kind> {
                Kind::caughtUp, Kind::outOfTouch, Kind::messageCreated, Kind::messageCreated, Kind::caughtUp }));
        QList<std::optional<Timestamp>> deliveredThrough;
        for (const ConversationEvent &event : events->values()) {
            if (event.kind() == Kind::caughtUp)
                deliveredThrough.append(event.deliveredThrough());
        }
        QCOMPARE(deliveredThrough, (QList<std::optional<Timestamp>> { timeAt(10), timeAt(60) }));
    }

    void fallbackPollsBackOffWhileDisconnected()
    {
        ConversationStreamFixture fixture;
        auto events = fixture.open();
        QVERIFY(events);
        fixture.send(RealtimeEvent::disconnected(QStringLiteral("lost")));
        QVERIFY(fixture.barrier(*events));
        QCOMPARE(fixture.passes(), 1);

        // Ticks 10, 30 and 70 s after the drop.
        int expected = 1;
        for (const auto wait : { 10s, 20s, 40s }) {
            fixture.chat.clock->advance(wait - 1us);
            QVERIFY(fixture.barrier(*events));
            QCOMPARE(fixture.passes(), expected);
            fixture.chat.clock->advance(1us);
            QVERIFY(fixture.barrier(*events));
            QCOMPARE(fixture.passes(), ++expected);
        }
        // A second drop does not restart the schedule: the next wait is 60 s.
        fixture.send(RealtimeEvent::disconnected(QStringLiteral("lost again")));
        QVERIFY(fixture.barrier(*events));
        fixture.chat.clock->advance(60s - 1us);
        QVERIFY(fixture.barrier(*events));
        QCOMPARE(fixture.passes(), expected);
        fixture.chat.clock->advance(1us);
        QVERIFY(fixture.barrier(*events));
        QCOMPARE(fixture.passes(), ++expected);

        // Connected: one catch-up now and no more fallback ticks; a new drop starts again at 10 s.
        fixture.send(RealtimeEvent::connected());
        QVERIFY(fixture.barrier(*events));
        QCOMPARE(fixture.passes(), ++expected);
        fixture.chat.clock->advance(60s);
        QVERIFY(fixture.barrier(*events));
        // (Reconciliation found the version unchanged every 10 s.)
        QCOMPARE(fixture.passes(), expected);
        fixture.send(RealtimeEvent::disconnected(QStringLiteral("lost")));
        QVERIFY(fixture.barrier(*events));
        fixture.chat.clock->advance(10s);
        QVERIFY(fixture.barrier(*events));
        QCOMPARE(fixture.passes(), ++expected);
    }

    void messagesStoredDuringAnOutageComeFromTheFallbackPoll()
    {
        ConversationStreamFixture fixture;
        fixture.tables.messages.push_back(messageRow(100, 10, 1));
        auto events = fixture.open();
        QVERIFY(events);
        fixture.send(RealtimeEvent::disconnected(QStringLiteral("lost")));
        QVERIFY(fixture.barrier(*events));
        fixture.tables.messages.push_back(messageRow(101, 10, 2));
        fixture.tables.messages[0] = messageRow(100, 10, 1, 5); // an edit
        fixture.chat.clock->advance(10s);
        QVERIFY(fixture.barrier(*events));
        const QList<ConversationEvent> seen = changes(events->values());
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0).kind(), Kind::messageCreated);
        QCOMPARE(seen.at(0).message().id(), testID(101));
        QCOMPARE(seen.at(1).kind(), Kind::messageUpdated);
        QCOMPARE(seen.at(1).message().id(), testID(100));
        QVERIFY(seen.at(1).message().isEdited);
    }

    void reconciliation_data()
    {
        QTest::addColumn<bool>("versionFails");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QList<qint64>>("versions"); // the chat version before each tick
        QTest::addColumn<QList<int>>("pollsAfterTicks"); // passes after each tick, counted from 0

        QTest::newRow("unchanged version skips") << false << true << QList<qint64> { 1, 1 } << QList<int> { 0, 0 };
        QTest::newRow("a moved version polls once")
            << false << true << QList<qint64> { 2, 2, 1 } << QList<int> { 1, 1, 2 };
        QTest::newRow("failed check polls every tick") << true << true << QList<qint64> { 1, 1 } << QList<int> { 1, 2 };
        QTest::newRow("inactive application") << false << false << QList<qint64> { 2, 3 } << QList<int> { 0, 0 };
    }

    void reconciliation()
    {
        QFETCH(bool, versionFails);
        QFETCH(bool, active);
        QFETCH(QList<qint64>, versions);
        QFETCH(QList<int>, pollsAfterTicks);

        ConversationStreamFixture fixture({}, [active] { return active; });
        auto events = fixture.open();
        QVERIFY(events);
        fixture.send(RealtimeEvent::connected());
        QVERIFY(fixture.barrier(*events));
        const int start = fixture.passes();
        fixture.tables.failChatVersion = versionFails;
        for (qsizetype tick = 0; tick < versions.size(); ++tick) {
            fixture.tables.chatVersion = versions.at(tick);
            fixture.chat.clock->advance(10s);
            QVERIFY(fixture.barrier(*events));
            QCOMPARE(fixture.passes() - start, pollsAfterTicks.at(tick));
        }
        // While disconnected a tick does nothing at all.
        fixture.send(RealtimeEvent::disconnected(QStringLiteral("lost")));
        QVERIFY(fixture.barrier(*events));
        fixture.tables.chatVersion = 99;
        const int versionReads
            = int(fixture.chat.backend.requests("POST", u"/rest/v1/rpc/workspace_chat_version").size());
        fixture.chat.clock->advance(10s);
        QVERIFY(fixture.barrier(*events));
        QCOMPARE(fixture.chat.backend.requests("POST", u"/rest/v1/rpc/workspace_chat_version").size(), versionReads);
    }

    void conversationChangesBecomeEvents()
    {
        ConversationStreamFixture fixture;
        fixture.tables.conversations.push_back(conversationRowJSON(11, 1, "random"));
        auto events = fixture.open();
        QVERIFY(events);
        fixture.send(RealtimeEvent::connected());

        // Renamed: the refresh reads it again and reports the change.
        fixture.tables.conversations[0]["name"] = "announcements";
        fixture.send(RealtimeEvent::postgresChange(rowChange(
            "conversations", SupabaseRealtimePostgresChangeEventType::update, fixture.tables.conversations[0])));
        // Of another workspace: ignored.
        fixture.send(RealtimeEvent::postgresChange(rowChange(
            "conversations", SupabaseRealtimePostgresChangeEventType::insert, conversationRowJSON(12, 2, "x"))));
        // Deleted: removed without a read.
        fixture.send(RealtimeEvent::postgresChange(rowChange("conversations",
            SupabaseRealtimePostgresChangeEventType::del, nullptr, conversationRowJSON(11, 1, "random"))));
        // A row that does not decode changes nothing.
        fixture.send(RealtimeEvent::postgresChange(
            rowChange("conversations", SupabaseRealtimePostgresChangeEventType::update, { { "id", 5 } })));
        QVERIFY(fixture.barrier(*events));

        const QList<ConversationEvent> seen = changes(events->values());
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0).kind(), Kind::conversationUpserted);
        QCOMPARE(seen.at(0).conversation().name, QStringLiteral("announcements"));
        QCOMPARE(seen.at(1), ConversationEvent::conversationRemoved(testID(11)));
    }

    void attachmentChangesReportTheWholeMessageAgain()
    {
        ConversationStreamFixture fixture;
        fixture.tables.messages.push_back(messageRow(100, 10, 1));
        auto events = fixture.open();
        QVERIFY(events);
        fixture.send(RealtimeEvent::connected());
        QVERIFY(fixture.barrier(*events));

        const nlohmann::json attachment { { "id", rowID(400) }, { "workspace_id", rowID(1) },
            { "conversation_id", rowID(10) }, { "message_id", rowID(100) }, { "uploaded_by", rowID(91) },
            { "storage_bucket", "  " }, { "storage_object_path", "w/c/report.pdf" }, { "mime_type", "" },
            { "file_name", " report.pdf " }, { "caption", " " }, { "byte_size", 2048 }, { "created_at", timeText(2) } };
        fixture.tables.messageAttachments.push_back(attachment);
        using Type = SupabaseRealtimePostgresChangeEventType;
        fixture.send(RealtimeEvent::postgresChange(rowChange("message_attachments", Type::insert, attachment)));
        // Of a message that no longer exists: nothing to report.
        nlohmann::json orphan = attachment;
        orphan["id"] = rowID(401);
        orphan["message_id"] = rowID(199);
        fixture.send(RealtimeEvent::postgresChange(rowChange("message_attachments", Type::del, nullptr, orphan)));
        QVERIFY(fixture.barrier(*events));
        fixture.chat.clock->advance(SupabaseConversationRepository::realtimeMessageBatchWindow);
        QVERIFY(fixture.barrier(*events));

        const QList<ConversationEvent> seen = changes(events->values());
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.at(0).kind(), Kind::messageUpdated); // although the message row is unchanged
        QCOMPARE(seen.at(0).message().id(), testID(100));
        QCOMPARE(seen.at(0).message().attachments.size(), 1);
        const MessageAttachment &file = seen.at(0).message().attachments.at(0);
        QCOMPARE(file.name, QStringLiteral("report.pdf"));
        QCOMPARE(file.caption, QStringLiteral(" "));
        QCOMPARE(file.storageBucket, std::optional<QString>(QStringLiteral("message-attachments")));
        QCOMPARE(file.mimeType, std::nullopt);
        QCOMPARE(file.kind, AttachmentKind::document);
    }

    void typingRowsBecomeEventsAtOnce()
    {
        ConversationStreamFixture fixture;
        auto events = fixture.open();
        QVERIFY(events);
        const Timestamp now = fixture.chat.clock->now();
        const std::string later = iso8601Timestamp(now + 5s).toStdString();
        const std::string earlier = iso8601Timestamp(now - 1s).toStdString();
        using Type = SupabaseRealtimePostgresChangeEventType;
        const nlohmann::json typing { { "conversation_id", rowID(10) }, { "user_id", rowID(91) },
            { "expires_at", later } };
        nlohmann::json lapsed = typing;
        lapsed["expires_at"] = earlier;
        fixture.send(RealtimeEvent::postgresChange(rowChange("conversation_typing_states", Type::insert, typing)));
        fixture.send(RealtimeEvent::postgresChange(rowChange("conversation_typing_states", Type::update, lapsed)));
        fixture.send(RealtimeEvent::postgresChange(
            rowChange("conversation_typing_states", Type::del, typing, { { "broken", true } })));
        fixture.send(
            RealtimeEvent::postgresChange(rowChange("conversation_typing_states", Type::del, { { "broken", true } })));
        QVERIFY(fixture.barrier(*events));
        const QList<ConversationEvent> seen = events->values();
        QCOMPARE(seen.at(0), ConversationEvent::typingStateChanged(testID(10), testID(91), true, now + 5s));
        QCOMPARE(seen.at(1), ConversationEvent::typingStateChanged(testID(10), testID(91), false, std::nullopt));
        QCOMPARE(seen.at(2), ConversationEvent::typingStateChanged(testID(10), testID(91), false, std::nullopt));
        QCOMPARE(seen.at(3).userID(), testID(5001)); // the barrier; the broken row gave nothing
    }

    void failedStartUpEndsTheStreamWithItsError()
    {
        ConversationStreamFixture fixture;
        fixture.tables.failMessageReads = true; // the priming pass cannot read the boundaries
        StreamCollector<ConversationEvent> events(
            fixture.repository->conversationEvents(ConversationStreamFixture::workspace()));
        QVERIFY(::kavlo::test::waitFor([&] { return events.isFinished(); }, 5000));
        QCOMPARE(events.error(), std::optional<QString>(QStringLiteral("messages are unavailable")));
        QVERIFY(fixture.feeds->isEmpty());
    }

    void droppingTheStreamStopsTheRealtimeFeed()
    {
        ConversationStreamFixture fixture;
        auto events = fixture.open();
        QVERIFY(events);
        fixture.send(RealtimeEvent::connected());
        QVERIFY(fixture.barrier(*events));
        QVERIFY(!fixture.feeds->constLast().isTerminated());
        events->stop();
        QVERIFY(::kavlo::test::waitFor([&] { return fixture.feeds->constLast().isTerminated(); }, 5000));
        fixture.chat.clock->advance(120s); // no timer left to fire
        QCOMPARE(fixture.chat.clock->pendingSleeperCount(), 0);
    }
};

KAVLO_TEST(SupabaseConversationStreamTest)

} // namespace SupabaseConversationStreamSuite
#include "SupabaseConversationStreamTest.moc"
