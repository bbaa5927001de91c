#pragma once
//! The notifications popover as the window hangs it under the bell, over a fake of the window's
//! overlay model that counts the calls it gets: the host takes the unread rows (maps of id, title and
//! body) and whether live updates are paused, and bounds the popover by a window of the smallest size.

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace kavlo::popovertest {

inline const QByteArray popoverQml = R"(
import QtQuick
import Kavlo.DesignSystem
import Kavlo.Sheets
Item {
    id: host
    required property var rows
    property bool paused: true
    KavloSceneBackgroundView { anchors.fill: parent }
    QtObject {
        id: fake
        objectName: "fakeOverlay"
        // The rows as the overlay model gives them: a list model, filled from the rows given.
        property ListModel unreadNotificationRows: ListModel {}
        property int unreadNotificationCount: unreadNotificationRows.count
        Component.onCompleted: {
            for (const row of host.rows)
                unreadNotificationRows.append(row)
        }
        property bool hasNotificationPause: host.paused
        property string notificationPauseDetail: "The notification stream ended unexpectedly. Kavlo retries automatically in a few seconds, or you can retry now."
        property string selectedWorkspaceName: "Acme"
        property int markedAllRead: 0
        property int retries: 0
        property string opened
        function markNotificationsRead() { markedAllRead += 1; }
        function retryNotificationLiveUpdates() { retries += 1; }
        function openNotification(id) { opened = id; }
    }
    NotificationsPopover {
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: 48
        overlay: fake
        maximumHeight: host.height - 48 - 16
    }
}
)";

//! One unread row as the overlay model lists it.
inline QVariantMap notificationRow(const QString &id, const QString &title, const QString &body)
{
    return { { QStringLiteral("notificationID"), id }, { QStringLiteral("title"), title },
        { QStringLiteral("body"), body } };
}

} // namespace kavlo::popovertest
