/*
 * Runs completeAuthentication() of the live Supabase client on pasted confirmation links, against
 * a scripted backend, a clock the test can move and a session store backed by a settings file.
 * Links take one of three roads: tokens carried in the link, which need a matching pending
 * challenge; a verification link on the configured backend, whose redirect is read for tokens; and
 * an app link with a token_hash, from which a backend verification request is built. The tests set
 * up routes, stored session and challenge before the call, then compare the outcome with the
 * requests sent, the session saved and the challenge left behind.
 */
#include "KavloData/Configuration/MainBundle.h"
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "tests/KavloData/Supabase/Client/LiveClientFixture.h"
#include "tests/support/KavloTest.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace SupabaseLiveClientLinkSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;
using Kind = SupabaseLiveError::Kind;

namespace {

// Has to contain letters: one row sends it through toUpper() and relies on the result being a
// different state.
const QString pendingState = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");

// The confirmation-link paths with a pending challenge, an older signed-in session and the
// backend's answers for loading the new user.
class LinkFixture : public LiveClientFixture {
public:
    // The stored session gives refused links something to leave untouched. The challenge ends
    // 86400 seconds after the fixture's clock, so a test that advances by 86401 is one second past
    // it.
    LinkFixture()
        : bundle(QStringLiteral("com.tovhal.kavlo"))
    {
        backend.on("GET", "/auth/v1/user").reply(ScriptedResponse::json(200, confirmedUserJSON()));
        backend.on("GET", "/rest/v1/profiles").reply(ScriptedResponse::json(200, "[]"));
        saveSession(QStringLiteral("old-access"), QStringLiteral("old-refresh"));
        store()->saveAuthCallbackChallenge({ pendingState, clock->now() + 86400s });
    }

    // Built from the fixture's default configuration. A test that gives its client another
    // redirect URL makes its own store from that configuration instead.
    [[nodiscard]] std::unique_ptr<KeychainSupabaseSessionStore> store() const
    {
        return sessions.makeStore(configuration());
    }

    // Gives back an expired challenge as well: the expired row still reads its state here after
    // the clock has moved 86401 seconds. Empty once a sign-in has used it up.
    [[nodiscard]] std::optional<SupabaseAuthCallbackChallenge> pendingChallenge() const
    {
        return store()->loadAuthCallbackChallenge();
    }

    //! The user requests the link's tokens were checked with.
    [[nodiscard]] QList<QByteArray> userRequestTokens() const
    {
        QList<QByteArray> tokens;
        const auto requests = backend.requests("GET", u"/auth/v1/user");
        // One entry per recorded request, so comparing with a one-element list checks that the
        // user was asked for exactly once as well as which token was sent.
        for (const RecordedRequest &request : requests)
            tokens.append(request.header("Authorization"));
        return tokens;
    }

    // Must live as long as the fixture, because links on the com.tovhal.kavlo scheme are matched
    // while it is in force.
    const MainBundle::ScopedIdentifier bundle;
};

QUrl link(const QString &text)
{
    return QUrl(text);
}

// Returns an optional because QCOMPARE wants the same type on both sides and savedSession() can be
// empty. An empty refresh string stands for a link that brought no refresh token.
std::optional<SupabaseSessionCredentials> credentials(const char *access, const char *refresh)
{
    return SupabaseSessionCredentials { QString::fromLatin1(access), QString::fromLatin1(refresh) };
}

} // namespace

// Qt Test calls each private slot, and one with a matching _data slot once per row. Every call
// builds its own fixture, so no session, challenge or request count carries over between rows.
// Q_OBJECT in a .cpp file is why the .moc file is included at the end.
class SupabaseLiveClientLinkTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aDirectCallbackWithTheIssuedStateSignsInOnce()
    {
        LinkFixture fixture;
        const auto client = fixture.makeClient(fixture.configuration());
        // Untidy on purpose of the check: the host is in capitals, and the state decodes to a
        // space, the state itself and a newline. Sign-in succeeds only if the host is matched
        // without regard to case and the state is trimmed before it is compared.
        const QUrl callback = link(QStringLiteral("com.tovhal.kavlo://AUTH#access_token=link-access&refresh_token="
                                                  "link-refresh&state=%20")
            + pendingState + QStringLiteral("%0A"));

        const auto completed = run(client->completeAuthentication(callback));
        QVERIFY2(!completed->error, qPrintable(completed->errorText()));
        QCOMPARE(completed->value->kind(), AuthSession::Kind::authenticated);
        QCOMPARE(completed->value->currentUser()->email, QStringLiteral("ada@example.com"));
        // The token checked is the link's own, not the old-access token that was stored when the
        // client was made.
        QCOMPARE(fixture.userRequestTokens(), QList<QByteArray> { "Bearer link-access" });
        QCOMPARE(fixture.savedSession(), credentials("link-access", "link-refresh"));
        QVERIFY(!fixture.pendingChallenge());

        // The state was used up: the same link does not sign in again.
        const auto reused = run(client->completeAuthentication(callback));
        QCOMPARE(reused->errorKind<SupabaseLiveError>(), Kind::invalidAuthCallback);
        QCOMPARE(reused->errorText(),
            QStringLiteral(
                "Use a confirmation link requested from this device, then paste the full link to complete sign-in."));
    }

    void aLinkWhoseChallengeCouldNotBeKeptSaysSo()
    {
        LinkFixture fixture;
        const auto client = fixture.makeClient(fixture.configuration());
        // Asked for while the settings could not be written: no challenge was kept for it.
        fixture.store()->clearAuthCallbackChallenge();
        // The file must go before mkpath() can create a directory under the same name. With a
        // directory there, the settings can no longer be opened as a file.
        const QString settingsFile = fixture.sessions.settings->fileName();
        QVERIFY(QFile::remove(settingsFile));
        QVERIFY(QDir().mkpath(settingsFile));

        const auto outcome = run(client->completeAuthentication(
            link(QStringLiteral("com.tovhal.kavlo://auth#access_token=link-access&state=") + pendingState)));
        QCOMPARE(outcome->errorKind<SupabaseLiveError>(), Kind::invalidAuthCallback);
        // The kind is the same as for any other refused link, so only the text tells the user that
        // storage was the problem. It has to name the directory concerned.
        QVERIFY2(outcome->errorText().contains(u"could not keep the sign-in request")
                && outcome->errorText().contains(fixture.sessions.directory.path()),
            qPrintable(outcome->errorText()));
        QCOMPARE(fixture.backend.requestCount(), 0);

        // A link with no state at all is still one from elsewhere.
        const auto stateless
            = run(client->completeAuthentication(link(QStringLiteral("com.tovhal.kavlo://auth#access_token=x"))));
        QCOMPARE(stateless->errorText(),
            QStringLiteral(
                "Use a confirmation link requested from this device, then paste the full link to complete sign-in."));
    }

    void aCallbackOnTheRedirectURLCounts()
    {
        LinkFixture fixture;
        KavloLiveConfiguration configuration = fixture.configuration();
        // The link used below differs from this URL in four ways: capitals in the host, the
        // explicit default port 443, a capital in the path and no trailing slash. All four must be
        // ignored in the match. The state also sits in the query while the token sits in the
        // fragment, so both parts have to be read.
        configuration.supabaseRedirectURL = QUrl(QStringLiteral("https://app.example.com/auth/"));
        const auto client = fixture.makeClient(configuration);
        // Saved through a store for the changed configuration, the same one the client was given.
        fixture.sessions.makeStore(configuration)->saveAuthCallbackChallenge({ pendingState, fixture.clock->now() });
        const auto completed
            = run(client->completeAuthentication(link(QStringLiteral("https://APP.example.com:443/Auth?state=")
                + pendingState + QStringLiteral("#access_token=link-access"))));
        QVERIFY2(!completed->error, qPrintable(completed->errorText()));
        // A challenge whose time is exactly now still counts.
        QCOMPARE(fixture.userRequestTokens(), QList<QByteArray> { "Bearer link-access" });
    }

    void aCallbackThatFailsTheStateCheckChangesNothing_data()
    {
        QTest::addColumn<QString>("stateParameter");
        QTest::addColumn<int>("secondsLater");
        QTest::newRow("another state") << QStringLiteral("&state=9b2e3c44-0000-4000-8000-000000000000") << 0;
        // State is compared with regard to case, unlike the host and path of a redirect URL.
        QTest::newRow("the state in capitals") << QStringLiteral("&state=") + pendingState.toUpper() << 0;
        QTest::newRow("no state") << QString() << 0;
        // Two encoded spaces trim to nothing, which counts the same as having no state.
        QTest::newRow("a blank state") << QStringLiteral("&state=%20%20") << 0;
        // The state is right here; only the time is wrong. The challenge ends at 86400 seconds and
        // the clock moves to 86401.
        QTest::newRow("an expired challenge") << QStringLiteral("&state=") + pendingState << 86401;
    }

    void aCallbackThatFailsTheStateCheckChangesNothing()
    {
        QFETCH(QString, stateParameter);
        QFETCH(int, secondsLater);
        LinkFixture fixture;
        const auto client = fixture.makeClient(fixture.configuration());
        // The client already exists when the clock moves, so expiry has to be judged at the time
        // of the call and not when the client is made.
        fixture.clock->advance(std::chrono::seconds(secondsLater));

        const auto outcome = run(client->completeAuthentication(
            link(QStringLiteral("com.tovhal.kavlo://auth#access_token=link-access") + stateParameter)));
        QCOMPARE(outcome->errorKind<SupabaseLiveError>(), Kind::invalidAuthCallback);
        // The state check comes before any use of the token: an unmatched link must not even cause
        // a user request.
        QCOMPARE(fixture.backend.requestCount(), 0);
        QCOMPARE(fixture.savedSession(), credentials("old-access", "old-refresh"));
        // The challenge stays pending, expired or not.
        QCOMPARE(fixture.pendingChallenge()->state, pendingState);

        // Shows that a failed attempt does not use up the challenge. The expired row is left out
        // because even the right link would now come too late.
        if (secondsLater == 0) {
            // The right link still works afterwards.
            const auto completed = run(client->completeAuthentication(
                link(QStringLiteral("com.tovhal.kavlo://auth#access_token=link-access&state=") + pendingState)));
            QVERIFY2(!completed->error, qPrintable(completed->errorText()));
        }
    }

    void callbacksThatAreRefusedOutright_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("description");
        // Kinds travel through the table as int, a type Qt's test data handles without
        // registration, and are cast back to int for the comparison.
        const int invalid = int(Kind::invalidAuthCallback);
        const QString useLink = QStringLiteral(
            "Use a confirmation link requested from this device, then paste the full link to complete sign-in.");
        QTest::newRow("tokens on some web page")
            << QStringLiteral("https://evil.example/auth#access_token=a&state=") + pendingState << invalid << useLink;
        // The scheme alone is not enough, even with the right state: the host has to be auth.
        QTest::newRow("tokens on the app scheme's join host")
            << QStringLiteral("com.tovhal.kavlo://join#access_token=a&state=") + pendingState << invalid << useLink;
        // This link has no state, yet the backend's own text is reported. The error is therefore
        // looked at before the state check, and it outranks the access token beside it. The text
        // is shown percent-decoded.
        QTest::newRow("an error text beside tokens")
            << QStringLiteral("com.tovhal.kavlo://auth#access_token=a&error=access_denied&error_description="
                              "Email%20link%20is%20invalid%20or%20has%20expired")
            << int(Kind::requestFailed) << QStringLiteral("Email link is invalid or has expired");
        // A matching state does not help without an access token; a refresh token is not exchanged
        // for one here.
        QTest::newRow("only a refresh token")
            << QStringLiteral("com.tovhal.kavlo://auth?refresh_token=r&state=") + pendingState << invalid << useLink;
        QTest::newRow("nothing recognised") << QStringLiteral("com.tovhal.kavlo://auth?x=1") << invalid << useLink;
        // The verify path is honoured only on the configured backend.
        QTest::newRow("a verification link on another backend")
            << QStringLiteral("https://other.example/auth/v1/verify?token=t&type=signup") << invalid << useLink;
    }

    void callbacksThatAreRefusedOutright()
    {
        QFETCH(QString, url);
        QFETCH(int, kind);
        QFETCH(QString, description);
        LinkFixture fixture;
        const auto client = fixture.makeClient(fixture.configuration());
        const auto outcome = run(client->completeAuthentication(link(url)));
        // Stops the test when there is no such error, since the next line dereferences the
        // optional.
        QVERIFY(outcome->errorKind<SupabaseLiveError>());
        QCOMPARE(int(*outcome->errorKind<SupabaseLiveError>()), kind);
        QCOMPARE(outcome->errorText(), description);
        QCOMPARE(fixture.backend.requestCount(), 0);
        QCOMPARE(fixture.savedSession(), credentials("old-access", "old-refresh"));
        QCOMPARE(fixture.pendingChallenge()->state, pendingState);
    }

    // The client makes one request to the backend and takes the tokens out of the Location header.
    // An app-scheme address could not be fetched over HTTP anyway.
    void theVerificationRedirectIsReadNotFollowed()
    {
        LinkFixture fixture;
        auto &verify
            = fixture.backend.on("GET", "/auth/v1/verify")
                  .reply(ScriptedResponse::redirect(
                      303, "com.tovhal.kavlo://auth#access_token=v-access&refresh_token=v-refresh&state=unrelated"));
        const auto client = fixture.makeClient(fixture.configuration());

        // Built from the backend's own address, which is what puts the link on the verification
        // road.
        const QUrl verification = fixture.backend.url("auth/v1/verify?token=abc&type=signup");
        const auto completed = run(client->completeAuthentication(verification));
        QVERIFY2(!completed->error, qPrintable(completed->errorText()));
        QCOMPARE(verify.requestCount(), 1);
        const RecordedRequest request = verify.requests().first();
        // The query goes out as it stood in the link, in the same order.
        QCOMPARE(request.rawQuery, QByteArray("token=abc&type=signup"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        // Neither the project key nor the old session's token goes along, although a session is
        // stored at this point.
        QVERIFY(!request.hasHeader("apikey"));
        QVERIFY(!request.hasHeader("Authorization"));
        // No state match is needed on this road, and the pending challenge is used up all the same.
        QCOMPARE(fixture.savedSession(), credentials("v-access", "v-refresh"));
        QVERIFY(!fixture.pendingChallenge());
    }

    void verificationAnswers_data()
    {
        QTest::addColumn<ScriptedResponse>("answer");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("description");
        const int invalid = int(Kind::invalidAuthCallback);
        const QString useLink = QStringLiteral(
            "Use a confirmation link requested from this device, then paste the full link to complete sign-in.");
        // The relative Location resolves to the backend's own /landing page and not to the app, so
        // its token is not accepted. Once there is a redirect the body is not consulted: "nope"
        // must not show up as the error text.
        QTest::newRow("redirect to a web page, though the body has an error")
            << ScriptedResponse { 302, { { "Location", "/landing#access_token=stolen" } }, "{\"msg\":\"nope\"}", false }
            << invalid << useLink;
        QTest::newRow("redirect to the app with an error") << ScriptedResponse::redirect(303,
            "com.tovhal.kavlo://auth#error=access_denied&error_code=otp_expired&error_description=Email%20link%"
            "20is%20invalid%20or%20has%20expired") << int(Kind::requestFailed)
                                                           << QStringLiteral("Email link is invalid or has expired");
        // Success by status, failure by content: without a redirect, an error text in the body
        // decides the outcome.
        QTest::newRow("no redirect, an error body with 200")
            << ScriptedResponse::json(200, "{\"code\":403,\"msg\":\"Token has expired or is invalid\"}")
            << int(Kind::requestFailed) << QStringLiteral("Token has expired or is invalid");
        // With neither a Location nor a body there is nothing to report, so the general text is
        // used.
        QTest::newRow("no redirect, no error text") << ScriptedResponse { 204, {}, {}, false } << invalid << useLink;
    }

    void verificationAnswers()
    {
        QFETCH(ScriptedResponse, answer);
        QFETCH(int, kind);
        QFETCH(QString, description);
        LinkFixture fixture;
        fixture.backend.on("GET", "/auth/v1/verify").reply(answer);
        // Registered only to count visits. A client that followed the 302 would show up here.
        auto &landing = fixture.backend.on("GET", "/landing");
        const auto client = fixture.makeClient(fixture.configuration());

        const auto outcome
            = run(client->completeAuthentication(fixture.backend.url("auth/v1/verify?token_hash=h&type=signup")));
        QVERIFY(outcome->errorKind<SupabaseLiveError>());
        QCOMPARE(int(*outcome->errorKind<SupabaseLiveError>()), kind);
        QCOMPARE(outcome->errorText(), description);
        // The status kept in the error is the HTTP one, 200, and not the code 403 written in the
        // body.
        if (answer.status == 200)
            QCOMPARE(outcome->errorAs<SupabaseLiveError>()->statusCode(), 200);
        QCOMPARE(landing.requestCount(), 0);
        QCOMPARE(fixture.savedSession(), credentials("old-access", "old-refresh"));
    }

    void aForwardedVerificationLinkIsRebuiltOnTheBackend_data()
    {
        QTest::addColumn<QString>("linkQuery");
        QTest::addColumn<QString>("expectedState"); // empty: no state on the redirect target
        QTest::addColumn<int>("secondsLater");
        // The plain token is expected to be dropped: only token_hash and type are passed on, with
        // a redirect target added.
        QTest::newRow("pending challenge's state")
            << QStringLiteral("token=T&token_hash=H&type=signup") << pendingState << 0;
        // A state in the link wins over the one from the pending challenge, which is still valid
        // in this row.
        QTest::newRow("the link's own state")
            << QStringLiteral("token_hash=H&type=signup&state=mine") << QStringLiteral("mine") << 0;
        QTest::newRow("an expired challenge gives no state")
            << QStringLiteral("token_hash=H&type=signup") << QString() << 86401;
    }

    // The link is on the app scheme but carries a token_hash instead of an access token, so the
    // client has to ask the backend itself and read the redirect it gets. That redirect has no
    // state, and sign-in still succeeds, in the expired row too.
    void aForwardedVerificationLinkIsRebuiltOnTheBackend()
    {
        QFETCH(QString, linkQuery);
        QFETCH(QString, expectedState);
        QFETCH(int, secondsLater);
        LinkFixture fixture;
        auto &verify = fixture.backend.on("GET", "/auth/v1/verify")
                           .reply(ScriptedResponse::redirect(303, "com.tovhal.kavlo://auth#access_token=v-access"));
        KavloLiveConfiguration configuration = fixture.configuration();
        // The verify route above is registered at the server root, while the user and profile
        // routes below sit under /project/base. The test thus fixes that verification ignores the
        // configured path and the other two requests keep it.
        configuration.supabaseURL = fixture.backend.url("project/base/"); // a path of its own
        fixture.backend.on("GET", "/project/base/auth/v1/user").reply(ScriptedResponse::json(200, confirmedUserJSON()));
        fixture.backend.on("GET", "/project/base/rest/v1/profiles").reply(ScriptedResponse::json(200, "[]"));
        const auto client = fixture.makeClient(configuration);
        fixture.clock->advance(std::chrono::seconds(secondsLater));

        const auto completed
            = run(client->completeAuthentication(link(QStringLiteral("com.tovhal.kavlo://auth?") + linkQuery)));
        QVERIFY2(!completed->error, qPrintable(completed->errorText()));
        QCOMPARE(verify.requestCount(), 1);
        const QString redirect = expectedState.isEmpty()
            ? QStringLiteral("com.tovhal.kavlo://auth")
            : QStringLiteral("com.tovhal.kavlo://auth?state=") + expectedState;
        const QueryItemList expected { { QStringLiteral("token_hash"), QStringLiteral("H") },
            { QStringLiteral("type"), QStringLiteral("signup") }, { QStringLiteral("redirect_to"), redirect } };
        // The whole list is compared, so an extra item such as token=T would fail the test.
        QCOMPARE(verify.requests().first().queryItems, expected);
    }

    void aForwardedLinkWithoutARedirectURLSendsNothing()
    {
        LinkFixture fixture;
        // Covers the fixture's identifier until the end of the test. Both sources of a redirect
        // target have to be gone, this one and the configured URL reset below; with either left, a
        // verification request could be built.
        const MainBundle::ScopedIdentifier noBundle(std::nullopt);
        KavloLiveConfiguration configuration = fixture.configuration();
        configuration.supabaseRedirectURL.reset();
        const auto client = fixture.makeClient(configuration);
        const auto outcome = run(
            client->completeAuthentication(link(QStringLiteral("com.tovhal.kavlo://auth?token_hash=H&type=signup"))));
        QCOMPARE(outcome->errorKind<SupabaseLiveError>(), Kind::invalidAuthCallback);
        QCOMPARE(fixture.backend.requestCount(), 0);
    }

    void aLinkWhoseUserCannotBeLoadedLeavesNobodySignedIn()
    {
        // The plain fixture is used because LinkFixture already answers the user request with 200.
        // Session, challenge and bundle identifier are therefore set up by hand.
        LiveClientFixture fixture;
        const MainBundle::ScopedIdentifier bundle(QStringLiteral("com.tovhal.kavlo"));
        // The state matches, so the link's token does reach the backend. The 401 sends the client
        // on to a refresh, which is refused as well, and the outcome is unauthorized.
        fixture.backend.on("GET", "/auth/v1/user").reply(401);
        auto &refresh = fixture.backend.on("POST", "/auth/v1/token").reply(401);
        fixture.saveSession(QStringLiteral("old-access"), QStringLiteral("old-refresh"));
        fixture.sessions.makeStore(fixture.configuration())
            ->saveAuthCallbackChallenge({ pendingState, fixture.clock->now() + 60s });
        const auto client = fixture.makeClient(fixture.configuration());

        const auto outcome = run(client->completeAuthentication(
            link(QStringLiteral("com.tovhal.kavlo://auth#access_token=a&refresh_token=link-refresh&state=")
                + pendingState)));
        QCOMPARE(outcome->errorKind<SupabaseLiveError>(), Kind::unauthorized);
        // The link's refresh token was tried once, then everything was cleared.
        QCOMPARE(refresh.requests().first().body, QByteArray("{\"refresh_token\":\"link-refresh\"}"));
        // The old session does not come back: once the link was accepted, its tokens had taken the
        // old ones' place.
        QCOMPARE(fixture.savedSession(), std::nullopt);
        const auto token = run(client->currentAccessToken());
        // Two levels: the call succeeds and has a value, and that value is an empty token. Being
        // signed out is not an error.
        QVERIFY(token->value && !*token->value);
    }

    void aMissingProfileRowDoesNotStopTheSignIn()
    {
        LiveClientFixture fixture;
        const MainBundle::ScopedIdentifier bundle(QStringLiteral("com.tovhal.kavlo"));
        fixture.backend.on("GET", "/auth/v1/user").reply(ScriptedResponse::json(200, confirmedUserJSON()));
        // Only the profile fails. The user request has already proved the token, so the display
        // name is taken from the user's own data instead.
        fixture.backend.on("GET", "/rest/v1/profiles").reply(503);
        fixture.sessions.makeStore(fixture.configuration())
            ->saveAuthCallbackChallenge({ pendingState, fixture.clock->now() + 60s });
        const auto client = fixture.makeClient(fixture.configuration());
        // The access token is in the query here and not in the fragment; both places are accepted.
        const auto completed = run(client->completeAuthentication(
            link(QStringLiteral("com.tovhal.kavlo://auth?access_token=a&state=") + pendingState)));
        QVERIFY2(!completed->error, qPrintable(completed->errorText()));
        QCOMPARE(completed->value->currentUser()->displayName, QStringLiteral("Ada L"));
        // Without a refresh token in the link the session is still saved, with an empty one.
        QCOMPARE(fixture.savedSession(), credentials("a", ""));
    }
};

KAVLO_TEST(SupabaseLiveClientLinkTest)

} // namespace SupabaseLiveClientLinkSuite
#include "SupabaseLiveClientLinkTest.moc"
