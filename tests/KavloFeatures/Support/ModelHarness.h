#pragma once
//! An application model over the preview backend on a ManualClock, with the sign-in service and
//! the workspace repository wrapped so a test can hold their calls, and telemetry recorded.

#include "KavloCore/Async/ManualClock.h"
#include "KavloData/Assembly/KavloServiceContainer.h"
#include "KavloData/Mock/KavloMockStore.h"
#include "KavloData/Mock/MockAuthService.h"
#include "KavloData/Mock/MockConversationRepository.h"
#include "KavloData/Mock/MockDemoData.h"
#include "KavloData/Mock/MockNotificationRepository.h"
#include "KavloData/Mock/MockProfileRepository.h"
#include "KavloData/Mock/MockSearchRepository.h"
#include "KavloData/Mock/MockTaskRepository.h"
#include "KavloData/Mock/MockUploadService.h"
#include "KavloData/Mock/MockWorkspaceRepository.h"
#include "KavloData/Telemetry/KavloTelemetry.h"
#include "KavloFeatures/AppModel/KavloAppModel.h"
// Model tests read every part of the model.
#include "KavloFeatures/AppModel/KavloAppModelParts.h"
#include "tests/KavloFeatures/Support/EventTurns.h"
#include "tests/KavloFeatures/Support/HeldAuthService.h"
#include "tests/KavloFeatures/Support/HeldWorkspaceRepository.h"
#include "tests/support/RecordingTelemetry.h"

#include <QList>
#include <QStringList>

#include <memory>

namespace kavlo::test {

using Seed = MockDemoData::Seed;

//! A live configuration with a configured backend (which these tests never reach).
inline KavloLiveConfiguration configuredLiveSettings(bool allowsPreviewFallback = false)
{
    KavloLiveConfiguration configuration;
    configuration.supabaseURL = QUrl(QStringLiteral("https://proj.supabase.co"));
    configuration.supabaseAnonKey = QStringLiteral("anon");
    configuration.allowsPreviewFallback = allowsPreviewFallback;
    return configuration;
}

struct ModelHarness {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<KavloMockStore> store = KavloMockStore::preview(clock);
    std::shared_ptr<HeldAuthService> auth = std::make_shared<HeldAuthService>(std::make_shared<MockAuthService>(store));
    std::shared_ptr<HeldWorkspaceRepository> workspaces
        = std::make_shared<HeldWorkspaceRepository>(std::make_shared<MockWorkspaceRepository>(store));
    std::shared_ptr<ConversationRepository> conversations = std::make_shared<MockConversationRepository>(store);
    std::shared_ptr<TaskRepository> tasks = std::make_shared<MockTaskRepository>(store);
    std::shared_ptr<NotificationRepository> notifications = std::make_shared<MockNotificationRepository>(store);
    std::shared_ptr<RecordingTelemetry> telemetry = std::make_shared<RecordingTelemetry>();
    //! When set, the telemetry the container holds instead of `telemetry`.
    std::shared_ptr<KavloTelemetry> sink;
    std::unique_ptr<KavloAppModel> model;
    QList<KavloAppPhase> phases;

    //! A container of the wrapped preview services; in live mode with `liveConfiguration`.
    KavloServiceContainer container(KavloServiceMode mode, std::optional<KavloLiveConfiguration> liveConfiguration,
        KavloServiceCapabilities capabilities = KavloServiceCapabilities(true, true, true))
    {
        return KavloServiceContainer(mode, std::move(liveConfiguration), capabilities, auth,
            std::make_shared<MockProfileRepository>(store), workspaces, conversations, tasks,
            std::make_shared<MockSearchRepository>(store), notifications, std::make_shared<MockUploadService>(clock),
            sink ? sink : telemetry);
    }

    //! Makes the model (no bootstrap yet) and records its phase, then each phase it moves to.
    KavloAppModel &make(KavloServiceMode mode = KavloServiceMode::preview,
        std::optional<KavloLiveConfiguration> liveConfiguration = std::nullopt)
    {
        model = std::make_unique<KavloAppModel>(
            container(mode, std::move(liveConfiguration)), false, KavloAppModelTimings {}, clock);
        phases = { model->appPhase() };
        QObject::connect(
            model.get(), &KavloAppModel::appPhaseChanged, model.get(), [this] { phases.append(model->appPhase()); });
        return *model;
    }

    //! Starts a bootstrap run and lets it go as far as it can.
    void bootstrap()
    {
        model->retryBootstrap();
        runPendingTurns();
    }

    ~ModelHarness()
    {
        model.reset();
        runPendingTurns();
    }
};

} // namespace kavlo::test
