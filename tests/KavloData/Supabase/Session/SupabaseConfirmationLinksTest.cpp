/*
 * Checks how a link that returns to the app after a Supabase confirmation is read and judged: its
 * parameters are merged from query and fragment, turned into a payload or an error, and the
 * address is compared with the app scheme, the configured redirect and the backend. QtTest runs a
 * slot once for each row its _data partner adds, and QFETCH picks the columns by name, so names
 * and types must agree in both. The app's bundle identifier is shared state, set through a scoped
 * object that has to outlive the call under test.
 */
#include "KavloData/Supabase/Session/SupabaseConfirmationLinks.h"

#include "KavloData/Configuration/MainBundle.h"
#include "KavloData/Supabase/Client/SupabaseLiveError.h"
#include "KavloData/Supabase/Session/SupabaseAuthCallbackPayload.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace SupabaseConfirmationLinksSuite {

using namespace kavlo;

namespace {

using Parameters = QMap<QString, QString>;

// Sets the address and the key and leaves the redirect and tokens at their defaults, so a slot
// that needs a redirect adds it itself.
KavloLiveConfiguration backend(const QString &url = QStringLiteral("https://project.supabase.co"))
{
    KavloLiveConfiguration configuration;
    configuration.supabaseURL = QUrl(url);
    configuration.supabaseAnonKey = QStringLiteral("anon");
    return configuration;
}

} // namespace

class SupabaseConfirmationLinksTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected value is the whole map, so a row also fails when an extra parameter slips
    // through.
    void parametersComeFromQueryThenFragment_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<Parameters>("parameters");
        QTest::newRow("query") << QStringLiteral("com.tovhal.kavlo://auth?token_hash=h&type=signup")
                               << Parameters { { QStringLiteral("token_hash"), QStringLiteral("h") },
                                      { QStringLiteral("type"), QStringLiteral("signup") } };
        // The merge goes name by name: access_token is old in the query and new in the fragment,
        // so new wins, while state exists just in the query and stays.
        QTest::newRow("fragment beats query")
            << QStringLiteral("com.tovhal.kavlo://auth?access_token=old&state=s#access_token=new")
            << Parameters { { QStringLiteral("access_token"), QStringLiteral("new") },
                   { QStringLiteral("state"), QStringLiteral("s") } };
        // The fragment holds access_token= and refresh_token=%20, which is blank once decoded.
        // Both count as absent, so a and r from the query stay instead of being overwritten.
        QTest::newRow("an empty or blank fragment value hides nothing")
            << QStringLiteral("com.tovhal.kavlo://auth?access_token=a&refresh_token=r#access_token=&refresh_token=%20")
            << Parameters { { QStringLiteral("access_token"), QStringLiteral("a") },
                   { QStringLiteral("refresh_token"), QStringLiteral("r") } };
        QTest::newRow("later item beats earlier") << QStringLiteral("x://auth?type=a&type=b")
                                                  << Parameters { { QStringLiteral("type"), QStringLiteral("b") } };
        QTest::newRow("names in capitals") << QStringLiteral("x://auth#ACCESS_TOKEN=a&Refresh_Token=r")
                                           << Parameters { { QStringLiteral("access_token"), QStringLiteral("a") },
                                                  { QStringLiteral("refresh_token"), QStringLiteral("r") } };
        // Decoding has to come before trimming: %20abc%0A has no outer blanks until it becomes a
        // blank, abc and a line break.
        QTest::newRow("encoded blanks and line breaks trimmed after decoding")
            << QStringLiteral("x://auth?state=%20abc%0A#access_token=%0A%20tok%20")
            << Parameters { { QStringLiteral("state"), QStringLiteral("abc") },
                   { QStringLiteral("access_token"), QStringLiteral("tok") } };
        // In a+b%2Bc%2541 the %2B becomes a plus and %25 a percent sign, which leaves %41. A
        // second decoding would turn that into A, and form decoding would turn the first plus into
        // a blank.
        QTest::newRow("decoded once, plus stays plus") << QStringLiteral(
            "x://auth?token=a+b%2Bc%2541") << Parameters { { QStringLiteral("token"), QStringLiteral("a+b+c%41") } };
        // The item type has no equals sign, so it is left out of the map rather than stored with
        // an empty value.
        QTest::newRow("item without value skipped") << QStringLiteral("x://auth?type&token=t")
                                                    << Parameters { { QStringLiteral("token"), QStringLiteral("t") } };
        QTest::newRow("nothing") << QStringLiteral("https://example.com/") << Parameters {};
    }
    void parametersComeFromQueryThenFragment()
    {
        QFETCH(QString, link);
        QFETCH(Parameters, parameters);
        QCOMPARE(SupabaseAuthCallbackPayload::parameters(QUrl(link)), parameters);
    }

    // The two answers are independent, and a link may be neither kind. A refresh token, an error
    // or a message is enough for authentication, but state alone is not; verification needs a type
    // together with a token or token hash.
    void kindsOfParameters_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("authentication");
        QTest::addColumn<bool>("verification");
        QTest::newRow("refresh token only") << QStringLiteral("x://auth#refresh_token=r") << true << false;
        QTest::newRow("error text only") << QStringLiteral("x://auth#error=access_denied") << true << false;
        QTest::newRow("message only") << QStringLiteral("x://auth?message=m") << true << false;
        QTest::newRow("state only") << QStringLiteral("x://auth?state=s") << false << false;
        QTest::newRow("token and type") << QStringLiteral("x://auth?token=t&type=signup") << false << true;
        QTest::newRow("token hash and type") << QStringLiteral("x://auth?token_hash=t&type=signup") << false << true;
        QTest::newRow("token without type") << QStringLiteral("x://auth?token=t") << false << false;
        // The value %20 is trimmed to nothing, so the token counts as missing although its name is
        // in the link.
        QTest::newRow("type with blank token") << QStringLiteral("x://auth?token=%20&type=signup") << false << false;
    }
    void kindsOfParameters()
    {
        QFETCH(QString, link);
        QFETCH(bool, authentication);
        QFETCH(bool, verification);
        QCOMPARE(SupabaseAuthCallbackPayload::containsAuthenticationParameters(QUrl(link)), authentication);
        QCOMPARE(SupabaseAuthCallbackPayload::containsVerificationParameters(QUrl(link)), verification);
    }

    // State comes from the query and the tokens from the fragment, so this also covers the merge
    // as the payload uses it; the state %20s1%20 arrives as s1.
    void payloadCarriesTokensAndState()
    {
        const SupabaseAuthCallbackPayload payload(QUrl(
            QStringLiteral("com.tovhal.kavlo://auth?state=%20s1%20#access_token=a&refresh_token=r&token_type=bearer")));
        QCOMPARE(payload.accessToken, QStringLiteral("a"));
        QCOMPARE(payload.refreshToken, std::optional(QStringLiteral("r")));
        QCOMPARE(payload.state, std::optional(QStringLiteral("s1")));

        // An access token is enough to build a payload. What the link leaves out is an empty
        // optional, not an empty string, so callers can tell it is missing.
        const SupabaseAuthCallbackPayload bare(QUrl(QStringLiteral("x://auth#access_token=a")));
        QCOMPARE(bare.refreshToken, std::optional<QString>());
        QCOMPARE(bare.state, std::optional<QString>());
    }

    // These rows fix the order of the checks: an error in the link comes first, even beside an
    // access token, and the search for an access token follows. Among the texts, error_description
    // goes before error, and error before message.
    void payloadRefusesErrorsAndLinksWithoutAccessToken_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<SupabaseLiveError::Kind>("kind");
        QTest::addColumn<QString>("description");
        const QString foreignDevice = QStringLiteral(
            "Use a confirmation link requested from this device, then paste the full link to complete sign-in.");
        // The link has a usable access token, yet it is refused. The pluses stay in the
        // description because parameters are not form-decoded.
        QTest::newRow("error description beside tokens")
            << QStringLiteral("x://auth#access_token=a&error=access_denied&error_description=Email+link+is+invalid")
            << SupabaseLiveError::Kind::requestFailed << QStringLiteral("Email+link+is+invalid");
        // The names differ, so both parameters survive the merge; error is picked for its name,
        // not because it stands in the fragment.
        QTest::newRow("error before message") << QStringLiteral("x://auth?message=second#error=first")
                                              << SupabaseLiveError::Kind::requestFailed << QStringLiteral("first");
        QTest::newRow("message only") << QStringLiteral("x://auth?message=Link%20expired")
                                      << SupabaseLiveError::Kind::requestFailed << QStringLiteral("Link expired");
        QTest::newRow("refresh token only") << QStringLiteral("x://auth#refresh_token=r")
                                            << SupabaseLiveError::Kind::invalidAuthCallback << foreignDevice;
        // The value decodes to a blank and a line break and is trimmed to nothing, which gives the
        // same error as a link without the parameter.
        QTest::newRow("blank access token") << QStringLiteral("x://auth#access_token=%20%0A")
                                            << SupabaseLiveError::Kind::invalidAuthCallback << foreignDevice;
    }
    void payloadRefusesErrorsAndLinksWithoutAccessToken()
    {
        QFETCH(QString, link);
        QFETCH(SupabaseLiveError::Kind, kind);
        QFETCH(QString, description);
        try {
            // The braces matter: with parentheses this line would declare a function that takes a
            // QUrl named link, and no payload would be built.
            SupabaseAuthCallbackPayload payload { QUrl(link) };
            QFAIL("the payload was read");
        } catch (const SupabaseLiveError &error) {
            QCOMPARE(error.kind(), kind);
            QCOMPARE(error.description(), description);
            // An error reported in the link is given status 400, as if a request had failed; the
            // status of the other kind is left unchecked.
            if (kind == SupabaseLiveError::Kind::requestFailed)
                QCOMPARE(error.statusCode(), 400);
        }
    }

    // The bundle identifier doubles as the URL scheme. A missing or blank one, or one of a test
    // bundle, gives way to the fixed scheme com.tovhal.kavlo.
    void appURLScheme_data()
    {
        QTest::addColumn<std::optional<QString>>("bundle");
        QTest::addColumn<QString>("scheme");
        // Just the outer blanks and the line break go; the capital A stays.
        QTest::newRow("the bundle identifier, trimmed")
            << std::optional(QStringLiteral(" com.example.App\n")) << QStringLiteral("com.example.App");
        QTest::newRow("a test bundle") << std::optional(QStringLiteral("com.example.xctest.runner"))
                                       << QStringLiteral("com.tovhal.kavlo");
        // The test bundle check minds letter case: xctest in the row above leads to the fixed
        // scheme, while XCTest here is returned as it stands.
        QTest::newRow("XCTest in capitals is no test bundle")
            << std::optional(QStringLiteral("com.example.XCTest")) << QStringLiteral("com.example.XCTest");
        QTest::newRow("no bundle identifier") << std::optional<QString>() << QStringLiteral("com.tovhal.kavlo");
        QTest::newRow("blank bundle identifier")
            << std::optional(QStringLiteral(" ")) << QStringLiteral("com.tovhal.kavlo");
    }
    void appURLScheme()
    {
        QFETCH(std::optional<QString>, bundle);
        QFETCH(QString, scheme);
        // The function under test takes no argument, so the row's identifier reaches it through
        // this object. It needs a name, since an unnamed temporary would be gone before the next
        // line.
        const MainBundle::ScopedIdentifier identifier(bundle);
        QCOMPARE(resolvedAppURLScheme(), scheme);
    }

    // Either the host or the whole path may be auth, in addition to the right scheme. This slot
    // sets no bundle identifier, so its rows rely on com.tovhal.kavlo being accepted without one.
    void appSchemeAuthenticationLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("isAuthentication");
        QTest::newRow("host auth") << QStringLiteral("com.tovhal.kavlo://auth#access_token=a") << true;
        QTest::newRow("host in capitals") << QStringLiteral("com.tovhal.kavlo://AUTH") << true;
        QTest::newRow("scheme in capitals") << QStringLiteral("COM.Tovhal.Kavlo://auth") << true;
        // The host is callback, so the path decides: /auth/ without its outer slashes is auth.
        QTest::newRow("path auth under another host") << QStringLiteral("com.tovhal.kavlo://callback/auth/") << true;
        // With a single slash after the colon the link has no host, and /auth is its path.
        QTest::newRow("path auth without host") << QStringLiteral("com.tovhal.kavlo:/auth") << true;
        QTest::newRow("host join") << QStringLiteral("com.tovhal.kavlo://join?invite=abc") << false;
        // The path has to be auth as a whole; callback/auth/x has a further segment and is
        // refused.
        QTest::newRow("deeper path") << QStringLiteral("com.tovhal.kavlo://callback/auth/x") << false;
        // Host and path are both auth here, so the scheme alone causes the refusal.
        QTest::newRow("another scheme") << QStringLiteral("https://auth/auth") << false;
        QTest::newRow("no scheme") << QStringLiteral("//auth") << false;
    }
    void appSchemeAuthenticationLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, isAuthentication);
        QCOMPARE(isAppSchemeAuthenticationURL(QUrl(link)), isAuthentication);
    }

    void configuredRedirectLinks_data()
    {
        QTest::addColumn<QString>("redirect");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("matches");
        const QString web = QStringLiteral("https://app.example.com/auth/callback");
        // Port 443 is the https default and equals no port, letter case and the closing slash are
        // ignored, and query and fragment take no part. They cannot, because that is where the
        // tokens arrive.
        QTest::newRow("same place, other slashes, case, port, query and fragment")
            << web << QStringLiteral("https://APP.example.com:443/Auth/Callback/?state=s#access_token=a") << true;
        QTest::newRow("another path") << web << QStringLiteral("https://app.example.com/auth") << false;
        QTest::newRow("another host") << web << QStringLiteral("https://evil.example.com/auth/callback") << false;
        QTest::newRow("http instead of https")
            << web << QStringLiteral("http://app.example.com/auth/callback") << false;
        // An empty redirect column means none is configured; the redirect is then the bundle
        // identifier as scheme with the host auth.
        QTest::newRow("derived from the bundle")
            << QString() << QStringLiteral("com.tovhal.kavlo://auth#access_token=a") << true;
    }
    void configuredRedirectLinks()
    {
        QFETCH(QString, redirect);
        QFETCH(QString, link);
        QFETCH(bool, matches);
        const MainBundle::ScopedIdentifier identifier(QStringLiteral("com.tovhal.kavlo"));
        KavloLiveConfiguration configuration = backend();
        // An empty column leaves the field as backend() made it, which is what lets the redirect
        // derived from the bundle apply.
        if (!redirect.isEmpty())
            configuration.supabaseRedirectURL = QUrl(redirect);
        QCOMPARE(matchesConfiguredAuthenticationRedirectURL(QUrl(link), configuration), matches);
    }

    // With neither a configured redirect nor a bundle identifier there is nothing to compare with.
    // The fixed scheme that resolvedAppURLScheme falls back to does not step in here, so even a
    // link with that scheme is refused.
    void noRedirectMatchesNothing()
    {
        const MainBundle::ScopedIdentifier identifier(std::nullopt);
        QVERIFY(
            !matchesConfiguredAuthenticationRedirectURL(QUrl(QStringLiteral("com.tovhal.kavlo://auth")), backend()));
    }

    // A link has to pass several checks at once: the backend's scheme, host and port, a path
    // ending in auth/v1/verify, and verification parameters. Most refused rows break one of them
    // and keep the rest right, so a failing row points at its check.
    void trustedVerificationLinks_data()
    {
        QTest::addColumn<QString>("backendURL");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("trusted");
        const QString base = QStringLiteral("https://project.supabase.co");
        QTest::newRow("on the backend") << base
                                        << QStringLiteral(
                                               "https://project.supabase.co/auth/v1/verify?token=t&type=signup")
                                        << true;
        QTest::newRow("explicit default port")
            << base << QStringLiteral("https://project.supabase.co:443/auth/v1/verify?token_hash=t&type=signup")
            << true;
        // The path is matched by its end and without regard to case, so the extra proxy segment
        // does no harm.
        QTest::newRow("path in capitals, anything before the suffix")
            << base << QStringLiteral("https://project.supabase.co/proxy/AUTH/V1/Verify?token=t&type=signup") << true;
        QTest::newRow("another host") << base
                                      << QStringLiteral("https://evil.example/auth/v1/verify?token=t&type=signup")
                                      << false;
        QTest::newRow("http instead of https")
            << base << QStringLiteral("http://project.supabase.co/auth/v1/verify?token=t&type=signup") << false;
        QTest::newRow("no type") << base << QStringLiteral("https://project.supabase.co/auth/v1/verify?token=t")
                                 << false;
        // Token and type are both present, so the path ending in token instead of verify is the
        // reason for the refusal.
        QTest::newRow("another path") << base
                                      << QStringLiteral("https://project.supabase.co/auth/v1/token?token=t&type=s")
                                      << false;
        // Link and backend agree completely. The refusal comes from the backend address itself,
        // which is plain http on a remote host; the next row shows that http on loopback is
        // accepted.
        QTest::newRow("backend address not allowed")
            << QStringLiteral("http://project.supabase.co")
            << QStringLiteral("http://project.supabase.co/auth/v1/verify?token=t&type=signup") << false;
        QTest::newRow("local backend") << QStringLiteral("http://127.0.0.1:54321")
                                       << QStringLiteral("http://127.0.0.1:54321/auth/v1/verify?token=t&type=signup")
                                       << true;
    }
    void trustedVerificationLinks()
    {
        QFETCH(QString, backendURL);
        QFETCH(QString, link);
        QFETCH(bool, trusted);
        QCOMPARE(isTrustedSupabaseVerificationURL(QUrl(link), backend(backendURL)), trusted);
    }
};

KAVLO_TEST(SupabaseConfirmationLinksTest)

} // namespace SupabaseConfirmationLinksSuite
#include "SupabaseConfirmationLinksTest.moc"
