// The preview sign-in: the checks on what was typed and their order, the refused test domain and
// password, confirmation links, and the saved-session flag that makes preview open signed in.

#include "KavloData/Mock/MockAuthService.h"

#include "KavloData/Mock/MockDemoData.h"
#include "tests/KavloData/Mock/MockServicesFixture.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace MockAuthServiceSuite {

using namespace kavlo;
using namespace kavlo::test;

namespace {

// Each message is compared whole with what failureOf returns, so a change of wording in the
// service breaks these tests.
const QString invalidEmail = QStringLiteral("Enter a valid email address to continue.");
const QString invalidPassword = QStringLiteral("Enter a valid password to continue.");
// Shared by the refused domain and the reserved password, so the message does not tell which of
// the two was wrong.
const QString invalidCredentials = QStringLiteral("The email or password is incorrect.");
const QString untrustedLink = QStringLiteral("Paste the full confirmation link from the email to complete sign-in.");
const QString missingToken = QStringLiteral("The confirmation link is missing required authentication details.");
// What failureOf yields when nothing failed. It lets one string column hold success and every kind
// of failure.
const QString ok = QStringLiteral("ok");

// Asks the service to restore rather than looking at its flag, so it sees what the app would see
// at its next start.
bool isSignedIn(AuthService &auth)
{
    return syncWait(auth.restoreSession()).kind() == AuthSession::Kind::authenticated;
}

} // namespace

// Each test makes its own PreviewServices, so a session saved or cleared in one cannot reach
// another. A fresh service restores as signed in, so tests that ask whether a step saved the
// session clear it first; without that, isSignedIn would be true whatever the step did.
class MockAuthServiceTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aFreshServiceRestoresTheDemoMember()
    {
        PreviewServices services;
        const AuthSession session = syncWait(services.auth->restoreSession());
        QCOMPARE(session.kind(), AuthSession::Kind::authenticated);
        // Must come before the next line: QVERIFY leaves the test on failure, so an empty user is
        // not dereferenced.
        QVERIFY(session.currentUser());
        QCOMPARE(session.currentUser()->id(), MockDemoData::Seed::tovhalID);
    }

    void clearingForgetsTheSessionUntilTheNextSignIn()
    {
        PreviewServices services;
        syncWait(services.auth->clearSavedSession());
        const AuthSession cleared = syncWait(services.auth->restoreSession());
        QCOMPARE(cleared.kind(), AuthSession::Kind::signedOut);
        QVERIFY(!cleared.currentUser());

        // A failed sign-in leaves it cleared; a successful one saves it again.
        QCOMPARE(failureOf(services.auth->signIn(QStringLiteral("nobody"), QStringLiteral("secret"))), invalidEmail);
        QVERIFY(!isSignedIn(*services.auth));
        // Not the demo member's address. Sign-in needs acceptable input, not a known account.
        syncWait(services.auth->signIn(QStringLiteral("someone@example.org"), QStringLiteral("secret")));
        QVERIFY(isSignedIn(*services.auth));
    }

    // Qt Test runs the slot of the same name once for each row here. The step text picks the
    // branch in that slot, and "link" is the one that falls through to the final else.
    void everySuccessfulStepSavesTheSession_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("sign in") << QStringLiteral("signIn");
        QTest::newRow("sign up") << QStringLiteral("signUp");
        QTest::newRow("confirmation link") << QStringLiteral("link");
    }
    void everySuccessfulStepSavesTheSession()
    {
        QFETCH(QString, step);
        PreviewServices services;
        syncWait(services.auth->clearSavedSession());
        // Another person's address: the session is the store's current user all the same.
        const QString email = QStringLiteral("lenna@kavlo.app");
        // Sign-in and links answer with a session, sign-up with a result type of its own. All
        // three are brought down to the user they carry so that one comparison serves them.
        std::optional<UserProfile> user;
        if (step == u"signIn") {
            user = syncWait(services.auth->signIn(email, QStringLiteral("x"))).currentUser();
        } else if (step == u"signUp") {
            const SignUpResult result = syncWait(services.auth->signUp(email, QStringLiteral("glass2026")));
            // Checked before profile() is read, as a sign-up result has a kind and this test is
            // about the authenticated one.
            QCOMPARE(result.kind(), SignUpResult::Kind::authenticated);
            user = result.profile();
        } else {
            user = syncWait(
                services.auth->completeAuthentication(QUrl(QStringLiteral("com.tovhal.kavlo://auth?code=1"))))
                       .currentUser();
        }
        // Compares the whole profile, so a session that had picked up the typed address instead of
        // the stored one would fail.
        QCOMPARE(user, std::optional(services.store->currentUserProfile()));
        QVERIFY(isSignedIn(*services.auth));
    }

    void theSessionCarriesTheProfileAsStoredNow()
    {
        PreviewServices services;
        // The profile changes after the service was made. A service that kept a copy from its
        // construction would restore the old name.
        syncWait(services.profiles->updateCurrentUserProfile(ProfileUpdateDraft(
            QStringLiteral("Pelan T."), QStringLiteral("@pelan"), std::nullopt, std::nullopt, std::nullopt)));
        const AuthSession session = syncWait(services.auth->restoreSession());
        QCOMPARE(session.currentUser()->displayName, QStringLiteral("Pelan T."));
    }

    // Rows with two faults at once pin the order of the checks: address first, then blank
    // password, then refused credentials. For example "someone" with a blank password reports the
    // address, while the test domain with a blank password reports the password.
    void signIn_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::newRow("any address and password")
            << QStringLiteral("  Someone@Example.ORG\n") << QStringLiteral("pw") << ok;
        // An address needs both a dot and an at sign. This one lacks the dot and the next lacks
        // the at sign, while a.b@c has both and passes although its dot comes first.
        QTest::newRow("no dot") << QStringLiteral("someone@example") << QStringLiteral("pw") << invalidEmail;
        QTest::newRow("no at sign") << QStringLiteral("someone.example.org") << QStringLiteral("pw") << invalidEmail;
        QTest::newRow("dot and at in any order") << QStringLiteral("a.b@c") << QStringLiteral("pw") << ok;
        QTest::newRow("bad address beats blank password")
            << QStringLiteral("someone") << QStringLiteral("   ") << invalidEmail;
        // Newlines and tabs count as blank too, so a password made of nothing else is treated as
        // empty.
        QTest::newRow("blank password") << QStringLiteral("someone@example.org") << QStringLiteral(" \n\t")
                                        << invalidPassword;
        QTest::newRow("blank password beats the test domain")
            << QStringLiteral("tester@kavlo.invalid") << QStringLiteral("  ") << invalidPassword;
        QTest::newRow("test domain") << QStringLiteral("tester@kavlo.invalid") << QStringLiteral("pw")
                                     << invalidCredentials;
        // The domain is matched after trimming and without regard to case, so neither gets a
        // tester past the refusal.
        QTest::newRow("test domain, upper case and padded")
            << QStringLiteral("  TESTER@KAVLO.INVALID  ") << QStringLiteral("pw") << invalidCredentials;
        // Here the address is a good one, so the refusal comes from the password alone.
        QTest::newRow("reserved password")
            << QStringLiteral("someone@example.org") << QStringLiteral("broken-keycard") << invalidCredentials;
        QTest::newRow("reserved password, padded")
            << QStringLiteral("someone@example.org") << QStringLiteral("  broken-keycard\n") << invalidCredentials;
        // Unlike the domain, the password keeps its case: padding is dropped before the
        // comparison, but different capitals make it another, accepted password.
        QTest::newRow("reserved password, other case")
            << QStringLiteral("someone@example.org") << QStringLiteral("Broken-Keycard") << ok;
    }
    void signIn()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        PreviewServices services;
        // Without this the success rows would prove nothing, and the failure rows would find the
        // session a fresh service starts with.
        syncWait(services.auth->clearSavedSession());
        QCOMPARE(failureOf(services.auth->signIn(email, password)), expected);
        // Failures change nothing.
        QCOMPARE(isSignedIn(*services.auth), expected == ok);
    }

    // A password needs at least eight characters after trimming, with a letter and a digit among
    // them. So " glass1x " is nine characters as typed but seven once trimmed, and fails.
    void signUp_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::newRow("letters and a digit") << QStringLiteral("new@example.org") << QStringLiteral("glassy1x") << ok;
        QTest::newRow("padding does not count")
            << QStringLiteral("new@example.org") << QStringLiteral("  glassy1x  ") << ok;
        QTest::newRow("seven characters")
            << QStringLiteral("new@example.org") << QStringLiteral("glass1x") << invalidPassword;
        QTest::newRow("padded to eight") << QStringLiteral("new@example.org") << QStringLiteral(" glass1x ")
                                         << invalidPassword;
        // Eight characters exactly, like the row after it, so length is not the reason for either
        // refusal.
        QTest::newRow("no digit") << QStringLiteral("new@example.org") << QStringLiteral("glassier") << invalidPassword;
        QTest::newRow("no letter") << QStringLiteral("new@example.org") << QStringLiteral("12345678")
                                   << invalidPassword;
        // Seven characters as a reader counts them, in thirteen code units.
        QTest::newRow("combining accents count once")
            << QStringLiteral("new@example.org") << QStringLiteral("e\u0301e\u0301e\u0301e\u0301e\u0301e\u03011")
            << invalidPassword;
        // Seven Cyrillic letters and an Arabic-Indic digit make eight characters. Letters and
        // digits are judged by Unicode class, so a check for a-z and 0-9 would wrongly refuse
        // this.
        QTest::newRow("other scripts' letters and digits")
            << QStringLiteral("new@example.org") << QStringLiteral("\u0436\u0436\u0436\u0436\u0436\u0436\u0436\u0663")
            << ok;
        QTest::newRow("bad address beats bad password")
            << QStringLiteral("new@example") << QStringLiteral("short") << invalidEmail;
        // The trailing 1 is needed: the reserved password has no digit and would fail the sign-up
        // rule before any refusal could be seen.
        QTest::newRow("the sign-in refusals do not apply")
            << QStringLiteral("tester@kavlo.invalid") << QStringLiteral("broken-keycard1") << ok;
    }
    void signUp()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        PreviewServices services;
        syncWait(services.auth->clearSavedSession());
        QCOMPARE(failureOf(services.auth->signUp(email, password)), expected);
        // A successful sign-up signs in at once; no confirmation link is needed in between.
        QCOMPARE(isSignedIn(*services.auth), expected == ok);
    }

    void resendChecksTheAddressOnly_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("expected");
        QTest::newRow("valid") << QStringLiteral(" someone@example.org ") << ok;
        // Sign-in refuses this domain, but a resend checks only the form of the address.
        QTest::newRow("test domain") << QStringLiteral("tester@kavlo.invalid") << ok;
        QTest::newRow("no dot") << QStringLiteral("someone@example") << invalidEmail;
        QTest::newRow("no at sign") << QStringLiteral("example.org") << invalidEmail;
    }
    void resendChecksTheAddressOnly()
    {
        QFETCH(QString, email);
        QFETCH(QString, expected);
        PreviewServices services;
        syncWait(services.auth->clearSavedSession());
        QCOMPARE(failureOf(services.auth->resendSignUpConfirmation(email)), expected);
        // Holds for the valid rows as well: a resend that succeeds is not a sign-in and must not
        // save a session.
        QVERIFY(!isSignedIn(*services.auth));
    }

    // Two checks in order. The link must use the app's scheme, or https on the web application
    // host; then one of the accepted fields must have a value that is not blank. Fields are read
    // from the query and the fragment together.
    void confirmationLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("expected");
        QTest::newRow("app scheme, any host") << QStringLiteral("com.tovhal.kavlo://anything/here?code=abc") << ok;
        // QUrl lowercases the scheme, and the host in the web rows below, while parsing.
        QTest::newRow("app scheme in upper case") << QStringLiteral("COM.TOVHAL.KAVLO://auth?code=abc") << ok;
        QTest::newRow("web application host") << QStringLiteral("https://app.kavlo.app/auth?token_hash=abc") << ok;
        QTest::newRow("web application host in upper case")
            << QStringLiteral("HTTPS://APP.KAVLO.APP/auth?refresh_token=abc") << ok;
        // The host alone is not enough; the scheme must be https.
        QTest::newRow("plain http on the web application host")
            << QStringLiteral("http://app.kavlo.app/auth?code=abc") << untrustedLink;
        QTest::newRow("https elsewhere") << QStringLiteral("https://evil.example/auth?code=abc") << untrustedLink;
        // QUrl reads this as a relative reference with an empty scheme, so it matches neither
        // accepted form.
        QTest::newRow("no scheme") << QStringLiteral("auth?code=abc") << untrustedLink;
        QTest::newRow("untrusted beats missing token") << QStringLiteral("https://evil.example/") << untrustedLink;
        QTest::newRow("token only in the fragment")
            << QStringLiteral("com.tovhal.kavlo://auth#access_token=abc&type=signup") << ok;
        QTest::newRow("field without a value") << QStringLiteral("com.tovhal.kavlo://auth?code") << missingToken;
        // %20%20 decodes to two spaces, which count as no value.
        QTest::newRow("blank value") << QStringLiteral("com.tovhal.kavlo://auth?code=%20%20") << missingToken;
        // "token" is not an accepted name, although token_hash and access_token are.
        QTest::newRow("only other fields")
            << QStringLiteral("com.tovhal.kavlo://auth?token=abc&type=signup") << missingToken;
        QTest::newRow("name in mixed case") << QStringLiteral("com.tovhal.kavlo://auth?Access_Token=abc") << ok;
        // The name decodes to " code " and is trimmed before it is looked up.
        QTest::newRow("name padded with spaces") << QStringLiteral("com.tovhal.kavlo://auth?%20code%20=abc") << ok;
        // The fragment is read after the query, so its blank value overwrites abc. The fields are
        // merged first and judged afterwards, not searched for the first usable value.
        QTest::newRow("blank fragment field replaces the query's")
            << QStringLiteral("com.tovhal.kavlo://auth?access_token=abc#access_token=%20") << missingToken;
        QTest::newRow("a later item replaces an earlier one")
            << QStringLiteral("com.tovhal.kavlo://auth?code=abc&code=") << missingToken;
        // A blank field does not spoil the link as long as another accepted one is filled.
        QTest::newRow("any accepted field will do")
            << QStringLiteral("com.tovhal.kavlo://auth?access_token=&code=xyz") << ok;
    }
    void confirmationLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, expected);
        PreviewServices services;
        syncWait(services.auth->clearSavedSession());
        QCOMPARE(failureOf(services.auth->completeAuthentication(QUrl(link))), expected);
        QCOMPARE(isSignedIn(*services.auth), expected == ok);
    }

    void aServiceMadeWithoutASavedSessionStartsSignedOut()
    {
        PreviewServices services;
        // The same store still has a current user, so being signed out comes from the false passed
        // here and not from missing data.
        MockAuthService auth(services.store, false);
        QCOMPARE(syncWait(auth.restoreSession()).kind(), AuthSession::Kind::signedOut);
    }
};

KAVLO_TEST(MockAuthServiceTest)

} // namespace MockAuthServiceSuite
#include "MockAuthServiceTest.moc"
