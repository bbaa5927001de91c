// The whole live path under a schedule of faults: the repository's stream over the real transport
// and the loopback WebSocket double, with the chat tables behind the reads. Sockets drop, one goes
// half-open, rows arrive twice and out of creation order; every message is announced exactly once.

#include "KavloData/Supabase/Realtime/SupabaseRealtimeWebSocketTransport.h"
#include "tests/KavloData/Realtime/ConversationStreamFixture.h"
#include "tests/KavloData/Realtime/RealtimeTestSupport.h"
#include "tests/support/KavloTest.h"

#include <QSet>
#include <QTest>

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

// Answers every join and heartbeat, except on the sockets it has been told to ignore (a server
// that went away without the connection noticing).
class ScriptedRealtimeServer {
public:
    explicit ScriptedRealtimeServer(LoopbackBackend &backend)
        : m_backend(backend)
    {
        QObject::connect(
            &backend, &LoopbackBackend::webSocketBinaryReceived, &backend, [this](int id, const QByteArray &bytes) {
                if (m_silent.contains(id))
                    return;
                const nlohmann::json frame = parseFrame(bytes);
                if (!frame.is_object() || !frame.contains("ref") || !frame["ref"].is_string())
                    return;
                const std::string event = frame.value("event", "");
                if (event == "phx_join" || event == "heartbeat")
                    m_backend.sendBinary(id, replyFrame(frame["ref"].get<std::string>(), { { "status", "ok" } }));
            });
    }

    void silence(int id) { m_silent.insert(id); }
    [[nodiscard]] int current() const { return m_backend.webSocketCount() - 1; }
    void push(const QByteArray &frame) { m_backend.sendBinary(current(), frame); }
    void pushInsert(const nlohmann::json &row) { push(postgresChangeFrame("messages", "INSERT", row)); }

private:
    LoopbackBackend &m_backend;
    QSet<int> m_silent;
};

//! A message of the signed-in user (so no unread count moves) created at `n` seconds.
nlohmann::json ownRow(int n)
{
    return messageRow(n, 10, n, -1, 90);
}

} // namespace

class RealtimeFaultScheduleTest final : public QObject {
    Q_OBJECT

    int m_barriers = 0;

    //! Waits until everything pushed on the current socket before has been handled: a typing row
    //! is answered without a read, in order with everything else.
    bool barrier(ScriptedRealtimeServer &server, StreamCollector<ConversationEvent> &events)
    {
        const QUuid marker = testID(7000 + ++m_barriers);
        server.push(postgresChangeFrame("conversation_typing_states", "INSERT",
            { { "conversation_id", rowID(10) }, { "user_id", lowercaseUUIDString(marker).toStdString() } }));
        return QTest::qWaitFor(
            [&] {
                const auto &values = events.values();
                return std::any_of(values.cbegin(), values.cend(), [&](const ConversationEvent &event) {
                    return event.kind() == ConversationEvent::Kind::typingStateChanged && event.userID() == marker;
                });
            },
            10000);
    }

private Q_SLOTS:
    void everyMessageIsAnnouncedExactlyOnce()
    {
        ChatDataCallFixture chat;
        ChatTablesDouble tables(chat.backend, ConversationStreamFixture::me());
        tables.workspaceMemberships.push_back(membershipRowJSON(std::nullopt, 1, 90));
        tables.conversations.push_back(conversationRowJSON(10, 1, "general"));
        tables.messages = { ownRow(1), ownRow(2), ownRow(3) };
        ScriptedRealtimeServer server(chat.backend);

        const auto transport = SupabaseRealtimeWebSocketTransport::create(chat.client,
            SupabaseRealtimeSubscriptionTableSet::conversation(), 25, chat.clock,
            [] { return std::chrono::nanoseconds(400'000'000); });
        SupabaseConversationRepository repository(
            chat.client, [transport](QUuid workspaceID) { return transport->events(workspaceID); }, {}, chat.clock);
        StreamCollector<ConversationEvent> events(
            repository.conversationEvents(ConversationStreamFixture::workspace()));
        const auto store = [&](const nlohmann::json &row) { tables.messages.push_back(row); };
        const auto flushWindow
            = [&] { chat.clock->advance(SupabaseConversationRepository::realtimeMessageBatchWindow); };

        // Socket 0 joins; a new message arrives twice.
        QVERIFY(chat.backend.waitForWebSockets(1));
        QVERIFY(chat.backend.waitForWebSocketBinaryFrames(0, 2)); // joined
        QVERIFY(barrier(server, events));
        store(ownRow(4));
        server.pushInsert(ownRow(4));
        server.pushInsert(ownRow(4));
        // Two messages committed out of creation order.
        store(ownRow(6));
        store(ownRow(5));
        server.pushInsert(ownRow(6));
        server.pushInsert(ownRow(5));
        QVERIFY(barrier(server, events));
        flushWindow();
        QVERIFY(barrier(server, events));

        // The socket drops; a message is stored while it is down; the transport is back after
        // its first wait (1 s + 0.4 s) and the server replays a row the client already has.
        chat.backend.dropWebSocket(0);
        QVERIFY(QTest::qWaitFor([&] { return chat.clock->pendingSleeperCount() >= 3; }, 10000));
        store(ownRow(7));
        chat.clock->advance(1400ms);
        QVERIFY(chat.backend.waitForWebSockets(2));
        QVERIFY(chat.backend.waitForWebSocketBinaryFrames(1, 2));
        QVERIFY(barrier(server, events));
        server.pushInsert(ownRow(6));
        QVERIFY(barrier(server, events));
        flushWindow();

        // The server goes silent on socket 1 while it stays open: a message stored meanwhile
        // reaches nobody over it. The unanswered heartbeat ends the connection; the next one (after
        // 2 s + 0.4 s) catches up.
        server.silence(1);
        store(ownRow(8));
        chat.clock->advance(25s);
        QVERIFY(chat.backend.waitForWebSocketBinaryFrames(1, 3));
        chat.clock->advance(25s);
        QVERIFY(chat.backend.waitForWebSocketClosed(1));
        QVERIFY(QTest::qWaitFor([&] { return chat.clock->pendingSleeperCount() >= 3; }, 10000));
        chat.clock->advance(2400ms);
        QVERIFY(chat.backend.waitForWebSockets(3));
        QVERIFY(chat.backend.waitForWebSocketBinaryFrames(2, 2));
        QVERIFY(barrier(server, events));

        // A replay of a row the live channel delivered long ago, then one last new message, whose
        // time is past everything stored while the sockets were down.
        server.pushInsert(ownRow(4));
        store(ownRow(9));
        server.pushInsert(ownRow(9));
        QVERIFY(barrier(server, events));
        flushWindow();
        // A reconciliation pass later finds nothing new either.
        tables.chatVersion = 2;
        chat.clock->advance(10s);
        QVERIFY(barrier(server, events));

        const QList<QUuid> announced = createdMessageIDs(events.values());
        const QList<QUuid> expected { testID(4), testID(6), testID(5), testID(7), testID(8), testID(9) };
        QCOMPARE(announced, expected);
        for (const ConversationEvent &event : events.values()) {
            QVERIFY2(event.kind() == ConversationEvent::Kind::messageCreated
                    || event.kind() == ConversationEvent::Kind::typingStateChanged,
                qPrintable(QString::number(int(event.kind()))));
        }
        QVERIFY(!events.isFinished());
    }
};

KAVLO_TEST(RealtimeFaultScheduleTest)
#include "RealtimeFaultScheduleTest.moc"
