// What the model tells the telemetry the live assembly builds (analytics and crash reporting both
// configured): once a workspace is open, events and crash reports carry it; once the user signs
// out, neither the user nor the workspace. The analytics events reach the loopback backend over
// HTTPS, the crash reports' keys a recording client.

#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/Assembly/KavloServiceContainer.h"
#include "KavloData/Telemetry/CrashReportingClient.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/support/CoroutineRun.h"
#include "tests/support/KavloTest.h"
#include "tests/support/LoopbackBackend.h"
#include "tests/support/SessionStoreFixture.h"
#include "tests/support/TrustingNetworkAccessManager.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace ModelTelemetrySuite {

using namespace kavlo;
using namespace kavlo::test;

namespace {

// Generous: it only bounds a hang, the events are sent at once.
constexpr int deliveryWaitMs = 60'000;

class RecordingCrashReportingClient final : public CrashReportingClient {
public:
    bool isConfigured() const override { return true; }
    std::optional<CrashReportingOptions> optionsFromFile(const QString &) const override { return std::nullopt; }
    void configure(const CrashReportingOptions &) override { }
    void setUserID(const QString &id) override { userID = id; }
    void setCustomValue(const QString &value, const QString &key) override { customValues.insert(key, value); }
    void log(const QString &) override { }
    void record(const std::exception &) override { }

    QString userID;
    QHash<QString, QString> customValues;
};

struct LiveTelemetryHarness : ModelHarness {
    LoopbackBackend analytics { LoopbackScheme::https };
    std::shared_ptr<RecordingCrashReportingClient> crashReports = std::make_shared<RecordingCrashReportingClient>();
    SessionStoreFixture session;

    //! A live-mode model over the preview data whose telemetry is the live assembly's.
    KavloAppModel &makeLive()
    {
        analytics.on("POST", "/capture").reply(200, "{\"status\":1}");
        KavloLiveConfiguration configuration = configuredLiveSettings();
        configuration.telemetry.postHogAPIKey = QStringLiteral("phc_test");
        configuration.telemetry.postHogHost = analytics.baseUrl();
        configuration.telemetry.crashlyticsEnabled = true;
        configuration.telemetry.firebaseGoogleServiceInfoPlistPath = QStringLiteral("GoogleService-Info.plist");
        KavloLiveServiceDependencies dependencies;
        dependencies.keychain = session.keychain;
        dependencies.settings = session.settings;
        dependencies.analyticsSession = std::make_shared<TrustingNetworkAccessManager>();
        dependencies.crashReportingClient = crashReports;
        dependencies.clock = clock;
        sink = KavloServiceContainer::liveScaffold(configuration, KavloScaffoldSessionMode::signedOut, dependencies)
                   .telemetry();
        return make(KavloServiceMode::liveScaffold, configuration);
    }

    //! The analytics event named `event` whose properties hold `key` = `value`, once it has arrived.
    std::optional<QJsonObject> sentEvent(const QString &event, const QString &key, const QString &value)
    {
        std::optional<QJsonObject> found;
        spinUntil(
            [&] {
                for (const RecordedRequest &request : analytics.requests()) {
                    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
                    if (body.value(u"event").toString() == event
                        && body.value(u"properties").toObject().value(key).toString() == value) {
                        found = body;
                        return true;
                    }
                }
                return false;
            },
            deliveryWaitMs);
        return found;
    }
};

//! A push payload whose only route is a link: the model tracks the fallback with the link's host
//! and nothing of its own about the workspace.
void trackDeepLinkFallback(KavloAppModel &model, const QString &host)
{
    model.notificationRouting().handleIncomingRemoteNotificationPayload(
        { { QStringLiteral("deep_link"), QStringLiteral("https://%1/open").arg(host) } });
}

} // namespace

class ModelTelemetryTest final : public QObject {
    Q_OBJECT

private slots:
    void eventsCarryTheOpenWorkspaceUntilSignOut()
    {
        LiveTelemetryHarness harness;
        QVERIFY(harness.analytics.isListening());
        KavloAppModel &model = harness.makeLive();
        harness.bootstrap();
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);
        // Sent before anybody was identified: the provider's own anonymous id.
        const std::optional<QJsonObject> started = harness.sentEvent(
            QStringLiteral("bootstrap_started"), QStringLiteral("mode"), QStringLiteral("live_scaffold"));
        QVERIFY(started);
        const QString anonymous = started->value(u"distinct_id").toString();
        const QString user = lowercaseUUIDString(Seed::tovhalID);
        const QString workspace = lowercaseUUIDString(Seed::kavloWorkspaceID);

        // The loaded workspace is identified with the user, for the analytics and the crash reports.
        const std::optional<QJsonObject> identified
            = harness.sentEvent(QStringLiteral("$identify"), QStringLiteral("identified_workspace_id"), workspace);
        QVERIFY(identified);
        QCOMPARE(identified->value(u"distinct_id").toString(), user);
        QCOMPARE(identified->value(u"properties").toObject().value(u"identified_user_id").toString(), user);
        QCOMPARE(harness.crashReports->userID, user);
        QCOMPARE(harness.crashReports->customValues.value(QStringLiteral("workspace_id")), workspace);

        // The next event carries the workspace though its sender did not name it.
        trackDeepLinkFallback(model, QStringLiteral("before.example"));
        const std::optional<QJsonObject> before
            = harness.sentEvent(QStringLiteral("notification_route_deep_link_fallback"), QStringLiteral("host"),
                QStringLiteral("before.example"));
        QVERIFY(before);
        QCOMPARE(before->value(u"distinct_id").toString(), user);
        QCOMPARE(before->value(u"properties").toObject().value(u"workspace_id").toString(), workspace);

        model.signOut();
        runPendingTurns();
        QCOMPARE(model.appPhase(), KavloAppPhase::authenticationRequired);
        QCOMPARE(harness.crashReports->userID, QString());
        QCOMPARE(harness.crashReports->customValues.value(QStringLiteral("workspace_id")), QString());

        // After sign-out: no workspace, and not the user who left.
        trackDeepLinkFallback(model, QStringLiteral("after.example"));
        const std::optional<QJsonObject> after
            = harness.sentEvent(QStringLiteral("notification_route_deep_link_fallback"), QStringLiteral("host"),
                QStringLiteral("after.example"));
        QVERIFY(after);
        QVERIFY(!after->value(u"properties").toObject().contains(u"workspace_id"));
        QCOMPARE(after->value(u"distinct_id").toString(), anonymous);
        QVERIFY(anonymous != user);
    }
};

KAVLO_TEST(ModelTelemetryTest)

} // namespace ModelTelemetrySuite
#include "ModelTelemetryTest.moc"
