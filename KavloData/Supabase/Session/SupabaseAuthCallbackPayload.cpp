/*
 * Turns a link into one map of lower-case names to trimmed values and answers each question from
 * that map. The constructor and both predicates call parameters(), which passes the query's items
 * and then the fragment's through merge(). Nothing is cached, so each call parses the link again.
 * Names looked up here must be lower-case, because the keys are.
 */
#include "KavloData/Supabase/Session/SupabaseAuthCallbackPayload.h"

#include "KavloData/Supabase/Client/SupabaseLiveError.h"

#include <QUrlQuery>

namespace kavlo {

namespace {

QList<QPair<QString, QString>> queryItems(const QUrl &url)
{
    // Decoded once; a "+" stays a "+" (QUrlQuery does not read it as a blank).
    return QUrlQuery(url).queryItems(QUrl::FullyDecoded);
}

} // namespace

SupabaseAuthCallbackPayload::SupabaseAuthCallbackPayload(const QUrl &url)
{
    const QMap<QString, QString> map = parameters(url);
    // An error text decides before the tokens are looked at: a callback that reports a failure
    // never signs anyone in, whatever else it carries.
    for (const QString &name :
        { QStringLiteral("error_description"), QStringLiteral("error"), QStringLiteral("message") }) {
        // merge() drops blank values, so "error=" with no text is not found here and the tokens
        // still count.
        if (const auto found = map.constFind(name); found != map.cend())
            throw SupabaseLiveError::requestFailed(400, *found);
    }
    const auto access = map.constFind(QStringLiteral("access_token"));
    if (access == map.cend())
        throw SupabaseLiveError::invalidAuthCallback();
    accessToken = *access;
    // A missing refresh token or state does not fail; the optional stays empty.
    if (const auto refresh = map.constFind(QStringLiteral("refresh_token")); refresh != map.cend())
        refreshToken = *refresh;
    if (const auto found = map.constFind(QStringLiteral("state")); found != map.cend())
        state = *found;
}

const QStringList &SupabaseAuthCallbackPayload::authParameterNames()
{
    static const QStringList names { QStringLiteral("access_token"), QStringLiteral("refresh_token"),
        QStringLiteral("error"), QStringLiteral("error_description"), QStringLiteral("message") };
    return names;
}

QMap<QString, QString> SupabaseAuthCallbackPayload::parameters(const QUrl &url)
{
    QMap<QString, QString> map;
    if (url.isValid())
        merge(queryItems(url), map);
    // The fragment as written, read as if it were a query.
    const QString fragment = url.fragment(QUrl::FullyEncoded).trimmed();
    if (!fragment.isEmpty()) {
        // The scheme and host only make the text parse as a URL. As the fragment is still encoded,
        // "access_token=a%26b" stays one item and is decoded once, to "a&b".
        const QUrl fragmentAsQuery(QStringLiteral("kavlo://auth?") + fragment, QUrl::StrictMode);
        if (fragmentAsQuery.isValid())
            merge(queryItems(fragmentAsQuery), map);
    }
    return map;
}

void SupabaseAuthCallbackPayload::merge(const QList<QPair<QString, QString>> &items, QMap<QString, QString> &parameters)
{
    for (const auto &[name, value] : items) {
        const QString trimmed = value.trimmed();
        // Skipped before the insert, which would replace an earlier value: "?state=abc#state=%20"
        // keeps "abc", while "?state=abc#state=x" ends with "x".
        if (trimmed.isEmpty())
            continue;
        parameters.insert(name.toLower(), trimmed);
    }
}

bool SupabaseAuthCallbackPayload::containsAuthenticationParameters(const QUrl &url)
{
    const QMap<QString, QString> map = parameters(url);
    // True does not promise that the constructor succeeds: a link with only "refresh_token" passes
    // here but throws there.
    for (const QString &name : authParameterNames()) {
        if (map.contains(name))
            return true;
    }
    return false;
}

bool SupabaseAuthCallbackPayload::containsVerificationParameters(const QUrl &url)
{
    const QMap<QString, QString> map = parameters(url);
    return map.contains(QStringLiteral("type"))
        && (map.contains(QStringLiteral("token")) || map.contains(QStringLiteral("token_hash")));
}

} // namespace kavlo
