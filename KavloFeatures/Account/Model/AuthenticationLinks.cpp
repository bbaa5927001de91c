/*
 * Sorts URLs into sign-in callbacks, confirmation links, invite links and the rest, without
 * changing any state of the form. The small predicates combine the link's parameters with checks
 * on its scheme, redirect address or backend, and the two classifiers ask them in a fixed order
 * where the first match wins. One classifier serves links opened from outside, the other serves
 * pasted text and explains a refusal. The caller passes in the live configuration, and the checks
 * that depend on it fail when there is none.
 */
#include "KavloFeatures/Account/Model/AuthenticationLinks.h"

#include "KavloCore/Input/WorkspaceInviteTokenFormatter.h"
#include "KavloData/Supabase/Session/SupabaseAuthCallbackPayload.h"
#include "KavloData/Supabase/Session/SupabaseConfirmationLinks.h"

namespace kavlo::AuthenticationLinks {

QString inviteSavedNotice()
{
    return QStringLiteral("Invite saved. Sign in to join this workspace on this computer.");
}

std::optional<QString> appURLScheme()
{
    return resolvedAppURLScheme();
}

const QSet<QString> &trustedInviteHosts()
{
    // A function-local static, so the returned reference stays valid after the call.
    static const QSet<QString> hosts { QStringLiteral("app.kavlo.app") };
    return hosts;
}

void mergeAuthenticationParameters(const QList<QPair<QString, QString>> &items, QMap<QString, QString> &parameters)
{
    SupabaseAuthCallbackPayload::merge(items, parameters);
}

QMap<QString, QString> authenticationParameters(const QUrl &url)
{
    return SupabaseAuthCallbackPayload::parameters(url);
}

const QStringList &authenticationParameterNames()
{
    // "code" is not in this list: isAuthenticationCodeCallbackURL looks for it separately, and
    // both classifiers ask that first.
    static const QStringList names {
        QStringLiteral("access_token"),
        QStringLiteral("refresh_token"),
        QStringLiteral("error"),
        QStringLiteral("error_description"),
        QStringLiteral("message"),
        QStringLiteral("token"),
        QStringLiteral("token_hash"),
        QStringLiteral("type"),
    };
    return names;
}

// One name is enough, whatever its value: an authentication link with just "type=signup" already
// counts as carrying parameters.
bool hasAuthenticationParameters(const QUrl &url)
{
    const QMap<QString, QString> parameters = authenticationParameters(url);
    for (const QString &name : authenticationParameterNames()) {
        if (parameters.contains(name))
            return true;
    }
    return false;
}

bool isAppSchemeAuthURL(const QUrl &url)
{
    return isAppSchemeAuthenticationURL(url);
}

bool matchesSupabaseRedirectURL(const QUrl &url, const std::optional<KavloLiveConfiguration> &configuration)
{
    // The left operand guards the dereference, which must not happen on an empty optional.
    return configuration && matchesConfiguredAuthenticationRedirectURL(url, *configuration);
}

bool isSupabaseVerificationURL(const QUrl &url, const std::optional<KavloLiveConfiguration> &configuration)
{
    return configuration && isTrustedSupabaseVerificationURL(url, *configuration);
}

bool isAuthenticationLink(const QUrl &url, const std::optional<KavloLiveConfiguration> &configuration)
{
    // Without a configuration only the application's own scheme can match, as the other two checks
    // are then false.
    return isAppSchemeAuthURL(url) || matchesSupabaseRedirectURL(url, configuration)
        || isSupabaseVerificationURL(url, configuration);
}

bool isAuthenticationCodeCallbackURL(const QUrl &url, const std::optional<KavloLiveConfiguration> &configuration)
{
    // A missing key yields an empty string, so an absent and an empty code are refused alike.
    if (authenticationParameters(url).value(QStringLiteral("code")).isEmpty())
        return false;
    return isAppSchemeAuthURL(url) || matchesSupabaseRedirectURL(url, configuration);
}

IncomingURLAction classifyIncomingURL(const QUrl &url, const std::optional<KavloLiveConfiguration> &configuration)
{
    using Kind = IncomingURLAction::Kind;
    // Asked first because a callback may carry listed names too: a redirect with both "code" and
    // "type" would otherwise be taken for a link to complete.
    if (isAuthenticationCodeCallbackURL(url, configuration))
        return { Kind::codeCallback, {} };
    if (isAuthenticationLink(url, configuration)) {
        if (hasAuthenticationParameters(url))
            return { Kind::completeAuthentication, {} };
        return { Kind::authenticationLinkWithoutToken, {} };
    }
    // Reached only by URLs that are no authentication link. An empty token means the formatter
    // found no invite in it.
    const QString token
        = WorkspaceInviteTokenFormatter::normalizeIncomingJoinURL(url, appURLScheme(), trustedInviteHosts());
    if (token.isEmpty())
        return { Kind::ignored, {} };
    return { Kind::inviteLink, token };
}

PastedLinkAction classifyPastedConfirmationLink(
    const QString &text, const std::optional<KavloLiveConfiguration> &configuration)
{
    using Kind = PastedLinkAction::Kind;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return { Kind::error, QStringLiteral("Paste the full confirmation link from the email."), {} };
    // Strict mode rejects malformed text that QUrl's default mode would try to repair. A plain
    // word such as "hello" still parses as a relative URL and ends at the last error below.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return { Kind::error, QStringLiteral("The confirmation link is not a valid URL."), {} };
    if (isAuthenticationCodeCallbackURL(url, configuration))
        return { Kind::codeCallback, {}, url };
    // An authentication link without parameters is an error here, whereas classifyIncomingURL
    // gives it a kind of its own.
    if (hasAuthenticationParameters(url) && isAuthenticationLink(url, configuration))
        return { Kind::completeAuthentication, {}, url };
    return { Kind::error, QStringLiteral("Paste the full confirmation link from the email to complete sign-in."), {} };
}

QString telemetryHost(const QUrl &url)
{
    const QString host = url.host().toLower();
    return host.isEmpty() ? QStringLiteral("unknown") : host;
}

} // namespace kavlo::AuthenticationLinks
