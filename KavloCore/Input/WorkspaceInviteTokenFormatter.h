#pragma once
//! The invite token rules: a token from typed or pasted text, and from a join link the system opened.

#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace kavlo::WorkspaceInviteTokenFormatter {

//! The invite token for typed text: its letters and numbers (any script), lower-cased, kept only
//! when there are at least 24 of them; "" otherwise. Spaces and hyphens between groups are dropped.
[[nodiscard]] QString normalize(const QString &text);

//! The invite token in pasted text: a bare token, or a link carrying it in the query item "invite",
//! "invite_token" or "token" (or in such an item written after "#"). Text that looks like a link
//! but carries no usable token gives "". A token is never taken from a path.
[[nodiscard]] QString normalizeJoinInput(const QString &text);

//! The invite token of a URL the system opened, "" unless it is a join link: the application's own
//! scheme (`appURLScheme`, any letter case) or https on one of `trustedHosts` (lower-case names,
//! matched exactly), with the host "join" or a first path segment "join".
[[nodiscard]] QString normalizeIncomingJoinURL(
    const QUrl &url, const std::optional<QString> &appURLScheme, const QSet<QString> &trustedHosts);

} // namespace kavlo::WorkspaceInviteTokenFormatter
