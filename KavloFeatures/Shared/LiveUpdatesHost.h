#pragma once
//! What a followed change stream needs from the application model: the phase and the open
//! workspace it checks before it subscribes again, the telemetry it reports to and the toast.

#include "KavloData/Telemetry/KavloTelemetry.h"
#include "KavloFeatures/Shared/KavloAppPhase.h"
#include "KavloFeatures/Shared/ToastState.h"

#include <QUuid>
#include <QtGlobal>

#include <optional>

namespace kavlo {

// Every call comes from the main thread.
class LiveUpdatesHost {
public:
    LiveUpdatesHost() = default;
    virtual ~LiveUpdatesHost() = default;
    Q_DISABLE_COPY_MOVE(LiveUpdatesHost)

    [[nodiscard]] virtual KavloAppPhase appPhase() const = 0;
    [[nodiscard]] virtual std::optional<QUuid> selectedWorkspaceID() const = 0;
    [[nodiscard]] virtual KavloTelemetry &telemetry() = 0;
    virtual void showToast(const ToastState &toast) = 0;
};

} // namespace kavlo
