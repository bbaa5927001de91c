#pragma once
//! The open workspace's notifications: the list and its unread view, the change stream that keeps
//! the list current, the read marks and opening a notification at its destination.

#include "KavloCore/Async/TaskHandle.h"
#include "KavloCore/Domain/NotificationEvent.h"
#include "KavloCore/Domain/NotificationItem.h"
#include "KavloCore/Domain/SearchResultDestination.h"
#include "KavloFeatures/Notifications/Model/NotificationListModel.h"
#include "KavloFeatures/Notifications/Model/NotificationLiveUpdates.h"
#include "KavloFeatures/Notifications/Model/NotificationReadMarks.h"
#include "KavloFeatures/Notifications/Model/UnreadNotificationsModel.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kavlo {

class Clock;
class LiveNotificationControls;
class LiveUpdatesHost;
class NotificationRepository;

// Everything runs on the main thread. The list holds one workspace's notifications, unread first,
// then newest first; a workspace install resets it once, everything after changes only the rows
// it touches.
class WorkspaceNotifications final : public QObject {
    Q_OBJECT
    Q_PROPERTY(kavlo::NotificationListModel *list READ list CONSTANT)
    Q_PROPERTY(kavlo::UnreadNotificationsModel *unread READ unread CONSTANT)

public:
    //! What the part reads beyond the phase, the open workspace and the toast, which it reads on
    //! the stream's host.
    struct Host {
        std::function<bool()> supportsNotifications;
        //! The current container's repository (the stream and the read marks open theirs from it).
        std::function<NotificationRepository &()> notificationRepository;
        //! Null unless the notification repository is the live backend's.
        std::function<LiveNotificationControls *()> liveNotificationControls;
        //! Goes to a destination in a workspace, loading that workspace first when it is not open.
        std::function<QCoro::Task<bool>(SearchResultDestination destination, QUuid workspaceID)> navigate;
        //! Runs work that ends with the application model.
        std::function<void(TaskHandle::Body)> startTask;
    };

    //! `streamHost` tells the phase and the open workspace and shows toasts; the change stream
    //! reports to it and waits `resubscribeDelay` on `clock` before it subscribes again.
    WorkspaceNotifications(Host host, LiveUpdatesHost &streamHost, Clock &clock,
        std::chrono::microseconds resubscribeDelay, QObject *parent = nullptr);
    ~WorkspaceNotifications() override;

    //! The open workspace's notifications, unread first, then newest first.
    [[nodiscard]] NotificationListModel *list() const noexcept { return m_list.get(); }
    //! The unread rows of `list`, in its order (a view, not a copy).
    [[nodiscard]] UnreadNotificationsModel *unread() const noexcept { return m_unread.get(); }
    //! The open workspace's notification stream; its pause detail is the popover's banner.
    [[nodiscard]] NotificationLiveUpdates &liveUpdates() noexcept { return *m_liveUpdates; }
    [[nodiscard]] const NotificationLiveUpdates &liveUpdates() const noexcept { return *m_liveUpdates; }
    //! Marking all of them read, and one destination's once it is seen.
    [[nodiscard]] NotificationReadMarks &readMarks() noexcept { return *m_readMarks; }

    //! A workspace's notifications (none when it is cleared): the list resets once. `isFetched`:
    //! they are the workspace's notifications as fetched from the backend, which the stream begins
    //! from, not an empty list standing in for those still to come.
    void install(const QList<NotificationItem> &notifications, bool isFetched = true);
    //! One row each: an upsert inserts the notification at its place or changes (and moves) its
    //! row; a removal removes it. Another workspace's notification is not shown here.
    void apply(const NotificationEvent &event);
    //! The workspace's unread notifications that lead to `destination` are read now, here only.
    void markReadLocally(const SearchResultDestination &destination, const QUuid &workspaceID);

    //! Goes to the notification's destination in its workspace, loading that workspace first when
    //! it is not the open one; does not mark it read.
    void open(const NotificationItem &notification);
    //! `open` for the listed notification with that id; others are ignored.
    void open(const QUuid &notificationID);
    //! `open` for the listed notification with that id as text (upper- or lower-case).
    void openNotification(const QString &notificationID);

signals:
    //! Rows, their order or their read state changed.
    void listChanged();
    //! The stream's pause detail changed.
    void pauseDetailChanged();

private:
    Host m_host;
    LiveUpdatesHost &m_streamHost;
    std::unique_ptr<NotificationListModel> m_list;
    //! The list holds the notifications as fetched (and what the stream told since).
    bool m_listIsFetched = false;
    std::unique_ptr<UnreadNotificationsModel> m_unread;
    std::unique_ptr<NotificationReadMarks> m_readMarks;
    // After the list: the stream delivers into it, and goes (stopped) first.
    std::unique_ptr<NotificationLiveUpdates> m_liveUpdates;
};

} // namespace kavlo
