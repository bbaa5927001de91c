#pragma once
// Names what a telemetry object is made of, so a test can compare assemblies as text.

#include "KavloData/Telemetry/CompositeKavloTelemetry.h"
#include "KavloData/Telemetry/FirebaseCrashlyticsTelemetryProvider.h"
#include "KavloData/Telemetry/KavloTelemetry.h"
#include "KavloData/Telemetry/PostHogHTTPTelemetryProvider.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace kavlo::test {

//! "noop", "analytics", "crash", or "composite(<kinds>)".
inline QString telemetryKind(const std::shared_ptr<KavloTelemetry> &telemetry)
{
    if (dynamic_cast<NoOpKavloTelemetry *>(telemetry.get()))
        return QStringLiteral("noop");
    if (dynamic_cast<PostHogHTTPTelemetryProvider *>(telemetry.get()))
        return QStringLiteral("analytics");
    if (dynamic_cast<FirebaseCrashlyticsTelemetryProvider *>(telemetry.get()))
        return QStringLiteral("crash");
    if (const auto *composite = dynamic_cast<CompositeKavloTelemetry *>(telemetry.get())) {
        QStringList kinds;
        for (const auto &provider : composite->providers())
            kinds.append(telemetryKind(provider));
        return QStringLiteral("composite(%1)").arg(kinds.join(u','));
    }
    return QStringLiteral("unknown");
}

} // namespace kavlo::test
