#pragma once
//! Telling the backend which notifications are read: all of the open workspace's at once (the
//! popover's "mark all read"), or those of one destination once it is seen (a conversation read).

#include "KavloCore/Async/TaskScope.h"
#include "KavloCore/Domain/NotificationItem.h"
#include "KavloCore/Domain/SearchResultDestination.h"
#include "KavloFeatures/Shared/KavloAppPhase.h"
#include "KavloFeatures/Shared/ToastState.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace kavlo {

class LiveNotificationControls;
class NotificationRepository;

// Everything runs on the main thread. The repositories are read when an operation starts, so an
// operation keeps using the container that was current when it began.
class NotificationReadMarks final : public QObject {
    Q_OBJECT

public:
    struct Host {
        std::function<KavloAppPhase()> appPhase;
        std::function<std::optional<QUuid>()> selectedWorkspaceID;
        std::function<bool()> supportsNotifications;
        std::function<NotificationRepository &()> notificationRepository;
        //! Null unless the notification repository is the live backend's.
        std::function<LiveNotificationControls *()> liveNotificationControls;
        //! Installs a freshly fetched notification list (the model sorts it).
        std::function<void(QList<NotificationItem>)> replaceNotifications;
        std::function<void(ToastState)> showToast;
    };

    explicit NotificationReadMarks(Host host, QObject *parent = nullptr);

    //! Marks every notification of the open workspace read, then installs the list fetched again.
    //! Nothing outside the ready phase, without notifications or without a workspace; a failure
    //! shows a toast unless the workspace changed meanwhile.
    void markAllRead();
    //! Marks the destination's notifications read on the live backend (the others keep them in
    //! their store). One mark per destination and workspace runs at a time: another asked for while
    //! it runs ends at once.
    QCoro::Task<void> syncReadState(SearchResultDestination destination, QUuid workspaceID, bool shouldShowToast);
    //! Whether a "mark all read" started here is still running.
    [[nodiscard]] bool hasRunningTasks() const { return m_tasks.activeTaskCount() > 0; }

private:
    QCoro::Task<void> runMarkAllRead(QUuid workspaceID);

    Host m_host;
    QSet<QString> m_inFlightSyncKeys;
    // Last: its destructor cancels the tasks while everything above still exists.
    TaskScope m_tasks;
};

} // namespace kavlo
