/*
 * Drives SupabaseLiveClient against a scripted loopback backend and an in-memory keychain to pin
 * down when session tokens are refreshed, replaced, kept or cleared. Calls mostly go through
 * fetchItems, whose operation withAuthenticatedToken runs with a token and, after a refusal and a
 * successful refresh, runs once more. Routes are scripted before the call they answer. A test then
 * either runs a call to its end with run(), or starts it with observe() and uses hold(),
 * heldCount() and release() to fix what happens while an answer is out. The verdict comes from
 * three places: the call's outcome, the requests the backend recorded and the session left in the
 * keychain.
 */
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "KavloData/Supabase/Session/KeychainSupabaseSessionStore.h"
#include "KavloData/Supabase/Session/SupabaseSessionStoreError.h"
#include "tests/KavloData/Supabase/Client/LiveClientFixture.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace SupabaseLiveClientSessionSuite {

using namespace kavlo;
using namespace kavlo::test;
using Kind = SupabaseLiveError::Kind;
using Operation = InMemoryKeychainSessionSecurity::Operation;

namespace {

// Counts what happens to one authenticated call: how often its operation ran and how often the
// backend refused it.
struct CallCounters {
    // Goes up before the request is sent, so a run that fails counts as well.
    int runs = 0;
    // Goes up for any SupabaseLiveError that performRequest throws. The status is not looked at,
    // so a 403 would count just like a 401.
    int refusals = 0;
};

// Both pointers are taken by value because a coroutine copies its parameters into its frame. A
// reference could dangle once the caller has moved on, while the copy of client also keeps the
// client alive until the call is over.
QCoro::Task<QByteArray> fetchItems(std::shared_ptr<SupabaseLiveClient> client, std::shared_ptr<CallCounters> counters)
{
    // The captures live in this closure and not in the frame of a single run, so the closure has
    // to outlive each run it starts. The token is a parameter because the second run gets a
    // different one.
    auto operation = [client, counters](QString token) -> QCoro::Task<QByteArray> {
        ++counters->runs;
        try {
            // The co_await has to stand inside the try block: the error is thrown when the task is
            // awaited, not when it is created.
            co_return co_await client->performRequest(
                QStringLiteral("rest/v1/items"), QStringLiteral("GET"), {}, std::nullopt, token);
        } catch (const SupabaseLiveError &) {
            ++counters->refusals;
            // Rethrown so that withAuthenticatedToken sees the refusal. If it were swallowed here,
            // no refresh would follow.
            throw;
        }
    };
    co_return co_await client->withAuthenticatedToken(std::move(operation));
}

// Turns a task of some type into a task without a value, so that calls with different results fit
// one Observed<void>. An error still passes through the co_await to the caller. The task is taken
// by value and so lives in this frame until it is done.
template <typename T> QCoro::Task<void> discardingValue(QCoro::Task<T> task)
{
    co_await task;
}

// Compares the whole header, so a token sent with blanks around it does not match. This is how the
// tests notice that " access-2 " must go out as "Bearer access-2".
bool bearerIs(const RecordedRequest &request, QByteArrayView token)
{
    return request.header("Authorization") == QByteArray("Bearer ") + token.toByteArray();
}

// Answers the items request just for one bearer token, which lets a test refuse the old token and
// accept the new one on the same path. The token is captured by value because the predicate runs
// later, when a request arrives.
LoopbackRoute &itemsFor(LoopbackBackend &backend, const QByteArray &token)
{
    return backend.on("GET", "/rest/v1/items").matching([token](const RecordedRequest &r) {
        return bearerIs(r, token);
    });
}

// The query item is needed to tell a refresh from a password sign-in, which posts to the same
// path.
LoopbackRoute &refreshRoute(LoopbackBackend &backend)
{
    return backend.on("POST", "/auth/v1/token").withQueryItem("grant_type", "refresh_token");
}

// The blanks around access-2 are part of the test: the header and the saved session are both
// expected to hold the trimmed "access-2".
const ScriptedResponse refreshed = ScriptedResponse::json(
    200, "{\"access_token\":\" access-2 \",\"refresh_token\":\"refresh-2\",\"token_type\":\"bearer\"}");

// Returns an optional so that the result compares directly with savedSession(), which is
// std::nullopt when nothing is saved. An empty string for access describes a session that holds
// just a refresh token.
std::optional<SupabaseSessionCredentials> credentials(const char *access, const char *refresh)
{
    return SupabaseSessionCredentials { QString::fromLatin1(access), QString::fromLatin1(refresh) };
}

} // namespace

// Qt Test runs each private slot as a test and uses a slot with the suffix _data to fill the rows
// of its namesake. Each test builds its own LiveClientFixture, so none depends on what another
// left behind. As the class is declared in a source file, the .moc include at the end is needed
// for Q_OBJECT to link.
class SupabaseLiveClientSessionTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void twentyRefusedCallsShareOneRefreshAndEachRunsOnceMore()
    {
        LiveClientFixture fixture;
        itemsFor(fixture.backend, "access-1").reply(401, "{\"message\":\"JWT expired\"}");
        itemsFor(fixture.backend, "access-2").reply(ScriptedResponse::json(200, "[1]"));
        // The held answer keeps the refresh open until release(). Without it the refresh could
        // finish before the later calls are refused, and the test would no longer show that they
        // share it.
        auto &refresh = refreshRoute(fixture.backend).hold().reply(refreshed);
        const auto client = fixture.makeSignedInClient();

        constexpr int callCount = 20;
        QList<std::shared_ptr<CallCounters>> counters;
        QList<std::shared_ptr<Observed<QByteArray>>> calls;
        for (int i = 0; i < callCount; ++i) {
            counters.append(std::make_shared<CallCounters>());
            // Starts the call without waiting for its end, so all twenty are under way together.
            calls.append(observe(fetchItems(client, counters.last())));
        }
        // Every call is refused while the one refresh is still out.
        QVERIFY(spinUntil([&] {
            // Waiting for exactly 1 is stable: while the refresh is held there is no new token, so
            // no call can run a second time and move its count on.
            return std::all_of(counters.begin(), counters.end(), [](const auto &c) { return c->refusals == 1; });
        }));
        // The refresh request can still be on its way to the backend when the last refusal is read.
        QVERIFY(spinUntil([&] { return refresh.heldCount() == 1; }));
        refresh.release();

        QVERIFY(spinUntil(
            [&] { return std::all_of(calls.begin(), calls.end(), [](const auto &c) { return c->finished; }); }));
        QCOMPARE(refresh.requestCount(), 1);
        const RecordedRequest refreshRequest = refresh.requests().first();
        QCOMPARE(refreshRequest.body, QByteArray("{\"refresh_token\":\"refresh-1\"}"));
        // The access token was just refused, so the refresh has to rest on the refresh token in
        // its body alone.
        QVERIFY(!refreshRequest.hasHeader("Authorization"));
        for (int i = 0; i < callCount; ++i) {
            QVERIFY2(!calls[i]->error, qPrintable(calls[i]->errorText()));
            QCOMPARE(*calls[i]->value, QByteArray("[1]"));
            QCOMPARE(counters[i]->runs, 2);
        }
        // 20 requests refused with access-1 plus 20 answered with access-2 make 40.
        QCOMPARE(fixture.backend.requests("GET", u"/rest/v1/items").size(), 2 * callCount);
        QCOMPARE(fixture.savedSession(), credentials("access-2", "refresh-2"));
    }

    // The rows are answers that end the session, each with the error the caller must see. A 401
    // without a body gives a fixed sentence, while the 400 passes on the backend's own
    // error_description.
    void refusedRefreshSignsOut_data()
    {
        QTest::addColumn<ScriptedResponse>("answer");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("description");
        QTest::newRow("401") << ScriptedResponse { 401, {}, {}, false } << int(Kind::unauthorized)
                             << QStringLiteral("Your session is no longer valid. Please sign in again.");
        QTest::newRow("400 naming an invalid refresh token")
            << ScriptedResponse::json(
                   400, "{\"error\":\"invalid_grant\",\"error_description\":\"Invalid Refresh Token: Already Used\"}")
            << int(Kind::unauthorized) << QStringLiteral("Invalid Refresh Token: Already Used");
        // This token is a proper JSON string that is empty once trimmed, and it signs out. A token
        // that is null, missing or of the wrong type keeps the session instead; see
        // refreshFailingOtherwiseKeepsTheSession_data.
        QTest::newRow("200 with a blank access token")
            << ScriptedResponse::json(200, "{\"access_token\":\"  \",\"refresh_token\":\"refresh-2\"}")
            << int(Kind::invalidResponse) << QStringLiteral("The server returned an invalid response.");
    }

    void refusedRefreshSignsOut()
    {
        QFETCH(ScriptedResponse, answer);
        QFETCH(int, kind);
        QFETCH(QString, description);
        LiveClientFixture fixture;
        itemsFor(fixture.backend, "access-1").reply(401);
        auto &refresh = refreshRoute(fixture.backend).reply(answer);
        const auto client = fixture.makeSignedInClient();

        const auto counters = std::make_shared<CallCounters>();
        const auto outcome = run(fetchItems(client, counters));
        const auto error = outcome->errorAs<SupabaseLiveError>();
        QVERIFY(error);
        QCOMPARE(int(error->kind()), kind);
        QCOMPARE(error->description(), description);
        // The operation is not run again, because the failed refresh left no new token to run it
        // with.
        QCOMPARE(counters->runs, 1);
        QCOMPARE(refresh.requestCount(), 1);
        // Signed out: the saved session is gone, and the next call sends nothing.
        QCOMPARE(fixture.savedSession(), std::nullopt);
        // Taken before the next call, so that an unchanged count proves the call failed without
        // reaching the backend.
        const int sent = fixture.backend.requestCount();
        QCOMPARE(run(fetchItems(client, counters))->errorKind<SupabaseLiveError>(), Kind::missingSession);
        QCOMPARE(fixture.backend.requestCount(), sent);
    }

    // Only the backend's word ends a session: a failed refresh, or an answer that does not read as
    // a refresh answer (which a proxy or a glitch can produce), keeps it for the next try, and the
    // error says what was wrong.
    void refreshFailingOtherwiseKeepsTheSession_data()
    {
        QTest::addColumn<ScriptedResponse>("answer");
        QTest::addColumn<QString>("description");
        const QString invalid = QStringLiteral("The server returned an invalid response.");
        QTest::newRow("500") << ScriptedResponse::json(500, "{\"message\":\"upstream timeout\"}")
                             << QStringLiteral("upstream timeout");
        // The position in the message counts from 1 and points just past the input: an empty body
        // has 0 bytes, so the error is at byte 1.
        QTest::newRow("200 with an empty body")
            << ScriptedResponse { 200, {}, {}, false }
            << QStringLiteral("The data couldn't be read. The value is not valid: The given data was not valid JSON "
                              "(at byte 1).");
        QTest::newRow("200 with a list")
            << ScriptedResponse::json(200, "[]")
            << QStringLiteral("The data couldn't be read. The value has the wrong type: Expected an object but found "
                              "an array.");
        QTest::newRow("200 with a null access token")
            << ScriptedResponse::json(200, "{\"access_token\":null}")
            << QStringLiteral(
                   "The data couldn't be read. The field \"access_token\" is null: Expected a value but found null.");
        QTest::newRow("200 with a numeric access token")
            << ScriptedResponse::json(200, "{\"access_token\":5,\"refresh_token\":\"refresh-2\"}")
            << QStringLiteral("The data couldn't be read. The field \"access_token\" has the wrong type: Expected a "
                              "string but found a number.");
        QTest::newRow("200 with a numeric refresh token")
            << ScriptedResponse::json(200, "{\"access_token\":\"access-2\",\"refresh_token\":7}")
            << QStringLiteral("The data couldn't be read. The field \"refresh_token\" has the wrong type: Expected a "
                              "string but found a number.");
        // The text breaks off after 39 bytes, inside a string, so the error is reported at byte
        // 40.
        QTest::newRow("200 with truncated JSON")
            << ScriptedResponse::json(200, "{\"access_token\":\"access-2\",\"refresh_tok")
            << QStringLiteral("The data couldn't be read. The value is not valid: The given data was not valid JSON "
                              "(at byte 40).");
        // The same body signs out when it comes with a 400. With a 200 it is read as a refresh
        // answer, and what counts is that access_token is missing.
        QTest::newRow("200 with an error body")
            << ScriptedResponse::json(
                   200, "{\"error\":\"invalid_grant\",\"error_description\":\"Invalid Refresh Token: Already Used\"}")
            << QStringLiteral("The data couldn't be read. The field \"access_token\" is missing: No value associated "
                              "with key \"access_token\".");
        // Tokens that could forge a request header are no tokens.
        QTest::newRow("200 with a header break in the access token")
            << ScriptedResponse::json(200, "{\"access_token\":\"access-2\\r\\nX-Injected: 1\"}") << invalid;
        // The doubled backslash leaves a JSON escape in the body, so the line break appears only
        // once the JSON is decoded. It sits inside the token, where trimming the ends does not
        // remove it; a break at the very end, as in "refresh-1\n", is merely trimmed.
        QTest::newRow("200 with a header break in the refresh token")
            << ScriptedResponse::json(200, "{\"access_token\":\"access-2\",\"refresh_token\":\"r\\nX: 1\"}") << invalid;
    }

    void refreshFailingOtherwiseKeepsTheSession()
    {
        QFETCH(ScriptedResponse, answer);
        QFETCH(QString, description);
        LiveClientFixture fixture;
        itemsFor(fixture.backend, "access-1").reply(401);
        itemsFor(fixture.backend, "access-2").reply(ScriptedResponse::json(200, "[2]"));
        // The replies are used in order: the bad answer meets the first refresh, the good one
        // meets the refresh of the second call.
        auto &refresh = refreshRoute(fixture.backend).reply(answer).reply(refreshed);
        const auto client = fixture.makeSignedInClient();

        const auto counters = std::make_shared<CallCounters>();
        const auto first = run(fetchItems(client, counters));
        QVERIFY(first->error);
        QCOMPARE(first->errorText(), description);
        QCOMPARE(fixture.savedSession(), credentials("access-1", "refresh-1"));
        // The tokens stay too: the next call is sent with the same access token and, refused,
        // refreshes again with the same refresh token.
        const auto second = run(fetchItems(client, counters));
        QVERIFY2(!second->error, qPrintable(second->errorText()));
        QCOMPARE(*second->value, QByteArray("[2]"));
        QCOMPARE(refresh.requestCount(), 2);
        QCOMPARE(refresh.requests().last().body, QByteArray("{\"refresh_token\":\"refresh-1\"}"));
        // Both calls share these counters. The first ran once, as its refresh failed, and the
        // second ran twice, refused and then accepted: 1 + 2 = 3.
        QCOMPARE(counters->runs, 3);
        QCOMPARE(fixture.savedSession(), credentials("access-2", "refresh-2"));
    }

    // Every way into the refresh treats its outcome alike: the backend's refusal of the refresh
    // token signs out, a garbled answer keeps the session.
    void everyCallerOfTheRefreshKeepsTheSessionUnlessRefused_data()
    {
        QTest::addColumn<QString>("caller");
        QTest::addColumn<ScriptedResponse>("answer");
        QTest::addColumn<bool>("signsOut");
        const ScriptedResponse garbled = ScriptedResponse::json(200, "[]");
        const ScriptedResponse refused = ScriptedResponse::json(
            400, "{\"error\":\"invalid_grant\",\"error_description\":\"Invalid Refresh Token: Already Used\"}");
        // Three callers with two answers each give six rows.
        for (const QString &caller : { QStringLiteral("restore at start"), QStringLiteral("realtime context"),
                 QStringLiteral("realtime renewal") }) {
            QTest::addRow("%s, garbled", qPrintable(caller)) << caller << garbled << false;
            QTest::addRow("%s, refused", qPrintable(caller)) << caller << refused << true;
        }
    }

    void everyCallerOfTheRefreshKeepsTheSessionUnlessRefused()
    {
        QFETCH(QString, caller);
        QFETCH(ScriptedResponse, answer);
        QFETCH(bool, signsOut);
        LiveClientFixture fixture;
        // The second reply is there for the rows that keep the session: where no access token is
        // held, asking for a context afterwards refreshes again.
        auto &refresh = refreshRoute(fixture.backend).reply(answer).reply(refreshed);
        // A realtime renewal refreshes the token the channel was refused; the others refresh
        // because only a refresh token is held.
        const bool renewal = caller == u"realtime renewal";
        const auto saved = renewal ? credentials("access-1", "refresh-1") : credentials("", "refresh-1");
        fixture.saveSession(saved->accessToken, saved->refreshToken);
        const auto client = fixture.makeClient(fixture.configuration());

        std::shared_ptr<Observed<void>> outcome;
        // The three ways in return different types, so the two that yield a value are wrapped to
        // leave just success or error.
        if (caller == u"restore at start")
            outcome = run(discardingValue(client->restoreSession()));
        else if (caller == u"realtime context")
            outcome = run(discardingValue(client->realtimeConnectionContext()));
        else
            outcome = run(client->renewAccessTokenRefusedByRealtime(QStringLiteral("access-1")));
        QVERIFY(outcome->finished);
        QCOMPARE(refresh.requestCount(), 1);

        if (signsOut) {
            QCOMPARE(fixture.savedSession(), std::nullopt);
            // Once signed out, no refresh token is held either, so asking for a context fails at
            // once and the refresh count stays at 1.
            QCOMPARE(run(client->realtimeConnectionContext())->errorKind<SupabaseLiveError>(), Kind::missingSession);
            QCOMPARE(refresh.requestCount(), 1);
            return;
        }
        QCOMPARE(outcome->errorText(),
            QStringLiteral("The data couldn't be read. The value has the wrong type: Expected an object but found "
                           "an array."));
        QCOMPARE(fixture.savedSession(), saved);
        // Still signed in: the held tokens (refreshed anew where no access token was held) serve.
        const auto context = run(client->realtimeConnectionContext());
        QVERIFY2(context->value, qPrintable(context->errorText()));
        // After a garbled renewal the client still hands out access-1, although the channel was
        // refused it, and sends no further refresh. The other callers held no access token, so
        // this context takes a second refresh and gets access-2.
        QCOMPARE(context->value->accessToken, renewal ? QStringLiteral("access-1") : QStringLiteral("access-2"));
        QCOMPARE(refresh.requestCount(), renewal ? 1 : 2);
    }

    // The items route has no token condition, so it refuses the old and the new token alike. The
    // refusal of the second run reaches the caller with the backend's own text, and it neither
    // starts another refresh nor signs out.
    void aSecondRefusalIsFinal()
    {
        LiveClientFixture fixture;
        fixture.backend.on("GET", "/rest/v1/items").reply(401, "{\"msg\":\"still no\"}");
        auto &refresh = refreshRoute(fixture.backend).reply(refreshed);
        const auto client = fixture.makeSignedInClient();

        const auto counters = std::make_shared<CallCounters>();
        const auto outcome = run(fetchItems(client, counters));
        QCOMPARE(outcome->errorKind<SupabaseLiveError>(), Kind::unauthorized);
        QCOMPARE(outcome->errorText(), QStringLiteral("still no"));
        QCOMPARE(counters->runs, 2);
        QCOMPARE(refresh.requestCount(), 1);
        // The refreshed tokens stay.
        QCOMPARE(fixture.savedSession(), credentials("access-2", "refresh-2"));
        QVERIFY(bearerIs(fixture.backend.requests("GET", u"/rest/v1/items").last(), "access-2"));
    }

    // A 403 without a session error code says nothing about the token. The total of one request
    // shows that no refresh was tried.
    void otherFailuresAreNotRetried()
    {
        LiveClientFixture fixture;
        fixture.backend.on("GET", "/rest/v1/items").reply(403, "{\"message\":\"permission denied\"}");
        const auto client = fixture.makeSignedInClient();
        const auto counters = std::make_shared<CallCounters>();
        QCOMPARE(run(fetchItems(client, counters))->errorKind<SupabaseLiveError>(), Kind::requestFailed);
        QCOMPARE(counters->runs, 1);
        QCOMPARE(fixture.backend.requestCount(), 1);
    }

    // With nothing to refresh with, the refusal itself ends the session, and the caller gets the
    // backend's message unchanged. The configured token wins over the saved one and is trimmed
    // before use, yet signing out also clears the older saved item.
    void refusalWithoutRefreshTokenSignsOut()
    {
        LiveClientFixture fixture;
        fixture.backend.on("GET", "/rest/v1/items").reply(401, "{\"message\":\"JWT expired\"}");
        // A configured access token with no refresh token anywhere; an older saved item exists.
        fixture.saveSession(QStringLiteral("old-access"), QString());
        KavloLiveConfiguration configuration = fixture.configuration();
        configuration.supabaseAccessToken = QStringLiteral(" configured-access ");
        const auto client = fixture.makeClient(configuration);

        const auto counters = std::make_shared<CallCounters>();
        const auto outcome = run(fetchItems(client, counters));
        QCOMPARE(outcome->errorKind<SupabaseLiveError>(), Kind::unauthorized);
        QCOMPARE(outcome->errorText(), QStringLiteral("JWT expired"));
        QVERIFY(bearerIs(fixture.backend.requests().first(), "configured-access"));
        QCOMPARE(fixture.savedSession(), std::nullopt);
        QCOMPARE(fixture.backend.requests("POST", u"/auth/v1/token").size(), 0);
    }

    // With just a refresh token held, the refresh comes before the operation starts. The operation
    // therefore runs once, with access-2, and is never refused. The line break after the
    // configured refresh token must not reach the request body.
    void aMissingAccessTokenIsRefreshedBeforeTheCall()
    {
        LiveClientFixture fixture;
        itemsFor(fixture.backend, "access-2").reply(ScriptedResponse::json(200, "[]"));
        auto &refresh = refreshRoute(fixture.backend).reply(refreshed);
        KavloLiveConfiguration configuration = fixture.configuration();
        configuration.supabaseRefreshToken = QStringLiteral("refresh-1\n");
        const auto client = fixture.makeClient(configuration);

        const auto counters = std::make_shared<CallCounters>();
        QVERIFY(!run(fetchItems(client, counters))->error);
        QCOMPARE(refresh.requestCount(), 1);
        QCOMPARE(refresh.requests().first().body, QByteArray("{\"refresh_token\":\"refresh-1\"}"));
        QCOMPARE(counters->runs, 1);
    }

    void withoutAnyTokenNothingIsSent()
    {
        LiveClientFixture fixture;
        const auto client = fixture.makeClient(fixture.configuration());
        const auto counters = std::make_shared<CallCounters>();
        QCOMPARE(run(fetchItems(client, counters))->errorKind<SupabaseLiveError>(), Kind::missingSession);
        const auto token = run(client->currentAccessToken());
        // There are two layers here: the call itself succeeded and has a value, and that value is
        // an empty optional. Having no token is a normal answer for currentAccessToken, while
        // fetchItems reports it as missingSession.
        QVERIFY(token->value);
        QCOMPARE(*token->value, std::nullopt);
        QCOMPARE(counters->runs, 0);
        QCOMPARE(fixture.backend.requestCount(), 0);
    }

    // The access token comes from the configuration and the refresh token from the keychain, so
    // one source does not shut out the other. The call is expected to fail even after the refresh,
    // since no items route is scripted for access-2.
    void configuredAndSavedTokensAreChosenIndependently()
    {
        LiveClientFixture fixture;
        itemsFor(fixture.backend, "configured").reply(401);
        auto &refresh = refreshRoute(fixture.backend).reply(refreshed);
        fixture.saveSession(QStringLiteral("saved-access"), QStringLiteral(" saved-refresh "));
        KavloLiveConfiguration configuration = fixture.configuration();
        configuration.supabaseAccessToken = QStringLiteral("configured");
        const auto client = fixture.makeClient(configuration);
        QVERIFY(run(fetchItems(client, std::make_shared<CallCounters>()))->error);
        QCOMPARE(refresh.requests().first().body, QByteArray("{\"refresh_token\":\"saved-refresh\"}"));
    }

    void anUnreadableSavedSessionCountsAsNone()
    {
        LiveClientFixture fixture;
        fixture.sessions.keychain->failNext(Operation::copyMatching, KeychainStatus::internalComponent);
        fixture.saveSession(QStringLiteral("saved-access"), QStringLiteral("saved-refresh"));
        itemsFor(fixture.backend, "configured").reply(ScriptedResponse::json(200, "[]"));

        KavloLiveConfiguration configuration = fixture.configuration();
        configuration.supabaseAccessToken = QStringLiteral("configured");
        // The configured token is enough for the call, so the failed keychain read must not
        // surface as its error.
        QVERIFY(!run(fetchItems(fixture.makeClient(configuration), std::make_shared<CallCounters>()))->error);

        // The failure is armed anew for the second client, as it applies to one operation only.
        // That also lets savedSession() read the item normally at the end.
        fixture.sessions.keychain->failNext(Operation::copyMatching, KeychainStatus::internalComponent);
        const auto unconfigured = fixture.makeClient(fixture.configuration());
        QCOMPARE(run(fetchItems(unconfigured, std::make_shared<CallCounters>()))->errorKind<SupabaseLiveError>(),
            Kind::missingSession);
        // Nothing was cleared.
        QCOMPARE(fixture.savedSession(), credentials("saved-access", "saved-refresh"));
    }

    void aRefreshThatCannotBeSavedStillUsesTheNewToken()
    {
        LiveClientFixture fixture;
        itemsFor(fixture.backend, "access-1").reply(401);
        itemsFor(fixture.backend, "access-2").reply(ScriptedResponse::json(200, "[]"));
        refreshRoute(fixture.backend).reply(refreshed);
        const auto client = fixture.makeSignedInClient();
        // Armed after the signed-in client is made, so that the failure falls on saving the
        // refreshed tokens and not on setting up the first session.
        fixture.sessions.keychain->failNext(Operation::update, KeychainStatus::notAvailable,
            QStringLiteral("The name org.freedesktop.secrets was not provided by any .service files"));

        const auto counters = std::make_shared<CallCounters>();
        const auto outcome = run(fetchItems(client, counters));
        // The caller sees the store's error and not a SupabaseLiveError. The operation is not run
        // again, although the backend has already issued a new token.
        QVERIFY(outcome->errorAs<SupabaseSessionStoreError>());
        QCOMPARE(outcome->errorText(),
            QStringLiteral("Keychain request failed: The name org.freedesktop.secrets was not provided by any "
                           ".service files (-25291)."));
        QCOMPARE(counters->runs, 1);
        // The old tokens stay saved; the new one is used by the next call.
        QCOMPARE(fixture.savedSession(), credentials("access-1", "refresh-1"));
        // The client took over the new tokens in memory despite the failed save, so this call goes
        // out with access-2 and needs no further refresh.
        QVERIFY(!run(fetchItems(client, counters))->error);
        QVERIFY(bearerIs(fixture.backend.requests("GET", u"/rest/v1/items").last(), "access-2"));
    }

    void aSignInDuringARefusedRefreshKeepsTheNewSession()
    {
        LiveClientFixture fixture;
        itemsFor(fixture.backend, "access-1").reply(401);
        auto &refresh = refreshRoute(fixture.backend).hold().reply(401);
        fixture.backend.on("POST", "/auth/v1/token")
            .withQueryItem("grant_type", "password")
            .reply(ScriptedResponse::json(200,
                "{\"access_token\":\"signed-in\",\"refresh_token\":\"signed-in-refresh\",\"user\":"
                    + confirmedUserJSON() + "}"));
        fixture.backend.on("GET", "/rest/v1/profiles").reply(ScriptedResponse::json(200, "[]"));
        const auto client = fixture.makeSignedInClient();

        const auto call = observe(fetchItems(client, std::make_shared<CallCounters>()));
        QVERIFY(spinUntil([&] { return refresh.heldCount() == 1; }));
        // Runs to its end while the refresh is still held, so signing in must not wait for a
        // refresh that is out.
        const auto signIn = run(client->signIn(QStringLiteral("ada@example.com"), QStringLiteral("pw")));
        QVERIFY2(!signIn->error, qPrintable(signIn->errorText()));
        refresh.release();
        QVERIFY(spinUntil([&] { return call->finished; }));

        // The refusal concerned refresh-1, which the sign-in has since replaced. The waiting call
        // still fails, but the refusal must not clear the session that took its place.
        QCOMPARE(call->errorKind<SupabaseLiveError>(), Kind::unauthorized);
        QCOMPARE(fixture.savedSession(), credentials("signed-in", "signed-in-refresh"));
        const auto token = run(client->currentAccessToken());
        QVERIFY(token->value);
        QCOMPARE(*token->value, std::optional<QString>(QStringLiteral("signed-in")));
    }

    // Signing out while a refresh is out: the refresh's new tokens must neither bring the session
    // back nor be saved, or the next start would restore the signed-out user.
    void aSignOutDuringARefreshStaysSignedOut()
    {
        LiveClientFixture fixture;
        itemsFor(fixture.backend, "access-1").reply(401);
        auto &refresh = refreshRoute(fixture.backend).hold().reply(refreshed);
        const auto client = fixture.makeSignedInClient();

        const auto call = observe(fetchItems(client, std::make_shared<CallCounters>()));
        QVERIFY(spinUntil([&] { return refresh.heldCount() == 1; }));
        // As with signing in, clearing the session finishes without waiting for the refresh.
        const auto signOut = run(client->clearSession());
        QVERIFY2(!signOut->error, qPrintable(signOut->errorText()));
        refresh.release();
        QVERIFY(spinUntil([&] { return call->finished; }));

        // The backend did grant new tokens, but the session they belonged to is gone. The waiting
        // call ends as if no session existed, and the single items request below shows that it was
        // not run again with access-2.
        QCOMPARE(call->errorKind<SupabaseLiveError>(), Kind::missingSession);
        QCOMPARE(fixture.savedSession(), std::nullopt);
        const auto token = run(client->currentAccessToken());
        QVERIFY(token->value);
        QCOMPARE(*token->value, std::nullopt);
        QCOMPARE(fixture.backend.requests("GET", u"/rest/v1/items").size(), 1);
    }

    // The code alone can mark a 400 or 403 as a lost session, whatever the message says. The last
    // two rows set the limits: an unrelated code does not count, and a session code on a 500 does
    // not either.
    void aSessionIsInvalidByItsErrorCodeToo_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("invalid");
        QTest::newRow("code of a bad token") << 403 << QStringLiteral("Forbidden") << QStringLiteral("bad_jwt") << true;
        QTest::newRow("code of a lost session")
            << 400 << QStringLiteral("Not found") << QStringLiteral("session_not_found") << true;
        QTest::newRow("data API code of an expired token")
            << 400 << QStringLiteral("Expired") << QStringLiteral("PGRST301") << true;
        QTest::newRow("another code") << 400 << QStringLiteral("Bad request") << QStringLiteral("validation_failed")
                                      << false;
        QTest::newRow("a session code on a 500") << 500 << QStringLiteral("Oops") << QStringLiteral("bad_jwt") << false;
    }
    void aSessionIsInvalidByItsErrorCodeToo()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, code);
        QFETCH(bool, invalid);
        // Checks the rule directly first; the rest sends the same values through a real answer, to
        // show that the client finds the code in error_code.
        QCOMPARE(SupabaseLiveClient::isSessionInvalid(status, message, code), invalid);

        // The code is read from the answer.
        LiveClientFixture fixture;
        itemsFor(fixture.backend, "access-1")
            .reply(ScriptedResponse::json(
                status, "{\"error_code\":\"" + code.toUtf8() + "\",\"msg\":\"" + message.toUtf8() + "\"}"));
        KavloLiveConfiguration configuration = fixture.configuration();
        // No refresh token is set, so an answer judged invalid cannot lead to a refresh and shows
        // up directly as unauthorized.
        configuration.supabaseAccessToken = QStringLiteral("access-1");
        const auto client = fixture.makeClient(configuration);
        const auto outcome = run(fetchItems(client, std::make_shared<CallCounters>()));
        QCOMPARE(outcome->errorKind<SupabaseLiveError>(), invalid ? Kind::unauthorized : Kind::requestFailed);
    }

    void dropTheOwnerWhileARequestIsHeld()
    {
        LiveClientFixture fixture;
        auto &user
            = fixture.backend.on("GET", "/auth/v1/user").hold().reply(ScriptedResponse::json(200, confirmedUserJSON()));
        auto client = fixture.makeSignedInClient();
        // Watches the client without keeping it alive, so the test can tell when the last owner
        // has let go.
        const std::weak_ptr<SupabaseLiveClient> watch = client;

        const auto call = observe(client->currentAuthUser());
        QVERIFY(spinUntil([&] { return user.heldCount() == 1; }));
        client.reset(); // the service container goes away
        // The test's own reference is gone, so what still holds the client is the call in
        // progress. Without that, the coroutine would resume on a destroyed client.
        QVERIFY(!watch.expired());
        user.release();
        QVERIFY(spinUntil([&] { return call->finished; }));
        QVERIFY2(!call->error, qPrintable(call->errorText()));
        QCOMPARE(call->value->email, std::optional<QString>(QStringLiteral("ada@example.com")));
        // Waits instead of checking at once, because the call can be marked finished before the
        // last coroutine holding the client is torn down.
        QVERIFY(spinUntil([&] { return watch.expired(); }));
    }

    // The same rule for a refresh: it must finish its work without an owner, which includes saving
    // the new tokens. Otherwise the keychain would be left with a refresh token that has already
    // been exchanged.
    void dropTheOwnerWhileARefreshIsHeld()
    {
        LiveClientFixture fixture;
        auto &refresh = refreshRoute(fixture.backend).hold().reply(refreshed);
        KavloLiveConfiguration configuration = fixture.configuration();
        configuration.supabaseRefreshToken = QStringLiteral("refresh-1");
        auto client = fixture.makeClient(configuration);
        const std::weak_ptr<SupabaseLiveClient> watch = client;

        // Only the client's own coroutines hold it now.
        const auto context = observe(client->realtimeConnectionContext());
        QVERIFY(spinUntil([&] { return refresh.heldCount() == 1; }));
        client.reset();
        QVERIFY(!watch.expired());
        refresh.release();
        QVERIFY(spinUntil([&] { return context->finished; }));
        QVERIFY2(!context->error, qPrintable(context->errorText()));
        QCOMPARE(context->value->accessToken, QStringLiteral("access-2"));
        QCOMPARE(fixture.savedSession(), credentials("access-2", "refresh-2"));
        // The client must also be let go in the end; a coroutine that kept its reference would
        // leak it, and this wait would fail.
        QVERIFY(spinUntil([&] { return watch.expired(); }));
    }
};

KAVLO_TEST(SupabaseLiveClientSessionTest)

} // namespace SupabaseLiveClientSessionSuite
#include "SupabaseLiveClientSessionTest.moc"
