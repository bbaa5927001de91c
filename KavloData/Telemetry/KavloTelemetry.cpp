/*
 * Hands telemetry calls on to whatever implementation is in use. captureFailure() unpacks a stored
 * exception and passes it to the virtual capture(), the no-op class drops its calls, and the
 * composite repeats each call for its providers in list order.
 */
#include "KavloData/Telemetry/KavloTelemetry.h"

#include "KavloCore/Foundation/KavloError.h"
#include "KavloData/Telemetry/CompositeKavloTelemetry.h"

namespace kavlo {

KavloTelemetry::~KavloTelemetry() = default;

void KavloTelemetry::captureFailure(
    const std::exception_ptr &failure, const QString &context, const KavloTelemetryProperties &properties)
{
    // Rethrowing a null pointer is undefined behaviour, so "no failure" has to leave here.
    if (!failure)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        // The reference keeps the error's dynamic type, but it is only good inside this handler,
        // so capture() must read what it needs before returning.
        capture(error, context, properties);
    } catch (...) {
        capture(KavloError(QString()), context, properties);
    }
}

void NoOpKavloTelemetry::identify(std::optional<QUuid>, std::optional<QUuid>) { }

void NoOpKavloTelemetry::track(const QString &, const KavloTelemetryProperties &) { }

void NoOpKavloTelemetry::capture(const std::exception &, const QString &, const KavloTelemetryProperties &) { }

// Shares ownership of the providers; the list must hold no null pointer, as the loops call through
// each entry unchecked.
CompositeKavloTelemetry::CompositeKavloTelemetry(QList<std::shared_ptr<KavloTelemetry>> providers)
    : m_providers(std::move(providers))
{
}

void CompositeKavloTelemetry::identify(std::optional<QUuid> userID, std::optional<QUuid> workspaceID)
{
    for (const auto &provider : std::as_const(m_providers))
        provider->identify(userID, workspaceID);
}

void CompositeKavloTelemetry::track(const QString &event, const KavloTelemetryProperties &properties)
{
    for (const auto &provider : std::as_const(m_providers))
        provider->track(event, properties);
}

void CompositeKavloTelemetry::capture(
    const std::exception &error, const QString &context, const KavloTelemetryProperties &properties)
{
    for (const auto &provider : std::as_const(m_providers))
        provider->capture(error, context, properties);
}

} // namespace kavlo
