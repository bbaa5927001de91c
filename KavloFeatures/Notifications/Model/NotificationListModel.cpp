/*
 * Keeps a sorted list of notifications and serves it to item views by role. Callers hand in whole
 * lists or single items; the changed list is worked out aside, then passed to the base model as a
 * reset, as row edits or as one row's change. Unread queries are computed from the current rows on
 * each call, so there is no counter to keep in step.
 */
#include "KavloFeatures/Notifications/Model/NotificationListModel.h"

#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/Supabase/Support/SupabaseOrderings.h"
#include "KavloFeatures/Notifications/Model/NotificationReadState.h"

#include <algorithm>

namespace kavlo {

namespace {

QString destinationKindName(SearchResultDestination::Kind kind)
{
    switch (kind) {
    case SearchResultDestination::Kind::dashboard:
        return QStringLiteral("dashboard");
    case SearchResultDestination::Kind::conversation:
        return QStringLiteral("conversation");
    case SearchResultDestination::Kind::task:
        return QStringLiteral("task");
    case SearchResultDestination::Kind::settings:
        return QStringLiteral("settings");
    }
    return {};
}

} // namespace

QHash<int, QByteArray> NotificationListModel::roleNames() const
{
    // The map stands alone, without the base class's names, so Qt::DisplayRole has no QML name. A
    // new role needs an entry here, one in Roles and a case in value.
    return {
        { IDRole, "notificationID" },
        { WorkspaceIDRole, "workspaceID" },
        { TitleRole, "title" },
        { BodyRole, "body" },
        { TypeRole, "type" },
        { SymbolRole, "symbol" },
        { IsUnreadRole, "isUnread" },
        { CreatedAtRole, "createdAt" },
        { DestinationKindRole, "destinationKind" },
        { DestinationIDRole, "destinationID" },
    };
}

QVariant NotificationListModel::value(const NotificationItem &notification, int role) const
{
    switch (role) {
    case IDRole:
        return uppercaseUUIDString(notification.id());
    case WorkspaceIDRole:
        return uppercaseUUIDString(notification.workspaceID());
    case Qt::DisplayRole:
    case TitleRole:
        return notification.title;
    case BodyRole:
        return notification.body;
    case TypeRole:
        return toRawValue(notification.type);
    case SymbolRole:
        return symbol(notification.type);
    case IsUnreadRole:
        return notification.isUnread;
    case CreatedAtRole:
        return qlonglong(notification.createdAt.microsecondsSinceEpoch());
    case DestinationKindRole:
        return destinationKindName(notification.destination.kind());
    // Dashboard and settings carry no id, so both lookups fail and the variant stays invalid.
    case DestinationIDRole: {
        const SearchResultDestination &destination = notification.destination;
        if (const auto id = destination.conversationID())
            return uppercaseUUIDString(*id);
        if (const auto id = destination.taskID())
            return uppercaseUUIDString(*id);
        return {};
    }
    default:
        return {};
    }
}

void NotificationListModel::install(QList<NotificationItem> notifications)
{
    sortNotifications(notifications);
    resetValues(std::move(notifications));
}

void NotificationListModel::replace(QList<NotificationItem> notifications)
{
    sortNotifications(notifications);
    replaceAll(std::move(notifications));
}

void NotificationListModel::upsert(const NotificationItem &notification)
{
    const qsizetype current = indexOfID(notification.id());
    // The result is worked out on a copy; the model's own rows stay as they were until the insert
    // or move below, so current still points at the old row.
    QList<NotificationItem> next = values();
    if (current >= 0)
        next.removeAt(current);
    next.append(notification);
    sortNotifications(next);
    // The other rows keep their relative order, so this is one row's change.
    const qsizetype target = std::find_if(next.cbegin(), next.cend(), [&](const NotificationItem &item) {
        return item.id() == notification.id();
    }) - next.cbegin();
    if (current < 0) {
        insertRowAt(target, notification);
        return;
    }
    // target is the index in the finished list. With rows A, B, C and C now sorting first, current
    // is 2 and target 0: the row moves to 0, then setRow writes the new value there, so the move
    // has to come first.
    moveRow(current, target);
    setRow(target, notification);
}

bool NotificationListModel::remove(const QUuid &notificationID)
{
    return removeID(notificationID);
}

bool NotificationListModel::hasUnread(const SearchResultDestination &destination, const QUuid &workspaceID) const
{
    return hasUnreadNotification(values(), destination, workspaceID);
}

bool NotificationListModel::markReadLocally(const SearchResultDestination &destination, const QUuid &workspaceID)
{
    QList<NotificationItem> next = values();
    // When nothing matched, the copy is dropped and views hear of no change. Otherwise the method
    // relies on the helper for the order, as it does not sort here itself.
    if (!markNotificationsReadLocally(next, destination, workspaceID))
        return false;
    replaceAll(std::move(next));
    return true;
}

int NotificationListModel::unreadCount() const
{
    return int(
        std::count_if(values().cbegin(), values().cend(), [](const NotificationItem &item) { return item.isUnread; }));
}

QList<NotificationItem> NotificationListModel::unreadValues() const
{
    QList<NotificationItem> unread;
    for (const NotificationItem &notification : values()) {
        if (notification.isUnread)
            unread.append(notification);
    }
    return unread;
}

} // namespace kavlo
