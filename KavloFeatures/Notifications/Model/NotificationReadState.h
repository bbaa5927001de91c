#pragma once
//! The local read marks of one destination, over a plain list in the notification order
//! (`sortNotifications`): what the notification list model and the chat engine's read marks share.

#include "KavloCore/Domain/NotificationItem.h"
#include "KavloCore/Domain/SearchResultDestination.h"

#include <QList>
#include <QUuid>

namespace kavlo {

//! Some item of the workspace that leads to `destination` is unread.
[[nodiscard]] bool hasUnreadNotification(
    const QList<NotificationItem> &notifications, const SearchResultDestination &destination, const QUuid &workspaceID);

//! Marks read every unread item of the workspace that leads to `destination` and, when any
//! changed, sorts the list again (read items move below the unread ones). Returns whether any
//! item changed.
bool markNotificationsReadLocally(
    QList<NotificationItem> &notifications, const SearchResultDestination &destination, const QUuid &workspaceID);

} // namespace kavlo
