#include "KavloData/Configuration/KavloLiveConfiguration.h"

#include "KavloData/Configuration/MainBundle.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace KavloLiveConfigurationSuite {

using namespace kavlo;

namespace {

KavloLiveConfiguration configured(const QString &url, const QString &anonKey)
{
    KavloLiveConfiguration configuration;
    if (!url.isNull())
        configuration.supabaseURL = QUrl(url);
    configuration.supabaseAnonKey = anonKey;
    return configuration;
}

} // namespace

class KavloLiveConfigurationTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void allowedBackendAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << QStringLiteral("https://project.supabase.co") << true;
        QTest::newRow("https in capitals") << QStringLiteral("HTTPS://project.supabase.co") << true;
        QTest::newRow("http on localhost, any port") << QStringLiteral("http://localhost:54321") << true;
        QTest::newRow("http on LOCALHOST") << QStringLiteral("http://LOCALHOST") << true;
        QTest::newRow("http on 127.0.0.1") << QStringLiteral("http://127.0.0.1:8000/base") << true;
        QTest::newRow("http on the IPv6 loopback") << QStringLiteral("http://[::1]:8000") << true;
        QTest::newRow("http on a remote host") << QStringLiteral("http://project.supabase.co") << false;
        QTest::newRow("http on another 127 address") << QStringLiteral("http://127.0.0.2") << false;
        QTest::newRow("http without a host") << QStringLiteral("http:///rest") << false;
        QTest::newRow("websocket scheme") << QStringLiteral("wss://project.supabase.co") << false;
        QTest::newRow("no scheme") << QStringLiteral("//project.supabase.co") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void allowedBackendAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(KavloLiveConfiguration::isAllowedSupabaseURL(QUrl(url)), allowed);
        const auto configuration = configured(url, QStringLiteral("anon"));
        QCOMPARE(configuration.validatedSupabaseURL().has_value(), allowed);
        QCOMPARE(configuration.isSupabaseConfigured(), allowed);
    }

    void configuredNeedsAnAllowedAddressAndAKey_data()
    {
        QTest::addColumn<KavloLiveConfiguration>("configuration");
        QTest::addColumn<bool>("isConfigured");
        QTest::newRow("address and key") << configured(QStringLiteral("https://p.supabase.co"), QStringLiteral("k"))
                                         << true;
        QTest::newRow("blank key") << configured(QStringLiteral("https://p.supabase.co"), QStringLiteral(" \n\t"))
                                   << false;
        QTest::newRow("no address") << configured(QString(), QStringLiteral("k")) << false;
        auto tokensOnly = configured(QStringLiteral("http://p.supabase.co"), QStringLiteral("k"));
        tokensOnly.supabaseAccessToken = QStringLiteral("a");
        QTest::newRow("refused address, tokens present") << tokensOnly << false;
    }
    void configuredNeedsAnAllowedAddressAndAKey()
    {
        QFETCH(KavloLiveConfiguration, configuration);
        QFETCH(bool, isConfigured);
        QCOMPARE(configuration.isSupabaseConfigured(), isConfigured);
    }

    void sessionCredentialsNeedEitherToken_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("refresh");
        QTest::addColumn<bool>("has");
        QTest::newRow("neither") << QString() << QString() << false;
        QTest::newRow("blanks") << QStringLiteral(" ") << QStringLiteral("\n") << false;
        QTest::newRow("refresh only") << QString() << QStringLiteral("r") << true;
        QTest::newRow("access only") << QStringLiteral("a") << QString() << true;
    }
    void sessionCredentialsNeedEitherToken()
    {
        QFETCH(QString, access);
        QFETCH(QString, refresh);
        QFETCH(bool, has);
        KavloLiveConfiguration configuration;
        configuration.supabaseAccessToken = access;
        configuration.supabaseRefreshToken = refresh;
        QCOMPARE(configuration.hasSupabaseSessionCredentials(), has);
    }

    void redirectURL_data()
    {
        QTest::addColumn<QString>("configuredRedirect");
        QTest::addColumn<std::optional<QString>>("bundle");
        QTest::addColumn<QString>("expected");
        QTest::newRow("configured, used unchanged whatever its scheme")
            << QStringLiteral("http://example.com/Callback?x=1") << std::optional<QString>()
            << QStringLiteral("http://example.com/Callback?x=1");
        QTest::newRow("from the bundle identifier") << QString() << std::optional(QStringLiteral("com.tovhal.kavlo"))
                                                    << QStringLiteral("com.tovhal.kavlo://auth");
        QTest::newRow("bundle identifier trimmed") << QString() << std::optional(QStringLiteral(" com.example.app\n"))
                                                   << QStringLiteral("com.example.app://auth");
        QTest::newRow("no bundle identifier") << QString() << std::optional<QString>() << QString();
        QTest::newRow("blank bundle identifier") << QString() << std::optional(QStringLiteral("  ")) << QString();
        QTest::newRow("bundle identifier that makes no scheme")
            << QString() << std::optional(QStringLiteral("not a scheme")) << QString();
    }
    void redirectURL()
    {
        QFETCH(QString, configuredRedirect);
        QFETCH(std::optional<QString>, bundle);
        QFETCH(QString, expected);
        const MainBundle::ScopedIdentifier identifier(bundle);
        KavloLiveConfiguration configuration;
        if (!configuredRedirect.isEmpty())
            configuration.supabaseRedirectURL = QUrl(configuredRedirect);
        const std::optional<QUrl> redirect = configuration.resolvedSupabaseRedirectURL();
        QCOMPARE(redirect.has_value(), !expected.isEmpty());
        if (redirect)
            QCOMPARE(redirect->toString(), expected);
    }

    void statusSummary_data()
    {
        QTest::addColumn<KavloLiveConfiguration>("configuration");
        QTest::addColumn<QString>("summary");
        auto signedIn = configured(QStringLiteral("https://p.supabase.co"), QStringLiteral("k"));
        signedIn.supabaseRefreshToken = QStringLiteral("r");
        QTest::newRow("configured with a session")
            << signedIn
            << QStringLiteral(
                   "A saved sign-in is available. Workspace loading, chat, tasks, search, notifications, and "
                   "attachments are live.");
        QTest::newRow("configured without a session")
            << configured(QStringLiteral("https://p.supabase.co"), QStringLiteral("k"))
            << QStringLiteral(
                   "Sign in from the authentication screen to open your workspace. This computer can keep your "
                   "session available for later launches.");
        auto tokensWithoutAddress = configured(QString(), QStringLiteral("k"));
        tokensWithoutAddress.supabaseAccessToken = QStringLiteral("a");
        QTest::newRow("not configured, tokens ignored")
            << tokensWithoutAddress
            << QStringLiteral(
                   "Sign-in is not configured yet. Live mode stays at the authentication gate until Supabase "
                   "credentials are available.");
    }
    void statusSummary()
    {
        QFETCH(KavloLiveConfiguration, configuration);
        QFETCH(QString, summary);
        QCOMPARE(configuration.statusSummary(), summary);
    }
};

KAVLO_TEST(KavloLiveConfigurationTest)

} // namespace KavloLiveConfigurationSuite
#include "KavloLiveConfigurationTest.moc"
