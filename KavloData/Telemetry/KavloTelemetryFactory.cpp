/*
 * Decides which telemetry object the services get. Each provider's create() may decline by
 * returning null, and the number of providers left picks the result: a no-op, the provider itself,
 * or a composite.
 */
#include "KavloData/Telemetry/KavloTelemetryFactory.h"

#include "KavloData/Telemetry/CompositeKavloTelemetry.h"
#include "KavloData/Telemetry/FirebaseCrashlyticsTelemetryProvider.h"
#include "KavloData/Telemetry/PostHogHTTPTelemetryProvider.h"

namespace kavlo {

std::shared_ptr<KavloTelemetry> KavloTelemetryFactory::make(KavloServiceMode mode,
    const std::optional<KavloLiveConfiguration> &liveConfiguration, KavloTelemetryDependencies dependencies)
{
    if (mode != KavloServiceMode::liveScaffold || !liveConfiguration)
        return std::make_shared<NoOpKavloTelemetry>();
    const KavloTelemetryConfiguration &telemetry = liveConfiguration->telemetry;
    QList<std::shared_ptr<KavloTelemetry>> providers;
    if (telemetry.isPostHogConfigured()) {
        // The dependencies came in by value, so their pointers can be moved on; each is used once.
        if (auto analytics = PostHogHTTPTelemetryProvider::create(
                telemetry, std::move(dependencies.analyticsSession), std::move(dependencies.clock)))
            providers.append(std::move(analytics));
    }
    // No outer check here: create() itself judges the settings.
    if (auto crashReporting
        = FirebaseCrashlyticsTelemetryProvider::create(telemetry, std::move(dependencies.crashReportingClient)))
        providers.append(std::move(crashReporting));
    if (providers.isEmpty())
        return std::make_shared<NoOpKavloTelemetry>();
    // A single provider needs no composite around it, which saves one forwarding step per call.
    if (providers.size() == 1)
        return providers.constFirst();
    return std::make_shared<CompositeKavloTelemetry>(std::move(providers));
}

} // namespace kavlo
