#include "KavloCore/Input/WorkspaceInviteTokenFormatter.h"

#include "KavloCore/Input/TextCharacters.h"
#include "KavloCore/Input/UriReference.h"

#include <QStringList>

namespace kavlo::WorkspaceInviteTokenFormatter {
namespace {

constexpr qsizetype minimumTokenLength = 24;

// The value of the first query item named "invite", "invite_token" or "token" (lower-cased,
// not trimmed). A first match without a value ends the search: later items are not consulted.
std::optional<QString> tokenValue(const QList<detail::UriQueryItem> &items)
{
    for (const auto &item : items) {
        if (!item.name)
            continue;
        const QString name = item.name->toLower();
        if (name == u"invite" || name == u"invite_token" || name == u"token")
            return item.value;
    }
    return std::nullopt;
}

bool isJoinEndpoint(const QString &host, const QString &path)
{
    if (host.trimmed().toLower() == u"join")
        return true;
    const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
    return !segments.isEmpty() && segments.first().trimmed().toLower() == u"join";
}

bool isAppSchemeJoinLink(const QUrl &url, const std::optional<QString> &appURLScheme)
{
    if (!appURLScheme)
        return false;
    const QString expected = appURLScheme->trimmed().toLower();
    if (expected.isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty() || scheme != expected)
        return false;
    return isJoinEndpoint(url.host(QUrl::FullyDecoded), url.path(QUrl::FullyDecoded));
}

bool isTrustedWebJoinLink(const QUrl &url, const QSet<QString> &trustedHosts)
{
    if (url.scheme().toLower() != u"https")
        return false;
    const QString host = url.host(QUrl::FullyDecoded).trimmed().toLower();
    if (host.isEmpty() || !trustedHosts.contains(host))
        return false;
    return isJoinEndpoint(host, url.path(QUrl::FullyDecoded));
}

} // namespace

QString normalize(const QString &text)
{
    QString kept;
    detail::forEachCharacter(text.trimmed().toLower(), [&kept](QStringView character) {
        if (detail::isLetterOrNumber(character))
            kept.append(character);
    });
    // Count the kept text itself: dropping characters can join two neighbours into one.
    if (kept.size() < minimumTokenLength || detail::characterCount(kept) < minimumTokenLength)
        return {};
    return kept;
}

QString normalizeJoinInput(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const bool looksLikeLink
        = trimmed.contains(u"://") || trimmed.contains(u'/') || trimmed.contains(u'?') || trimmed.contains(u'#');

    const auto reference = detail::UriReference::parse(trimmed);
    if (!reference) {
        // Text that looks like a link but is not a valid one (an inner space, a character outside
        // ASCII) carries no token we can find; reading all its letters as one would turn the
        // scheme, host and path into a bogus token.
        return looksLikeLink ? QString() : normalize(trimmed);
    }
    if (const auto token = tokenValue(reference->queryItems))
        return normalize(*token);
    if (reference->fragment) {
        // Only lets the fragment be read as a query; the scheme here is not the application's.
        const QString asQuery = QStringLiteral("kavlo://join?") + reference->fragment->trimmed();
        if (const auto fragmentReference = detail::UriReference::parse(asQuery)) {
            if (const auto token = tokenValue(fragmentReference->queryItems))
                return normalize(*token);
        }
    }
    if (looksLikeLink)
        return {};
    return normalize(trimmed);
}

QString normalizeIncomingJoinURL(
    const QUrl &url, const std::optional<QString> &appURLScheme, const QSet<QString> &trustedHosts)
{
    if (!url.isValid())
        return {};
    if (!isAppSchemeJoinLink(url, appURLScheme) && !isTrustedWebJoinLink(url, trustedHosts))
        return {};
    return normalizeJoinInput(url.toString(QUrl::FullyEncoded));
}

} // namespace kavlo::WorkspaceInviteTokenFormatter
