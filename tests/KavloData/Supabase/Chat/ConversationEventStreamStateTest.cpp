// The memory of a conversation stream (what counts as announced, which rows are real updates) and
// the log lines of its counters.

#include "KavloData/Supabase/Chat/ConversationEventStreamState.h"

#include "KavloData/Supabase/Chat/ConversationRealtimeTelemetry.h"
#include "tests/KavloData/Supabase/Chat/ConversationStreamFixture.h"
#include "tests/support/KavloTest.h"

#include <QLoggingCategory>
#include <QTest>

#include <functional>

namespace ConversationEventStreamStateSuite {

using namespace kavlo;
using namespace kavlo::test;

} // namespace ConversationEventStreamStateSuite

Q_DECLARE_METATYPE(std::function<void(kavlo::ConversationRealtimeTelemetry &)>)

namespace ConversationEventStreamStateSuite {

namespace {

using Record = std::function<void(ConversationRealtimeTelemetry &)>;

QStringList capturedLines;

void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedLines.append(message);
}

MessageRow row(int id, int created, int updated)
{
    return MessageRow::fromJson(messageRow(id, 10, created, updated));
}

} // namespace

class ConversationEventStreamStateTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The telemetry lines are diagnostics: they reach the log only with their category on.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kavlo.realtime.info=true")); }
    void cleanupTestCase() { QLoggingCategory::setFilterRules(QString()); }

    void announcedIDsAreKeptForTheLookBackWindow()
    {
        ConversationEventStreamState state(testID(90));
        const auto lookBack = ConversationEventStreamState::catchUpLookBack;
        for (int i = 0; i < 3000; ++i)
            state.trackDeliveredMessage(testID(10000 + i), timeAt(100));
        // However many: all within the window are kept, none is evicted by count.
        QCOMPARE(state.deliveredMessageIDs.size(), 3000);
        QCOMPARE(state.messageCreationFloor(), timeAt(100) - lookBack);

        // The boundary moves on: what falls out of the window is forgotten, the rest stays.
        state.trackDeliveredMessage(testID(1), timeAt(100) + lookBack);
        QCOMPARE(state.deliveredMessageIDs.size(), 3001);
        state.trackDeliveredMessage(testID(2), timeAt(101) + lookBack);
        QCOMPARE(state.deliveredMessageIDs.size(), 2);
        QVERIFY(!state.deliveredMessageIDs.contains(testID(10000)));
        QVERIFY(state.deliveredMessageIDs.contains(testID(1)));
    }

    void onlyWhatPassesReadMovesTheCreationBoundary()
    {
        ConversationEventStreamState state(testID(90));
        QVERIFY(!state.isMessageAlreadyDelivered(testID(1), timeAt(-100000)));
        state.trackDeliveredMessage(testID(1), timeAt(50));
        state.trackDeliveredMessage(testID(3), timeAt(40)); // earlier: the boundary stays
        QCOMPARE(state.latestDeliveredMessageTimestamp, timeAt(50));
        // A live row while a catch-up is owed is remembered, but moves nothing.
        state.trackDeliveredMessage(testID(4), timeAt(500), false);
        QCOMPARE(state.latestDeliveredMessageTimestamp, timeAt(50));
        QVERIFY(state.isMessageIDAlreadyAnnounced(testID(4)));

        // A poll reads from a window below the boundary on and drops by id: an unannounced row
        // within the window (committed late) is new, one older than the window was read before.
        QVERIFY(!state.isMessageAlreadyDelivered(testID(9), timeAt(49)));
        QVERIFY(!state.isMessageAlreadyDelivered(testID(9), timeAt(21)));
        QVERIFY(state.isMessageAlreadyDelivered(testID(9), timeAt(19)));
        QVERIFY(state.isMessageAlreadyDelivered(testID(3), timeAt(40)));
        QVERIFY(!state.isMessageIDAlreadyAnnounced(testID(9)));
        state.knownMessageRowsByID.insert(testID(8), row(8, 1, 1));
        QVERIFY(state.isMessageIDAlreadyAnnounced(testID(8)));
    }

    void updatesAreComparedWithTheLastReportedRow_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<bool>("emitted");
        QTest::newRow("identical") << QByteArray() << false;
        QTest::newRow("creation time only") << QByteArray("created_at") << false;
        QTest::newRow("update time") << QByteArray("updated_at") << true;
        QTest::newRow("body") << QByteArray("body") << true;
        QTest::newRow("thread root appears") << QByteArray("parent_message_id") << true;
        QTest::newRow("reply count") << QByteArray("reply_count") << true;
        // Never an older row over a newer one (a frame that lagged behind a poll).
        QTest::newRow("older update time") << QByteArray("older") << false;
        QTest::newRow("older update time, other body") << QByteArray("older body") << false;
        // The same update time: the higher reply count wins, whichever came first.
        QTest::newRow("same time, lower reply count") << QByteArray("lower reply count") << false;
        // Two texts at one time: the greater one wins, so every order of arrival ends alike.
        QTest::newRow("same time, smaller text") << QByteArray("smaller body") << false;
    }

    void updatesAreComparedWithTheLastReportedRow()
    {
        QFETCH(QByteArray, field);
        QFETCH(bool, emitted);
        ConversationEventStreamState state(testID(90));
        QVERIFY(state.shouldEmitMessageUpdate(row(1, 1, 2))); // nothing known yet
        nlohmann::json known = messageRow(1, 10, 1, 2);
        known["reply_count"] = field == "lower reply count" ? 2 : 0;
        state.knownMessageRowsByID.insert(testID(1), MessageRow::fromJson(known));
        nlohmann::json changed = known;
        if (field == "created_at")
            changed["created_at"] = timeText(0);
        else if (field == "updated_at")
            changed["updated_at"] = timeText(3);
        else if (field == "body")
            changed["body"] = "Message 1 (edited)";
        else if (field == "smaller body")
            changed["body"] = "An earlier text";
        else if (field == "parent_message_id")
            changed["parent_message_id"] = rowID(7);
        else if (field == "reply_count")
            changed["reply_count"] = 1;
        else if (field == "older")
            changed["updated_at"] = timeText(1);
        else if (field == "older body") {
            changed["updated_at"] = timeText(1);
            changed["body"] = "An earlier edit";
        } else if (field == "lower reply count") {
            changed["reply_count"] = 0;
        }
        QCOMPARE(state.shouldEmitMessageUpdate(MessageRow::fromJson(changed)), emitted);
    }

    // The one rule over two copies of a message (`isNewerMessageCopy`). A pass reads after every
    // row the stream was told of, so what it reads that differs is what the backend holds now,
    // whatever the backend's clock stamped it with (set back 8 or 25 s by a step of the database
    // host's clock); a realtime frame can lag behind a pass, so its stamp decides; and an edited copy
    // is never older than an unedited one, however it was read (a lagging copy of the database).
    void aRowIsJudgedByHowItWasReadThenByItsMarksAndStamps_data()
    {
        QTest::addColumn<bool>("shownEdited");
        QTest::addColumn<int>("rowUpdated"); // the shown row was changed at 100 s
        QTest::addColumn<bool>("rowEdited");
        QTest::addColumn<QByteArray>("rowBody");
        QTest::addColumn<bool>("newerFromAPass");
        QTest::addColumn<bool>("newerFromAFrame");
        const QByteArray shown("Message 1");
        QTest::newRow("identical") << false << 100 << false << shown << false << false;
        QTest::newRow("an edit stamped 8 s back") << false << 94 << true << QByteArray("edited") << true << true;
        QTest::newRow("an edit stamped 25 s back") << false << 77 << true << QByteArray("edited") << true << true;
        QTest::newRow("a second edit stamped 8 s back")
            << true << 94 << true << QByteArray("edited again") << true << false;
        QTest::newRow("a later edit") << true << 110 << true << QByteArray("edited again") << true << true;
        QTest::newRow("the words before the edit, stamped later") << true << 110 << false << shown << false << false;
        QTest::newRow("a reply count the backend lowered") << false << 100 << false << shown << true << false;
    }
    void aRowIsJudgedByHowItWasReadThenByItsMarksAndStamps()
    {
        QFETCH(bool, shownEdited);
        QFETCH(int, rowUpdated);
        QFETCH(bool, rowEdited);
        QFETCH(QByteArray, rowBody);
        QFETCH(bool, newerFromAPass);
        QFETCH(bool, newerFromAFrame);
        nlohmann::json shownRow = messageRow(1, 10, 50, 100);
        shownRow["is_edited"] = shownEdited;
        shownRow["reply_count"] = 2;
        nlohmann::json changed = shownRow;
        changed["updated_at"] = timeText(rowUpdated);
        changed["is_edited"] = rowEdited;
        changed["body"] = rowBody.toStdString();
        if (QByteArray(QTest::currentDataTag()) == "a reply count the backend lowered")
            changed["reply_count"] = 1;
        const MessageRow shown = MessageRow::fromJson(shownRow);
        const MessageRow row = MessageRow::fromJson(changed);
        QCOMPARE(ConversationEventStreamState::isNewerMessageRow(row, shown, MessageCopyReadOrder::readAfterOther),
            newerFromAPass);
        QCOMPARE(ConversationEventStreamState::isNewerMessageRow(row, shown), newerFromAFrame);
        ConversationEventStreamState state(testID(90));
        state.knownMessageRowsByID.insert(testID(1), shown);
        QCOMPARE(state.shouldEmitMessageUpdate(row), newerFromAFrame);
    }

    void telemetryLines_data()
    {
        QTest::addColumn<Record>("record");
        QTest::addColumn<QString>("line");
        QTest::newRow("connected") << Record([](auto &t) { t.recordWebSocketConnected(); })
                                   << "websocket connected (2)";
        QTest::newRow("disconnected, trimmed")
            << Record([](auto &t) { t.recordWebSocketDisconnected(QStringLiteral("  gone \n")); })
            << "websocket disconnected (2): gone";
        QTest::newRow("disconnected, blank")
            << Record([](auto &t) { t.recordWebSocketDisconnected(QStringLiteral(" \n")); })
            << "websocket disconnected (2)";
        QTest::newRow("disconnected, none")
            << Record([](auto &t) { t.recordWebSocketDisconnected(std::nullopt); }) << "websocket disconnected (2)";
        QTest::newRow("version fallback, untrimmed")
            << Record([](auto &t) { t.recordConnectedReconciliationVersionFallback(QStringLiteral(" x ")); })
            << "connected reconciliation version fallback (2):  x ";
        QTest::newRow("checkpoint, no counter")
            << Record([](auto &t) { t.recordConnectedReconciliationVersionCheckpoint(41); })
            << "connected reconciliation version checkpoint initialized (41)";
        QTest::newRow("skip") << Record([](auto &t) { t.recordConnectedReconciliationSkip(7); })
                              << "connected reconciliation skipped (2): version unchanged (7)";
        QTest::newRow("inactive") << Record([](auto &t) { t.recordConnectedReconciliationInactiveSkip(); })
                                  << "connected reconciliation skipped (2): application inactive";
        QTest::newRow("batch") << Record([](auto &t) { t.recordRealtimeMessageBatchFlush(12); })
                               << "realtime message batch flushed (2): 12 rows";
        QTest::newRow("no-op") << Record([](auto &t) { t.recordNoOpMessageUpdateDrop(); })
                               << "no-op realtime message update dropped (2)";
    }

    void telemetryLines()
    {
        QFETCH(Record, record);
        QFETCH(QString, line);
        // Each record runs twice, so the line shows the second count.
        ConversationRealtimeTelemetry telemetry;
        record(telemetry);
        capturedLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        record(telemetry);
        qInstallMessageHandler(previous);
        QCOMPARE(capturedLines, QStringList { QStringLiteral("[KavloRealtime] ") + line });
    }
};

KAVLO_TEST(ConversationEventStreamStateTest)

} // namespace ConversationEventStreamStateSuite
#include "ConversationEventStreamStateTest.moc"
