#pragma once
//! Telemetry that hands the signed-in identity, breadcrumbs of events and captured errors to the
//! crash-reporting client.

#include "KavloData/Configuration/KavloTelemetryConfiguration.h"
#include "KavloData/Telemetry/KavloTelemetry.h"

#include <memory>

namespace kavlo {

class CrashReportingClient;

// It sends nothing itself and keeps no state: everything lives in the process-wide client, which
// attaches it to its reports. What it writes there:
//
// - identify: the user id (lower-case, or empty) and the custom key "workspace_id" (likewise);
// - track: the line "telemetry_event=<event>" and each sanitized property as "telemetry_<key>";
// - capture: "error_context" (the context as given), each sanitized property as "error_<key>",
//   then "error_error_domain", "error_error_code" and "error_error_type", then the recorded error.
//   In that order, so a property named "context" or "error_code" is overwritten by what follows.
//
// Keys are never removed; a later write of the same key replaces the value.
class FirebaseCrashlyticsTelemetryProvider final : public KavloTelemetry {
public:
    //! The provider over `client` (default: the process-wide local client), or none when crash
    //! reporting is disabled, the service-information path is blank, or the client is not
    //! configured yet and the file cannot be read as its options. The client is configured here at
    //! most once per process: when it already is, the file is not read at all.
    [[nodiscard]] static std::shared_ptr<FirebaseCrashlyticsTelemetryProvider> create(
        const KavloTelemetryConfiguration &configuration, std::shared_ptr<CrashReportingClient> client = nullptr);

    [[nodiscard]] const std::shared_ptr<CrashReportingClient> &client() const noexcept { return m_client; }

    void identify(std::optional<QUuid> userID, std::optional<QUuid> workspaceID) override;
    void track(const QString &event, const KavloTelemetryProperties &properties) override;
    void capture(
        const std::exception &error, const QString &context, const KavloTelemetryProperties &properties) override;

private:
    explicit FirebaseCrashlyticsTelemetryProvider(std::shared_ptr<CrashReportingClient> client);

    std::shared_ptr<CrashReportingClient> m_client;
};

} // namespace kavlo
