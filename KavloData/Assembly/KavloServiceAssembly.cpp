// The start-up choice of the service container, and the two live assemblies: the backend services
// over one shared live client core, and the local scaffold for a signed-in user without a workspace.

#include "KavloCore/Async/SystemClock.h"
#include "KavloData/Assembly/KavloServiceContainer.h"
#include "KavloData/Configuration/ProcessInfo.h"
#include "KavloData/LiveScaffold/LiveScaffoldWorkspaceStore.h"
#include "KavloData/LiveScaffold/ScaffoldAuthService.h"
#include "KavloData/LiveScaffold/ScaffoldConversationRepository.h"
#include "KavloData/LiveScaffold/ScaffoldCurrentUserStore.h"
#include "KavloData/LiveScaffold/ScaffoldNotificationRepository.h"
#include "KavloData/LiveScaffold/ScaffoldProfileRepository.h"
#include "KavloData/LiveScaffold/ScaffoldSearchRepository.h"
#include "KavloData/LiveScaffold/ScaffoldTaskRepository.h"
#include "KavloData/LiveScaffold/ScaffoldUploadService.h"
#include "KavloData/LiveScaffold/ScaffoldWorkspaceRepository.h"
#include "KavloData/LiveScaffold/ScaffoldWorkspaceSeed.h"
#include "KavloData/Supabase/Account/SupabaseAuthService.h"
#include "KavloData/Supabase/Account/SupabaseProfileRepository.h"
#include "KavloData/Supabase/Chat/SupabaseChatClient.h"
#include "KavloData/Supabase/Chat/SupabaseConversationRepository.h"
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "KavloData/Supabase/Notifications/SupabaseNotificationClient.h"
#include "KavloData/Supabase/Notifications/SupabaseNotificationRepository.h"
#include "KavloData/Supabase/Realtime/SupabaseRealtimeSubscriptionTableSet.h"
#include "KavloData/Supabase/Realtime/SupabaseRealtimeWebSocketTransport.h"
#include "KavloData/Supabase/Search/SupabaseSearchClient.h"
#include "KavloData/Supabase/Search/SupabaseSearchRepository.h"
#include "KavloData/Supabase/Session/KeychainSupabaseSessionStore.h"
#include "KavloData/Supabase/Session/QtKeychainSessionSecurity.h"
#include "KavloData/Supabase/Storage/SupabaseStorageClient.h"
#include "KavloData/Supabase/Storage/SupabaseUploadService.h"
#include "KavloData/Supabase/Tasks/SupabaseTaskClient.h"
#include "KavloData/Supabase/Tasks/SupabaseTaskRepository.h"
#include "KavloData/Supabase/Workspaces/SupabaseWorkspaceClient.h"
#include "KavloData/Supabase/Workspaces/SupabaseWorkspaceRepository.h"
#include "KavloData/Telemetry/KavloTelemetry.h"
#include "KavloData/Telemetry/KavloTelemetryFactory.h"

#include <QNetworkAccessManager>
#include <QSettings>

#include <functional>

namespace kavlo {

namespace {

KavloServiceContainer backendServices(
    const KavloLiveConfiguration &configuration, KavloLiveServiceDependencies dependencies)
{
    const std::shared_ptr<Clock> clock = dependencies.clock ? dependencies.clock : std::make_shared<SystemClock>();
    const std::shared_ptr<QNetworkAccessManager> urlSession
        = dependencies.urlSession ? dependencies.urlSession : std::make_shared<QNetworkAccessManager>();
    auto sessionStore = std::make_unique<KeychainSupabaseSessionStore>(configuration,
        dependencies.settings ? dependencies.settings : std::make_shared<QSettings>(),
        dependencies.keychain ? dependencies.keychain : std::make_shared<QtKeychainSessionSecurity>());

    // One core for every service: it holds the session, so a refresh made for one call serves
    // them all. Making it reads the saved session once and sends nothing. Each repository gets the
    // client of its endpoint area over that core.
    const std::shared_ptr<SupabaseLiveClient> client
        = SupabaseLiveClient::create(configuration, urlSession, std::move(sessionStore), clock);
    const std::shared_ptr<SupabaseWorkspaceClient> workspaceCalls = SupabaseWorkspaceClient::create(client);

    auto conversations = std::make_shared<SupabaseConversationRepository>(SupabaseChatClient::create(client),
        SupabaseRealtimeWebSocketTransport::eventStream(
            client, SupabaseRealtimeSubscriptionTableSet::conversation(), clock),
        ConversationFallbackPollingPolicy { .initialIntervalSeconds = 10,
            .maxIntervalSeconds = 60,
            .multiplier = 2,
            .connectedReconciliationIntervalSeconds = 10,
            .skipConnectedReconciliationWhenApplicationInactive = true },
        clock, std::move(dependencies.isApplicationActive));
    auto tasks = std::make_shared<SupabaseTaskRepository>(SupabaseTaskClient::create(client),
        SupabaseRealtimeWebSocketTransport::eventStream(client, SupabaseRealtimeSubscriptionTableSet::tasks(), clock),
        TaskFallbackPollingPolicy { .initialIntervalSeconds = 15, .maxIntervalSeconds = 60, .multiplier = 2 }, clock);
    auto notifications = std::make_shared<SupabaseNotificationRepository>(SupabaseNotificationClient::create(client),
        SupabaseRealtimeWebSocketTransport::eventStream(
            client, SupabaseRealtimeSubscriptionTableSet::notifications(), clock),
        clock);

    KavloTelemetryDependencies telemetryDependencies;
    telemetryDependencies.analyticsSession = std::move(dependencies.analyticsSession);
    telemetryDependencies.crashReportingClient = std::move(dependencies.crashReportingClient);
    telemetryDependencies.clock = clock;

    return KavloServiceContainer(KavloServiceMode::liveScaffold, configuration,
        KavloServiceCapabilities(true, true, true), std::make_shared<SupabaseAuthService>(client),
        std::make_shared<SupabaseProfileRepository>(workspaceCalls),
        std::make_shared<SupabaseWorkspaceRepository>(workspaceCalls), std::move(conversations), std::move(tasks),
        std::make_shared<SupabaseSearchRepository>(SupabaseSearchClient::create(client)), std::move(notifications),
        std::make_shared<SupabaseUploadService>(SupabaseStorageClient::create(client),
            QStringLiteral("message-attachments"), QStringLiteral("task-attachments"), 3600, clock),
        KavloTelemetryFactory::make(KavloServiceMode::liveScaffold, configuration, std::move(telemetryDependencies)),
        client->reachability());
}

// Nothing of this branch leaves the process: no client is made, no saved session is read, and the
// telemetry drops everything whatever the settings say.
KavloServiceContainer scaffoldServices(const KavloLiveConfiguration &configuration, std::shared_ptr<Clock> clock)
{
    if (!clock)
        clock = std::make_shared<SystemClock>();
    const UserProfile &user = ScaffoldWorkspaceSeed::currentUser();
    const auto userStore = std::make_shared<ScaffoldCurrentUserStore>(user);
    const auto store = std::make_shared<LiveScaffoldWorkspaceStore>(userStore, user.id(), std::move(clock));
    return KavloServiceContainer(KavloServiceMode::liveScaffold, configuration,
        KavloServiceCapabilities(false, false, false), std::make_shared<ScaffoldAuthService>(userStore),
        std::make_shared<ScaffoldProfileRepository>(userStore), std::make_shared<ScaffoldWorkspaceRepository>(store),
        std::make_shared<ScaffoldConversationRepository>(store), std::make_shared<ScaffoldTaskRepository>(store),
        std::make_shared<ScaffoldSearchRepository>(), std::make_shared<ScaffoldNotificationRepository>(),
        std::make_shared<ScaffoldUploadService>(), std::make_shared<NoOpKavloTelemetry>());
}

} // namespace

KavloServiceContainer KavloServiceContainer::makeDefault(
    const ProcessInfo &processInfo, KavloLiveServiceDependencies dependencies)
{
    // All three are read whatever the mode, so every setting is read exactly once per start.
    const auto mode = environment<KavloServiceMode>(processInfo);
    const KavloLiveConfiguration configuration = KavloLiveConfiguration::environment(processInfo);
    const auto sessionMode = environment<KavloScaffoldSessionMode>(processInfo);
    if (mode == KavloServiceMode::liveScaffold)
        return liveScaffold(configuration, sessionMode, std::move(dependencies));
    return preview(std::move(dependencies.clock));
}

KavloServiceContainer KavloServiceContainer::liveScaffold(const KavloLiveConfiguration &configuration,
    KavloScaffoldSessionMode sessionMode, KavloLiveServiceDependencies dependencies)
{
    // Configured tokens always mean the real backend; without them the scaffold is used only when
    // asked for. A backend that is not configured still gets the backend services: its client
    // answers the first session restore with "signed out" and the user meets the sign-in gate.
    if (configuration.hasSupabaseSessionCredentials()
        || sessionMode != KavloScaffoldSessionMode::authenticatedNoWorkspace)
        return backendServices(configuration, std::move(dependencies));
    return scaffoldServices(configuration, std::move(dependencies.clock));
}

} // namespace kavlo
