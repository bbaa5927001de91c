#pragma once
//! Reading a push payload: its keys in any letter case, the workspace and destination it routes
//! to, and the link it carries when it names no route.

#include "KavloCore/Domain/SearchResultDestination.h"
#include "KavloFeatures/Notifications/Model/PendingNotificationRoute.h"

#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace kavlo::NotificationPayload {

// A payload is a map of variants as the platform hands it over. A value counts as text only when
// it holds a QString: numbers, Booleans and lists are never read as ids, kinds or links. Nested
// maps (QVariantMap or QVariantHash) are payloads of their own.

//! Every key trimmed and lower-cased, nested maps likewise; on a clash the entry met later wins.
[[nodiscard]] QVariantMap normalizedNotificationPayload(const QVariantMap &payload);

//! The first text value, trimmed and not empty, whose lower-cased key is one of `keys`, walking
//! the map in its own order.
[[nodiscard]] std::optional<QString> stringValue(const QStringList &keys, const QVariantMap &payload);

//! The destination a normalised payload names (see the payload keys "destination_kind", "kind",
//! "destination", "destination_id", "id", "conversation_id", "task_id").
[[nodiscard]] std::optional<SearchResultDestination> resolvedNotificationDestination(const QVariantMap &payload);

//! The route of a normalised payload: the nested "kavlo" map first, then "data", then the top
//! level; each level needs its own workspace id.
[[nodiscard]] std::optional<PendingNotificationRoute> resolvedNotificationRoute(const QVariantMap &payload);

//! The link of a normalised payload ("deep_link_url", "deep_link", "url", "link", in that order of
//! preference) when it parses as an absolute URL.
[[nodiscard]] std::optional<QUrl> deepLink(const QVariantMap &payload);

//! The top-level keys of a normalised payload, sorted and joined with ",".
[[nodiscard]] QString payloadKeys(const QVariantMap &payload);

//! "conversation", "task", "dashboard" or "settings".
[[nodiscard]] QString destinationName(const SearchResultDestination &destination);

} // namespace kavlo::NotificationPayload
