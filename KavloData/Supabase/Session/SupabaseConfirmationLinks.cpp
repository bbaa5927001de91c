/*
 * Sorts confirmation links by testing scheme, authority and path, and keeps no state between
 * calls. The app-scheme test compares with the scheme resolved from the bundle; the other two
 * compare authority with a configured address and answer false when there is none. Paths are
 * compared decoded and in lower case.
 */
#include "KavloData/Supabase/Session/SupabaseConfirmationLinks.h"

#include "KavloData/Configuration/MainBundle.h"
#include "KavloData/Supabase/Session/SupabaseAuthCallbackPayload.h"
#include "KavloData/Supabase/Support/URLAuthority.h"

namespace kavlo {

namespace {

//! The decoded path without the slashes at either end, lower-cased.
QString bareLowerCasePath(const QUrl &url)
{
    // "//Auth/" gives begin 2 and end 6, so "auth". For a path of slashes only, begin reaches end,
    // the second loop never runs and the result is empty.
    QString path = url.path(QUrl::FullyDecoded);
    qsizetype begin = 0;
    qsizetype end = path.size();
    while (begin < end && path.at(begin) == u'/')
        ++begin;
    while (end > begin && path.at(end - 1) == u'/')
        --end;
    return path.mid(begin, end - begin).toLower();
}

} // namespace

QString resolvedAppURLScheme()
{
    // A missing identifier becomes an empty one, so it takes the same fallback as a blank one.
    const QString identifier = MainBundle::identifier().value_or(QString()).trimmed();
    // Letter case matters here: only the test bundle's own lower-case suffix is recognised.
    if (!identifier.isEmpty() && !identifier.contains(u"xctest"))
        return identifier;
    return QStringLiteral("com.tovhal.kavlo");
}

bool isAppSchemeAuthenticationURL(const QUrl &url)
{
    const QString scheme = url.scheme();
    if (scheme.isEmpty() || scheme.toLower() != resolvedAppURLScheme().toLower())
        return false;
    return url.host().trimmed().toLower() == u"auth" || bareLowerCasePath(url) == u"auth";
}

bool matchesConfiguredAuthenticationRedirectURL(const QUrl &url, const KavloLiveConfiguration &configuration)
{
    const std::optional<QUrl> redirect = configuration.resolvedSupabaseRedirectURL();
    return redirect && matchesURLAuthority(url, *redirect) && bareLowerCasePath(url) == bareLowerCasePath(*redirect);
}

bool isTrustedSupabaseVerificationURL(const QUrl &url, const KavloLiveConfiguration &configuration)
{
    // A suffix test, so a base path may come before it; a trailing slash makes it fail, since
    // slashes are not stripped here.
    if (!url.path(QUrl::FullyDecoded).toLower().endsWith(u"/auth/v1/verify"))
        return false;
    if (!SupabaseAuthCallbackPayload::containsVerificationParameters(url))
        return false;
    const std::optional<QUrl> base = configuration.validatedSupabaseURL();
    return base && matchesURLAuthority(url, *base);
}

} // namespace kavlo
