/*
 * Builds the service container from different settings and checks which services and telemetry it
 * holds, and what those services send. The decision table passes settings through ProcessInfo to
 * makeDefault(), two tests give a configuration to a loopback backend through liveScaffold(), and
 * the rest check the scaffold's sign-in and the pausing of chat reads in the background. Every
 * container gets its dependencies from one helper, which takes keychain and settings from a shared
 * fixture and supplies a clock that moves when a test advances it. The order of steps matters: a
 * saved session must exist before the container is built, and backend replies before the streams
 * that read them are opened.
 */
#include "KavloCore/Async/ManualClock.h"
#include "KavloCore/Services/AuthService.h"
#include "KavloCore/Services/WorkspaceRepository.h"
#include "KavloData/Assembly/KavloServiceContainer.h"
#include "KavloData/Configuration/ProcessInfo.h"
#include "KavloData/LiveScaffold/ScaffoldAuthService.h"
#include "KavloData/Mock/MockAuthService.h"
#include "KavloData/Supabase/Account/SupabaseAuthService.h"
#include "KavloData/Supabase/Account/SupabaseProfileRepository.h"
#include "KavloData/Supabase/Chat/SupabaseConversationRepository.h"
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "KavloData/Supabase/Notifications/SupabaseNotificationRepository.h"
#include "KavloData/Supabase/Realtime/SupabaseRealtimeSubscriptionTableSet.h"
#include "KavloData/Supabase/Search/SupabaseSearchRepository.h"
#include "KavloData/Supabase/Storage/SupabaseUploadService.h"
#include "KavloData/Supabase/Tasks/SupabaseTaskRepository.h"
#include "KavloData/Supabase/Workspaces/SupabaseWorkspaceRepository.h"
#include "KavloData/Telemetry/CompositeKavloTelemetry.h"
#include "KavloData/Telemetry/CrashReportingClient.h"
#include "KavloData/Telemetry/FirebaseCrashlyticsTelemetryProvider.h"
#include "KavloData/Telemetry/PostHogHTTPTelemetryProvider.h"
#include "tests/KavloData/Supabase/Realtime/RealtimeTestSupport.h"
#include "tests/KavloData/Supabase/Realtime/StreamCollector.h"
#include "tests/KavloData/Telemetry/TelemetryKind.h"
#include "tests/support/ChatTablesDouble.h"
#include "tests/support/KavloTest.h"
#include "tests/support/LoopbackBackend.h"
#include "tests/support/SessionStoreFixture.h"
#include "tests/support/SyncWait.h"
#include "tests/support/WorkspaceDataCallRows.h"

#include <QNetworkAccessManager>
#include <QTest>

#include <nlohmann/json.hpp>

namespace KavloServiceAssemblySuite {

using namespace kavlo;
using namespace kavlo::test;

using Environment = QHash<QString, QString>;

namespace {

// Reports itself as configured and drops whatever it is given. The table rows that expect crash
// telemetry depend on isConfigured() being true, because this client never yields options from a
// file.
class ConfiguredCrashReportingClient final : public CrashReportingClient {
public:
    bool isConfigured() const override { return true; }
    // Returns nothing for any path, so the "Info.plist" named in the table's settings need not
    // exist on disk.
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
    // A pointer cast gives null when the type does not match, so a mismatch falls through to the
    // next kind instead of throwing.
    if (dynamic_cast<MockAuthService *>(container.authService().get()))
        return QStringLiteral("preview");
    if (dynamic_cast<SupabaseAuthService *>(container.authService().get()))
        return QStringLiteral("backend");
    if (dynamic_cast<ScaffoldAuthService *>(container.authService().get()))
        return QStringLiteral("scaffold");
    // No table row expects this word, so a sign-in service of another kind, or a null one, fails
    // the comparison and shows "unknown" in the message.
    return QStringLiteral("unknown");
}

} // namespace

// The session fixture is a member and no init() slot resets it, so what one test saves or records
// there is still present for later tests on the same object. A test that judges keychain calls
// therefore has to clear the record first, and a new test must not assume an empty keychain.
class KavloServiceAssemblyTest final : public QObject {
    Q_OBJECT

    SessionStoreFixture m_session;

    // Returns a new set on each call, but keychain and settings come from the fixture and are the
    // same objects every time. That is how a session saved by a test reaches a container built
    // afterwards. Without an argument, or with a null one, a new network manager is made for the
    // backend requests.
    KavloLiveServiceDependencies dependencies(std::shared_ptr<QNetworkAccessManager> urlSession = nullptr)
    {
        KavloLiveServiceDependencies dependencies;
        dependencies.urlSession = urlSession ? std::move(urlSession) : std::make_shared<QNetworkAccessManager>();
        dependencies.keychain = m_session.keychain;
        dependencies.settings = m_session.settings;
        // Analytics gets a network manager of its own, apart from the one for backend requests.
        dependencies.analyticsSession = std::make_shared<QNetworkAccessManager>();
        dependencies.crashReportingClient = std::make_shared<ConfiguredCrashReportingClient>();
        // The type matters beyond this function: the conversation stream test casts this pointer
        // back to ManualClock without a check, so another clock class here would make that cast
        // invalid.
        dependencies.clock = std::make_shared<ManualClock>();
        return dependencies;
    }

private Q_SLOTS:
    // The settings choose the services and, for the backend services only, the telemetry.
    void decisionTable_data()
    {
        QTest::addColumn<Environment>("settings");
        QTest::addColumn<QString>("services");
        // String literals streamed into a row are stored as QString, which is why these two
        // columns have that type. Each row must supply its values in the order in which the
        // columns are added.
        QTest::addColumn<QString>("telemetry");

        const Environment backend { { QStringLiteral("KAVLO_SUPABASE_URL"), QStringLiteral("https://p.supabase.co") },
            { QStringLiteral("KAVLO_SUPABASE_ANON_KEY"), QStringLiteral("anon") } };
        const Environment analytics { { QStringLiteral("KAVLO_POSTHOG_API_KEY"), QStringLiteral("phc") },
            { QStringLiteral("KAVLO_POSTHOG_HOST"), QStringLiteral("https://eu.i.posthog.com") } };
        const Environment crash { { QStringLiteral("KAVLO_CRASHLYTICS_ENABLED"), QStringLiteral("yes") },
            { QStringLiteral("KAVLO_FIREBASE_GOOGLE_SERVICE_INFO_PLIST"), QStringLiteral("Info.plist") } };
        // Takes the base by value, so the shared hashes above stay unchanged between rows. A null
        // string leaves its key out, while an empty but non-null one would still insert it. The
        // token argument is the name of a key, and its value is always "tok". For example, backend
        // with " LIVE ", the access token name and "workspace-setup" gives five entries: URL, anon
        // key, mode, token and scaffold session.
        const auto with = [](Environment base, const Environment &more, const QString &mode = QString(),
                              const QString &token = QString(), const QString &scaffold = QString()) {
            // Entries of the second hash replace those of the base that have the same key.
            base.insert(more);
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
        // The outer call adds the crash settings and no mode, so the result has seven entries and
        // no KAVLO_APP_MODE. Backend address, token and telemetry settings together do not bring
        // in live services without it.
        QTest::newRow("no mode, everything else set")
            << with(with(backend, analytics, QString(), access), crash) << "preview"
            << "noop";
        QTest::newRow("another mode word")
            << with(with(backend, analytics, QStringLiteral("staging")), crash) << "preview"
            << "noop";
        // The blanks and capitals are deliberate input: the mode word has to match regardless of
        // both. A token also takes precedence over the scaffold session, so the result is the
        // backend.
        QTest::newRow("live, access token, scaffold asked for")
            << with(backend, {}, QStringLiteral(" LIVE "), access, QStringLiteral("workspace-setup")) << "backend"
            << "noop";
        // A refresh token alone is enough to outrank the scaffold session.
        QTest::newRow("live-scaffold, refresh token only, scaffold asked for")
            << with(backend, {}, QStringLiteral("live-scaffold"), refresh, QStringLiteral("authenticated")) << "backend"
            << "noop";
        // Despite its name, this mode does not select the scaffold services by itself. That takes
        // a recognised scaffold session word and no tokens.
        QTest::newRow("livescaffold, no tokens, no scaffold session")
            << with(backend, {}, QStringLiteral("LiveScaffold")) << "backend"
            << "noop";
        // An unrecognised session word counts as no request for the scaffold, so the backend is
        // chosen rather than an error or the preview.
        QTest::newRow("live, no tokens, another scaffold word")
            << with(backend, {}, QStringLiteral("live"), QString(), QStringLiteral("signed-in")) << "backend"
            << "noop";
        // Missing address and key do not fall back to the preview: the mode alone decides, and the
        // container must still hold a live configuration.
        QTest::newRow("live without any backend setting") << with({}, {}, QStringLiteral("live")) << "backend"
                                                          << "noop";
        // Differs from the "live, both" row by the scaffold session key alone, so that one entry
        // changes the services and also silences both telemetry providers.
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
        Environment plainAnalytics = with(with(backend, analytics, QStringLiteral("live")), crash);
        // Replaces the https address already in the hash. Analytics must drop out over plain http
        // while crash reporting stays, and the single provider left is expected bare, not wrapped
        // in a composite.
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
        QCOMPARE(telemetryKind(container.telemetry()), telemetry);
        // The mode cannot tell backend from scaffold, as both report liveScaffold and both hold a
        // live configuration. The services column is what separates them.
        const bool preview = services == u"preview";
        QCOMPARE(container.mode(), preview ? KavloServiceMode::preview : KavloServiceMode::liveScaffold);
        // Must come before the key comparison: QCOMPARE leaves the function on failure, so the
        // optional is not dereferenced when it is empty.
        QCOMPARE(container.liveConfiguration().has_value(), !preview);
        if (!preview)
            QCOMPARE(container.liveConfiguration()->supabaseAnonKey,
                KavloLiveConfiguration::environment(processInfo).supabaseAnonKey);
        // Capabilities are all or nothing here: preview and backend have all three, the scaffold
        // none.
        const bool all = services != u"scaffold";
        QCOMPARE(container.capabilities(), KavloServiceCapabilities(all, all, all));
        // Only the backend services have requests whose answers tell that the backend was reached.
        QCOMPARE(container.backendReachability() != nullptr, services == u"backend");
    }

    void theScaffoldReadsNoSavedSession()
    {
        // Earlier tests may have used the same keychain, so the record starts empty and any call
        // found below belongs to this container.
        m_session.keychain->clearCalls();
        const auto container = KavloServiceContainer::liveScaffold(
            KavloLiveConfiguration(), KavloScaffoldSessionMode::authenticatedNoWorkspace, dependencies());
        // Lets queued work run first; a keychain read posted to the event loop during construction
        // would otherwise go unnoticed.
        QCoreApplication::processEvents();
        QVERIFY(m_session.keychain->calls().isEmpty());
        // The session kind comes from the scaffold mode passed above, as the keychain has not been
        // consulted up to this point.
        const AuthSession session = syncWait(container.authService()->restoreSession());
        QCOMPARE(session.kind(), AuthSession::Kind::authenticated);
    }

    // Every backend service talks through one client, which starts from the saved session and
    // sends nothing until a service is called.
    void theBackendServicesShareOneClientStartedFromTheSavedSession()
    {
        LoopbackBackend backend;
        KavloLiveConfiguration configuration;
        configuration.supabaseURL = backend.baseUrl();
        configuration.supabaseAnonKey = QStringLiteral("anon-key");
        // Saved before the container exists, and through a store made from the same configuration.
        // The configuration itself is given no access token, so "saved-access" in the request
        // checked at the end shows that the saved session was used.
        syncWait(m_session.makeStore(configuration)
                     ->save({ QStringLiteral("saved-access"), QStringLiteral("saved-refresh") }));
        m_session.keychain->clearCalls();

        const auto container = KavloServiceContainer::liveScaffold(configuration, KavloScaffoldSessionMode::signedOut,
            dependencies(std::make_shared<QNetworkAccessManager>()));
        QCoreApplication::processEvents();
        // Checked after pending events have run, so requests queued during construction would
        // count as well.
        QCOMPARE(backend.requestCount(), 0);

        // A cast to a reference throws std::bad_cast on the wrong type, so a wrongly assembled
        // service fails the test instead of leading to a null pointer. The casts below work the
        // same way.
        const auto client = dynamic_cast<SupabaseAuthService &>(*container.authService()).client();
        QVERIFY(client);
        // What the services' answers tell of the backend is the core's word.
        QCOMPARE(container.backendReachability(), client->reachability());
        // Every area client runs over the one core the sign-in uses.
        QCOMPARE(dynamic_cast<SupabaseProfileRepository &>(*container.profileRepository()).client()->core(), client);
        QCOMPARE(
            dynamic_cast<SupabaseWorkspaceRepository &>(*container.workspaceRepository()).client()->core(), client);
        QCOMPARE(dynamic_cast<SupabaseTaskRepository &>(*container.taskRepository()).client()->core(), client);
        QCOMPARE(dynamic_cast<SupabaseSearchRepository &>(*container.searchRepository()).client()->core(), client);
        QCOMPARE(dynamic_cast<SupabaseNotificationRepository &>(*container.notificationRepository()).client()->core(),
            client);
        const auto &uploads = dynamic_cast<SupabaseUploadService &>(*container.uploadService());
        QCOMPARE(uploads.client()->core(), client);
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
        // Also guards the next line, since constFirst() needs a list that is not empty. The count
        // is a lower bound because just the first request's headers are examined.
        QVERIFY(backend.requestCount() >= 1);
        const RecordedRequest request = backend.requests().constFirst();
        // The two headers carry different credentials: the anon key identifies the project, and
        // the bearer token is that of the saved session.
        QCOMPARE(request.header("apikey"), QByteArray("anon-key"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer saved-access"));
    }

    // The three change streams each run on a transport of their own, over disjoint tables.
    void eachChangeStreamHasItsOwnTransport()
    {
        LoopbackBackend backend;
        KavloLiveConfiguration configuration;
        configuration.supabaseURL = backend.baseUrl();
        configuration.supabaseAnonKey = QStringLiteral("anon-key");
        configuration.supabaseAccessToken = QStringLiteral("configured-access");
        const auto container = KavloServiceContainer::liveScaffold(configuration, KavloScaffoldSessionMode::signedOut,
            dependencies(std::make_shared<QNetworkAccessManager>()));
        QCoreApplication::processEvents();
        // Building the container must not open a socket; the sockets counted later come from the
        // three streams requested below.
        QCOMPARE(backend.webSocketCount(), 0);

        // The streams read the signed-in user and their first rows before they connect.
        backend.on("GET", "/auth/v1/user")
            .reply(200, "{\"id\":\"a1b2c3d4-0000-4000-8000-0000000000aa\",\"email\":\"dana@example.com\"}");
        for (const char *table : { "/rest/v1/tasks", "/rest/v1/conversations", "/rest/v1/workspace_memberships" })
            backend.on("GET", table).reply(200, "[]");
        backend.on("POST", "/rest/v1/rpc/workspace_chat_version").reply(200, "1");

        const QUuid workspaceID = QUuid::createUuid();
        auto conversationEvents = container.conversationRepository()->conversationEvents(workspaceID);
        auto taskEvents = container.taskRepository()->taskEvents(workspaceID);
        auto notificationEvents = container.notificationRepository()->notificationEvents(workspaceID);
        // Three sockets for three streams: if two streams shared a transport, the third would not
        // appear and this wait would fail.
        QVERIFY(backend.waitForWebSockets(3));

        QList<QStringList> subscriptions;
        for (int socket = 0; socket < 3; ++socket) {
            // The join is looked for among the frames received so far, so this wait must come
            // before reading them.
            QVERIFY(backend.waitForWebSocketBinaryFrames(socket, 2));
            for (const QByteArray &frame : backend.webSocketBinaryFrames(socket)) {
                // With exceptions turned off, a frame that is not JSON gives a discarded value,
                // which is not an object and is skipped. The object test has to stay first,
                // because value() throws on other kinds.
                const nlohmann::json message = nlohmann::json::parse(frame.begin(), frame.end(), nullptr, false);
                if (!message.is_object() || message.value("event", "") != "phx_join")
                    continue;
                QStringList tables;
                // Lookup on a const JSON value does not create missing keys, so this relies on
                // each join carrying payload, config and postgres_changes.
                for (const auto &change : message["payload"]["config"]["postgres_changes"])
                    tables.append(QString::fromStdString(change.value("table", "")));
                // One list is added per join, so a second join on a socket would make a fourth
                // list and fail the comparison.
                subscriptions.append(tables);
            }
        }
        // Sockets may connect in any order, so the lists are sorted by their table names and the
        // expected lists must stand in that same order. The tables inside a list are not sorted,
        // so their order is part of the check.
        std::sort(subscriptions.begin(), subscriptions.end());
        QCOMPARE(subscriptions,
            QList<QStringList>({
                SupabaseRealtimeSubscriptionTableSet::conversation(),
                SupabaseRealtimeSubscriptionTableSet::notifications(),
                SupabaseRealtimeSubscriptionTableSet::tasks(),
            }));
        QCOMPARE(
            dynamic_cast<SupabaseConversationRepository &>(*container.conversationRepository()).fallbackPollingPolicy(),
            ConversationFallbackPollingPolicy({ 10, 60, 2, 10, true }));
    }

    // The conversation stream of the assembled backend services asks the program's predicate
    // before each reconciliation: in the background it reads no chat version at all.
    void theConversationStreamReconcilesOnlyWhileTheProgramIsActive()
    {
        LoopbackBackend backend;
        const QUuid workspace = testID(1);
        // The small numbers here and in the rows have to agree: 1 is the workspace whose events
        // are requested, and 10 is the conversation that the typing frames name.
        ChatTablesDouble tables(backend, testID(90));
        tables.workspaceMemberships.push_back(membershipRowJSON(std::nullopt, 1, 90));
        tables.conversations.push_back(conversationRowJSON(10, 1, "general"));
        const ProcessInfo processInfo(
            { { QStringLiteral("KAVLO_APP_MODE"), QStringLiteral("live") },
                { QStringLiteral("KAVLO_SUPABASE_URL"), backend.baseUrl().toString() },
                { QStringLiteral("KAVLO_SUPABASE_ANON_KEY"), QStringLiteral("anon-key") },
                { QStringLiteral("KAVLO_SUPABASE_ACCESS_TOKEN"), QStringLiteral("access-token") } },
            {});
        // Shared between the test and the predicate, which holds its own reference. The test can
        // thus flip the value after the dependencies have moved into the container.
        auto active = std::make_shared<bool>(false);
        KavloLiveServiceDependencies live = dependencies();
        live.isApplicationActive = [active] { return *active; };
        // Taken before the dependencies are moved away on the next line; the test needs the same
        // clock that the services run on.
        const auto clock = std::static_pointer_cast<ManualClock>(live.clock);
        const KavloServiceContainer container = KavloServiceContainer::makeDefault(processInfo, std::move(live));

        StreamCollector<ConversationEvent> events(container.conversationRepository()->conversationEvents(workspace));
        QVERIFY(backend.waitForWebSockets(1));
        // Waits for what the client sends after connecting, so that the join reply does not arrive
        // ahead of the join.
        QVERIFY(backend.waitForWebSocketBinaryFrames(0, 2));
        backend.sendBinary(0, joinOkFrame());
        // A typing change needs no read: once it is out, everything sent before it was handled.
        int barriers = 0;
        // Sends a typing change and waits up to five seconds for its event to come out of the
        // stream, returning false if it does not. Each call uses a new user, 5001 for the first
        // and 5002 for the next, so an event left from an earlier call cannot satisfy a later one.
        const auto barrier = [&] {
            const std::string user = rowID(5000 + ++barriers);
            backend.sendBinary(0,
                postgresChangeFrame(
                    "conversation_typing_states", "INSERT", { { "conversation_id", rowID(10) }, { "user_id", user } }));
            return ::kavlo::test::waitFor(
                [&] {
                    const QList<ConversationEvent> &seen = events.values();
                    return std::any_of(seen.cbegin(), seen.cend(), [&](const ConversationEvent &event) {
                        return event.kind() == ConversationEvent::Kind::typingStateChanged
                            && lowercaseUUIDString(event.userID()).toStdString() == user;
                    });
                },
                5000);
        };
        // Completes the start of the stream before anything is counted.
        QVERIFY(barrier());
        // Counts anew on every call, so the same lambda serves for the baseline and for the later
        // checks.
        const auto versionReads
            = [&] { return backend.requests("POST", u"/rest/v1/rpc/workspace_chat_version").size(); };

        // Opening the stream may already have read the version, so the checks compare against this
        // baseline rather than zero.
        const qsizetype before = versionReads();
        // Thirty seconds pass in three steps, with a barrier after each so that a read started by
        // that step has time to show up.
        for (int tick = 0; tick < 3; ++tick) {
            clock->advance(std::chrono::seconds(10));
            QVERIFY(barrier());
        }
        QCOMPARE(versionReads(), before);

        *active = true;
        // One more interval with the program active must add exactly one read: the three intervals
        // skipped in the background are not made up for.
        clock->advance(std::chrono::seconds(10));
        QVERIFY(barrier());
        QCOMPARE(versionReads(), before + 1);
    }
};

KAVLO_TEST(KavloServiceAssemblyTest)

} // namespace KavloServiceAssemblySuite
#include "KavloServiceAssemblyTest.moc"
