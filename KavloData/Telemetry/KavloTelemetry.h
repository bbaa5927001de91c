#pragma once
//! The one contract through which the application reports who is signed in, what happens and
//! what fails, and the telemetry that drops everything.

#include <QMap>
#include <QString>
#include <QUuid>

#include <exception>
#include <optional>

namespace kavlo {

//! Event and error properties: string keys to string values. Providers sanitize them before
//! anything leaves the process (`TelemetryPropertySanitizer`).
using KavloTelemetryProperties = QMap<QString, QString>;

// Implementations never throw, never block the caller on the network and never change what the
// application does: a failed delivery is lost silently. Calls come from the main thread.
class KavloTelemetry {
public:
    KavloTelemetry() = default;
    KavloTelemetry(const KavloTelemetry &) = delete;
    KavloTelemetry &operator=(const KavloTelemetry &) = delete;
    virtual ~KavloTelemetry();

    //! Who is signed in (none: nobody) and which workspace is open (none: no workspace).
    virtual void identify(std::optional<QUuid> userID, std::optional<QUuid> workspaceID) = 0;
    //! A named event with its properties.
    virtual void track(const QString &event, const KavloTelemetryProperties &properties) = 0;
    //! An error, the name of the situation it happened in, and properties.
    virtual void capture(
        const std::exception &error, const QString &context, const KavloTelemetryProperties &properties)
        = 0;

    //! A stored failure: a standard exception is captured as itself, any other thrown value as an
    //! error without description (the failure still counts); no failure captures nothing.
    void captureFailure(
        const std::exception_ptr &failure, const QString &context, const KavloTelemetryProperties &properties);
};

//! Drops everything: the telemetry of the preview and scaffold services, and the fallback when no
//! provider is configured.
class NoOpKavloTelemetry final : public KavloTelemetry {
public:
    NoOpKavloTelemetry() = default;

    void identify(std::optional<QUuid> userID, std::optional<QUuid> workspaceID) override;
    void track(const QString &event, const KavloTelemetryProperties &properties) override;
    void capture(
        const std::exception &error, const QString &context, const KavloTelemetryProperties &properties) override;
};

} // namespace kavlo
