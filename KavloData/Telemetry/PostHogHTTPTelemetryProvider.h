#pragma once
//! Telemetry that posts each event to the analytics service's capture endpoint over HTTPS, at once
//! and without waiting for the answer.

#include "KavloData/Configuration/KavloTelemetryConfiguration.h"
#include "KavloData/Telemetry/KavloTelemetry.h"

#include <QMutex>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace kavlo {

class Clock;

// One request per event: POST <host>/capture, "Content-Type: application/json", and the body
// {"api_key", "event", "distinct_id", "properties"}. The distinct id is the identified user's
// lower-case id, or a random id fixed for the provider's life while nobody is identified; the
// identified workspace replaces any "workspace_id" property. Properties are sanitized first.
//
// Fire and forget: the answer, its status and any failure are ignored, nothing is retried, queued
// or logged. A request that makes no progress for 6 s is dropped, and none lives longer than 10 s.
// Nothing of an answer is kept: its bytes are dropped as they arrive, and one longer than
// `maximumAnswerBytes` ends its request at once.
// The provider sends through its own network manager, which no other service uses, so analytics
// never competes with the backend's requests or shares its cookies.
//
// The identity is written by identify and read by every send under `m_stateLock`, never held
// while sanitizing, encoding or touching the network. The network manager itself belongs to the
// thread that made the provider, which is where the application model calls it.
class PostHogHTTPTelemetryProvider final : public KavloTelemetry {
public:
    //! How long one request may live at most.
    static constexpr std::chrono::seconds resourceTimeout { 10 };
    //! How long one request may go without progress.
    static constexpr std::chrono::seconds requestTimeout { 6 };
    //! The most of an answer taken in before the request is ended: the service acknowledges an
    //! event in a few bytes.
    static constexpr qint64 maximumAnswerBytes = 64 * 1024;

    //! The provider of `configuration`, or none when its trimmed key is empty or it names no https
    //! host. Without a session it makes its own network manager; without a clock it uses the
    //! system clock (which bounds each request).
    [[nodiscard]] static std::shared_ptr<PostHogHTTPTelemetryProvider> create(
        const KavloTelemetryConfiguration &configuration, std::shared_ptr<QNetworkAccessManager> session = nullptr,
        std::shared_ptr<Clock> clock = nullptr);
    ~PostHogHTTPTelemetryProvider() override;

    [[nodiscard]] const QString &apiKey() const noexcept { return m_apiKey; }
    //! The host with "capture" appended as its last path component.
    [[nodiscard]] const QUrl &endpointURL() const noexcept { return m_endpointURL; }
    [[nodiscard]] const QString &anonymousDistinctID() const noexcept { return m_anonymousDistinctID; }

    //! Keeps the identity, then sends "$identify" with "identified_user_id" and
    //! "identified_workspace_id" for the ids given (so it already carries the new identity).
    void identify(std::optional<QUuid> userID, std::optional<QUuid> workspaceID) override;
    void track(const QString &event, const KavloTelemetryProperties &properties) override;
    //! Sends "app_error" with the properties, "context" and the error metadata.
    void capture(
        const std::exception &error, const QString &context, const KavloTelemetryProperties &properties) override;

private:
    PostHogHTTPTelemetryProvider(
        QString apiKey, QUrl endpointURL, std::shared_ptr<QNetworkAccessManager> session, std::shared_ptr<Clock> clock);

    void send(const QString &event, const KavloTelemetryProperties &properties);

    const QString m_apiKey;
    const QUrl m_endpointURL;
    const std::shared_ptr<QNetworkAccessManager> m_session;
    const std::shared_ptr<Clock> m_clock;
    mutable QMutex m_stateLock;
    std::optional<QString> m_identifiedUserID;
    std::optional<QString> m_identifiedWorkspaceID;
    const QString m_anonymousDistinctID;
};

} // namespace kavlo
