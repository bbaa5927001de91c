/*
 * Reduces URLs to comparable scheme, host and port values, using none for an empty part.
 */
#include "KavloData/Supabase/Support/URLAuthority.h"

#include <QString>

namespace kavlo {

namespace {

std::optional<QString> lowerCasedOrNone(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text.toLower();
}

} // namespace

std::optional<int> normalizedPort(const QUrl &url)
{
    // -1 is the value `port` returns when the URL names no port.
    if (const int port = url.port(-1); port != -1)
        return port;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return 443;
    if (scheme == u"http")
        return 80;
    return std::nullopt;
}

bool matchesURLAuthority(const QUrl &url, const QUrl &expected)
{
    return lowerCasedOrNone(url.scheme()) == lowerCasedOrNone(expected.scheme())
        && lowerCasedOrNone(url.host()) == lowerCasedOrNone(expected.host())
        && normalizedPort(url) == normalizedPort(expected);
}

} // namespace kavlo
