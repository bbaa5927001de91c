/*
 * Tests which telemetry object the factory builds for a service mode, an optional live
 * configuration and a set of dependencies. Each data row is turned into these inputs, and the
 * result is reduced to a short text such as "noop" or "composite(analytics,crash)" for comparison.
 * No event is sent; the choice of providers and their order is all that is checked.
 */
#include "KavloData/Telemetry/KavloTelemetryFactory.h"

#include "KavloData/Telemetry/CompositeKavloTelemetry.h"
#include "KavloData/Telemetry/CrashReportingClient.h"
#include "KavloData/Telemetry/FirebaseCrashlyticsTelemetryProvider.h"
#include "KavloData/Telemetry/PostHogHTTPTelemetryProvider.h"
#include "tests/KavloData/Telemetry/TelemetryKind.h"
#include "tests/support/KavloTest.h"

#include <QNetworkAccessManager>
#include <QTest>

namespace KavloTelemetryFactorySuite {

using namespace kavlo;
using namespace kavlo::test;

namespace {

// A client that counts as configured, so crash reporting needs no service-information file.
class ConfiguredCrashReportingClient final : public CrashReportingClient {
public:
    bool isConfigured() const override { return true; }
    // An empty result would make the crash provider refuse, so the rows that expect "crash" also
    // show that the file is not needed once the client is configured.
    std::optional<CrashReportingOptions> optionsFromFile(const QString &) const override { return std::nullopt; }
    void configure(const CrashReportingOptions &) override { }
    void setUserID(const QString &) override { }
    void setCustomValue(const QString &, const QString &) override { }
    void log(const QString &) override { }
    void record(const std::exception &) override { }
};

} // namespace

class KavloTelemetryFactoryTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void choosesTheProviders_data()
    {
        QTest::addColumn<KavloServiceMode>("mode");
        QTest::addColumn<bool>("withConfiguration");
        QTest::addColumn<QString>("analyticsHost");
        QTest::addColumn<bool>("crashReporting");
        QTest::addColumn<QString>("kind");
        const auto live = KavloServiceMode::liveScaffold;
        const auto preview = KavloServiceMode::preview;
        const QString https = QStringLiteral("https://eu.i.posthog.com");
        // Everything is switched on here, so the mode alone must be what leads to "noop".
        QTest::newRow("preview, everything configured") << preview << true << https << true << QStringLiteral("noop");
        QTest::newRow("live without a configuration") << live << false << https << true << QStringLiteral("noop");
        QTest::newRow("live, nothing configured") << live << true << QString() << false << QStringLiteral("noop");
        QTest::newRow("live, analytics alone") << live << true << https << false << QStringLiteral("analytics");
        QTest::newRow("live, crash reporting alone") << live << true << QString() << true << QStringLiteral("crash");
        QTest::newRow("live, both: analytics first")
            << live << true << https << true << QStringLiteral("composite(analytics,crash)");
        // The analytics provider refuses a host without HTTPS. That must not take crash reporting
        // down with it, and the one remaining provider is returned without a composite around it.
        QTest::newRow("live, an http analytics host")
            << live << true << QStringLiteral("http://eu.i.posthog.com") << true << QStringLiteral("crash");
    }
    void choosesTheProviders()
    {
        QFETCH(KavloServiceMode, mode);
        QFETCH(bool, withConfiguration);
        QFETCH(QString, analyticsHost);
        QFETCH(bool, crashReporting);
        QFETCH(QString, kind);
        KavloLiveConfiguration configuration;
        // The key is set in every row, so the host alone decides whether analytics is available.
        configuration.telemetry.postHogAPIKey = QStringLiteral("phc_key");
        // An empty text leaves the host at its default, which is how a row says that analytics is
        // not configured.
        if (!analyticsHost.isEmpty())
            configuration.telemetry.postHogHost = QUrl(analyticsHost);
        configuration.telemetry.crashlyticsEnabled = crashReporting;
        configuration.telemetry.firebaseGoogleServiceInfoPlistPath = QStringLiteral("GoogleService-Info.plist");
        KavloTelemetryDependencies dependencies;
        dependencies.analyticsSession = std::make_shared<QNetworkAccessManager>();
        dependencies.crashReportingClient = std::make_shared<ConfiguredCrashReportingClient>();
        // In the row without a configuration the filled-in values are discarded here, so the
        // factory sees nullopt and not an empty configuration.
        const auto telemetry = KavloTelemetryFactory::make(
            mode, withConfiguration ? std::optional(configuration) : std::nullopt, dependencies);
        // The kind lists a composite's members in order, so swapping analytics and crash would
        // fail the last but one row.
        QCOMPARE(telemetryKind(telemetry), kind);
    }
};

KAVLO_TEST(KavloTelemetryFactoryTest)

} // namespace KavloTelemetryFactorySuite
#include "KavloTelemetryFactoryTest.moc"
