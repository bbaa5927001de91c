#include "KavloData/Configuration/KavloLiveConfiguration.h"
#include "KavloData/Configuration/KavloScaffoldSessionMode.h"
#include "KavloData/Configuration/KavloServiceMode.h"
#include "KavloData/Configuration/ProcessInfo.h"
#include "tests/support/KavloTest.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

namespace KavloRuntimeSettingsSuite {

using namespace kavlo;

using Environment = QHash<QString, QString>;

class KavloRuntimeSettingsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void serviceMode_data()
    {
        QTest::addColumn<Environment>("variables");
        QTest::addColumn<QJsonObject>("dictionary");
        QTest::addColumn<KavloServiceMode>("mode");
        const auto live = KavloServiceMode::liveScaffold;
        const auto preview = KavloServiceMode::preview;
        const QString key = QStringLiteral("KAVLO_APP_MODE");
        QTest::newRow("nothing") << Environment() << QJsonObject() << preview;
        QTest::newRow("live in capitals with blanks")
            << Environment { { key, QStringLiteral(" LIVE\n") } } << QJsonObject() << live;
        QTest::newRow("Live-Scaffold") << Environment { { key, QStringLiteral("Live-Scaffold") } } << QJsonObject()
                                       << live;
        QTest::newRow("LiveScaffold") << Environment { { key, QStringLiteral("LiveScaffold") } } << QJsonObject()
                                      << live;
        QTest::newRow("another word") << Environment { { key, QStringLiteral("production") } } << QJsonObject()
                                      << preview;
        QTest::newRow("the digit 1") << Environment { { key, QStringLiteral("1") } } << QJsonObject() << preview;
        QTest::newRow("from the dictionary")
            << Environment() << QJsonObject { { key, QStringLiteral("live") } } << live;
        QTest::newRow("an empty variable hides the dictionary")
            << Environment { { key, QString() } } << QJsonObject { { key, QStringLiteral("live") } } << preview;
        QTest::newRow("a dictionary entry that is not text")
            << Environment() << QJsonObject { { key, QJsonArray { QStringLiteral("live") } } } << preview;
    }
    void serviceMode()
    {
        QFETCH(Environment, variables);
        QFETCH(QJsonObject, dictionary);
        QFETCH(KavloServiceMode, mode);
        QCOMPARE(environment<KavloServiceMode>(ProcessInfo(variables, dictionary)), mode);
    }

    void serviceModeSummaries()
    {
        QCOMPARE(summary(KavloServiceMode::preview), QStringLiteral("Booting with the local preview repositories."));
        QCOMPARE(
            summary(KavloServiceMode::liveScaffold), QStringLiteral("Booting with the configured Supabase services."));
    }

    void serviceModeTelemetryNames()
    {
        QCOMPARE(telemetryName(KavloServiceMode::preview), QStringLiteral("preview"));
        QCOMPARE(telemetryName(KavloServiceMode::liveScaffold), QStringLiteral("live_scaffold"));
    }

    void scaffoldSessionMode_data()
    {
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<KavloScaffoldSessionMode>("mode");
        const auto setup = KavloScaffoldSessionMode::authenticatedNoWorkspace;
        const auto signedOut = KavloScaffoldSessionMode::signedOut;
        QTest::newRow("absent") << std::optional<QString>() << signedOut;
        QTest::newRow("authenticated") << std::optional(QStringLiteral(" Authenticated ")) << setup;
        QTest::newRow("authenticated-no-workspace")
            << std::optional(QStringLiteral("AUTHENTICATED-NO-WORKSPACE")) << setup;
        QTest::newRow("workspace-setup") << std::optional(QStringLiteral("workspace-setup\t")) << setup;
        QTest::newRow("another word") << std::optional(QStringLiteral("signed-in")) << signedOut;
        QTest::newRow("empty") << std::optional(QString()) << signedOut;
    }
    void scaffoldSessionMode()
    {
        QFETCH(std::optional<QString>, value);
        QFETCH(KavloScaffoldSessionMode, mode);
        Environment variables;
        if (value)
            variables.insert(QStringLiteral("KAVLO_SCAFFOLD_SESSION"), *value);
        QCOMPARE(environment<KavloScaffoldSessionMode>(ProcessInfo(variables, {})), mode);
    }

    // Both Boolean settings go through the same reader; the table runs each word through both.
    void booleanWords_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("fromEnvironment");
        QTest::addColumn<bool>("expected");
        for (const char *word : { "1", "true", "TRUE", " On ", "yes\n" })
            QTest::addRow("%s", word) << QJsonValue(QString::fromUtf8(word)) << true << true;
        for (const char *word : { "0", "false", "no", "off", "y", "2", "enabled", "" })
            QTest::addRow("'%s'", word) << QJsonValue(QString::fromUtf8(word)) << true << false;
        QTest::newRow("YES in the dictionary") << QJsonValue(QStringLiteral("YES")) << false << true;
        QTest::newRow("Boolean true in the dictionary") << QJsonValue(true) << false << false;
        QTest::newRow("number 1 in the dictionary") << QJsonValue(1) << false << false;
    }
    void booleanWords()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, fromEnvironment);
        QFETCH(bool, expected);
        for (const QString &key :
            { QStringLiteral("KAVLO_ALLOW_PREVIEW_FALLBACK"), QStringLiteral("KAVLO_CRASHLYTICS_ENABLED") }) {
            const ProcessInfo processInfo = fromEnvironment ? ProcessInfo({ { key, value.toString() } }, {})
                                                            : ProcessInfo({}, QJsonObject { { key, value } });
            const auto configuration = KavloLiveConfiguration::environment(processInfo);
            const bool read = key == u"KAVLO_CRASHLYTICS_ENABLED" ? configuration.telemetry.crashlyticsEnabled
                                                                  : configuration.allowsPreviewFallback;
            QCOMPARE(read, expected);
        }
    }

    void backendAddress_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        // The address as the refusal names it; empty where nothing is refused.
        QTest::addColumn<QString>("refused");
        QTest::newRow("https, trimmed") << QStringLiteral("  https://project.supabase.co \n")
                                        << QStringLiteral("https://project.supabase.co") << QString();
        QTest::newRow("HTTPS in capitals") << QStringLiteral("HTTPS://project.supabase.co")
                                           << QStringLiteral("https://project.supabase.co") << QString();
        QTest::newRow("http on localhost")
            << QStringLiteral("http://localhost:54321") << QStringLiteral("http://localhost:54321") << QString();
        QTest::newRow("http on 127.0.0.1")
            << QStringLiteral("http://127.0.0.1:8000") << QStringLiteral("http://127.0.0.1:8000") << QString();
        QTest::newRow("http on [::1]") << QStringLiteral("http://[::1]:9") << QStringLiteral("http://[::1]:9")
                                       << QString();
        QTest::newRow("http on a remote host") << QStringLiteral("http://project.supabase.co") << QString()
                                               << QStringLiteral("http://project.supabase.co");
        QTest::newRow("another scheme") << QStringLiteral("ftp://project.supabase.co") << QString()
                                        << QStringLiteral("ftp://project.supabase.co");
        QTest::newRow("no scheme") << QStringLiteral("project.supabase.co") << QString()
                                   << QStringLiteral("project.supabase.co");
        QTest::newRow("does not parse") << QStringLiteral("https://exa mple.com") << QString()
                                        << QStringLiteral("https://exa mple.com");
        QTest::newRow("with a password") << QStringLiteral("http://ada:secret@project.supabase.co/") << QString()
                                         << QStringLiteral("http://project.supabase.co/");
        QTest::newRow("blank") << QStringLiteral("   ") << QString() << QString();
    }
    void backendAddress()
    {
        QFETCH(QString, value);
        QFETCH(QString, stored);
        QFETCH(QString, refused);
        const auto configuration = KavloLiveConfiguration::environment(
            ProcessInfo({ { QStringLiteral("KAVLO_SUPABASE_URL"), value },
                            { QStringLiteral("KAVLO_SUPABASE_ANON_KEY"), QStringLiteral(" anon ") } },
                {}));
        QCOMPARE(configuration.supabaseURL.has_value(), !stored.isEmpty());
        if (configuration.supabaseURL)
            QCOMPARE(configuration.supabaseURL->toString(), stored);
        QCOMPARE(configuration.supabaseAnonKey, QStringLiteral("anon"));
        QCOMPARE(configuration.isSupabaseConfigured(), !stored.isEmpty());
        // A refused address is named, so the operator who typed it learns what is wrong; the
        // gate and the log say this sentence.
        if (refused.isEmpty())
            QCOMPARE(configuration.refusedAddressSummary(), std::nullopt);
        else
            QCOMPARE(configuration.refusedAddressSummary(),
                std::optional(QStringLiteral("The backend address “%1” is refused: Kavlo reaches its backend only "
                                             "over https, or over http on this computer (localhost, 127.0.0.1 or "
                                             "::1).")
                                  .arg(refused)));
    }

    void liveConfigurationFields()
    {
        const auto configuration = KavloLiveConfiguration::environment(ProcessInfo(
            {
                { QStringLiteral("KAVLO_SUPABASE_ANON_KEY"), QStringLiteral("  ") },
                { QStringLiteral("KAVLO_SUPABASE_REFRESH_TOKEN"), QStringLiteral(" refresh\n") },
                { QStringLiteral("KAVLO_SUPABASE_REDIRECT_URL"), QStringLiteral(" http://example.com/back ") },
            },
            QJsonObject {
                { QStringLiteral("KAVLO_SUPABASE_URL"), QStringLiteral("https://p.supabase.co") },
                { QStringLiteral("KAVLO_SUPABASE_ACCESS_TOKEN"), QStringLiteral("") },
                { QStringLiteral("KAVLO_POSTHOG_API_KEY"), QStringLiteral(" phc_key ") },
                { QStringLiteral("KAVLO_FIREBASE_GOOGLE_SERVICE_INFO_PLIST"),
                    QStringLiteral(" /etc/kavlo/info.plist ") },
            }));
        QCOMPARE(configuration.supabaseURL, std::optional(QUrl(QStringLiteral("https://p.supabase.co"))));
        QCOMPARE(configuration.supabaseAnonKey, QString());
        QVERIFY(!configuration.isSupabaseConfigured());
        QCOMPARE(configuration.supabaseAccessToken, QString());
        QCOMPARE(configuration.supabaseRefreshToken, QStringLiteral("refresh"));
        QVERIFY(configuration.hasSupabaseSessionCredentials());
        // The redirect address is used as configured: no scheme rule applies to it.
        QCOMPARE(configuration.resolvedSupabaseRedirectURL(),
            std::optional(QUrl(QStringLiteral("http://example.com/back"))));
        QVERIFY(!configuration.allowsPreviewFallback);
        QCOMPARE(configuration.telemetry.postHogAPIKey, QStringLiteral("phc_key"));
        QCOMPARE(configuration.telemetry.firebaseGoogleServiceInfoPlistPath, QStringLiteral("/etc/kavlo/info.plist"));
        QVERIFY(!configuration.telemetry.crashlyticsEnabled);
    }

    void nothingConfigured()
    {
        const auto configuration = KavloLiveConfiguration::environment(ProcessInfo());
        QVERIFY(
            !configuration.supabaseURL && !configuration.supabaseRedirectURL && !configuration.telemetry.postHogHost);
        QVERIFY(configuration.supabaseAnonKey.isEmpty() && configuration.telemetry.postHogAPIKey.isEmpty());
        QVERIFY(!configuration.hasSupabaseSessionCredentials());
        QVERIFY(!configuration.telemetry.isPostHogConfigured());
    }

    void analyticsHost_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<std::optional<QString>>("host");
        QTest::addColumn<bool>("hostKept");
        QTest::addColumn<bool>("configured");
        QTest::newRow("https host and key")
            << QStringLiteral("phc") << std::optional(QStringLiteral(" https://eu.i.posthog.com ")) << true << true;
        QTest::newRow("HTTPS in capitals")
            << QStringLiteral("phc") << std::optional(QStringLiteral("HTTPS://eu.i.posthog.com")) << true << true;
        QTest::newRow("http host: kept, but not configured")
            << QStringLiteral("phc") << std::optional(QStringLiteral("http://eu.i.posthog.com")) << true << false;
        QTest::newRow("http on localhost is no exception")
            << QStringLiteral("phc") << std::optional(QStringLiteral("http://localhost:8000")) << true << false;
        QTest::newRow("blank host") << QStringLiteral("phc") << std::optional(QStringLiteral(" \n ")) << false << false;
        QTest::newRow("no host") << QStringLiteral("phc") << std::optional<QString>() << false << false;
        QTest::newRow("blank key") << QStringLiteral("  ") << std::optional(QStringLiteral("https://eu.i.posthog.com"))
                                   << true << false;
    }
    void analyticsHost()
    {
        QFETCH(QString, key);
        QFETCH(std::optional<QString>, host);
        QFETCH(bool, hostKept);
        QFETCH(bool, configured);
        Environment variables { { QStringLiteral("KAVLO_POSTHOG_API_KEY"), key } };
        if (host)
            variables.insert(QStringLiteral("KAVLO_POSTHOG_HOST"), *host);
        const auto telemetry = KavloTelemetryConfiguration::environment(ProcessInfo(variables, {}));
        QCOMPARE(telemetry.postHogHost.has_value(), hostKept);
        QCOMPARE(telemetry.isPostHogConfigured(), configured);
        QCOMPARE(telemetry.postHogHTTPSHost().has_value(), hostKept && host->contains(u"https", Qt::CaseInsensitive));
    }

    void infoDictionaryFile_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("besideProgram");
        QTest::addColumn<std::optional<QByteArray>>("compiledIn");
        QTest::addColumn<QJsonObject>("dictionary");
        const QByteArray live = R"({"KAVLO_APP_MODE": "live", "CFBundleName": "Kavlo"})";
        const QJsonObject liveObject { { QStringLiteral("KAVLO_APP_MODE"), QStringLiteral("live") },
            { QStringLiteral("CFBundleName"), QStringLiteral("Kavlo") } };
        const QByteArray other = R"({"KAVLO_APP_MODE": "preview"})";
        QTest::newRow("the file beside the program wins") << std::optional(live) << std::optional(other) << liveObject;
        QTest::newRow("without it, the compiled-in copy")
            << std::optional<QByteArray>() << std::optional(live) << liveObject;
        QTest::newRow("neither") << std::optional<QByteArray>() << std::optional<QByteArray>() << QJsonObject();
        QTest::newRow("an array counts as empty, without falling back")
            << std::optional(QByteArray(R"(["KAVLO_APP_MODE", "live"])")) << std::optional(live) << QJsonObject();
        QTest::newRow("broken JSON counts as empty")
            << std::optional(QByteArray(R"({"KAVLO_APP_MODE": )")) << std::optional(live) << QJsonObject();
    }
    void infoDictionaryFile()
    {
        QFETCH(std::optional<QByteArray>, besideProgram);
        QFETCH(std::optional<QByteArray>, compiledIn);
        QFETCH(QJsonObject, dictionary);
        QTemporaryDir program;
        QTemporaryDir resources;
        const auto write = [](const QString &path, const QByteArray &bytes) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        if (besideProgram)
            write(program.filePath(QStringLiteral("Info.json")), *besideProgram);
        const QString fallback = resources.filePath(QStringLiteral("Info.json"));
        if (compiledIn)
            write(fallback, *compiledIn);
        QCOMPARE(ProcessInfo::loadInfoDictionary(program.path(), fallback), dictionary);
    }
};

KAVLO_TEST(KavloRuntimeSettingsTest)

} // namespace KavloRuntimeSettingsSuite
#include "KavloRuntimeSettingsTest.moc"
