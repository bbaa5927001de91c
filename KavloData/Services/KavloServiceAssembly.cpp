// The start-up choice of the service container, and the two live assemblies: the backend services
// over one shared live client, and the local scaffold for a signed-in user without a workspace.

#include "KavloCore/Async/SystemClock.h"
#include "KavloCore/Services/ConversationRepository.h"
#include "KavloCore/Services/RepositoryOperationUnsupportedError.h"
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
#include "KavloData/Services/KavloServiceContainer.h"
#include "KavloData/Services/KavloTelemetry.h"
#include "KavloData/Services/KavloTelemetryFactory.h"
#include "KavloData/Services/ProcessInfo.h"
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "KavloData/Supabase/Repositories/SupabaseNotificationRepository.h"
#include "KavloData/Supabase/Repositories/SupabaseSearchRepository.h"
#include "KavloData/Supabase/Repositories/SupabaseTaskRepository.h"
#include "KavloData/Supabase/Services/SupabaseAuthService.h"
#include "KavloData/Supabase/Services/SupabaseProfileRepository.h"
#include "KavloData/Supabase/Services/SupabaseUploadService.h"
#include "KavloData/Supabase/Services/SupabaseWorkspaceRepository.h"
#include "KavloData/Supabase/Session/KeychainSupabaseSessionStore.h"
#include "KavloData/Supabase/Session/QtKeychainSessionSecurity.h"

#include <QNetworkAccessManager>
#include <QSettings>

namespace kavlo {

namespace {

// WORKAROUND: the live conversation repository and its realtime transport are not part of this
// build yet. Until they are, the backend services answer every conversation call with an error
// that says so, and the change stream ends with it, so the application shows the reason instead of
// an empty chat. Remove once the live conversation repository is wired in below.
class UnavailableLiveConversationRepository final : public ConversationRepository {
public:
    QCoro::Task<QList<Conversation>> conversations(QUuid) override { co_return unavailable<QList<Conversation>>(); }
    QCoro::Task<Conversation> createChannel(QUuid, ChannelDraft) override { co_return unavailable<Conversation>(); }
    QCoro::Task<Conversation> updateChannel(QUuid, QUuid, ChannelDraft) override
    {
        co_return unavailable<Conversation>();
    }
    QCoro::Task<Conversation> openDirectMessage(QUuid, QList<QUuid>) override { co_return unavailable<Conversation>(); }
    QCoro::Task<QList<Message>> messages(QUuid) override { co_return unavailable<QList<Message>>(); }
    QCoro::Task<MessagePage> messagesPage(QUuid, std::optional<Timestamp>, int) override
    {
        co_return unavailable<MessagePage>();
    }
    QCoro::Task<Message> sendMessage(MessageDraft, QUuid, QUuid) override { co_return unavailable<Message>(); }
    QCoro::Task<> markConversationRead(QUuid, QUuid) override
    {
        unavailable<void>();
        co_return;
    }
    AsyncStream<ConversationEvent> conversationEvents(QUuid) override
    {
        auto [stream, continuation] = AsyncStream<ConversationEvent>::makeStream();
        continuation.finish(std::make_exception_ptr(error()));
        return std::move(stream);
    }

private:
    static RepositoryOperationUnsupportedError error()
    {
        return RepositoryOperationUnsupportedError::unsupportedOperation(QStringLiteral("Live conversations"));
    }
    template <typename T> [[noreturn]] static T unavailable() { throw error(); }
};

KavloServiceContainer backendServices(
    const KavloLiveConfiguration &configuration, KavloLiveServiceDependencies dependencies)
{
    const std::shared_ptr<Clock> clock = dependencies.clock ? dependencies.clock : std::make_shared<SystemClock>();
    const std::shared_ptr<QNetworkAccessManager> urlSession
        = dependencies.urlSession ? dependencies.urlSession : std::make_shared<QNetworkAccessManager>();
    auto sessionStore = std::make_unique<KeychainSupabaseSessionStore>(configuration,
        dependencies.settings ? dependencies.settings : std::make_shared<QSettings>(),
        dependencies.keychain ? dependencies.keychain : std::make_shared<QtKeychainSessionSecurity>());

    // One client for every service: it holds the session, so a refresh made for one call serves
    // them all. Making it reads the saved session once and sends nothing.
    const std::shared_ptr<SupabaseLiveClient> client
        = SupabaseLiveClient::create(configuration, urlSession, std::move(sessionStore), clock);

    std::shared_ptr<ConversationRepository> conversations = std::make_shared<UnavailableLiveConversationRepository>();
    // No stream function: the task repository opens its own realtime transport on the client.
    auto tasks = std::make_shared<SupabaseTaskRepository>(client, nullptr,
        TaskFallbackPollingPolicy { .initialIntervalSeconds = 15, .maxIntervalSeconds = 60, .multiplier = 2 }, clock);

    KavloTelemetryDependencies telemetryDependencies;
    telemetryDependencies.analyticsSession = std::move(dependencies.analyticsSession);
    telemetryDependencies.crashReportingClient = std::move(dependencies.crashReportingClient);
    telemetryDependencies.clock = clock;

    return KavloServiceContainer(KavloServiceMode::liveScaffold, configuration,
        KavloServiceCapabilities(true, true, true), std::make_shared<SupabaseAuthService>(client),
        std::make_shared<SupabaseProfileRepository>(client), std::make_shared<SupabaseWorkspaceRepository>(client),
        std::move(conversations), std::move(tasks), std::make_shared<SupabaseSearchRepository>(client),
        std::make_shared<SupabaseNotificationRepository>(client),
        std::make_shared<SupabaseUploadService>(
            client, QStringLiteral("message-attachments"), QStringLiteral("task-attachments"), 3600, clock),
        KavloTelemetryFactory::make(KavloServiceMode::liveScaffold, configuration, std::move(telemetryDependencies)));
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
