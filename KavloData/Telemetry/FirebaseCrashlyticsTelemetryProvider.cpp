/*
 * Turns telemetry calls into writes on a crash-reporting client. create() decides whether there is
 * a provider at all and makes sure its client is configured; after that, identify, track and
 * capture pass user id, keys, lines and errors straight to that client. Properties go through the
 * sanitizer before they become custom keys, and the key prefix keeps those of events apart from
 * those of errors.
 */
#include "KavloData/Telemetry/FirebaseCrashlyticsTelemetryProvider.h"

#include "KavloData/Telemetry/CrashReportingClient.h"
#include "KavloData/Telemetry/LocalCrashReportingClient.h"
#include "KavloData/Telemetry/TelemetryPropertySanitizer.h"

namespace kavlo {

namespace {

// A missing id becomes empty text, so identify with no user or workspace overwrites the earlier
// value instead of leaving it attached to later reports.
QString lowerCaseText(const std::optional<QUuid> &id)
{
    return id ? id->toString(QUuid::WithoutBraces).toLower() : QString();
}

} // namespace

CrashReportingClient::~CrashReportingClient() = default;

std::shared_ptr<FirebaseCrashlyticsTelemetryProvider> FirebaseCrashlyticsTelemetryProvider::create(
    const KavloTelemetryConfiguration &configuration, std::shared_ptr<CrashReportingClient> client)
{
    if (!configuration.crashlyticsEnabled)
        return nullptr;
    const QString path = configuration.firebaseGoogleServiceInfoPlistPath.trimmed();
    if (path.isEmpty())
        return nullptr;
    // The shared local client is fetched only after the switch and the path have passed, so
    // disabled reporting never touches it.
    if (!client)
        client = LocalCrashReportingClient::shared();
    // An already configured client is used as it is, though a non-blank path was still required
    // above.
    if (!client->isConfigured()) {
        const std::optional<CrashReportingOptions> options = client->optionsFromFile(path);
        if (!options)
            return nullptr;
        client->configure(*options);
    }
    // The constructor is private, so std::make_shared could not reach it.
    return std::shared_ptr<FirebaseCrashlyticsTelemetryProvider>(new FirebaseCrashlyticsTelemetryProvider(client));
}

FirebaseCrashlyticsTelemetryProvider::FirebaseCrashlyticsTelemetryProvider(std::shared_ptr<CrashReportingClient> client)
    : m_client(std::move(client))
{
}

void FirebaseCrashlyticsTelemetryProvider::identify(std::optional<QUuid> userID, std::optional<QUuid> workspaceID)
{
    m_client->setUserID(lowerCaseText(userID));
    m_client->setCustomValue(lowerCaseText(workspaceID), QStringLiteral("workspace_id"));
}

void FirebaseCrashlyticsTelemetryProvider::track(const QString &event, const KavloTelemetryProperties &properties)
{
    // The line carries only the event name; its properties go into keys, so "screen" is stored as
    // "telemetry_screen".
    m_client->log(QStringLiteral("telemetry_event=") + event);
    const KavloTelemetryProperties sanitized = TelemetryPropertySanitizer::sanitize(properties);
    for (auto entry = sanitized.constBegin(); entry != sanitized.constEnd(); ++entry)
        m_client->setCustomValue(entry.value(), QStringLiteral("telemetry_") + entry.key());
}

void FirebaseCrashlyticsTelemetryProvider::capture(
    const std::exception &error, const QString &context, const KavloTelemetryProperties &properties)
{
    m_client->setCustomValue(context, QStringLiteral("error_context"));
    const KavloTelemetryProperties sanitized = TelemetryPropertySanitizer::sanitize(properties);
    for (auto entry = sanitized.constBegin(); entry != sanitized.constEnd(); ++entry)
        m_client->setCustomValue(entry.value(), QStringLiteral("error_") + entry.key());
    // Written after the caller's properties so that the error's own domain, code and type win when
    // keys collide.
    const KavloTelemetryProperties metadata = TelemetryPropertySanitizer::errorMetadata(error);
    for (auto entry = metadata.constBegin(); entry != metadata.constEnd(); ++entry)
        m_client->setCustomValue(entry.value(), QStringLiteral("error_") + entry.key());
    // Recorded last, because the client attaches keys to later reports: those set after this call
    // would miss this error.
    m_client->record(error);
}

} // namespace kavlo
