/*
 * Checks how links that reach the app are sorted by what they ask for, and how a confirmation link
 * pasted by hand is accepted or answered with a message. The address of a link and its parameters,
 * from the query and the fragment, decide the result together. Live settings supply the backend
 * and redirect addresses, and without them web links for signing in are ignored. The tables hold
 * each kind as an int, so the checking slots cast the result before comparing.
 */
#include "KavloFeatures/Account/Model/AuthenticationLinks.h"

#include "tests/support/KavloTest.h"

#include <QTest>

namespace AuthenticationLinksSuite {

using namespace kavlo;
using Kind = AuthenticationLinks::IncomingURLAction::Kind;
using PastedKind = AuthenticationLinks::PastedLinkAction::Kind;

namespace {

KavloLiveConfiguration liveConfiguration()
{
    KavloLiveConfiguration configuration;
    configuration.supabaseURL = QUrl(QStringLiteral("https://proj.supabase.co"));
    configuration.supabaseAnonKey = QStringLiteral("anon");
    // The slash at the end matters to the "code on the redirect" row, which has no such slash and
    // writes the host in other letter case, yet must still match.
    configuration.supabaseRedirectURL = QUrl(QStringLiteral("https://kavlo.example/callback/"));
    return configuration;
}

// Exactly 24 letters, which is long enough to be accepted. The "short token" row cuts one off, and
// the link with 23 is ignored.
const QString token24 = QStringLiteral("abcdefghijklmnopqrstuvwx");

} // namespace

class AuthenticationLinksTest : public QObject {
    Q_OBJECT

private slots:
    void incomingURLs_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("live");
        QTest::addColumn<int>("expected");
        // Filled only in the rows that expect an invite link; the others expect no token.
        QTest::addColumn<QString>("token");

        const QString app = QStringLiteral("com.tovhal.kavlo://");
        QTest::newRow("code in query") << app + QStringLiteral("auth?code=abc") << false << int(Kind::codeCallback)
                                       << QString();
        QTest::newRow("code in fragment")
            << app + QStringLiteral("auth#code=abc") << false << int(Kind::codeCallback) << QString();
        QTest::newRow("scheme letter case")
            << QStringLiteral("COM.Tovhal.KAVLO://auth?code=abc") << false << int(Kind::codeCallback) << QString();
        // With a single slash after the colon, "auth" is the path and not the host of the URL.
        // Both spellings must lead to the same action, here also with a slash at the end.
        QTest::newRow("auth as path") << QStringLiteral("com.tovhal.kavlo:/auth/?code=abc") << false
                                      << int(Kind::codeCallback) << QString();
        QTest::newRow("code on the redirect") << QStringLiteral("https://KAVLO.example/callback?code=abc") << true
                                              << int(Kind::codeCallback) << QString();
        QTest::newRow("redirect without live settings")
            << QStringLiteral("https://kavlo.example/callback?code=abc") << false << int(Kind::ignored) << QString();
        QTest::newRow("tokens in fragment") << app + QStringLiteral("auth#access_token=t&refresh_token=r") << true
                                            << int(Kind::completeAuthentication) << QString();
        // The code in the query wins over the token in the fragment, so the order of these two
        // checks matters.
        QTest::newRow("code beats tokens")
            << app + QStringLiteral("auth?code=c#access_token=t") << true << int(Kind::codeCallback) << QString();
        // An error description counts as an answer to complete, although the link carries no
        // token. Without it this would be the bare auth link below.
        QTest::newRow("error text counts") << app + QStringLiteral("auth?error_description=expired") << false
                                           << int(Kind::completeAuthentication) << QString();
        // The code decodes to two spaces and counts as absent, so the link is still known as an
        // auth link but has nothing to offer.
        QTest::newRow("blank code, no tokens") << app + QStringLiteral("auth?code=%20%20") << false
                                               << int(Kind::authenticationLinkWithoutToken) << QString();
        QTest::newRow("bare auth link") << app + QStringLiteral("auth") << false
                                        << int(Kind::authenticationLinkWithoutToken) << QString();
        // The host is compared with the backend address from the live settings. The next two rows
        // take away first the settings and then the matching host, and both links are ignored.
        QTest::newRow("verification link")
            << QStringLiteral("https://proj.supabase.co/auth/v1/verify?type=signup&token=abc") << true
            << int(Kind::completeAuthentication) << QString();
        QTest::newRow("verification without live settings")
            << QStringLiteral("https://proj.supabase.co/auth/v1/verify?type=signup&token=abc") << false
            << int(Kind::ignored) << QString();
        QTest::newRow("verification on a foreign host")
            << QStringLiteral("https://evil.example/auth/v1/verify?type=signup&token=abc") << true << int(Kind::ignored)
            << QString();
        // On the auth link a code decides the kind, but on a verification link it changes nothing.
        QTest::newRow("verification a code never completes")
            << QStringLiteral("https://proj.supabase.co/auth/v1/verify?type=signup&token=abc&code=x") << true
            << int(Kind::completeAuthentication) << QString();
        // The token goes in as capitals and must come out in lower case.
        QTest::newRow("app invite") << app + QStringLiteral("join?invite=") + token24.toUpper() << false
                                    << int(Kind::inviteLink) << token24;
        QTest::newRow("app invite in fragment")
            << app + QStringLiteral("join#invite_token=") + token24 << false << int(Kind::inviteLink) << token24;
        // Web invites need no live settings, but they count only on their own host: the next row
        // carries the same token elsewhere and is ignored.
        QTest::newRow("web invite") << QStringLiteral("https://app.kavlo.app/join?token=") + token24 << false
                                    << int(Kind::inviteLink) << token24;
        QTest::newRow("web invite on another host") << QStringLiteral("https://elsewhere.example/join?token=") + token24
                                                    << false << int(Kind::ignored) << QString();
        QTest::newRow("short token") << app + QStringLiteral("join?invite=") + token24.left(23) << false
                                     << int(Kind::ignored) << QString();
        QTest::newRow("unrelated") << QStringLiteral("https://example.com/page?x=1") << true << int(Kind::ignored)
                                   << QString();
    }

    void incomingURLs()
    {
        QFETCH(QString, url);
        QFETCH(bool, live);
        QFETCH(int, expected);
        QFETCH(QString, token);
        // Passing std::nullopt stands for an app without live settings, which is a different case
        // from settings with empty fields.
        const std::optional<KavloLiveConfiguration> configuration
            = live ? std::optional(liveConfiguration()) : std::nullopt;
        const auto action = AuthenticationLinks::classifyIncomingURL(QUrl(url), configuration);
        QCOMPARE(int(action.kind), expected);
        QCOMPARE(action.inviteToken, token);
    }

    void pastedLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("message");

        const QString unsupported
            = QStringLiteral("Paste the full confirmation link from the email to complete sign-in.");
        QTest::newRow("spaces") << QStringLiteral("   ") << int(PastedKind::error)
                                << QStringLiteral("Paste the full confirmation link from the email.");
        // The space inside the host makes the URL invalid, which has its own message. Spaces
        // around a link do no harm, as the next row shows.
        QTest::newRow("not a URL") << QStringLiteral("https://exa mple.com/auth") << int(PastedKind::error)
                                   << QStringLiteral("The confirmation link is not a valid URL.");
        QTest::newRow("code callback") << QStringLiteral(" com.tovhal.kavlo://auth?code=1 ")
                                       << int(PastedKind::codeCallback) << QString();
        // The address is right, but none of its parameters serves to sign in. A pasted link like
        // this gets an error message.
        QTest::newRow("unrelated parameters")
            << QStringLiteral("com.tovhal.kavlo://auth?utm=1") << int(PastedKind::error) << unsupported;
        // The reverse case: the token is there, but the address is neither the app's nor the
        // backend's.
        QTest::newRow("tokens on a foreign link")
            << QStringLiteral("https://example.com/x#access_token=t") << int(PastedKind::error) << unsupported;
        // A verification link may carry token_hash in place of token.
        QTest::newRow("verification") << QStringLiteral(
            "https://proj.supabase.co/auth/v1/verify?type=magiclink&token_hash=h")
                                      << int(PastedKind::completeAuthentication) << QString();
    }

    void pastedLinks()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QFETCH(QString, message);
        const auto action = AuthenticationLinks::classifyPastedConfirmationLink(text, liveConfiguration());
        QCOMPARE(int(action.kind), expected);
        QCOMPARE(action.errorMessage, message);
    }

    void parametersPreferTheFragmentAndSkipBlankValues()
    {
        // The URL covers three rules at once. "token" is in both places and the fragment wins;
        // "Type" is stored under a lower-case key and keeps "signup", because the blank "type" in
        // the fragment does not overwrite it; "empty" decodes to a space and is left out.
        const auto parameters = AuthenticationLinks::authenticationParameters(
            QUrl(QStringLiteral("com.tovhal.kavlo://auth?Type=signup&token=query&empty=%20#token=fragment&type=")));
        QCOMPARE(parameters.value(QStringLiteral("token")), QStringLiteral("fragment"));
        QCOMPARE(parameters.value(QStringLiteral("type")), QStringLiteral("signup"));
        QVERIFY(!parameters.contains(QStringLiteral("empty")));
    }

    void telemetryHostFallsBackToUnknown()
    {
        // Without the two slashes the URL has no host at all, only a path, so the fallback word is
        // used.
        QCOMPARE(AuthenticationLinks::telemetryHost(QUrl(QStringLiteral("com.tovhal.kavlo:auth?code=1"))),
            QStringLiteral("unknown"));
        QCOMPARE(AuthenticationLinks::telemetryHost(QUrl(QStringLiteral("https://Kavlo.Example/x"))),
            QStringLiteral("kavlo.example"));
    }
};

KAVLO_TEST(AuthenticationLinksTest)

} // namespace AuthenticationLinksSuite
#include "AuthenticationLinksTest.moc"
