/*
 * Runs the live client's account calls (restore, sign-in, sign-up and resend) against a scripted
 * loopback backend and checks three things: the outcome, the requests sent and what is left in the
 * session store. A test scripts the routes, saves a session first if the case needs one, makes the
 * client and runs one call to its end. The saved state is then read through a new store over the
 * same fixture, so it shows what was really kept and not what the client remembers. Slots ending
 * in `_data` supply the rows for the slot of the same name.
 */
#include "KavloCore/Services/AuthServiceError.h"
#include "KavloData/Configuration/MainBundle.h"
#include "KavloData/Supabase/Client/NetworkTransportError.h"
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "KavloData/Supabase/Session/SupabaseSessionStoreError.h"
#include "tests/KavloData/Supabase/Client/LiveClientFixture.h"
#include "tests/support/KavloTest.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <nlohmann/json.hpp>

namespace SupabaseLiveClientAccountSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;
using Kind = SupabaseLiveError::Kind;
using Operation = InMemoryKeychainSessionSecurity::Operation;

namespace {

const QByteArray unconfirmedUser = QByteArrayLiteral("{\"id\":\"") + userID
    + QByteArrayLiteral("\",\"email\":\" ada@example.com \",\"confirmed_at\":\"  \"}");

// Parsing throws if the body is not JSON, so a malformed request cannot pass unnoticed.
nlohmann::json bodyOf(const RecordedRequest &request)
{
    return nlohmann::json::parse(request.body.toStdString());
}

// Throws when the value is not a string, so a null or a number is not mistaken for text.
QString text(const nlohmann::json &json)
{
    return QString::fromStdString(json.get<std::string>());
}

// Returns an optional so that it compares directly with `savedSession()`, where an empty optional
// means that nothing is saved.
std::optional<SupabaseSessionCredentials> credentials(const char *access, const char *refresh)
{
    return SupabaseSessionCredentials { QString::fromLatin1(access), QString::fromLatin1(refresh) };
}

// Scripts the profile read that follows the auth user. The backend answers with an array of rows,
// so "[]" means the user has no profile yet.
void answerProfile(LoopbackBackend &backend, int status, QByteArray body)
{
    backend.on("GET", "/rest/v1/profiles").reply(ScriptedResponse::json(status, std::move(body)));
}

} // namespace

// Each test slot builds its own fixture, so saved sessions, scripted routes and request counts do
// not carry over from one slot or data row to the next.
class SupabaseLiveClientAccountTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- Restore -------------------------------------------------------------------------

    void restoreWithoutAnySessionSignsOutQuietly()
    {
        LiveClientFixture fixture;
        const auto client = fixture.makeClient(fixture.configuration());
        const auto restored = run(client->restoreSession());
        QVERIFY2(!restored->error, qPrintable(restored->errorText()));
        QCOMPARE(restored->value->kind(), AuthSession::Kind::signedOut);
        // With no saved tokens there is nothing to ask the backend about, so being signed out is
        // decided locally and is not an error.
        QCOMPARE(fixture.backend.requestCount(), 0);
    }

    void restoreBuildsTheUserAndSavesTheSession()
    {
        LiveClientFixture fixture;
        fixture.backend.on("GET", "/auth/v1/user").reply(ScriptedResponse::json(200, confirmedUserJSON()));
        // Name and handle are given untidy on purpose: " Ada Lovelace " must come out trimmed, and
        // "@ADA" in lower case as "@ada". The completion time is what the complete profile below
        // rests on; without a row the profile counts as incomplete.
        const nlohmann::json row = { { "id", userID }, { "display_name", " Ada Lovelace " }, { "handle", "@ADA" },
            { "role_title", "Engineer" }, { "status_line", "Shipping" }, { "profile_completed_at", "2024-01-02" } };
        answerProfile(fixture.backend, 200, QByteArray::fromStdString(nlohmann::json::array({ row }).dump()));
        // The blanks around the access token must be gone both from the header of the first
        // request and from the session saved afterwards.
        fixture.saveSession(QStringLiteral(" access-1 "), QStringLiteral("refresh-1"));
        const auto client = fixture.makeClient(fixture.configuration());

        const auto restored = run(client->restoreSession());
        QVERIFY2(!restored->error, qPrintable(restored->errorText()));
        QCOMPARE(restored->value->kind(), AuthSession::Kind::authenticated);
        const UserProfile &user = *restored->value->currentUser();
        QCOMPARE(user.id(), QUuid::fromString(QString::fromLatin1(userID)));
        QCOMPARE(user.displayName, QStringLiteral("Ada Lovelace"));
        QCOMPARE(user.handle, QStringLiteral("@ada"));
        QCOMPARE(user.roleTitle, QStringLiteral("Engineer"));
        QVERIFY(user.isProfileComplete);
        QCOMPARE(fixture.backend.requests().first().header("Authorization"), QByteArray("Bearer access-1"));
        QCOMPARE(fixture.savedSession(), credentials("access-1", "refresh-1"));
    }

    void restoreWithoutAProfileRowUsesTheAuthUser_data()
    {
        QTest::addColumn<ScriptedResponse>("profileAnswer");
        QTest::newRow("no row") << ScriptedResponse::json(200, "[]");
        QTest::newRow("profile read fails") << ScriptedResponse::json(500, "{\"message\":\"boom\"}");
    }

    // The profile is optional for a restore: an empty answer and a failed read both end in a
    // signed-in user. The name then comes from `full_name` in the auth user's metadata ("Ada L"),
    // the status line is "Connected" and the profile counts as incomplete.
    void restoreWithoutAProfileRowUsesTheAuthUser()
    {
        QFETCH(ScriptedResponse, profileAnswer);
        LiveClientFixture fixture;
        fixture.backend.on("GET", "/auth/v1/user").reply(ScriptedResponse::json(200, confirmedUserJSON()));
        fixture.backend.on("GET", "/rest/v1/profiles").reply(profileAnswer);
        const auto client = fixture.makeSignedInClient();
        const auto restored = run(client->restoreSession());
        QVERIFY2(!restored->error, qPrintable(restored->errorText()));
        const UserProfile &user = *restored->value->currentUser();
        QCOMPARE(user.displayName, QStringLiteral("Ada L"));
        QCOMPARE(user.email, QStringLiteral("ada@example.com"));
        QCOMPARE(user.statusLine, QStringLiteral("Connected"));
        QVERIFY(!user.isProfileComplete);
    }

    void restoreSignsOutADeadSession_data()
    {
        QTest::addColumn<QByteArray>("userAnswer");
        QTest::addColumn<ScriptedResponse>("refreshAnswer");
        const ScriptedResponse refused = ScriptedResponse::json(401, "{}");
        QTest::newRow("unconfirmed account") << unconfirmedUser << refused;
        // "<401>" is a marker, not a body: the test turns it into a bare 401 reply. The client
        // then tries the refresh token, and only when that is refused too is the session dead.
        QTest::newRow("token and refresh refused") << QByteArray("<401>") << refused;
        // A refused refresh may also come as a 400 that names the invalid refresh token. It has to
        // end the session just as a 401 does.
        QTest::newRow("refresh token no longer valid")
            << QByteArray("<401>") << ScriptedResponse::json(400, "{\"error_description\":\"Invalid Refresh Token\"}");
    }

    // A dead session gives a signed-out result without an error, and the saved tokens are removed
    // so that the next start does not try them again.
    void restoreSignsOutADeadSession()
    {
        QFETCH(QByteArray, userAnswer);
        QFETCH(ScriptedResponse, refreshAnswer);
        LiveClientFixture fixture;
        if (userAnswer == "<401>")
            fixture.backend.on("GET", "/auth/v1/user").reply(401);
        else
            fixture.backend.on("GET", "/auth/v1/user").reply(ScriptedResponse::json(200, userAnswer));
        fixture.backend.on("POST", "/auth/v1/token").reply(refreshAnswer);
        const auto client = fixture.makeSignedInClient();

        const auto restored = run(client->restoreSession());
        QVERIFY2(!restored->error, qPrintable(restored->errorText()));
        QCOMPARE(restored->value->kind(), AuthSession::Kind::signedOut);
        QCOMPARE(fixture.savedSession(), std::nullopt);
    }

    void restoreKeepsTheSessionWhenTheBackendIsUnreachable_data()
    {
        QTest::addColumn<ScriptedResponse>("userAnswer");
        QTest::newRow("500") << ScriptedResponse::json(500, "{\"message\":\"maintenance\"}");
        QTest::newRow("no connection") << ScriptedResponse::droppedConnection();
    }

    // A server error or a dropped connection says nothing about whether the tokens are valid. The
    // restore therefore fails with an error instead of signing out, and the tokens stay saved for
    // a later attempt.
    void restoreKeepsTheSessionWhenTheBackendIsUnreachable()
    {
        QFETCH(ScriptedResponse, userAnswer);
        LiveClientFixture fixture;
        fixture.backend.on("GET", "/auth/v1/user").reply(userAnswer);
        const auto client = fixture.makeSignedInClient();
        const auto restored = run(client->restoreSession());
        QVERIFY(restored->error);
        QCOMPARE(fixture.savedSession(), credentials("access-1", "refresh-1"));
    }

    // --- Sign-in ----------------------------------------------------------------------------

    void signInSavesTheSessionAndLoadsTheUserOnlyWhenMissing_data()
    {
        QTest::addColumn<bool>("answerHasUser");
        QTest::newRow("answer with user") << true;
        QTest::newRow("answer without user") << false;
    }

    void signInSavesTheSessionAndLoadsTheUserOnlyWhenMissing()
    {
        QFETCH(bool, answerHasUser);
        LiveClientFixture fixture;
        // The object is left open here so that the user can be added; the closing brace follows
        // where the reply is scripted. The padded access token must be saved as "new-access".
        QByteArray answer = "{\"access_token\":\" new-access \",\"refresh_token\":\"new-refresh\"";
        if (answerHasUser)
            answer += ",\"user\":" + confirmedUserJSON();
        fixture.backend.on("POST", "/auth/v1/token").reply(ScriptedResponse::json(200, answer + "}"));
        fixture.backend.on("GET", "/auth/v1/user").reply(ScriptedResponse::json(200, confirmedUserJSON()));
        answerProfile(fixture.backend, 200, "[]");
        const auto client = fixture.makeClient(fixture.configuration());

        const auto signedIn = run(client->signIn(QStringLiteral("ada@example.com"), QStringLiteral("pw")));
        QVERIFY2(!signedIn->error, qPrintable(signedIn->errorText()));
        QCOMPARE(signedIn->value->currentUser()->email, QStringLiteral("ada@example.com"));
        QCOMPARE(fixture.savedSession(), credentials("new-access", "new-refresh"));
        const auto userRequests = fixture.backend.requests("GET", u"/auth/v1/user");
        // A user in the sign-in answer is used directly, so no user request is made. Without one
        // there is exactly one request, and it must carry the token just received.
        QCOMPARE(userRequests.size(), answerHasUser ? 0 : 1);
        if (!answerHasUser)
            QCOMPARE(userRequests.first().header("Authorization"), QByteArray("Bearer new-access"));
    }

    void signInOfAnUnconfirmedAccountLeavesNothingSaved_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QString>("reported");
        QTest::newRow("account address") << unconfirmedUser << QStringLiteral("ada@example.com");
        QTest::newRow("typed address when the account has none")
            << (QByteArrayLiteral("{\"id\":\"") + userID + "\"}") << QStringLiteral("Typed@Example.com");
    }

    void signInOfAnUnconfirmedAccountLeavesNothingSaved()
    {
        QFETCH(QByteArray, user);
        QFETCH(QString, reported);
        LiveClientFixture fixture;
        fixture.backend.on("POST", "/auth/v1/token")
            .reply(
                ScriptedResponse::json(200, "{\"access_token\":\"a\",\"refresh_token\":\"r\",\"user\":" + user + "}"));
        // An older session is held first, to show that it does not come back once the new tokens
        // are cleared.
        const auto client = fixture.makeSignedInClient(QStringLiteral("old-access"), QStringLiteral("old-refresh"));
        // Saving the old session has already gone through the keychain. Without this reset those
        // calls would be counted too, and the check for exactly two calls would fail.
        fixture.sessions.keychain->clearCalls();

        const auto outcome = run(client->signIn(QStringLiteral(" Typed@Example.com "), QStringLiteral("pw")));
        const auto error = outcome->errorAs<AuthServiceError>();
        QVERIFY(error);
        QCOMPARE(error->email(), reported);
        QCOMPARE(error->description(),
            QStringLiteral("Check your email for a confirmation link to finish setting up your account."));
        // The answer's tokens were saved first, then the session was cleared.
        const auto calls = fixture.sessions.keychain->calls();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.at(0).operation, Operation::update);
        QCOMPARE(calls.at(1).operation, Operation::remove);
        QCOMPARE(fixture.savedSession(), std::nullopt);
    }

    // The backend may refuse the sign-in of an unconfirmed address instead of answering its user.
    void signInRefusedForAnUnconfirmedAddress_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("by its code") << QByteArray(
            "{\"code\":400,\"error_code\":\"email_not_confirmed\",\"msg\":\"Email not confirmed\"}");
        // Here the error is only `invalid_grant`, which a wrong password gives as well (see
        // signInRefusedKeepsTheHeldSession). The description alone tells the two apart.
        QTest::newRow("in the older form")
            << QByteArray("{\"error\":\"invalid_grant\",\"error_description\":\"Email not confirmed\"}");
    }
    void signInRefusedForAnUnconfirmedAddress()
    {
        QFETCH(QByteArray, answer);
        LiveClientFixture fixture;
        fixture.backend.on("POST", "/auth/v1/token").reply(ScriptedResponse::json(400, answer));
        const auto client = fixture.makeClient(fixture.configuration());
        const auto outcome = run(client->signIn(QStringLiteral(" Typed@Example.com "), QStringLiteral("pw")));
        const auto error = outcome->errorAs<AuthServiceError>();
        QVERIFY2(error, qPrintable(outcome->errorText()));
        QCOMPARE(error->kind(), AuthServiceError::Kind::emailConfirmationRequired);
        // A refusal carries no user, so the address in the error is the typed one, trimmed.
        QCOMPARE(error->email(), QStringLiteral("Typed@Example.com"));
        QCOMPARE(fixture.sessions.keychain->itemCount(), 0);
    }

    // A token goes into the "Authorization" header of every later call as it is.
    void signInAnswerWithAMalformedTokenSavesNothing_data()
    {
        QTest::addColumn<QByteArray>("tokens");
        // The doubled backslashes put JSON escapes into the body. The answer is therefore valid
        // JSON, and the line break appears only once the token is decoded.
        QTest::newRow("line break in the access token") << QByteArray("\"access_token\":\"a\\r\\nX-Injected: 1\"");
        // The refresh token is checked as strictly as the access token: one bad token rejects the
        // whole answer, even though the other is well formed.
        QTest::newRow("line break in the refresh token")
            << QByteArray("\"access_token\":\"a\",\"refresh_token\":\"r\\nX: 1\"");
        // Blanks around a token are trimmed, as the sign-in with " new-access " shows; a blank
        // inside it makes the token invalid.
        QTest::newRow("blank inside the access token") << QByteArray("\"access_token\":\"a b\"");
        QTest::newRow("non-ASCII access token") << QByteArray("\"access_token\":\"\u00e9\"");
    }
    void signInAnswerWithAMalformedTokenSavesNothing()
    {
        QFETCH(QByteArray, tokens);
        LiveClientFixture fixture;
        fixture.backend.on("POST", "/auth/v1/token")
            .reply(ScriptedResponse::json(200, "{" + tokens + ",\"user\":" + confirmedUserJSON() + "}"));
        const auto client = fixture.makeClient(fixture.configuration());
        const auto outcome = run(client->signIn(QStringLiteral("ada@example.com"), QStringLiteral("pw")));
        QCOMPARE(outcome->errorKind<SupabaseLiveError>(), Kind::invalidResponse);
        QCOMPARE(fixture.sessions.keychain->itemCount(), 0);
        // Only the sign-in itself was sent: the answer is rejected before its token is used for a
        // profile read.
        QCOMPARE(fixture.backend.requestCount(), 1);
    }

    void signInReportsAKeychainThatCannotSave()
    {
        LiveClientFixture fixture;
        // The answer has no refresh token. That alone does not make it invalid: the client goes on
        // to save, which is where this test makes it fail.
        fixture.backend.on("POST", "/auth/v1/token")
            .reply(ScriptedResponse::json(200, "{\"access_token\":\"a\",\"user\":" + confirmedUserJSON() + "}"));
        const auto client = fixture.makeClient(fixture.configuration());
        // No Secret Service: the save fails, and the failure is the outcome of the sign-in.
        fixture.sessions.keychain->failNext(
            Operation::update, KeychainStatus::notAvailable, QStringLiteral("No keyring daemon"));
        const auto outcome = run(client->signIn(QStringLiteral("ada@example.com"), QStringLiteral("pw")));
        QVERIFY(outcome->errorAs<SupabaseSessionStoreError>());
        QCOMPARE(outcome->errorText(), QStringLiteral("Keychain request failed: No keyring daemon (-25291)."));
        QCOMPARE(fixture.sessions.keychain->itemCount(), 0);
    }

    // A refused sign-in must not cost the user the session already held. The stored tokens are
    // replaced only after the backend has accepted the new sign-in.
    void signInRefusedKeepsTheHeldSession()
    {
        LiveClientFixture fixture;
        fixture.backend.on("POST", "/auth/v1/token")
            .reply(ScriptedResponse::json(
                400, "{\"error\":\"invalid_grant\",\"error_description\":\"Invalid login credentials\"}"));
        const auto client = fixture.makeSignedInClient();
        const auto outcome = run(client->signIn(QStringLiteral("ada@example.com"), QStringLiteral("wrong")));
        QCOMPARE(outcome->errorKind<SupabaseLiveError>(), Kind::requestFailed);
        QCOMPARE(outcome->errorText(), QStringLiteral("Invalid login credentials"));
        QCOMPARE(fixture.savedSession(), credentials("access-1", "refresh-1"));
    }

    // --- Sign-up and resend -------------------------------------------------------------------

    void signUpSendsTheRedirectWithANewState()
    {
        LiveClientFixture fixture;
        fixture.backend.on("POST", "/auth/v1/signup").reply(ScriptedResponse::json(200, unconfirmedUser));
        const auto client = fixture.makeSignedInClient();

        // The address is padded to show that it is trimmed. The password is padded to show that it
        // is not: blanks can be part of a password, so it is sent as " secret ".
        const auto signedUp = run(client->signUp(QStringLiteral(" ada@example.com"), QStringLiteral(" secret ")));
        QVERIFY2(!signedUp->error, qPrintable(signedUp->errorText()));
        QCOMPARE(signedUp->value->kind(), SignUpResult::Kind::confirmationRequired);
        QCOMPARE(signedUp->value->email(), std::optional<QString>(QStringLiteral("ada@example.com")));

        const auto challenge = fixture.sessions.makeStore(fixture.configuration())->loadAuthCallbackChallenge();
        QVERIFY(challenge);
        // The state is a UUID in lower case without the braces that `QUuid::toString()` adds by
        // default, so it can stand in a URL query as it is.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(challenge->state)
                    .hasMatch());
        // The challenge lasts 86400 seconds, which is 24 hours. The comparison can be exact
        // because the client reads the fixture's manual clock and the test does not move it.
        QCOMPARE(challenge->expiresAt, fixture.clock->now() + 86400s);

        const auto body = bodyOf(fixture.backend.requests().first());
        // The configured redirect has no query, so the state starts one with "?". The same URL
        // goes out under both redirect keys, and its state must equal the stored one for the link
        // to be matched later.
        const QString redirect = QStringLiteral("com.tovhal.kavlo://auth?state=") + challenge->state;
        QCOMPARE(text(body.at("redirect_to")), redirect);
        QCOMPARE(text(body.at("email_redirect_to")), redirect);
        QCOMPARE(text(body.at("password")), QStringLiteral(" secret "));
        // The metadata is sent as an empty object, not left out or null; `at` would throw if the
        // key were missing.
        QVERIFY(body.at("data").is_object() && body.at("data").empty());
        // Confirmation required: any session held before is gone.
        QCOMPARE(fixture.savedSession(), std::nullopt);
    }

    void aSignUpWhoseChallengeCannotBeKeptSendsNoEmail()
    {
        LiveClientFixture fixture;
        fixture.backend.on("POST", "/auth/v1/signup").reply(ScriptedResponse::json(200, unconfirmedUser));
        const auto client = fixture.makeClient(fixture.configuration());
        const QString settingsFile = fixture.sessions.settings->fileName();
        // A directory takes the place of the settings file, so writing the challenge has to fail.
        // The client already exists by then, so its creation is not affected.
        QFile::remove(settingsFile);
        QVERIFY(QDir().mkpath(settingsFile));

        // The link in the email would be refused for want of its challenge: the user hears why now,
        // before any email is sent, rather than "check your email".
        const auto signedUp = run(client->signUp(QStringLiteral("ada@example.com"), QStringLiteral("secret")));
        QCOMPARE(signedUp->errorKind<SupabaseSessionStoreError>(), SupabaseSessionStoreError::Kind::settingsNotWritten);
        // The message has to name the path that could not be written, which lies inside the
        // fixture's directory.
        QVERIFY2(signedUp->errorText().contains(fixture.sessions.directory.path()), qPrintable(signedUp->errorText()));
        QCOMPARE(fixture.backend.requestCount(), 0);
    }

    void signUpWithoutARedirectURLSendsNone()
    {
        LiveClientFixture fixture;
        // The guard needs a name to live until the end of the slot; an unnamed temporary would be
        // destroyed at the end of this statement.
        const MainBundle::ScopedIdentifier noBundle(std::nullopt);
        fixture.backend.on("POST", "/auth/v1/signup").reply(ScriptedResponse::json(200, unconfirmedUser));
        KavloLiveConfiguration configuration = fixture.configuration();
        configuration.supabaseRedirectURL.reset();
        const auto client = fixture.makeClient(configuration);
        QVERIFY(!run(client->signUp(QStringLiteral("ada@example.com"), QStringLiteral("secret")))->error);
        const auto body = bodyOf(fixture.backend.requests().first());
        QVERIFY(!body.contains("redirect_to"));
        QVERIFY(!body.contains("email_redirect_to"));
        // No redirect means no link that could bring a state back, so no challenge is stored
        // either.
        QVERIFY(!fixture.sessions.makeStore(configuration)->loadAuthCallbackChallenge());
    }

    void signUpAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("authenticated");
        QTest::addColumn<QString>("savedAccess");

        const QByteArray user = confirmedUserJSON();
        QTest::newRow("tokens only in the session")
            << ("{\"session\":{\"access_token\":\"s-access\",\"refresh_token\":\"s-refresh\"},\"user\":" + user + "}")
            << true << QStringLiteral("s-access");
        // Tokens are looked up one by one: the blank top-level access token is skipped in favour
        // of "s-access" in the session, although the refresh token stands only at the top level.
        QTest::newRow("blank top-level token falls back to the session's")
            << ("{\"access_token\":\"  "
                "\",\"session\":{\"access_token\":\"s-access\"},\"refresh_token\":\"top-refresh\",\"user\":"
                   + user + "}")
            << true << QStringLiteral("s-access");
        // Tokens alone do not sign anyone in. While the user is unconfirmed they are not kept, and
        // the result still asks for confirmation.
        QTest::newRow("tokens but an unconfirmed user")
            << ("{\"access_token\":\"a\",\"refresh_token\":\"r\",\"user\":" + unconfirmedUser + "}") << false
            << QString();
        // The user is confirmed, but the answer brings no tokens, so there is no session to start
        // and the result is again that confirmation is required.
        QTest::newRow("a bare user object") << confirmedUserJSON() << false << QString();
    }

    void signUpAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, authenticated);
        QFETCH(QString, savedAccess);
        LiveClientFixture fixture;
        fixture.backend.on("POST", "/auth/v1/signup").reply(ScriptedResponse::json(200, answer));
        answerProfile(fixture.backend, 200, "[]");
        // The old session makes both outcomes visible: it has to be replaced by the new tokens, or
        // removed when confirmation is required.
        const auto client = fixture.makeSignedInClient(QStringLiteral("old"), QStringLiteral("old-refresh"));

        const auto signedUp = run(client->signUp(QStringLiteral("ada@example.com"), QStringLiteral("secret")));
        QVERIFY2(!signedUp->error, qPrintable(signedUp->errorText()));
        const auto challenge = fixture.sessions.makeStore(fixture.configuration())->loadAuthCallbackChallenge();
        if (authenticated) {
            QCOMPARE(signedUp->value->kind(), SignUpResult::Kind::authenticated);
            QCOMPARE(fixture.savedSession()->accessToken, savedAccess);
            // Signed in at once: no confirmation link is pending.
            QVERIFY(!challenge);
        } else {
            QCOMPARE(signedUp->value->kind(), SignUpResult::Kind::confirmationRequired);
            QCOMPARE(fixture.savedSession(), std::nullopt);
            QVERIFY(challenge);
        }
    }

    // A token without a user is neither a sign-in nor a pending confirmation. The answer is
    // rejected before the store is touched, so the held session survives, unlike in the
    // confirmation cases above.
    void signUpAnswerWithoutAUserIsInvalid()
    {
        LiveClientFixture fixture;
        fixture.backend.on("POST", "/auth/v1/signup").reply(ScriptedResponse::json(200, "{\"access_token\":\"a\"}"));
        const auto client = fixture.makeSignedInClient();
        QCOMPARE(run(client->signUp(QStringLiteral("ada@example.com"), QStringLiteral("secret")))
                     ->errorKind<SupabaseLiveError>(),
            Kind::invalidResponse);
        QCOMPARE(fixture.savedSession(), credentials("access-1", "refresh-1"));
    }

    void resendOfABlankAddressSendsNothing()
    {
        LiveClientFixture fixture;
        const auto client = fixture.makeClient(fixture.configuration());
        // The address is trimmed before it is checked, so blanks and a line break count as empty.
        // The 400 below comes from the client itself, since no request was sent.
        const auto outcome = run(client->resendSignUpConfirmation(QStringLiteral(" \n ")));
        QCOMPARE(outcome->errorKind<SupabaseLiveError>(), Kind::requestFailed);
        QCOMPARE(outcome->errorAs<SupabaseLiveError>()->statusCode(), 400);
        QCOMPARE(outcome->errorText(), QStringLiteral("Enter your email to resend the confirmation link."));
        QCOMPARE(fixture.backend.requestCount(), 0);
        // The address is checked before a challenge is made, so the refused resend leaves none
        // behind.
        QVERIFY(!fixture.sessions.makeStore(fixture.configuration())->loadAuthCallbackChallenge());
    }

    void resendCarriesTheRedirectOnlyWhenThereIsOne_data()
    {
        QTest::addColumn<bool>("withRedirect");
        QTest::newRow("redirect URL") << true;
        QTest::newRow("none") << false;
    }

    void resendCarriesTheRedirectOnlyWhenThereIsOne()
    {
        QFETCH(bool, withRedirect);
        LiveClientFixture fixture;
        const MainBundle::ScopedIdentifier noBundle(std::nullopt);
        fixture.backend.on("POST", "/auth/v1/resend").reply(ScriptedResponse::json(200, "{}"));
        KavloLiveConfiguration configuration = fixture.configuration();
        // The URL already has a query with an old state spelled "State". That parameter is dropped
        // whatever its case, `x=1` stays, and the new state is added: "?x=1&State=old" becomes
        // "?x=1&state=" and the new value.
        if (withRedirect)
            configuration.supabaseRedirectURL = QUrl(QStringLiteral("https://app.example.com/auth?x=1&State=old"));
        else
            configuration.supabaseRedirectURL.reset();
        const auto client = fixture.makeClient(configuration);
        QVERIFY(!run(client->resendSignUpConfirmation(QStringLiteral(" ada@example.com ")))->error);

        const auto body = bodyOf(fixture.backend.requests().first());
        QCOMPARE(text(body.at("email")), QStringLiteral("ada@example.com"));
        QCOMPARE(text(body.at("type")), QStringLiteral("signup"));
        // Unlike sign-up, which puts the redirect at the top level, a resend nests it in
        // `options`. Without a redirect the whole object is left out, not sent empty.
        QCOMPARE(body.contains("options"), withRedirect);
        if (withRedirect) {
            // The state in the link must be the one stored by this resend, so it is read back from
            // the store and not assumed.
            const auto challenge = fixture.sessions.makeStore(configuration)->loadAuthCallbackChallenge();
            QCOMPARE(text(body.at("options").at("emailRedirectTo")),
                QStringLiteral("https://app.example.com/auth?x=1&state=") + challenge->state);
        }
    }
};

KAVLO_TEST(SupabaseLiveClientAccountTest)

} // namespace SupabaseLiveClientAccountSuite
#include "SupabaseLiveClientAccountTest.moc"
