/*
 * Derives from the stored live settings what the client may do with them: which backend address
 * counts, whether sign-in is possible, where confirmation links return and what the user is told.
 * The address rule sits in one static check, and validatedSupabaseURL() applies it for the
 * configured test and both texts. Nothing here changes the settings.
 */
#include "KavloData/Configuration/KavloLiveConfiguration.h"

#include "KavloData/Configuration/MainBundle.h"

namespace kavlo {

namespace {

// Compares whole names, so "localhost.example" or another 127.x address does not count as
// loopback.
bool isLoopbackHost(const QString &host)
{
    if (host.isEmpty())
        return false;
    const QString normalized = host.trimmed().toLower();
    return normalized == u"localhost" || normalized == u"127.0.0.1" || normalized == u"::1";
}

} // namespace

// The port plays no part: http on localhost passes with any port, while http on a remote host and
// schemes such as ftp are refused.
bool KavloLiveConfiguration::isAllowedSupabaseURL(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty())
        return false;
    if (scheme == u"https")
        return true;
    // QUrl reports an IPv6 literal without its brackets, so "[::1]" arrives as "::1".
    return scheme == u"http" && isLoopbackHost(url.host());
}

std::optional<QUrl> KavloLiveConfiguration::validatedSupabaseURL() const
{
    if (supabaseURL && isAllowedSupabaseURL(*supabaseURL))
        return supabaseURL;
    return std::nullopt;
}

bool KavloLiveConfiguration::isSupabaseConfigured() const
{
    return validatedSupabaseURL().has_value() && !supabaseAnonKey.trimmed().isEmpty();
}

bool KavloLiveConfiguration::hasSupabaseSessionCredentials() const
{
    // One token is enough; a refresh token without an access token counts.
    return !supabaseAccessToken.trimmed().isEmpty() || !supabaseRefreshToken.trimmed().isEmpty();
}

std::optional<QUrl> KavloLiveConfiguration::resolvedSupabaseRedirectURL() const
{
    // A configured redirect is returned as it stands, since the https rule covers only the backend
    // address.
    if (supabaseRedirectURL)
        return supabaseRedirectURL;
    const std::optional<QString> bundleIdentifier = MainBundle::identifier();
    if (!bundleIdentifier)
        return std::nullopt;
    const QString trimmed = bundleIdentifier->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed + QStringLiteral("://auth"), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QString KavloLiveConfiguration::statusSummary() const
{
    // Tokens count only together with a usable address and key; without those, the last text is
    // given even when tokens are present.
    if (isSupabaseConfigured() && hasSupabaseSessionCredentials())
        return QStringLiteral("A saved sign-in is available. Workspace loading, chat, tasks, search, notifications, "
                              "and attachments are live.");
    if (isSupabaseConfigured())
        return QStringLiteral(
            "Sign in from the authentication screen to open your workspace. This computer can keep your "
            "session available for later launches.");
    return QStringLiteral("Sign-in is not configured yet. Live mode stays at the authentication gate until Supabase "
                          "credentials are available.");
}

std::optional<QString> KavloLiveConfiguration::refusedAddressSummary() const
{
    if (!refusedSupabaseURL || validatedSupabaseURL())
        return std::nullopt;
    // Credentials written into the address stay out of the screen and the log.
    const QUrl url(*refusedSupabaseURL, QUrl::StrictMode);
    QString shown = url.isValid() ? url.toDisplayString(QUrl::RemoveUserInfo) : *refusedSupabaseURL;
    constexpr qsizetype longest = 200;
    // A 250-character address is shown as its first 200 characters plus the ellipsis.
    if (shown.size() > longest)
        shown = shown.left(longest) + u'…';
    return QStringLiteral("The backend address “%1” is refused: Kavlo reaches its backend only over https, or over "
                          "http on this computer (localhost, 127.0.0.1 or ::1).")
        .arg(shown);
}

} // namespace kavlo
