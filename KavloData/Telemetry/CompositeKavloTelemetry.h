#pragma once
//! Telemetry that hands every call to several providers, in order.

#include "KavloData/Telemetry/KavloTelemetry.h"

#include <QList>

#include <memory>

namespace kavlo {

// Each operation calls the same operation with the same arguments on every provider, one after
// the other in list order, and returns when the last has returned.
class CompositeKavloTelemetry final : public KavloTelemetry {
public:
    explicit CompositeKavloTelemetry(QList<std::shared_ptr<KavloTelemetry>> providers);

    [[nodiscard]] const QList<std::shared_ptr<KavloTelemetry>> &providers() const noexcept { return m_providers; }

    void identify(std::optional<QUuid> userID, std::optional<QUuid> workspaceID) override;
    void track(const QString &event, const KavloTelemetryProperties &properties) override;
    void capture(
        const std::exception &error, const QString &context, const KavloTelemetryProperties &properties) override;

private:
    QList<std::shared_ptr<KavloTelemetry>> m_providers;
};

} // namespace kavlo
