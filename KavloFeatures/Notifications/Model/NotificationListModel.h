#pragma once
//! The open workspace's notifications, always in the notification order.

#include "KavloCore/Domain/NotificationItem.h"
#include "KavloFeatures/Shared/ValueListModel.h"

namespace kavlo {

// Unread before read, newer first, then by id (`sortNotifications`). A workspace install
// resets the list once; a live event changes one row (an insert, a removal, or a change with the
// move it needs); a local read mark changes the rows it marks and moves them below the unread
// ones, without a reset.
class NotificationListModel final : public ValueListModel<NotificationItem> {
public:
    enum Roles {
        IDRole = Qt::UserRole + 1,
        WorkspaceIDRole,
        TitleRole,
        BodyRole,
        TypeRole, // raw value
        SymbolRole,
        IsUnreadRole,
        CreatedAtRole, // microseconds since 1970
        DestinationKindRole, // "dashboard", "conversation", "task" or "settings"
        DestinationIDRole, // the conversation or task id; absent for the other kinds
    };

    using ValueListModel::ValueListModel;
    QHash<int, QByteArray> roleNames() const override;

    //! A workspace's notifications (a snapshot): sorted, in one reset.
    void install(QList<NotificationItem> notifications);
    //! A reload of the open workspace's notifications: sorted, as row edits.
    void replace(QList<NotificationItem> notifications);
    //! Replaces the notification with the same id, or adds it, at its place in the order.
    void upsert(const NotificationItem &notification);
    //! Removes the notification; returns whether it was listed.
    bool remove(const QUuid &notificationID);
    //! Some unread notification of the workspace leads to `destination`.
    [[nodiscard]] bool hasUnread(const SearchResultDestination &destination, const QUuid &workspaceID) const;
    //! Marks read every unread notification of the workspace that leads to `destination`; returns
    //! whether any changed.
    bool markReadLocally(const SearchResultDestination &destination, const QUuid &workspaceID);
    [[nodiscard]] int unreadCount() const;
    //! The unread notifications, in the list's order.
    [[nodiscard]] QList<NotificationItem> unreadValues() const;

protected:
    QUuid rowID(const NotificationItem &notification) const override { return notification.id(); }
    QVariant value(const NotificationItem &notification, int role) const override;
};

} // namespace kavlo
