/*
 * Tests and clears the unread flag of one destination's notifications in a plain list; both
 * functions match on workspace, unread flag and destination together.
 */
#include "KavloFeatures/Notifications/Model/NotificationReadState.h"

#include "KavloData/Supabase/Support/SupabaseOrderings.h"

#include <algorithm>

namespace kavlo {

bool hasUnreadNotification(
    const QList<NotificationItem> &notifications, const SearchResultDestination &destination, const QUuid &workspaceID)
{
    return std::any_of(notifications.cbegin(), notifications.cend(), [&](const NotificationItem &item) {
        return item.workspaceID() == workspaceID && item.isUnread && item.destination == destination;
    });
}

bool markNotificationsReadLocally(
    QList<NotificationItem> &notifications, const SearchResultDestination &destination, const QUuid &workspaceID)
{
    bool changed = false;
    for (NotificationItem &item : notifications) {
        if (item.workspaceID() == workspaceID && item.isUnread && item.destination == destination) {
            item.isUnread = false;
            changed = true;
        }
    }
    // Clearing isUnread changes an item's place in the order, so one sort follows the loop;
    // sorting inside it would move items under the running iteration.
    if (changed)
        sortNotifications(notifications);
    return changed;
}

} // namespace kavlo
