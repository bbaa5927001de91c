// The settings readers: every setting is looked up in the process environment first and in the
// information dictionary second, then turned into the service mode, the scaffold session mode and
// the live and telemetry configurations. Read once at start; nothing is written back.

#include "KavloData/Configuration/KavloLiveConfiguration.h"
#include "KavloData/Configuration/KavloScaffoldSessionMode.h"
#include "KavloData/Configuration/KavloServiceMode.h"
#include "KavloData/Configuration/KavloTelemetryConfiguration.h"
#include "KavloData/Configuration/ProcessInfo.h"

#include <QStringList>

namespace kavlo {

namespace {

// A variable that is set, even to the empty text, hides the dictionary's entry, so an operator
// can switch a packaged setting off without editing the package. Only text entries of the
// dictionary count: a Boolean or a number there is a packaging mistake and reads as absent.
std::optional<QString> runtimeConfigurationValue(const QString &key, const ProcessInfo &processInfo)
{
    // Example: with KAVLO_APP_MODE set to nothing in the environment and "live" in the dictionary,
    // the result is the empty text, and the mode becomes preview.
    if (std::optional<QString> value = processInfo.environmentValue(key))
        return value;
    const std::optional<QJsonValue> object = processInfo.infoDictionaryObject(key);
    if (object && object->isString())
        return object->toString();
    return std::nullopt;
}

// Only the four words below switch a setting on, in any letter case and with blanks around them.
// An absent setting, "0", "no" or an unknown word such as "enabled" all read as false.
bool runtimeConfigurationBool(const QString &key, const ProcessInfo &processInfo)
{
    const std::optional<QString> value = runtimeConfigurationValue(key, processInfo);
    if (!value)
        return false;
    const QString word = value->trimmed().toLower();
    return word == u"1" || word == u"true" || word == u"yes" || word == u"on";
}

// An absent setting and a blank one both come out as empty text, so callers of this helper cannot
// tell them apart.
QString trimmedValue(const QString &key, const ProcessInfo &processInfo)
{
    return runtimeConfigurationValue(key, processInfo).value_or(QString()).trimmed();
}

std::optional<QUrl> parsedURL(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Strict parsing rejects malformed text that QUrl's default tolerant mode would try to repair.
    // Text without a scheme can still parse, so a caller that cares about the scheme must check
    // it.
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// An exact, case-sensitive comparison: callers trim and lower-case the word first, and the
// candidates must be written in lower case.
bool isOneOf(const QString &word, std::initializer_list<QStringView> words)
{
    for (QStringView candidate : words) {
        if (word == candidate)
            return true;
    }
    return false;
}

} // namespace

QString summary(KavloServiceMode mode)
{
    // There is no default case, so compilers that check enum switches can point here when a mode
    // is added. A value outside the enum would reach Q_UNREACHABLE, which is undefined behaviour
    // in a release build.
    switch (mode) {
    case KavloServiceMode::preview:
        return QStringLiteral("Booting with the local preview repositories.");
    case KavloServiceMode::liveScaffold:
        return QStringLiteral("Booting with the configured Supabase services.");
    }
    Q_UNREACHABLE();
    return {};
}

QString telemetryName(KavloServiceMode mode)
{
    return mode == KavloServiceMode::liveScaffold ? QStringLiteral("live_scaffold") : QStringLiteral("preview");
}

template <> KavloServiceMode environment<KavloServiceMode>(const ProcessInfo &processInfo)
{
    const std::optional<QString> value = runtimeConfigurationValue(QStringLiteral("KAVLO_APP_MODE"), processInfo);
    if (!value)
        return KavloServiceMode::preview;
    // " Live " is trimmed and lower-cased to "live" and selects the live mode; a misspelt word
    // falls back to preview without any message.
    return isOneOf(value->trimmed().toLower(), { u"live", u"live-scaffold", u"livescaffold" })
        ? KavloServiceMode::liveScaffold
        : KavloServiceMode::preview;
}

template <> KavloScaffoldSessionMode environment<KavloScaffoldSessionMode>(const ProcessInfo &processInfo)
{
    const std::optional<QString> value
        = runtimeConfigurationValue(QStringLiteral("KAVLO_SCAFFOLD_SESSION"), processInfo);
    if (!value)
        return KavloScaffoldSessionMode::signedOut;
    // All three words lead to the same session, and an unknown word means signed out.
    return isOneOf(value->trimmed().toLower(), { u"authenticated", u"authenticated-no-workspace", u"workspace-setup" })
        ? KavloScaffoldSessionMode::authenticatedNoWorkspace
        : KavloScaffoldSessionMode::signedOut;
}

KavloTelemetryConfiguration KavloTelemetryConfiguration::environment(const ProcessInfo &processInfo)
{
    KavloTelemetryConfiguration configuration;
    configuration.postHogAPIKey = trimmedValue(QStringLiteral("KAVLO_POSTHOG_API_KEY"), processInfo);
    // An http host is stored here all the same; postHogHTTPSHost() then withholds it, and
    // isPostHogConfigured() answers false.
    configuration.postHogHost = parsedURL(trimmedValue(QStringLiteral("KAVLO_POSTHOG_HOST"), processInfo));
    configuration.crashlyticsEnabled
        = runtimeConfigurationBool(QStringLiteral("KAVLO_CRASHLYTICS_ENABLED"), processInfo);
    configuration.firebaseGoogleServiceInfoPlistPath
        = trimmedValue(QStringLiteral("KAVLO_FIREBASE_GOOGLE_SERVICE_INFO_PLIST"), processInfo);
    return configuration;
}

std::optional<QUrl> KavloTelemetryConfiguration::postHogHTTPSHost() const
{
    if (postHogHost && postHogHost->scheme().toLower() == u"https")
        return postHogHost;
    return std::nullopt;
}

bool KavloTelemetryConfiguration::isPostHogConfigured() const
{
    // Both halves are needed: a key with no host, or with an http host, leaves analytics
    // unconfigured.
    return !postHogAPIKey.trimmed().isEmpty() && postHogHTTPSHost().has_value();
}

KavloLiveConfiguration KavloLiveConfiguration::environment(const ProcessInfo &processInfo)
{
    KavloLiveConfiguration configuration;
    // The text is kept beside the parsed URL because a refused address is reported in the words
    // the settings used.
    const QString urlText = trimmedValue(QStringLiteral("KAVLO_SUPABASE_URL"), processInfo);
    const std::optional<QUrl> url = parsedURL(urlText);
    // At most one of the two members is set. An https address fills supabaseURL, an http address
    // on a remote host or unparsable text fills refusedSupabaseURL, and a blank setting leaves
    // both absent, so no refusal is reported for it.
    if (url && isAllowedSupabaseURL(*url))
        configuration.supabaseURL = url;
    else if (!urlText.isEmpty())
        configuration.refusedSupabaseURL = urlText;
    // Trimmed at reading because the key is later sent exactly as stored, and a stray space or
    // line end would go with it.
    configuration.supabaseAnonKey = trimmedValue(QStringLiteral("KAVLO_SUPABASE_ANON_KEY"), processInfo);
    configuration.supabaseAccessToken = trimmedValue(QStringLiteral("KAVLO_SUPABASE_ACCESS_TOKEN"), processInfo);
    configuration.supabaseRefreshToken = trimmedValue(QStringLiteral("KAVLO_SUPABASE_REFRESH_TOKEN"), processInfo);
    // Not held to the backend address rule, so an application's own scheme is accepted. Text that
    // does not parse counts as absent, and resolvedSupabaseRedirectURL() then falls back to the
    // bundle identifier.
    configuration.supabaseRedirectURL
        = parsedURL(trimmedValue(QStringLiteral("KAVLO_SUPABASE_REDIRECT_URL"), processInfo));
    configuration.allowsPreviewFallback
        = runtimeConfigurationBool(QStringLiteral("KAVLO_ALLOW_PREVIEW_FALLBACK"), processInfo);
    configuration.telemetry = KavloTelemetryConfiguration::environment(processInfo);
    return configuration;
}

} // namespace kavlo
