#pragma once
//! The crash-reporting client the crash-reporting telemetry feeds: configured once per process from
//! a service-information file, then given the user, custom keys, breadcrumb lines and errors.

#include <QString>
#include <QVariantMap>

#include <exception>
#include <optional>

namespace kavlo {

//! What a service-information file holds: the entries of its top-level dictionary.
struct CrashReportingOptions {
    QVariantMap values;

    friend bool operator==(const CrashReportingOptions &, const CrashReportingOptions &) = default;
};

// One process-wide instance; every operation may be called from any thread. What the client does
// with the data after a call returns (storing, delivering, retrying) is its own concern, and none
// of its operations reports a failure to the caller.
class CrashReportingClient {
public:
    CrashReportingClient() = default;
    CrashReportingClient(const CrashReportingClient &) = delete;
    CrashReportingClient &operator=(const CrashReportingClient &) = delete;
    virtual ~CrashReportingClient();

    //! Whether the client was configured earlier in this process.
    [[nodiscard]] virtual bool isConfigured() const = 0;
    //! The options of the service-information file at `path`, or none when it cannot be read as such.
    [[nodiscard]] virtual std::optional<CrashReportingOptions> optionsFromFile(const QString &path) const = 0;
    //! Makes the client ready for the rest of the process.
    virtual void configure(const CrashReportingOptions &options) = 0;
    //! Replaces the user id attached to later reports.
    virtual void setUserID(const QString &userID) = 0;
    //! Stores `value` under `key` for later reports, replacing the old value.
    virtual void setCustomValue(const QString &value, const QString &key) = 0;
    //! Adds a breadcrumb line to later reports.
    virtual void log(const QString &line) = 0;
    //! Records a non-fatal report of `error`: its domain, code and type, never its description.
    virtual void record(const std::exception &error) = 0;
};

} // namespace kavlo
