/*
 * Checks which services and telemetry a container is built with for given settings. The table test
 * passes a settings hash through ProcessInfo to makeDefault, then names the results by the
 * concrete types it finds behind the interfaces. Two further tests call liveScaffold directly, one
 * watching keychain use and the other following a saved session into the first request. The
 * outside collaborators come from one helper, so no test needs a real crash reporter. The keychain
 * and settings in it belong to the test object and are shared by all its tests, which is why
 * recorded keychain calls are cleared before they are examined.
 */
#include "KavloCore/Async/ManualClock.h"
#include "KavloCore/Services/AuthService.h"
#include "KavloCore/Services/WorkspaceRepository.h"
#include "KavloData/LiveScaffold/ScaffoldAuthService.h"
#include "KavloData/Mock/MockAuthService.h"
#include "KavloData/Services/CompositeKavloTelemetry.h"
#include "KavloData/Services/CrashReportingClient.h"
#include "KavloData/Services/FirebaseCrashlyticsTelemetryProvider.h"
#include "KavloData/Services/KavloServiceContainer.h"
#include "KavloData/Services/PostHogHTTPTelemetryProvider.h"
#include "KavloData/Services/ProcessInfo.h"
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "KavloData/Supabase/Repositories/SupabaseNotificationRepository.h"
#include "KavloData/Supabase/Repositories/SupabaseSearchRepository.h"
#include "KavloData/Supabase/Repositories/SupabaseTaskRepository.h"
#include "KavloData/Supabase/Services/SupabaseAuthService.h"
#include "KavloData/Supabase/Services/SupabaseProfileRepository.h"
#include "KavloData/Supabase/Services/SupabaseUploadService.h"
#include "KavloData/Supabase/Services/SupabaseWorkspaceRepository.h"
#include "tests/support/KavloTest.h"
#include "tests/support/LoopbackBackend.h"
#include "tests/support/SessionStoreFixture.h"
#include "tests/support/SyncWait.h"

#include <QNetworkAccessManager>
#include <QTest>

using namespace kavlo;
using namespace kavlo::test;

using Environment = QHash<QString, QString>;

namespace {

// Says it is configured and gives no options for any file, so the rows that expect crash reporting
// need no real plist on disk. Everything sent to it is dropped.
class ConfiguredCrashReportingClient final : public CrashReportingClient {
public:
    bool isConfigured() const override { return true; }
    std::optional<CrashReportingOptions> optionsFromFile(const QString &) const override { return std::nullopt; }
    void configure(const CrashReportingOptions &) override { }
    void setUserID(const QString &) override { }
    void setCustomValue(const QString &, const QString &) override { }
    void log(const QString &) override { }
    void record(const std::exception &) override { }
};

//! "preview", "backend" or "scaffold", from the kind of sign-in service the container holds.
QString servicesOf(const KavloServiceContainer &container)
{
    // A dynamic_cast of a null pointer gives null, so a container without a sign-in service falls
    // through to "unknown" instead of crashing the test.
    if (dynamic_cast<MockAuthService *>(container.authService().get()))
        return QStringLiteral("preview");
    if (dynamic_cast<SupabaseAuthService *>(container.authService().get()))
        return QStringLiteral("backend");
    if (dynamic_cast<ScaffoldAuthService *>(container.authService().get()))
        return QStringLiteral("scaffold");
    // No table row expects this word, so a service type not listed above fails the comparison with
    // a readable value.
    return QStringLiteral("unknown");
}

// Calls itself for the members of a composite, so the result spells out the whole tree of
// providers. The word "composite" appears only when that wrapper is really there: a single
// provider held directly gives just "analytics" or "crash".
QString telemetryOf(const std::shared_ptr<KavloTelemetry> &telemetry)
{
    if (dynamic_cast<NoOpKavloTelemetry *>(telemetry.get()))
        return QStringLiteral("noop");
    if (dynamic_cast<PostHogHTTPTelemetryProvider *>(telemetry.get()))
        return QStringLiteral("analytics");
    if (dynamic_cast<FirebaseCrashlyticsTelemetryProvider *>(telemetry.get()))
        return QStringLiteral("crash");
    if (const auto *composite = dynamic_cast<CompositeKavloTelemetry *>(telemetry.get())) {
        QStringList kinds;
        // Keeps the order in which the composite holds its providers, so the order is compared
        // too: analytics before crash gives "composite(analytics,crash)", and the reverse would
        // fail.
        for (const auto &provider : composite->providers())
            kinds.append(telemetryOf(provider));
        return QStringLiteral("composite(%1)").arg(kinds.join(u','));
    }
    return QStringLiteral("unknown");
}

} // namespace

// Qt Test runs the slots in the order they are declared, on one object, so what a test leaves in
// m_session is there for the next. The test that saves a session stands last.
class KavloServiceAssemblyTest final : public QObject {
    Q_OBJECT

    SessionStoreFixture m_session;

    // Builds new network managers, crash client and clock on each call, but hands out the same
    // keychain and settings from m_session. No test here advances the manual clock.
    KavloLiveServiceDependencies dependencies(std::shared_ptr<QNetworkAccessManager> urlSession = nullptr)
    {
        KavloLiveServiceDependencies dependencies;
        // The condition is evaluated before the move, so the pointer is still intact when it is
        // tested. A null argument, the default, gets a manager of its own.
        dependencies.urlSession = urlSession ? std::move(urlSession) : std::make_shared<QNetworkAccessManager>();
        dependencies.keychain = m_session.keychain;
        dependencies.settings = m_session.settings;
        dependencies.analyticsSession = std::make_shared<QNetworkAccessManager>();
        dependencies.crashReportingClient = std::make_shared<ConfiguredCrashReportingClient>();
        dependencies.clock = std::make_shared<ManualClock>();
        return dependencies;
    }

private Q_SLOTS:
    // The settings choose the services and, for the backend services only, the telemetry.
    void decisionTable_data()
    {
        // decisionTable fetches these columns by name and type, so a change here must be made in
        // its QFETCH lines as well.
        QTest::addColumn<Environment>("settings");
        QTest::addColumn<QString>("services");
        QTest::addColumn<QString>("telemetry");

        const Environment backend { { QStringLiteral("KAVLO_SUPABASE_URL"), QStringLiteral("https://p.supabase.co") },
            { QStringLiteral("KAVLO_SUPABASE_ANON_KEY"), QStringLiteral("anon") } };
        const Environment analytics { { QStringLiteral("KAVLO_POSTHOG_API_KEY"), QStringLiteral("phc") },
            { QStringLiteral("KAVLO_POSTHOG_HOST"), QStringLiteral("https://eu.i.posthog.com") } };
        // "yes" has to count as enabled: the crash rows below rely on this entry together with the
        // plist path.
        const Environment crash { { QStringLiteral("KAVLO_CRASHLYTICS_ENABLED"), QStringLiteral("yes") },
            { QStringLiteral("KAVLO_FIREBASE_GOOGLE_SERVICE_INFO_PLIST"), QStringLiteral("Info.plist") } };
        // Takes base by value, so the shared hashes above stay unchanged from row to row. Entries
        // in more replace those of base with the same key. The token argument is the name of a
        // setting, not its value, which is always "tok". For example, with(backend, {}, "live",
        // access) gives four entries: URL, anon key, mode and access token.
        const auto with = [](Environment base, const Environment &more, const QString &mode = QString(),
                              const QString &token = QString(), const QString &scaffold = QString()) {
            base.insert(more);
            // Tests for null rather than empty: a default QString() leaves the key out, while an
            // empty but non-null string would still be inserted.
            if (!mode.isNull())
                base.insert(QStringLiteral("KAVLO_APP_MODE"), mode);
            if (!token.isNull())
                base.insert(token, QStringLiteral("tok"));
            if (!scaffold.isNull())
                base.insert(QStringLiteral("KAVLO_SCAFFOLD_SESSION"), scaffold);
            return base;
        };
        const QString access = QStringLiteral("KAVLO_SUPABASE_ACCESS_TOKEN");
        const QString refresh = QStringLiteral("KAVLO_SUPABASE_REFRESH_TOKEN");

        QTest::newRow("no settings") << Environment() << "preview"
                                     << "noop";
        // The inner call adds analytics and a token while skipping the mode, and the outer one
        // adds crash reporting. Without a mode, none of this may lead away from the preview
        // services.
        QTest::newRow("no mode, everything else set")
            << with(with(backend, analytics, QString(), access), crash) << "preview"
            << "noop";
        QTest::newRow("another mode word")
            << with(with(backend, analytics, QStringLiteral("staging")), crash) << "preview"
            << "noop";
        // The mode word must be matched without regard to case or surrounding spaces, and a token
        // must win over the request for a scaffold session.
        QTest::newRow("live, access token, scaffold asked for")
            << with(backend, {}, QStringLiteral(" LIVE "), access, QStringLiteral("workspace-setup")) << "backend"
            << "noop";
        // A refresh token by itself is enough to win over the scaffold request.
        QTest::newRow("live-scaffold, refresh token only, scaffold asked for")
            << with(backend, {}, QStringLiteral("live-scaffold"), refresh, QStringLiteral("authenticated")) << "backend"
            << "noop";
        QTest::newRow("livescaffold, no tokens, no scaffold session")
            << with(backend, {}, QStringLiteral("LiveScaffold")) << "backend"
            << "noop";
        // A scaffold word that is not recognised must lead to the backend services, not to the
        // scaffold.
        QTest::newRow("live, no tokens, another scaffold word")
            << with(backend, {}, QStringLiteral("live"), QString(), QStringLiteral("signed-in")) << "backend"
            << "noop";
        // The mode alone decides here: even with no URL or key, the container must hold backend
        // services and a live configuration.
        QTest::newRow("live without any backend setting") << with({}, {}, QStringLiteral("live")) << "backend"
                                                          << "noop";
        QTest::newRow("live, no tokens, workspace-setup: the scaffold, whatever telemetry says") << with(
            with(backend, analytics, QStringLiteral("live"), QString(), QStringLiteral("workspace-setup")), crash)
                                                                                                 << "scaffold"
                                                                                                 << "noop";
        QTest::newRow("live, analytics") << with(backend, analytics, QStringLiteral("live")) << "backend"
                                         << "analytics";
        QTest::newRow("live, crash reporting") << with(backend, crash, QStringLiteral("live")) << "backend"
                                               << "crash";
        QTest::newRow("live, both") << with(with(backend, analytics, QStringLiteral("live")), crash) << "backend"
                                    << "composite(analytics,crash)";
        // The second insert replaces the https host in this copy only. Analytics must then drop
        // out while crash reporting stays, and the one remaining provider is expected without a
        // composite around it.
        Environment plainAnalytics = with(with(backend, analytics, QStringLiteral("live")), crash);
        plainAnalytics.insert(QStringLiteral("KAVLO_POSTHOG_HOST"), QStringLiteral("http://eu.i.posthog.com"));
        QTest::newRow("live, analytics over http, crash reporting") << plainAnalytics << "backend"
                                                                    << "crash";
    }
    void decisionTable()
    {
        QFETCH(Environment, settings);
        QFETCH(QString, services);
        QFETCH(QString, telemetry);
        const ProcessInfo processInfo(settings, {});
        const KavloServiceContainer container = KavloServiceContainer::makeDefault(processInfo, dependencies());

        QCOMPARE(servicesOf(container), services);
        QCOMPARE(telemetryOf(container.telemetry()), telemetry);
        const bool preview = services == u"preview";
        // Backend and scaffold containers share one mode value, so the mode separates only the
        // preview from the rest. servicesOf is what tells the other two apart.
        QCOMPARE(container.mode(), preview ? KavloServiceMode::preview : KavloServiceMode::liveScaffold);
        QCOMPARE(container.liveConfiguration().has_value(), !preview);
        // The guard keeps the optional from being dereferenced for preview rows, where the check
        // above expects it to be empty.
        if (!preview)
            QCOMPARE(container.liveConfiguration()->supabaseAnonKey,
                KavloLiveConfiguration::environment(processInfo).supabaseAnonKey);
        // The three capability flags move together: on for preview and backend, off only for the
        // scaffold.
        const bool all = services != u"scaffold";
        QCOMPARE(container.capabilities(), KavloServiceCapabilities(all, all, all));
    }

    void theScaffoldReadsNoSavedSession()
    {
        // Earlier tests built containers over this same keychain, so any calls they caused must be
        // forgotten before this one is built.
        m_session.keychain->clearCalls();
        const auto container = KavloServiceContainer::liveScaffold(
            KavloLiveConfiguration(), KavloScaffoldSessionMode::authenticatedNoWorkspace, dependencies());
        // Lets work queued during construction run first. Without it, a keychain read put off to
        // the event loop would be missed by the check below.
        QCoreApplication::processEvents();
        QVERIFY(m_session.keychain->calls().isEmpty());
        const AuthSession session = syncWait(container.authService()->restoreSession());
        QCOMPARE(session.kind(), AuthSession::Kind::authenticated);
    }

    // Every backend service talks through one client, which starts from the saved session and
    // sends nothing until a service is called.
    void theBackendServicesShareOneClientStartedFromTheSavedSession()
    {
        // Declared before the container, so it is destroyed after it and the server is there for
        // as long as the services are.
        LoopbackBackend backend;
        KavloLiveConfiguration configuration;
        configuration.supabaseURL = backend.baseUrl();
        configuration.supabaseAnonKey = QStringLiteral("anon-key");
        // Saved under the same configuration the container is given below, and waited for, so the
        // session is in place before the client starts.
        syncWait(m_session.makeStore(configuration)
                     ->save({ QStringLiteral("saved-access"), QStringLiteral("saved-refresh") }));
        m_session.keychain->clearCalls();

        // The mode passed is signedOut, yet backend services are expected: the casts to references
        // below throw std::bad_cast for any other type.
        const auto container = KavloServiceContainer::liveScaffold(configuration, KavloScaffoldSessionMode::signedOut,
            dependencies(std::make_shared<QNetworkAccessManager>()));
        QCoreApplication::processEvents();
        QCOMPARE(backend.requestCount(), 0);

        const auto client = dynamic_cast<SupabaseAuthService &>(*container.authService()).client();
        // Must come before the comparisons, since services that all held a null client would
        // compare equal to each other.
        QVERIFY(client);
        QCOMPARE(dynamic_cast<SupabaseProfileRepository &>(*container.profileRepository()).client(), client);
        QCOMPARE(dynamic_cast<SupabaseWorkspaceRepository &>(*container.workspaceRepository()).client(), client);
        QCOMPARE(dynamic_cast<SupabaseTaskRepository &>(*container.taskRepository()).client(), client);
        QCOMPARE(dynamic_cast<SupabaseSearchRepository &>(*container.searchRepository()).client(), client);
        QCOMPARE(dynamic_cast<SupabaseNotificationRepository &>(*container.notificationRepository()).client(), client);
        const auto &uploads = dynamic_cast<SupabaseUploadService &>(*container.uploadService());
        QCOMPARE(uploads.client(), client);
        QCOMPARE(uploads.messageBucketName(), QStringLiteral("message-attachments"));
        QCOMPARE(uploads.taskBucketName(), QStringLiteral("task-attachments"));
        QCOMPARE(uploads.signedURLTTLSeconds(), 3600);
        QCOMPARE(dynamic_cast<SupabaseTaskRepository &>(*container.taskRepository()).fallbackPollingPolicy(),
            TaskFallbackPollingPolicy({ 15, 60, 2 }));

        try {
            syncWait(container.workspaceRepository()->workspaces(QUuid::createUuid()));
        } catch (...) {
            // The double answers 404; only the request matters here.
        }
        // Guards constFirst, which must not be called on an empty list. The check is for at least
        // one request because only the first is examined.
        QVERIFY(backend.requestCount() >= 1);
        // The very first request must already carry the saved token, which shows that the session
        // is loaded before anything is sent.
        const RecordedRequest request = backend.requests().constFirst();
        QCOMPARE(request.header("apikey"), QByteArray("anon-key"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer saved-access"));
    }
};

KAVLO_TEST(KavloServiceAssemblyTest)
#include "KavloServiceAssemblyTest.moc"
