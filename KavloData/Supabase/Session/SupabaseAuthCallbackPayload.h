#pragma once
//! What a sign-in confirmation callback carries, and the reading of a link's parameters from its
//! query and its fragment.

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace kavlo {

// A link's parameters: a map from the lower-case parameter name to its value, trimmed of white
// space and line breaks. They are read from the query and then from the fragment (the backend
// puts a session's tokens into the fragment), a later item beating an earlier one of the same
// name; a name whose value is absent or blank never enters the map and never hides a value.
//
// Everything here is pure; a link that cannot be read simply has no parameters. Only the
// constructor fails.
struct SupabaseAuthCallbackPayload {
    //! Reads a callback's tokens and state. Fails with `SupabaseLiveError::requestFailed` (status
    //! 400, the backend's text) when the link carries "error_description", "error" or "message"
    //! (the first present, in that order, and even beside tokens), else with
    //! `SupabaseLiveError::invalidAuthCallback` when it has no "access_token".
    explicit SupabaseAuthCallbackPayload(const QUrl &url);

    //! The new access token; never empty.
    QString accessToken;
    //! The new refresh token; never empty when present.
    std::optional<QString> refreshToken;
    //! The state challenge the link carries back; never empty when present.
    std::optional<QString> state;

    //! "access_token", "refresh_token", "error", "error_description", "message": any one of these
    //! with a value makes a link a callback.
    [[nodiscard]] static const QStringList &authParameterNames();

    [[nodiscard]] static QMap<QString, QString> parameters(const QUrl &url);
    //! Stores each item with a non-blank value under its lower-cased name, trimmed, in order.
    static void merge(const QList<QPair<QString, QString>> &items, QMap<QString, QString> &parameters);

    //! The link's parameters hold any of `authParameterNames()`.
    [[nodiscard]] static bool containsAuthenticationParameters(const QUrl &url);
    //! The link's parameters hold "type" and "token" or "token_hash".
    [[nodiscard]] static bool containsVerificationParameters(const QUrl &url);
};

} // namespace kavlo
