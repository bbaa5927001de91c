#pragma once
//! The one value through which the application reaches its backend: the mode, the live settings,
//! the capabilities, the eight services and the telemetry.

#include "KavloData/Configuration/KavloLiveConfiguration.h"
#include "KavloData/Configuration/KavloScaffoldSessionMode.h"
#include "KavloData/Configuration/KavloServiceCapabilities.h"
#include "KavloData/Configuration/KavloServiceMode.h"

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QSettings;

namespace kavlo {

class AuthService;
class BackendReachability;
class Clock;
class ConversationRepository;
class CrashReportingClient;
class KavloTelemetry;
class KeychainSessionSecurity;
class NotificationRepository;
class ProcessInfo;
class ProfileRepository;
class SearchRepository;
class TaskRepository;
class UploadService;
class WorkspaceRepository;

//! What the live assembly connects to. Every member left empty takes its production default, so
//! the program passes nothing and tests point the services at the loopback double, an in-memory
//! secret store and a temporary settings file. Nothing is contacted while the services are built.
struct KavloLiveServiceDependencies {
    //! The network manager shared by the live client, its services and the realtime transports.
    //! Default: a new manager.
    std::shared_ptr<QNetworkAccessManager> urlSession;
    //! The secret store of the saved session. Default: the platform's (QtKeychain).
    std::shared_ptr<KeychainSessionSecurity> keychain;
    //! Where the session store keeps its non-secret state. Default: the application's settings.
    std::shared_ptr<QSettings> settings;
    //! The analytics provider's own network manager. Default: a new one, used by nothing else.
    std::shared_ptr<QNetworkAccessManager> analyticsSession;
    //! The crash-reporting client. Default: the process-wide local client.
    std::shared_ptr<CrashReportingClient> crashReportingClient;
    //! The clock of the live services' timers and of the scaffold store. Default: the system clock.
    std::shared_ptr<Clock> clock;
    //! Whether the application is active (read on the main loop), so the conversation stream
    //! skips its reconciliation against the chat version while the window is in the background.
    //! The program passes its application state; default: always active.
    std::function<bool()> isApplicationActive;
};

// A value: copies share the same service objects (and through them one store, client or scaffold),
// which live until the last copy goes. A different set of services means a new container; nothing
// in one can be replaced.
class KavloServiceContainer final {
public:
    KavloServiceContainer(KavloServiceMode mode, std::optional<KavloLiveConfiguration> liveConfiguration,
        KavloServiceCapabilities capabilities, std::shared_ptr<AuthService> authService,
        std::shared_ptr<ProfileRepository> profileRepository, std::shared_ptr<WorkspaceRepository> workspaceRepository,
        std::shared_ptr<ConversationRepository> conversationRepository, std::shared_ptr<TaskRepository> taskRepository,
        std::shared_ptr<SearchRepository> searchRepository,
        std::shared_ptr<NotificationRepository> notificationRepository, std::shared_ptr<UploadService> uploadService,
        std::shared_ptr<KavloTelemetry> telemetry, std::shared_ptr<BackendReachability> backendReachability = nullptr);

    //! The preview backend over a new store seeded with the demo data, signed in as the demo
    //! member, all capabilities, no-op telemetry. Every call makes an independent store. The clock
    //! (default: the system clock) is the store's and the upload service's.
    [[nodiscard]] static KavloServiceContainer preview(std::shared_ptr<Clock> clock = nullptr);

    //! The container the settings of `processInfo` choose: the preview container unless
    //! `KAVLO_APP_MODE` names the live mode, then `liveScaffold`. Builds without waiting, throwing
    //! or touching the network.
    [[nodiscard]] static KavloServiceContainer makeDefault(
        const ProcessInfo &processInfo, KavloLiveServiceDependencies dependencies = {});

    //! The live mode: the backend services, or the local scaffold services when there are no
    //! session tokens and `sessionMode` asks for a signed-in user without a workspace.
    [[nodiscard]] static KavloServiceContainer liveScaffold(const KavloLiveConfiguration &configuration,
        KavloScaffoldSessionMode sessionMode, KavloLiveServiceDependencies dependencies = {});

    [[nodiscard]] KavloServiceMode mode() const noexcept { return m_mode; }
    //! Absent in the preview container, present in both live containers.
    [[nodiscard]] const std::optional<KavloLiveConfiguration> &liveConfiguration() const noexcept
    {
        return m_liveConfiguration;
    }
    [[nodiscard]] const KavloServiceCapabilities &capabilities() const noexcept { return m_capabilities; }
    [[nodiscard]] const std::shared_ptr<AuthService> &authService() const noexcept { return m_authService; }
    [[nodiscard]] const std::shared_ptr<ProfileRepository> &profileRepository() const noexcept
    {
        return m_profileRepository;
    }
    [[nodiscard]] const std::shared_ptr<WorkspaceRepository> &workspaceRepository() const noexcept
    {
        return m_workspaceRepository;
    }
    [[nodiscard]] const std::shared_ptr<ConversationRepository> &conversationRepository() const noexcept
    {
        return m_conversationRepository;
    }
    [[nodiscard]] const std::shared_ptr<TaskRepository> &taskRepository() const noexcept { return m_taskRepository; }
    [[nodiscard]] const std::shared_ptr<SearchRepository> &searchRepository() const noexcept
    {
        return m_searchRepository;
    }
    [[nodiscard]] const std::shared_ptr<NotificationRepository> &notificationRepository() const noexcept
    {
        return m_notificationRepository;
    }
    [[nodiscard]] const std::shared_ptr<UploadService> &uploadService() const noexcept { return m_uploadService; }
    [[nodiscard]] const std::shared_ptr<KavloTelemetry> &telemetry() const noexcept { return m_telemetry; }
    //! Told whenever the backend answers one of the services' requests with a success status: the
    //! live client core's. Absent where nothing goes over a network (the preview, the scaffold).
    [[nodiscard]] const std::shared_ptr<BackendReachability> &backendReachability() const noexcept
    {
        return m_backendReachability;
    }

private:
    KavloServiceMode m_mode;
    std::optional<KavloLiveConfiguration> m_liveConfiguration;
    KavloServiceCapabilities m_capabilities;
    std::shared_ptr<AuthService> m_authService;
    std::shared_ptr<ProfileRepository> m_profileRepository;
    std::shared_ptr<WorkspaceRepository> m_workspaceRepository;
    std::shared_ptr<ConversationRepository> m_conversationRepository;
    std::shared_ptr<TaskRepository> m_taskRepository;
    std::shared_ptr<SearchRepository> m_searchRepository;
    std::shared_ptr<NotificationRepository> m_notificationRepository;
    std::shared_ptr<UploadService> m_uploadService;
    std::shared_ptr<KavloTelemetry> m_telemetry;
    std::shared_ptr<BackendReachability> m_backendReachability;
};

} // namespace kavlo
