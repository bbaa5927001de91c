/*
 * Puts a complete set of services into one container value. The preview path first creates a mock
 * store, then hands that one store to the seven services that need it; the upload service stands
 * apart and gets only the clock. The constructor takes whatever set it is given, so the choice of
 * services lies wholly with the function that calls it.
 */
#include "KavloData/Assembly/KavloServiceContainer.h"

#include "KavloCore/Services/BackendReachability.h"
#include "KavloData/Mock/KavloMockStore.h"
#include "KavloData/Mock/MockAuthService.h"
#include "KavloData/Mock/MockConversationRepository.h"
#include "KavloData/Mock/MockNotificationRepository.h"
#include "KavloData/Mock/MockProfileRepository.h"
#include "KavloData/Mock/MockSearchRepository.h"
#include "KavloData/Mock/MockTaskRepository.h"
#include "KavloData/Mock/MockUploadService.h"
#include "KavloData/Mock/MockWorkspaceRepository.h"
#include "KavloData/Telemetry/KavloTelemetry.h"

namespace kavlo {

// Moves each argument into its member and checks nothing: a null service is kept as null, and
// agreement between mode, live configuration and capabilities is up to the caller.
KavloServiceContainer::KavloServiceContainer(KavloServiceMode mode,
    std::optional<KavloLiveConfiguration> liveConfiguration, KavloServiceCapabilities capabilities,
    std::shared_ptr<AuthService> authService, std::shared_ptr<ProfileRepository> profileRepository,
    std::shared_ptr<WorkspaceRepository> workspaceRepository,
    std::shared_ptr<ConversationRepository> conversationRepository, std::shared_ptr<TaskRepository> taskRepository,
    std::shared_ptr<SearchRepository> searchRepository, std::shared_ptr<NotificationRepository> notificationRepository,
    std::shared_ptr<UploadService> uploadService, std::shared_ptr<KavloTelemetry> telemetry,
    std::shared_ptr<BackendReachability> backendReachability)
    : m_mode(mode)
    , m_liveConfiguration(std::move(liveConfiguration))
    , m_capabilities(capabilities)
    , m_authService(std::move(authService))
    , m_profileRepository(std::move(profileRepository))
    , m_workspaceRepository(std::move(workspaceRepository))
    , m_conversationRepository(std::move(conversationRepository))
    , m_taskRepository(std::move(taskRepository))
    , m_searchRepository(std::move(searchRepository))
    , m_notificationRepository(std::move(notificationRepository))
    , m_uploadService(std::move(uploadService))
    , m_telemetry(std::move(telemetry))
    , m_backendReachability(std::move(backendReachability))
{
}

KavloServiceContainer KavloServiceContainer::preview(std::shared_ptr<Clock> clock)
{
    // One fresh store for all seven store-backed services, so a change made through one is seen
    // through the others; nothing is shared with an earlier preview container.
    const std::shared_ptr<KavloMockStore> store = KavloMockStore::preview(clock);
    // A given clock also drives the uploads, so a test that passes its own controls store and
    // uploads together. Without one, the upload service's default constructor is used.
    std::shared_ptr<UploadService> uploadService
        = clock ? std::make_shared<MockUploadService>(clock) : std::make_shared<MockUploadService>();
    // The last constructor parameter, the reachability object, is left out and so stays null; code
    // that asks a preview container for it must expect that.
    return KavloServiceContainer(KavloServiceMode::preview, std::nullopt, KavloServiceCapabilities(true, true, true),
        std::make_shared<MockAuthService>(store, true), std::make_shared<MockProfileRepository>(store),
        std::make_shared<MockWorkspaceRepository>(store), std::make_shared<MockConversationRepository>(store),
        std::make_shared<MockTaskRepository>(store), std::make_shared<MockSearchRepository>(store),
        std::make_shared<MockNotificationRepository>(store), std::move(uploadService),
        std::make_shared<NoOpKavloTelemetry>());
}

} // namespace kavlo
