// The realtime channel and the session's access token: a join refused for its token renews the
// token through the client's shared refresh and joins again at once, and a joined channel is
// handed every token a refresh brings.

#include "KavloData/Supabase/Chat/SupabaseChatClient.h"
#include "KavloData/Supabase/Realtime/SupabaseRealtimeWebSocketTransport.h"
#include "tests/KavloData/Supabase/Realtime/RealtimeTestSupport.h"
#include "tests/KavloData/Supabase/Realtime/StreamCollector.h"
#include "tests/support/ChatDataCallFixture.h"
#include "tests/support/KavloTest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>

#include <memory>

namespace RealtimeTokenRenewalSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;
using Event = SupabaseConversationRealtimeStreamEvent;

namespace {

//! The compact text of a JSON value (object keys sorted), for comparing frames.
QString text(const nlohmann::json &json)
{
    return QString::fromStdString(json.dump());
}

const ScriptedResponse renewed
    = ScriptedResponse::json(200, R"({"access_token":"renewed-token","refresh_token":"refresh-2"})");

// A client holding an access token the realtime server will call expired, and a refresh token.
class RenewalFixture {
public:
    explicit RenewalFixture(bool withRefreshToken = true)
    {
        chat.configuration.supabaseAccessToken = QStringLiteral("expired-token");
        if (withRefreshToken)
            chat.configuration.supabaseRefreshToken = QStringLiteral("refresh-1");
        chat.client = SupabaseLiveClient::create(
            chat.configuration, chat.network, chat.sessions.makeStore(chat.configuration), chat.clock);
        transport = SupabaseRealtimeWebSocketTransport::create(chat.client,
            SupabaseRealtimeSubscriptionTableSet::conversation(), 25, chat.clock,
            [] { return std::chrono::nanoseconds(400'000'000); });
    }

    StreamCollector<Event> open() { return StreamCollector<Event>(transport->events(testID(1))); }

    LoopbackRoute &refreshRoute()
    {
        return chat.backend.on("POST", "/auth/v1/token").withQueryItem("grant_type", "refresh_token");
    }

    //! The access token socket `id` joined with, once its two opening frames are in.
    [[nodiscard]] std::optional<std::string> joinedWith(int id)
    {
        if (!chat.backend.waitForWebSockets(id + 1) || !chat.backend.waitForWebSocketBinaryFrames(id, 2))
            return std::nullopt;
        const QList<QByteArray> frames = chat.backend.webSocketBinaryFrames(id);
        const nlohmann::json tokenFrame = parseFrame(frames.at(0));
        const nlohmann::json join = parseFrame(frames.at(1));
        const std::string token = tokenFrame["payload"].value("access_token", "");
        if (join["payload"].value("access_token", "") != token)
            return std::nullopt;
        return token;
    }

    void refuseJoin(int id, const std::string &reason)
    {
        chat.backend.sendBinary(
            id, replyFrame("2", { { "status", "error" }, { "response", { { "reason", reason } } } }));
    }

    [[nodiscard]] bool waitForSleepers(int count)
    {
        return ::kavlo::test::waitFor([&] { return chat.clock->pendingSleeperCount() == count; }, 5000);
    }

    ChatDataCallFixture chat;
    std::shared_ptr<SupabaseRealtimeWebSocketTransport> transport;
};

} // namespace

class RealtimeTokenRenewalTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aJoinRefusedForItsTokenRenewsItAndJoinsAgainAtOnce_data()
    {
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("expired") << QByteArray("Token has expired 12 seconds ago");
        QTest::newRow("invalid JWT") << QByteArray("InvalidJWTToken: Token has expired 3 seconds ago");
        QTest::newRow("unreadable") << QByteArray("Invalid JWT");
    }

    void aJoinRefusedForItsTokenRenewsItAndJoinsAgainAtOnce()
    {
        QFETCH(QByteArray, reason);
        RenewalFixture fixture;
        LoopbackRoute &refresh = fixture.refreshRoute().reply(renewed);
        auto events = fixture.open();
        QCOMPARE(fixture.joinedWith(0), std::optional<std::string>("expired-token"));

        fixture.refuseJoin(0, reason.toStdString());
        // No wait on the clock: the renewed token joins as soon as the refresh is back.
        QCOMPARE(fixture.joinedWith(1), std::optional<std::string>("renewed-token"));
        QCOMPARE(refresh.requestCount(), 1);
        QCOMPARE(text(parseFrame(refresh.requests().at(0).body)), QStringLiteral(R"({"refresh_token":"refresh-1"})"));
        fixture.chat.backend.sendBinary(1, joinOkFrame());
        QVERIFY(events.waitForCount(2));
        QCOMPARE(events.values().at(0), Event::disconnected(QString::fromUtf8(reason)));
        QCOMPARE(events.values().at(1), Event::connected());
        QCOMPARE(fixture.chat.backend.webSocketCount(), 2);
    }

    void aRefusalForAnotherReasonWaitsWithoutARefresh()
    {
        RenewalFixture fixture;
        LoopbackRoute &refresh = fixture.refreshRoute().reply(renewed);
        auto events = fixture.open();
        QVERIFY(fixture.joinedWith(0));
        fixture.refuseJoin(0, "No access to this workspace");
        QVERIFY(events.waitForCount(1));
        QVERIFY(fixture.waitForSleepers(1)); // the backoff
        fixture.chat.clock->advance(1400ms);
        QCOMPARE(fixture.joinedWith(1), std::optional<std::string>("expired-token"));
        QCOMPARE(refresh.requestCount(), 0);
    }

    // A backend that refuses every token is asked for one refresh per backoff wait, not in a loop.
    void aRenewedTokenRefusedAgainWaitsForTheBackoff()
    {
        RenewalFixture fixture;
        LoopbackRoute &refresh = fixture.refreshRoute().reply(renewed).reply(
            ScriptedResponse::json(200, R"({"access_token":"third-token"})"));
        auto events = fixture.open();
        QVERIFY(fixture.joinedWith(0));
        fixture.refuseJoin(0, "Token has expired 1 seconds ago");
        QCOMPARE(fixture.joinedWith(1), std::optional<std::string>("renewed-token"));
        fixture.refuseJoin(1, "Token has expired 1 seconds ago");
        QVERIFY(events.waitForCount(2));
        QVERIFY(fixture.waitForSleepers(1));
        QCOMPARE(refresh.requestCount(), 1);
        QCOMPARE(fixture.chat.backend.webSocketCount(), 2);

        fixture.chat.clock->advance(1400ms);
        QCOMPARE(fixture.joinedWith(2), std::optional<std::string>("renewed-token"));
        fixture.refuseJoin(2, "Token has expired 1 seconds ago");
        QCOMPARE(fixture.joinedWith(3), std::optional<std::string>("third-token"));
        QCOMPARE(refresh.requestCount(), 2);
    }

    // Channels refused at the same moment (one per open stream) share one refresh request.
    void channelsRefusedTogetherShareOneRefresh()
    {
        RenewalFixture fixture;
        LoopbackRoute &refresh = fixture.refreshRoute().hold().reply(renewed);
        auto first = fixture.open();
        auto second = fixture.open();
        QVERIFY(fixture.joinedWith(0));
        QVERIFY(fixture.joinedWith(1));
        fixture.refuseJoin(0, "Token has expired 5 seconds ago");
        fixture.refuseJoin(1, "Token has expired 5 seconds ago");
        QVERIFY(::kavlo::test::waitFor([&] { return refresh.heldCount() == 1; }, 5000));
        // Both refusals have been read once both connections are gone; a request of ours made after
        // that through the client's network access goes out after any refresh the refusals asked for.
        QVERIFY(fixture.chat.backend.waitForWebSocketClosed(0));
        QVERIFY(fixture.chat.backend.waitForWebSocketClosed(1));
        fixture.chat.backend.on("GET", "/barrier").reply(200, "ok");
        const std::unique_ptr<QNetworkReply> barrier(
            fixture.chat.network->get(QNetworkRequest(fixture.chat.backend.url("barrier"))));
        QTRY_VERIFY(barrier->isFinished());
        QCOMPARE(barrier->readAll(), QByteArray("ok"));
        QCOMPARE(refresh.requestCount(), 1);
        refresh.release();
        QCOMPARE(fixture.joinedWith(2), std::optional<std::string>("renewed-token"));
        QCOMPARE(fixture.joinedWith(3), std::optional<std::string>("renewed-token"));
        QCOMPARE(refresh.requestCount(), 1);
    }

    // Without a refresh token nothing can be renewed: the loop backs off as for any failure, and
    // the session is left for a data call's refusal to end.
    void withoutARefreshTokenTheLoopBacksOffAndKeepsTheSession()
    {
        RenewalFixture fixture(false);
        LoopbackRoute &refresh = fixture.refreshRoute().reply(renewed);
        auto events = fixture.open();
        QVERIFY(fixture.joinedWith(0));
        fixture.refuseJoin(0, "Token has expired 5 seconds ago");
        QVERIFY(events.waitForCount(1));
        QVERIFY(fixture.waitForSleepers(1));
        fixture.chat.clock->advance(1400ms);
        QCOMPARE(fixture.joinedWith(1), std::optional<std::string>("expired-token"));
        QCOMPARE(refresh.requestCount(), 0);
        QVERIFY(!events.isFinished());
    }

    // A refresh made for a data call hands its token to the joined channel on the channel's topic.
    void aJoinedChannelIsHandedEveryRefreshedToken()
    {
        RenewalFixture fixture;
        fixture.refreshRoute().reply(renewed);
        fixture.chat.backend.on("POST", "/rest/v1/rpc/workspace_chat_version")
            .matching([](const RecordedRequest &r) { return r.header("Authorization") == "Bearer expired-token"; })
            .reply(401, R"({"message":"JWT expired"})");
        fixture.chat.backend.on("POST", "/rest/v1/rpc/workspace_chat_version").reply(200, "7");
        auto events = fixture.open();
        QVERIFY(fixture.joinedWith(0));
        fixture.chat.backend.sendBinary(0, joinOkFrame());
        QVERIFY(events.waitForCount(1));

        QCOMPARE(syncWait(SupabaseChatClient::create(fixture.chat.client)->workspaceChatVersion(testID(1))), qint64(7));
        QVERIFY(fixture.chat.backend.waitForWebSocketBinaryFrames(0, 3));
        const nlohmann::json frame = parseFrame(fixture.chat.backend.webSocketBinaryFrames(0).at(2));
        QCOMPARE(text(frame["topic"]), text("realtime:public:kavlo:" + filterID(1).toStdString()));
        QCOMPARE(text(frame["event"]), QStringLiteral(R"("access_token")"));
        QCOMPARE(text(frame["payload"]), QStringLiteral(R"({"access_token":"renewed-token"})"));
        QVERIFY(frame["ref"].is_string() && frame["ref"] != nlohmann::json("2"));
        QVERIFY(!frame.contains("join_ref"));
        // The channel stays as it is: no second join, no event. The socket's frames and the stream's
        // events keep their order, so the next heartbeat must be the next frame the channel sends,
        // and a row change sent now the next event it delivers.
        QVERIFY(fixture.waitForSleepers(1)); // the heartbeat
        fixture.chat.clock->advance(25s);
        QVERIFY(fixture.chat.backend.waitForWebSocketBinaryFrames(0, 4));
        QCOMPARE(fixture.chat.backend.webSocketBinaryFrames(0).size(), 4);
        QCOMPARE(text(parseFrame(fixture.chat.backend.webSocketBinaryFrames(0).at(3))["event"]),
            QStringLiteral(R"("heartbeat")"));
        fixture.chat.backend.sendBinary(0, postgresChangeFrame("messages", "INSERT", { { "id", "after" } }));
        QVERIFY(events.waitForCount(2));
        QCOMPARE(events.values().size(), 2);
        QCOMPARE(events.values().at(1).kind(), Event::Kind::postgresChange);
        QVERIFY(fixture.chat.backend.isWebSocketOpen(0));

        // A connection that has ended is no longer told.
        events.stop();
        QVERIFY(fixture.chat.backend.waitForWebSocketClosed(0));
    }
};

KAVLO_TEST(RealtimeTokenRenewalTest)

} // namespace RealtimeTokenRenewalSuite
#include "RealtimeTokenRenewalTest.moc"
