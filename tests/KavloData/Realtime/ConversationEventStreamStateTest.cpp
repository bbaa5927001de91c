// The memory of a conversation stream (what counts as announced, which rows are real updates) and
// the log lines of its counters.

#include "KavloData/Supabase/Conversations/ConversationEventStreamState.h"

#include "KavloData/Supabase/Conversations/ConversationRealtimeTelemetry.h"
#include "tests/KavloData/Realtime/ConversationStreamFixture.h"
#include "tests/support/KavloTest.h"

#include <QLoggingCategory>
#include <QTest>

#include <functional>

using namespace kavlo;
using namespace kavlo::test;

// Lets the function type serve as a test data column. The macro specialises a Qt template and so
// has to stand at global scope, ahead of the alias declared below.
Q_DECLARE_METATYPE(std::function<void(ConversationRealtimeTelemetry &)>)

namespace {

using Record = std::function<void(ConversationRealtimeTelemetry &)>;

// A Qt message handler is a plain function pointer and cannot carry state, so the captured lines
// live at file level. The test clears them before each capture.
QStringList capturedLines;

// Qt passes the bare message without category or type formatting, so the "[KavloRealtime] " prefix
// expected later is part of the logged text itself.
void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedLines.append(message);
}

// Uses the same second argument, 10, as the JSON built in the update test, so that row(1, 1, 2)
// and messageRow(1, 10, 1, 2) describe equal rows.
MessageRow row(int id, int created, int updated)
{
    return MessageRow::fromJson(messageRow(id, 10, created, updated));
}

} // namespace

// The state tests drive the object directly, partly by filling its public containers, and then ask
// whether a message counts as delivered, announced or changed. Polling and realtime inserts use
// different questions, and the tests pin down where the answers differ. The telemetry test is
// separate: it swaps the global message handler for a moment and compares the exact text logged.
class ConversationEventStreamStateTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The telemetry lines are diagnostics: they reach the log only with their category on.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kavlo.realtime.info=true")); }
    // Filter rules apply to the whole process, so they are emptied again once this class has run.
    void cleanupTestCase() { QLoggingCategory::setFilterRules(QString()); }

    void recentIDsKeepTheNewest2048()
    {
        ConversationEventStreamState state(testID(90));
        // All IDs share one timestamp, so only the order of arrival can decide which one is
        // dropped.
        for (int i = 0; i < 2048; ++i)
            state.trackDeliveredMessage(testID(10000 + i), timeAt(1));
        QCOMPARE(state.recentlyDeliveredMessageIDs.size(), 2048);
        QVERIFY(state.recentlyDeliveredMessageIDs.contains(testID(10000)));

        // The 2049th ID pushes out the oldest, 10000, and nothing more: 10001 stays.
        state.trackDeliveredMessage(testID(20000), timeAt(1));
        QCOMPARE(state.recentlyDeliveredMessageIDs.size(), 2048);
        // The set answers lookups and the ordered list decides what goes first, so both must lose
        // the same ID and stay equal in size.
        QCOMPARE(state.recentlyDeliveredMessageOrder.size(), std::size_t(2048));
        QVERIFY(!state.recentlyDeliveredMessageIDs.contains(testID(10000)));
        QVERIFY(state.recentlyDeliveredMessageIDs.contains(testID(10001)));

        // A longer list (as priming leaves it) is cut down in one call.
        ConversationEventStreamState primed(testID(90));
        for (int i = 0; i < 3000; ++i) {
            primed.recentlyDeliveredMessageIDs.insert(testID(30000 + i));
            primed.recentlyDeliveredMessageOrder.push_back(testID(30000 + i));
        }
        // The 3000 IDs plus this one make 3001, so 953 have to go: 30000 to 30952. That leaves
        // 30953 at the front.
        primed.trackDeliveredMessage(testID(40000), timeAt(1));
        QCOMPARE(primed.recentlyDeliveredMessageOrder.size(), std::size_t(2048));
        QCOMPARE(primed.recentlyDeliveredMessageOrder.front(), testID(30953));
        QCOMPARE(primed.recentlyDeliveredMessageIDs.size(), 2048);
    }

    void creationBoundaryMovesOnlyForward()
    {
        ConversationEventStreamState state(testID(90));
        // With nothing tracked yet there is no boundary, so even a very old message is new.
        QVERIFY(!state.isMessageAlreadyDelivered(testID(1), timeAt(-100000)));
        state.trackDeliveredMessage(testID(1), timeAt(5));
        state.trackDeliveredMessage(testID(2), timeAt(5));
        // Several messages can share the latest timestamp, so the time alone cannot tell them
        // apart; the IDs seen at that moment are kept beside it.
        QCOMPARE(state.deliveredMessageIDsAtLatestTimestamp, (QSet<QUuid> { testID(1), testID(2) }));
        state.trackDeliveredMessage(testID(3), timeAt(4)); // earlier: boundary stays
        QCOMPARE(state.latestDeliveredMessageTimestamp, timeAt(5));
        QVERIFY(state.recentlyDeliveredMessageIDs.contains(testID(3)));
        state.trackDeliveredMessage(testID(4), timeAt(6));
        // A later timestamp starts the set afresh: IDs 1 and 2 belong to the old boundary, and
        // being older is now enough to count them as delivered.
        QCOMPARE(state.deliveredMessageIDsAtLatestTimestamp, QSet<QUuid> { testID(4) });

        // A poll reads from the boundary on: anything older counts as delivered. A realtime insert
        // is judged by its id alone: an older message nobody announced is new.
        QVERIFY(state.isMessageAlreadyDelivered(testID(9), timeAt(5)));
        QVERIFY(!state.isMessageIDAlreadyAnnounced(testID(9)));
        // At the boundary time itself the ID decides: 9 was not seen at 6 and is new, while 4 was.
        QVERIFY(!state.isMessageAlreadyDelivered(testID(9), timeAt(6)));
        QVERIFY(state.isMessageAlreadyDelivered(testID(4), timeAt(6)));
        // ID 3 arrived behind the boundary and never joined its set, but the recent list still
        // remembers it.
        QVERIFY(state.isMessageIDAlreadyAnnounced(testID(3)));
        // A row that is merely known, without having been tracked as delivered, also counts as
        // announced.
        state.knownMessageRowsByID.insert(testID(8), row(8, 1, 1));
        QVERIFY(state.isMessageIDAlreadyAnnounced(testID(8)));
    }

    void updatesAreComparedWithTheLastReportedRow_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<bool>("emitted");
        QTest::newRow("identical") << QByteArray() << false;
        // A changed creation time alone is not reported, so the comparison looks at chosen fields
        // rather than the whole row.
        QTest::newRow("creation time only") << QByteArray("created_at") << false;
        QTest::newRow("update time") << QByteArray("updated_at") << true;
        QTest::newRow("body") << QByteArray("body") << true;
        QTest::newRow("thread root appears") << QByteArray("parent_message_id") << true;
        QTest::newRow("reply count") << QByteArray("reply_count") << true;
    }

    void updatesAreComparedWithTheLastReportedRow()
    {
        QFETCH(QByteArray, field);
        QFETCH(bool, emitted);
        ConversationEventStreamState state(testID(90));
        QVERIFY(state.shouldEmitMessageUpdate(row(1, 1, 2))); // nothing known yet
        state.knownMessageRowsByID.insert(testID(1), row(1, 1, 2));
        // Starts as an exact copy of the known row, then at most one field is changed, so each
        // result can be traced to that field. An empty field name leaves the copy identical.
        nlohmann::json changed = messageRow(1, 10, 1, 2);
        if (field == "created_at")
            changed["created_at"] = timeText(0);
        else if (field == "updated_at")
            changed["updated_at"] = timeText(3);
        else if (field == "body")
            changed["body"] = "Edited";
        else if (field == "parent_message_id")
            changed["parent_message_id"] = rowID(7);
        else if (field == "reply_count")
            changed["reply_count"] = 1;
        QCOMPARE(state.shouldEmitMessageUpdate(MessageRow::fromJson(changed)), emitted);
    }

    void telemetryLines_data()
    {
        QTest::addColumn<Record>("record");
        QTest::addColumn<QString>("line");
        // The lambda is wrapped in Record because the streamed value must have the column's exact
        // type.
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
        // Unlike the disconnect reason, this text is logged as given, so two spaces follow the
        // colon and one trails the line.
        QTest::newRow("version fallback, untrimmed")
            << Record([](auto &t) { t.recordConnectedReconciliationVersionFallback(QStringLiteral(" x ")); })
            << "connected reconciliation version fallback (2):  x ";
        // The number in brackets is the version passed in, not a count, so it reads 41 on the
        // second call too.
        QTest::newRow("checkpoint, no counter")
            << Record([](auto &t) { t.recordConnectedReconciliationVersionCheckpoint(41); })
            << "connected reconciliation version checkpoint initialized (41)";
        QTest::newRow("skip") << Record([](auto &t) { t.recordConnectedReconciliationSkip(7); })
                              << "connected reconciliation skipped (2): version unchanged (7)";
        QTest::newRow("inactive") << Record([](auto &t) { t.recordConnectedReconciliationInactiveSkip(); })
                                  << "connected reconciliation skipped (2): application inactive";
        // The 2 counts flushes, while 12 is the size of the latest batch; sizes are not summed to
        // 24.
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
        // The first run happens before the handler is installed, so its line is not captured; it
        // only raises the counter.
        record(telemetry);
        capturedLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        record(telemetry);
        // The old handler is put back before the comparison, because a failing QCOMPARE returns at
        // once and would leave the capture installed for later tests.
        qInstallMessageHandler(previous);
        // Comparing the whole list also proves that one record writes exactly one line.
        QCOMPARE(capturedLines, QStringList { QStringLiteral("[KavloRealtime] ") + line });
    }
};

KAVLO_TEST(ConversationEventStreamStateTest)
#include "ConversationEventStreamStateTest.moc"
