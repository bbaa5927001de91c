#include "KavloFeatures/Notifications/Model/NotificationReadState.h"

#include "KavloCore/Foundation/Uuid.h"

#include <algorithm>

namespace kavlo {

QList<NotificationItem> sortedNotifications(QList<NotificationItem> notifications)
{
    std::stable_sort(
        notifications.begin(), notifications.end(), [](const NotificationItem &a, const NotificationItem &b) {
            if (a.isUnread != b.isUnread)
                return a.isUnread;
            if (a.createdAt != b.createdAt)
                return a.createdAt > b.createdAt;
            // Canonical UUID texts differ only in hexadecimal letters' case, which this ignores.
            return QString::compare(uppercaseUUIDString(a.id()), uppercaseUUIDString(b.id()), Qt::CaseInsensitive) < 0;
        });
    return notifications;
}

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
    if (changed)
        notifications = sortedNotifications(std::move(notifications));
    return changed;
}

} // namespace kavlo
