// The realtime transport against the loopback WebSocket double: the frames it sends, the join,
// which envelopes it delivers, how connections end, the backoff between them, the liveness rule
// and closing when the consumer goes.

#include "KavloData/Supabase/Realtime/SupabaseRealtimeWebSocketTransport.h"
#include "tests/KavloData/Supabase/Realtime/RealtimeTestSupport.h"
#include "tests/KavloData/Supabase/Realtime/StreamCollector.h"
#include "tests/support/ChatDataCallFixture.h"
#include "tests/support/KavloTest.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QTest>

#include <memory>

namespace SupabaseRealtimeTransportSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;
using Event = SupabaseConversationRealtimeStreamEvent;

namespace {

// Drives the transport through a loopback server and a clock that moves only when a test advances
// it, then checks the frames the server received and the events the stream delivered. A test opens
// the stream, waits for the socket and its two opening frames, acknowledges the join, and from
// there plays the server's part. Before advancing the clock, tests generally wait until the
// transport's sleeper is registered, since time that passes earlier would not count towards its
// wait. The fixture must outlive the collector, so the tests declare it first.
class TransportFixture {
public:
    // The last argument supplies a constant 400 ms, which makes the waits between connections
    // exact: the first one is 1 s plus 400 ms, the 1400 ms the tests advance by. A heartbeat
    // interval of 0 turns heartbeats off.
    explicit TransportFixture(
        QStringList tables = SupabaseRealtimeSubscriptionTableSet::conversation(), quint64 heartbeatSeconds = 25)
        : transport(SupabaseRealtimeWebSocketTransport::create(chat.client, std::move(tables), heartbeatSeconds,
            chat.clock, [] { return std::chrono::nanoseconds(400'000'000); }))
    {
    }

    // The collector can be neither copied nor moved; returning it as a temporary builds it
    // directly in the caller's variable.
    StreamCollector<Event> open() { return StreamCollector<Event>(transport->events(testID(1))); }

    // The count has to match exactly, so this notices a leftover sleeper as well as a missing one,
    // and waiting for 0 checks that nothing is still asleep.
    [[nodiscard]] bool waitForSleepers(int count)
    {
        return ::kavlo::test::waitFor([&] { return chat.clock->pendingSleeperCount() == count; }, 5000);
    }

    //! Sends a row change on socket `id` and waits until the stream delivers it. The transport reads
    //! a socket's frames in order and the stream hands over its events in order, so by then whatever
    //! the frames sent before were to deliver has been delivered: a barrier, not a wait for a while.
    [[nodiscard]] static bool passBarrier(LoopbackBackend &backend, int id, StreamCollector<Event> &events)
    {
        // The socket must have been joined already, because a row change sent before the
        // acknowledgement is dropped and the wait would run out.
        backend.sendBinary(id, postgresChangeFrame("messages", "INSERT", barrierRecord()));
        return ::kavlo::test::waitFor(
            [&] {
                // Only the newest event is examined. If a barrier from an earlier call is still
                // the last event, the wait is satisfied at once, so a further call needs some
                // other event in between.
                const QList<Event> &values = events.values();
                return !values.isEmpty() && isBarrier(values.constLast());
            },
            5000);
    }
    static nlohmann::json barrierRecord() { return { { "id", "barrier" } }; }
    static bool isBarrier(const Event &event)
    {
        // The order of the conditions matters: the kind is checked before the change is read, and
        // the presence of the bytes before they are dereferenced.
        return event.kind() == Event::Kind::postgresChange && event.change().newRecordData
            && parseFrame(*event.change().newRecordData) == barrierRecord();
    }

    //! Waits for socket `id` and its two opening frames, then acknowledges the join.
    [[nodiscard]] bool join(int id)
    {
        // Socket ids count from 0, so id 1 exists once two sockets have connected. The two frames
        // are the access token and the join.
        if (!chat.backend.waitForWebSockets(id + 1) || !chat.backend.waitForWebSocketBinaryFrames(id, 2))
            return false;
        // Returning true means only that the acknowledgement was sent; callers wait for the
        // connected event to know that it was read.
        chat.backend.sendBinary(id, joinOkFrame());
        return true;
    }

    // Declared before the transport because members are initialised in this order, and the
    // transport is created from this fixture's client and clock.
    ChatDataCallFixture chat;
    std::shared_ptr<SupabaseRealtimeWebSocketTransport> transport;
};

//! The compact text of a JSON value (object keys sorted), for comparing frames.
QString text(const nlohmann::json &json)
{
    return QString::fromStdString(json.dump());
}

// Kept outside the test class because a Qt message handler is a plain function pointer and cannot
// capture anything. Each test row clears it first.
QStringList loggedLines;

// Nothing is passed on to the previous handler, so while this one is installed the messages go to
// the list alone.
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    loggedLines.append(message);
}

QList<Event::Kind> kinds(const QList<Event> &events)
{
    QList<Event::Kind> result;
    for (const Event &event : events)
        result.append(event.kind());
    return result;
}

} // namespace

class SupabaseRealtimeTransportTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pins the whole opening exchange. Comparing complete frames as text catches an additional key
    // as well as a missing or changed one.
    void opensWithTheTokenAndJoinsTheWorkspaceChannel()
    {
        TransportFixture fixture;
        auto events = fixture.open();
        QVERIFY(fixture.chat.backend.waitForWebSockets(1));
        QVERIFY(fixture.chat.backend.waitForWebSocketBinaryFrames(0, 2));

        const RecordedRequest handshake = fixture.chat.backend.webSocketHandshake(0);
        QCOMPARE(handshake.path, QStringLiteral("/realtime/v1/websocket"));
        QCOMPARE(handshake.header("apikey"), QByteArray("anon-key"));
        QVERIFY(fixture.chat.backend.webSocketFrames(0).isEmpty()); // nothing goes out as text

        const QList<QByteArray> frames = fixture.chat.backend.webSocketBinaryFrames(0);
        QCOMPARE(text(parseFrame(frames.at(0))),
            text(nlohmann::json { { "topic", "phoenix" }, { "event", "access_token" },
                { "payload", { { "access_token", "access-token" } } }, { "ref", "1" } }));
        // All six table entries carry this same filter, which limits the changes to one workspace.
        const std::string filter = "workspace_id=eq." + filterID(1).toStdString();
        nlohmann::json changes = nlohmann::json::array();
        // The order of the tables matters: dumping sorts object keys but leaves arrays as they
        // are, so a reordered subscription would fail the comparison.
        for (const char *table : { "conversations", "conversation_memberships", "messages", "message_attachments",
                 "conversation_reads", "conversation_typing_states" })
            changes.push_back({ { "event", "*" }, { "schema", "public" }, { "table", table }, { "filter", filter } });
        // The join has the ref "2", after "1" for the token frame, and repeats it as join_ref. The
        // replies to the join elsewhere in these tests name this ref.
        QCOMPARE(text(parseFrame(frames.at(1))),
            text(nlohmann::json { { "topic", "realtime:public:kavlo:" + filterID(1).toStdString() },
                { "event", "phx_join" }, { "ref", "2" }, { "join_ref", "2" },
                { "payload",
                    { { "config",
                          { { "broadcast", { { "ack", false }, { "self", false } } },
                              { "postgres_changes", changes } } },
                        { "access_token", "access-token" } } } }));
    }

    void joinsWithAnEmptyListWithoutTables()
    {
        TransportFixture fixture { QStringList() };
        auto events = fixture.open();
        QVERIFY(fixture.chat.backend.waitForWebSockets(1));
        QVERIFY(fixture.chat.backend.waitForWebSocketBinaryFrames(0, 2));
        const nlohmann::json join = parseFrame(fixture.chat.backend.webSocketBinaryFrames(0).at(1));
        // The key must hold a real empty array; a JSON value that was never given a type would be
        // dumped as null.
        QCOMPARE(text(join["payload"]["config"]["postgres_changes"]), QStringLiteral("[]"));
    }

    void deliversRowChangesOnlyAfterTheJoinIsAcknowledged()
    {
        TransportFixture fixture;
        auto events = fixture.open();
        QVERIFY(fixture.chat.backend.waitForWebSockets(1));
        QVERIFY(fixture.chat.backend.waitForWebSocketBinaryFrames(0, 2));
        LoopbackBackend &backend = fixture.chat.backend;
        const nlohmann::json early { { "id", "early" } };
        const nlohmann::json late { { "id", "late" } };

        // No acknowledgement has been sent yet, so this row must be dropped and not kept for
        // later: the first row change the test finds below is the late one.
        backend.sendBinary(0, postgresChangeFrame("messages", "INSERT", early));
        // Replies to the token frame and to an unknown ref are not about the join, errors or not.
        backend.sendBinary(0, replyFrame("1", { { "status", "error" } }));
        backend.sendBinary(0, replyFrame("F00D", { { "status", "error" } }));
        // A text message is read like a binary one; the status is trimmed and read without case.
        backend.sendText(0, QString::fromUtf8(replyFrame("2", { { "status", " OK \n" } })));
        backend.sendBinary(0, joinOkFrame()); // a second acknowledgement is no second connection
        // This event and the next frame, which has no event name at all, deliver nothing and leave
        // the connection open.
        backend.sendBinary(0, R"({"event":"presence_state","payload":{}})");
        backend.sendBinary(0, R"({"payload":{}})");
        backend.sendBinary(0, postgresChangeFrame("Messages", "UPDATE", late));
        // The event name is right but the change type is unknown, so the parser refuses the
        // payload. That costs this one change and not the connection, or a disconnected event
        // would show up below.
        backend.sendBinary(
            0, R"({"event":"postgres_changes","payload":{"data":{"table":"messages","type":"TRUNCATE"}}})");
        QVERIFY(events.waitForCount(2));

        // Anything wrongly delivered arrives before the barrier.
        QVERIFY(TransportFixture::passBarrier(backend, 0, events));
        // The third entry is the barrier. Its place straight after the late change shows that none
        // of the other frames produced an event.
        QCOMPARE(kinds(events.values()),
            (QList<Event::Kind> { Event::Kind::connected, Event::Kind::postgresChange, Event::Kind::postgresChange }));
        const SupabaseRealtimePostgresChange &change = events.values().at(1).change();
        QCOMPARE(change.table, QStringLiteral("messages"));
        QCOMPARE(change.eventType, SupabaseRealtimePostgresChangeEventType::update);
        QCOMPARE(text(parseFrame(*change.newRecordData)), text(late));
    }

    // The refusals are sent while the join is still pending, and the remaining frames after it was
    // acknowledged. The flag also decides how many events to expect: 2 with the connected event
    // first, otherwise 1.
    void failuresEndTheConnectionWithTheirReason_data()
    {
        QTest::addColumn<bool>("joinFirst");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("reason");

        QTest::newRow("join refused with a message")
            << false << replyFrame("2", { { "status", "error" }, { "response", { { "message", "  No access \n" } } } })
            << QStringLiteral("No access");
        QTest::newRow("join refused, blank message, reason")
            << false
            << replyFrame(
                   "2", { { "status", "error" }, { "response", { { "message", " " }, { "reason", " Gone " } } } })
            << QStringLiteral("Gone");
        // The status does not have to be "error": "timeout" refuses the join just the same, and
        // with no response to read, the fixed sentence is the reason.
        QTest::newRow("join refused without a response")
            << false << replyFrame("2", { { "status", "timeout" } }) << QStringLiteral("Realtime join failed.");
        QTest::newRow("join reply without a payload")
            << false << QByteArray(R"({"event":"phx_reply","ref":"2"})") << QStringLiteral("Realtime join failed.");
        QTest::newRow("close on the phoenix topic")
            << true << QByteArray(R"({"topic":"phoenix","event":"phx_close","payload":{}})")
            << QStringLiteral("Realtime websocket connection closed.");
        // The topic is not the one that was joined, and yet the error ends the connection.
        QTest::newRow("channel error") << true << QByteArray(R"({"topic":"realtime:x","event":"phx_error"})")
                                       << QStringLiteral("Realtime websocket connection closed.");
        // This is valid JSON, but an envelope has to be an object, so the reason differs from the
        // one for text that does not parse.
        QTest::newRow("an array") << true << QByteArray("[1,2]")
                                  << QStringLiteral("Realtime websocket sent an invalid payload.");
        // The frame consists of the token itself, so logging the offending message would be caught
        // by the check at the end of the test.
        QTest::newRow("a bare text") << true << QByteArray(R"("access-token")")
                                     << QStringLiteral("Realtime websocket sent an invalid payload.");
        // The parser's own text would quote the input; only the position is given.
        QTest::newRow("not JSON") << true << QByteArray("{access-token")
                                  << QStringLiteral(
                                         "The data couldn't be read. The value is not valid: The given data was not "
                                         "valid JSON (at byte 2).");
    }

    void failuresEndTheConnectionWithTheirReason()
    {
        QFETCH(bool, joinFirst);
        QFETCH(QByteArray, frame);
        QFETCH(QString, reason);

        // Whatever is logged meanwhile must not carry the access token the frames hold.
        loggedLines.clear();
        // Installed before the fixture is built, so that messages from opening the connection are
        // captured too.
        const QtMessageHandler previousHandler = qInstallMessageHandler(captureLog);
        // The connection's diagnostics are logged only with their category on, as a developer would.
        QLoggingCategory::setFilterRules(QStringLiteral("kavlo.*=true"));
        // Runs on every way out, including the early return of a failed check. Because it is
        // declared before the fixture it is destroyed after it, so the handler stays in place
        // while the transport is torn down.
        const auto restoreHandler = qScopeGuard([previousHandler] {
            qInstallMessageHandler(previousHandler);
            QLoggingCategory::setFilterRules(QString());
        });

        TransportFixture fixture;
        auto events = fixture.open();
        QVERIFY(fixture.chat.backend.waitForWebSockets(1));
        QVERIFY(fixture.chat.backend.waitForWebSocketBinaryFrames(0, 2));
        if (joinFirst) {
            fixture.chat.backend.sendBinary(0, joinOkFrame());
            // Waiting for the connected event makes sure the join was read before the failing
            // frame is sent, so the disconnect is the second event.
            QVERIFY(events.waitForCount(1));
        }
        fixture.chat.backend.sendBinary(0, frame);
        QVERIFY(events.waitForCount(joinFirst ? 2 : 1));
        const Event &ended = events.values().constLast();
        QCOMPARE(ended.kind(), Event::Kind::disconnected);
        // For the text "{access-token" the position is 2 because the brace is accepted and the
        // letter after it is the first byte that cannot follow.
        QCOMPARE(ended.reason(), std::optional<QString>(reason));
        QVERIFY(fixture.chat.backend.waitForWebSocketClosed(0));
        QCOMPARE(fixture.chat.backend.webSocketCloseCode(0), std::optional(QWebSocketProtocol::CloseCodeGoingAway));

        // The stream goes on: after the first wait the transport connects again.
        QVERIFY(fixture.waitForSleepers(1));
        // The wait of 1400 ms is the first backoff, 1 s plus the constant 400 ms. The sleeper was
        // awaited first; otherwise the clock could move before the wait had begun.
        fixture.chat.clock->advance(1400ms);
        QVERIFY(fixture.chat.backend.waitForWebSockets(2));
        QVERIFY(!events.isFinished());
        // Without any captured line the loop below would pass without having checked anything.
        QVERIFY(!loggedLines.isEmpty());
        for (const QString &line : std::as_const(loggedLines))
            QVERIFY2(!line.contains(u"access-token"), qPrintable(line));
    }

    void oversizedMessageEndsTheConnection()
    {
        TransportFixture fixture;
        auto events = fixture.open();
        QVERIFY(fixture.join(0));
        QVERIFY(events.waitForCount(1));
        // The blanks alone exceed the limit by one byte, and the object is put in front of them.
        // Blanks after a JSON value are allowed, so it is the size and not the syntax that ends
        // the connection.
        QByteArray huge(SupabaseRealtimeWebSocketTransport::maxIncomingMessageBytes + 1, ' ');
        huge.prepend(R"({"event":"postgres_changes","payload":{}})");
        fixture.chat.backend.sendBinary(0, huge);
        QVERIFY(events.waitForCount(2));
        QCOMPARE(events.values().at(1).kind(), Event::Kind::disconnected);
        // A missing reason is turned into an empty one, so both cases fail here.
        QVERIFY(!events.values().at(1).reason().value_or(QString()).isEmpty());
    }

    // Walks through three intervals of 25 s: the first heartbeat is answered, the second is not,
    // and when the third falls due the connection is given up instead of sending another.
    void unansweredHeartbeatEndsAHalfOpenConnection()
    {
        TransportFixture fixture;
        auto events = fixture.open();
        QVERIFY(fixture.join(0));
        QVERIFY(events.waitForCount(1));
        QVERIFY(fixture.waitForSleepers(1)); // the heartbeat; the join deadline is gone

        LoopbackBackend &backend = fixture.chat.backend;
        fixture.chat.clock->advance(25s);
        QVERIFY(backend.waitForWebSocketBinaryFrames(0, 3));
        const nlohmann::json heartbeat = parseFrame(backend.webSocketBinaryFrames(0).at(2));
        QCOMPARE(text(heartbeat["topic"]), QStringLiteral(R"("phoenix")"));
        QCOMPARE(text(heartbeat["event"]), QStringLiteral(R"("heartbeat")"));
        QCOMPARE(text(heartbeat["payload"]), QStringLiteral("{}"));
        const std::string ref = heartbeat["ref"].get<std::string>();
        // Parsing the ref as a UUID and writing it back in capitals must give the same text, which
        // pins the format without knowing the value.
        QCOMPARE(QString::fromStdString(ref), uppercaseUUIDString(*parseUUID(QString::fromStdString(ref))));
        QVERIFY(!heartbeat.contains("join_ref"));
        // The answer is matched by its ref, so the reply has to repeat the one just read from the
        // frame.
        backend.sendBinary(0, replyFrame(ref, { { "status", "ok" } }));
        // The answer has been read before the clock moves on.
        QVERIFY(TransportFixture::passBarrier(backend, 0, events));

        // Answered: the next heartbeat goes out, each with a new ref. This one stays unanswered.
        fixture.chat.clock->advance(25s);
        QVERIFY(backend.waitForWebSocketBinaryFrames(0, 4));
        QVERIFY(parseFrame(backend.webSocketBinaryFrames(0).at(3))["ref"] != heartbeat["ref"]);
        QVERIFY(fixture.waitForSleepers(1));
        QCOMPARE(events.values().size(), 2); // connected, then the barrier's row change

        fixture.chat.clock->advance(25s);
        QVERIFY(events.waitForCount(3));
        QCOMPARE(events.values().at(2), Event::disconnected(QStringLiteral("Realtime websocket stopped responding.")));
        QVERIFY(backend.waitForWebSocketClosed(0));
        QCOMPARE(backend.webSocketCloseCode(0), std::optional(QWebSocketProtocol::CloseCodeGoingAway));
        // Four frames are the token, the join and two heartbeats: the interval that noticed the
        // silence sent no fifth.
        QCOMPARE(backend.webSocketBinaryFrames(0).size(), 4);

        QVERIFY(fixture.waitForSleepers(1));
        fixture.chat.clock->advance(1400ms);
        QVERIFY(fixture.join(1));
        QVERIFY(events.waitForCount(4));
        QCOMPARE(events.values().at(3).kind(), Event::Kind::connected);
    }

    // The deadline covers both stages. In one row the server holds back the handshake, so no
    // socket opens; in the other the socket opens and the join goes unanswered.
    void unansweredHandshakeOrJoinEndsTheConnection_data()
    {
        QTest::addColumn<bool>("holdHandshake");
        QTest::newRow("handshake") << true;
        QTest::newRow("join") << false;
    }

    void unansweredHandshakeOrJoinEndsTheConnection()
    {
        QFETCH(bool, holdHandshake);
        // Without heartbeats, so only the deadline can notice the silence.
        TransportFixture fixture(SupabaseRealtimeSubscriptionTableSet::conversation(), 0);
        if (holdHandshake)
            fixture.chat.backend.on("GET", "/realtime/v1/websocket").hold();
        auto events = fixture.open();
        // A held handshake is visible to the server as a request but not as a socket, so each row
        // waits for a different sign that its stage was reached.
        if (holdHandshake)
            QVERIFY(fixture.chat.backend.waitForRequests(1));
        else
            QVERIFY(fixture.chat.backend.waitForWebSocketBinaryFrames(0, 2));
        QVERIFY(fixture.waitForSleepers(1)); // the deadline

        // Stopping one microsecond short and then adding it pins the deadline to exactly 60 s.
        fixture.chat.clock->advance(60s - 1us);
        // The deadline is not due yet: it still sleeps, one microsecond short of its time.
        QCOMPARE(fixture.chat.clock->pendingSleeperCount(), 1);
        QCOMPARE(fixture.chat.clock->nextWakeTime(), std::optional(fixture.chat.clock->now() + 1us));
        QVERIFY(events.values().isEmpty());
        fixture.chat.clock->advance(1us);
        QVERIFY(events.waitForCount(1));
        QCOMPARE(events.values().at(0), Event::disconnected(QStringLiteral("Realtime websocket stopped responding.")));
    }

    // Each round waits for a disconnect, then checks that the following wait ends at its exact
    // length, neither a microsecond sooner nor later.
    void backoffDoublesUpToThirtySecondsAndIsNeverReset()
    {
        TransportFixture fixture;
        LoopbackBackend &backend = fixture.chat.backend;
        // Three refused handshakes, then a connection that joins and is dropped, then sockets
        // dropped as soon as they open.
        backend.on("GET", "/realtime/v1/websocket").times(3).reply(503, "busy");
        int joinedSockets = 0;
        // Refused handshakes do not become sockets, so id 0 is the fourth attempt. It is left open
        // for the join, and the sockets after it are dropped on connecting.
        QObject::connect(&backend, &LoopbackBackend::webSocketConnected, &backend, [&](int id) {
            if (id > 0)
                backend.dropWebSocket(id);
        });
        auto events = fixture.open();

        // Each wait is a doubling base plus the constant 400 ms: 1, 2, 4, 8 and 16 s. The next
        // doubling would be 32 s but is capped at 30 before the 400 ms are added, hence 30400 ms
        // twice.
        const QList<std::chrono::milliseconds> waits { 1400ms, 2400ms, 4400ms, 8400ms, 16400ms, 30400ms, 30400ms };
        for (qsizetype attempt = 0; attempt < waits.size(); ++attempt) {
            // Index 3 is the first attempt after the three refusals. Although it joins
            // successfully, the wait that follows it is 8400 ms and not 1400 ms, which shows that
            // a good connection does not restart the backoff.
            if (attempt == 3) {
                QVERIFY(fixture.join(0));
                QVERIFY(events.waitForCount(events.values().size() + 1));
                QCOMPARE(events.values().constLast().kind(), Event::Kind::connected);
                ++joinedSockets;
                backend.dropWebSocket(0);
            }
            // Taken afresh in each round, because the joined round adds two events and the others
            // add one.
            const qsizetype before = events.values().size();
            QVERIFY2(events.waitForCount(before + 1), qPrintable(QString::number(attempt)));
            QCOMPARE(events.values().constLast().kind(), Event::Kind::disconnected);
            QVERIFY(fixture.waitForSleepers(1));
            fixture.chat.clock->advance(waits.at(attempt) - 1us);
            QCOMPARE(fixture.chat.clock->pendingSleeperCount(), 1); // still waiting
            fixture.chat.clock->advance(1us);
            QCOMPARE(fixture.chat.clock->pendingSleeperCount(), 0);
        }
        QCOMPARE(joinedSockets, 1);
    }

    void droppingTheStreamClosesTheSocketWithGoingAway()
    {
        TransportFixture fixture;
        auto events = fixture.open();
        QVERIFY(fixture.join(0));
        QVERIFY(events.waitForCount(1));
        // The collector replaces its stream with an empty one, and the transport learns of it
        // through the stream's termination; no other call tells it to close.
        events.stop();
        QVERIFY(fixture.chat.backend.waitForWebSocketClosed(0));
        QCOMPARE(fixture.chat.backend.webSocketCloseCode(0), std::optional(QWebSocketProtocol::CloseCodeGoingAway));
        QVERIFY(fixture.waitForSleepers(0)); // no heartbeat left behind
    }

    void droppingTheStreamDuringTheBackoffOpensNoFurtherSocket()
    {
        TransportFixture fixture;
        fixture.chat.backend.on("GET", "/realtime/v1/websocket").reply(503, "busy");
        auto events = fixture.open();
        QVERIFY(events.waitForCount(1));
        QVERIFY(fixture.waitForSleepers(1));
        events.stop();
        // Compared at once, without spinning the event loop: stopping has to cancel the backoff
        // sleep before it returns.
        QCOMPARE(fixture.chat.clock->pendingSleeperCount(), 0);
        // Longer than the longest backoff of 30.4 s, so a wait that had survived the stop would
        // fall due here.
        fixture.chat.clock->advance(60s);
        QCOMPARE(fixture.chat.clock->pendingSleeperCount(), 0);
        // A request of ours answered since then: the server has been through its loop, and a socket
        // the transport had opened meanwhile would have reached it first.
        fixture.chat.backend.on("GET", "/barrier").reply(200, "ok");
        QNetworkAccessManager network;
        const std::unique_ptr<QNetworkReply> barrier(network.get(QNetworkRequest(fixture.chat.backend.url("barrier"))));
        // This wait spins the event loop, which gives a wrongly started connection the chance to
        // show itself.
        QTRY_VERIFY(barrier->isFinished());
        QCOMPARE(barrier->readAll(), QByteArray("ok"));
        QCOMPARE(fixture.chat.backend.requests("GET", u"/realtime/v1/websocket").size(), 1);
        QCOMPARE(fixture.chat.backend.requestCount(), 2); // the first handshake and the barrier
    }

    // Without a session the attempt fails before the server is contacted, yet it is treated like a
    // lost connection: a disconnected event, the backoff, another attempt.
    void missingSessionIsRetriedWithoutEndingTheStream()
    {
        TransportFixture fixture;
        syncWait(fixture.chat.client->clearSession());
        auto events = fixture.open();
        QVERIFY(events.waitForCount(1));
        QCOMPARE(events.values().at(0).kind(), Event::Kind::disconnected);
        QVERIFY(fixture.waitForSleepers(1));
        fixture.chat.clock->advance(1400ms);
        QVERIFY(events.waitForCount(2));
        // The second failure must equal the first in its reason as well as its kind, and the
        // stream has delivered both.
        QCOMPARE(events.values().at(1), events.values().at(0));
        QCOMPARE(fixture.chat.backend.connectionCount(), 0);
    }
};

KAVLO_TEST(SupabaseRealtimeTransportTest)

} // namespace SupabaseRealtimeTransportSuite
#include "SupabaseRealtimeTransportTest.moc"
