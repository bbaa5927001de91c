#pragma once
//! Chooses the telemetry of the live backend services from the analytics and crash-reporting
//! settings.

#include "KavloData/Configuration/KavloLiveConfiguration.h"
#include "KavloData/Configuration/KavloServiceMode.h"

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace kavlo {

class Clock;
class CrashReportingClient;
class KavloTelemetry;

//! What the providers send through. Members left empty take the providers' own defaults.
struct KavloTelemetryDependencies {
    //! The analytics provider's network manager. Default: a new one of its own.
    std::shared_ptr<QNetworkAccessManager> analyticsSession;
    //! Default: the process-wide local crash-reporting client.
    std::shared_ptr<CrashReportingClient> crashReportingClient;
    //! Bounds each analytics request. Default: the system clock.
    std::shared_ptr<Clock> clock;
};

class KavloTelemetryFactory final {
public:
    KavloTelemetryFactory() = delete;

    //! No-op telemetry outside the live mode or without a configuration. Otherwise the analytics
    //! provider (when analytics is configured) and the crash-reporting provider (when its own
    //! checks pass): both in a composite, analytics first; one alone as itself; neither: no-op.
    //! Never throws, waits or touches the network.
    [[nodiscard]] static std::shared_ptr<KavloTelemetry> make(KavloServiceMode mode,
        const std::optional<KavloLiveConfiguration> &liveConfiguration, KavloTelemetryDependencies dependencies = {});
};

} // namespace kavlo
