#include "KavloData/Telemetry/PostHogHTTPTelemetryProvider.h"

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Async/Clock.h"
#include "KavloCore/Async/SystemClock.h"
#include "KavloCore/Async/TaskHandle.h"
#include "KavloData/Telemetry/TelemetryPropertySanitizer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUuid>

namespace kavlo {

namespace {

constexpr qint64 answerReadBufferBytes = 16 * 1024;

QString lowerCaseText(QUuid id)
{
    return id.toString(QUuid::WithoutBraces).toLower();
}

// The host's path gains "capture" as one more component: "https://h" gives "https://h/capture",
// "https://h/ingest/" and "https://h/ingest" both give "https://h/ingest/capture".
QUrl captureURL(QUrl host)
{
    QString path = host.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    host.setPath(path + QStringLiteral("capture"));
    return host;
}

} // namespace

std::shared_ptr<PostHogHTTPTelemetryProvider> PostHogHTTPTelemetryProvider::create(
    const KavloTelemetryConfiguration &configuration, std::shared_ptr<QNetworkAccessManager> session,
    std::shared_ptr<Clock> clock)
{
    const QString apiKey = configuration.postHogAPIKey.trimmed();
    if (apiKey.isEmpty())
        return nullptr;
    const std::optional<QUrl> host = configuration.postHogHTTPSHost();
    if (!host)
        return nullptr;
    // A manager of its own keeps its cookies in memory only and has no disk cache, so nothing of
    // the analytics session outlives the run.
    if (!session)
        session = std::make_shared<QNetworkAccessManager>();
    if (!clock)
        clock = std::make_shared<SystemClock>();
    return std::shared_ptr<PostHogHTTPTelemetryProvider>(
        new PostHogHTTPTelemetryProvider(apiKey, captureURL(*host), std::move(session), std::move(clock)));
}

PostHogHTTPTelemetryProvider::PostHogHTTPTelemetryProvider(
    QString apiKey, QUrl endpointURL, std::shared_ptr<QNetworkAccessManager> session, std::shared_ptr<Clock> clock)
    : m_apiKey(std::move(apiKey))
    , m_endpointURL(std::move(endpointURL))
    , m_session(std::move(session))
    , m_clock(std::move(clock))
    , m_anonymousDistinctID(lowerCaseText(QUuid::createUuid()))
{
}

PostHogHTTPTelemetryProvider::~PostHogHTTPTelemetryProvider() = default;

void PostHogHTTPTelemetryProvider::identify(std::optional<QUuid> userID, std::optional<QUuid> workspaceID)
{
    const std::optional<QString> user = userID ? std::optional(lowerCaseText(*userID)) : std::nullopt;
    const std::optional<QString> workspace = workspaceID ? std::optional(lowerCaseText(*workspaceID)) : std::nullopt;
    {
        const QMutexLocker locker(&m_stateLock);
        m_identifiedUserID = user;
        m_identifiedWorkspaceID = workspace;
    }
    KavloTelemetryProperties properties;
    if (user)
        properties.insert(QStringLiteral("identified_user_id"), *user);
    if (workspace)
        properties.insert(QStringLiteral("identified_workspace_id"), *workspace);
    send(QStringLiteral("$identify"), properties);
}

void PostHogHTTPTelemetryProvider::track(const QString &event, const KavloTelemetryProperties &properties)
{
    send(event, properties);
}

void PostHogHTTPTelemetryProvider::capture(
    const std::exception &error, const QString &context, const KavloTelemetryProperties &properties)
{
    KavloTelemetryProperties merged = TelemetryPropertySanitizer::sanitize(properties);
    merged.insert(QStringLiteral("context"), context);
    merged.insert(TelemetryPropertySanitizer::errorMetadata(error));
    send(QStringLiteral("app_error"), merged);
}

void PostHogHTTPTelemetryProvider::send(const QString &event, const KavloTelemetryProperties &properties)
{
    QString distinctID;
    std::optional<QString> workspaceID;
    {
        const QMutexLocker locker(&m_stateLock);
        distinctID = m_identifiedUserID.value_or(m_anonymousDistinctID);
        workspaceID = m_identifiedWorkspaceID;
    }
    KavloTelemetryProperties sanitized = TelemetryPropertySanitizer::sanitize(properties);
    if (workspaceID)
        sanitized.insert(QStringLiteral("workspace_id"), *workspaceID);

    QJsonObject propertiesObject;
    for (auto entry = sanitized.constBegin(); entry != sanitized.constEnd(); ++entry)
        propertiesObject.insert(entry.key(), entry.value());
    const QJsonObject body {
        { QStringLiteral("api_key"), m_apiKey },
        { QStringLiteral("event"), event },
        { QStringLiteral("distinct_id"), distinctID },
        { QStringLiteral("properties"), propertiesObject },
    };

    QNetworkRequest request(m_endpointURL);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(int(std::chrono::milliseconds(requestTimeout).count()));
    QNetworkReply *reply = m_session->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));

    // The answer is not wanted, yet Qt keeps every byte of it until the reply goes unless they are
    // taken: the transport may read only a small buffer ahead, what arrives is dropped, and an
    // answer longer than any acknowledgement ends the request.
    reply->setReadBufferSize(answerReadBufferBytes);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, taken = qint64(0)]() mutable {
        taken += reply->readAll().size();
        if (taken > maximumAnswerBytes)
            reply->abort();
    });

    // The reply goes as soon as it is finished, or at the latest when the deadline aborts it. The
    // deadline's wait is cancelled when the reply finishes first.
    const QPointer<QNetworkReply> guarded(reply);
    const TaskHandle deadline
        = TaskHandle::start([guarded, clock = m_clock](std::stop_token stop) -> QCoro::Task<void> {
              co_await clock->sleep(resourceTimeout, stop);
              if (guarded && guarded->isRunning())
                  guarded->abort();
          });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, deadline] {
        deadline.cancel();
        reply->deleteLater();
    });
}

} // namespace kavlo
