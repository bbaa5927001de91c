#pragma once
//! How the model tells the links it is handed apart: sign-in callbacks, confirmation links with
//! tokens, and invite links.

#include "KavloData/Configuration/KavloLiveConfiguration.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace kavlo::AuthenticationLinks {

//! The application's URL scheme (the bundle identifier, or the fixed scheme of a test build).
[[nodiscard]] std::optional<QString> appURLScheme();

//! The sign-in gate's notice while an invite link waits for the person to sign in.
[[nodiscard]] QString inviteSavedNotice();

//! The one web host whose https join links are trusted as invite links.
[[nodiscard]] const QSet<QString> &trustedInviteHosts();

//! Adds `items` to `parameters`: names lower-cased, values trimmed, blank values skipped, a later
//! item replacing an earlier one of the same name.
void mergeAuthenticationParameters(const QList<QPair<QString, QString>> &items, QMap<QString, QString> &parameters);

//! The query items of `url`, then those of its fragment read as a query.
[[nodiscard]] QMap<QString, QString> authenticationParameters(const QUrl &url);

//! The eight names that make a link carry a sign-in result: "access_token", "refresh_token",
//! "error", "error_description", "message", "token", "token_hash", "type".
[[nodiscard]] const QStringList &authenticationParameterNames();
[[nodiscard]] bool hasAuthenticationParameters(const QUrl &url);

//! The application's scheme (any letter case) with the host, or else the bare path, "auth".
[[nodiscard]] bool isAppSchemeAuthURL(const QUrl &url);

//! The configured sign-in redirect URL, ignoring query, fragment, letter case and the slashes
//! around the path. False without a live configuration or a redirect.
[[nodiscard]] bool matchesSupabaseRedirectURL(
    const QUrl &url, const std::optional<KavloLiveConfiguration> &configuration);

//! The backend's verification link: on the configured backend's origin, a path ending in
//! "/auth/v1/verify", and "type" with "token" or "token_hash". A link on any other host is never
//! one, so nothing is sent to a foreign host on the user's behalf.
[[nodiscard]] bool isSupabaseVerificationURL(
    const QUrl &url, const std::optional<KavloLiveConfiguration> &configuration);

//! One of the three authentication forms above.
[[nodiscard]] bool isAuthenticationLink(const QUrl &url, const std::optional<KavloLiveConfiguration> &configuration);

//! A non-empty "code" parameter on an app-scheme authentication URL or the redirect URL (never a
//! verification link).
[[nodiscard]] bool isAuthenticationCodeCallbackURL(
    const QUrl &url, const std::optional<KavloLiveConfiguration> &configuration);

//! What an opened URL asks of the model. The first form that fits decides.
struct IncomingURLAction {
    enum class Kind {
        codeCallback, //!< an e-mail address was confirmed
        completeAuthentication, //!< a confirmation link with tokens
        authenticationLinkWithoutToken, //!< an authentication link carrying none of the parameters
        inviteLink, //!< a join link with a valid token (in `inviteToken`)
        ignored,
    };
    Kind kind = Kind::ignored;
    QString inviteToken;
};

[[nodiscard]] IncomingURLAction classifyIncomingURL(
    const QUrl &url, const std::optional<KavloLiveConfiguration> &configuration);

//! What the gate does with a pasted confirmation link: an error text, or one of the two sign-in
//! actions on the parsed URL.
struct PastedLinkAction {
    enum class Kind { error, codeCallback, completeAuthentication };
    Kind kind = Kind::error;
    QString errorMessage;
    QUrl url;
};

[[nodiscard]] PastedLinkAction classifyPastedConfirmationLink(
    const QString &text, const std::optional<KavloLiveConfiguration> &configuration);

//! The URL's host lower-cased, or "unknown": the "host" property of the link telemetry.
[[nodiscard]] QString telemetryHost(const QUrl &url);

} // namespace kavlo::AuthenticationLinks
