import QtQuick
import QtQuick.Controls.Basic as Controls
import Kavlo.DesignSystem
import Kavlo.Sheets

// The unread notifications of the open workspace: the paused banner while live updates are paused,
// one row per unread notification (newest first, as the model orders them) or "You are all caught
// up.", and "Mark all read". Every control calls the model.
//
// The rows scroll inside a height the caller bounds by the window (`maximumHeight`), so the banner and
// "Mark all read" stay reachable however many notifications are unread.
Item {
    id: popover

    //! The window's overlay model.
    required property var overlay
    //! The most the whole popover may take; the rows scroll when they need more.
    property real maximumHeight: 640

    objectName: "notificationsPopover"
    implicitWidth: sheet.implicitWidth + 24
    implicitHeight: sheet.implicitHeight + 24

    //! The unread notifications as rows of a list model: a change moves, inserts or removes only the
    //! rows it touches, and only the rows in view are built.
    readonly property var notifications: overlay.unreadNotificationRows

    //! Opens a notification's destination: the keys go to what it opens, not back to the bell.
    function openNotification(id) {
        popover.KavloModal.passKeysToNavigation()
        popover.overlay.openNotification(id)
    }
    readonly property bool hasUnread: overlay.unreadNotificationCount > 0

    KavloGlassSheet {
        id: sheet
        x: 12
        y: 12
        width: 320 + 32
        role: "elevated"
        floating: true
        title: "Notifications"
        subtitle: popover.overlay.selectedWorkspaceName

        Column {
            id: body
            width: 320
            spacing: 8

            KavloLiveUpdatesPausedBanner {
                id: banner
                objectName: "liveUpdatesPausedBanner"
                visible: popover.overlay.hasNotificationPause
                width: parent.width
                height: visible ? implicitHeight : 0
                title: "Notification live updates paused"
                detail: popover.overlay.notificationPauseDetail
                retryHelp: "Retry notification live updates"
                retryHint: "Reconnect the live notification stream immediately."
                onRetry: popover.overlay.retryNotificationLiveUpdates()
            }

            // With nothing to act on, the keys rest on the line that says so: the ring shows where they
            // are, and a screen reader reads it as they arrive.
            Item {
                objectName: "allCaughtUpStop"
                visible: !popover.hasUnread
                width: caughtUp.implicitWidth
                height: caughtUp.implicitHeight
                activeFocusOnTab: visible || activeFocus
                Accessible.role: Accessible.StaticText
                Accessible.name: caughtUp.text
                Accessible.focusable: true
                Accessible.ignored: !visible
                KavloText {
                    id: caughtUp
                    objectName: "allCaughtUp"
                    readByHolder: true
                    text: "You are all caught up."
                    textStyle: "callout"
                    color: KavloTheme.textSecondary
                }
                KavloFocusRing {
                    cornerRadius: 6
                }
            }

            // The rows, 8 points apart; a scroll bar in the sheet's margin beside them shows that more
            // lie below when they do not all fit.
            Item {
                id: rowsFrame
                visible: popover.hasUnread
                width: parent.width
                height: visible ? rows.height : 0

                // The list reaches past the column by the rows' focus mark on both sides: the texts
                // keep the column's full width (a row is padded above and below only) while the
                // mark drawn inside the row keeps clear of them.
                ListView {
                    id: rows
                    objectName: "notificationRows"
                    readonly property real markRoom: 6
                    x: -markRoom
                    width: parent.width + 2 * markRoom
                    // Whatever the padding, the sheet's title lines (at most about 56 points), the banner
                    // and the button leave of the bounded height.
                    readonly property real available: popover.maximumHeight - 24 - 32 - 16 - 56
                        - (banner.visible ? banner.height + 8 : 0) - markAllRead.height - 8
                    height: Math.max(0, Math.min(contentHeight, available))
                    spacing: 8
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    Controls.ScrollBar.vertical: KavloScrollBar {
                        objectName: "notificationScrollBar"
                        parent: rowsFrame
                        x: rowsFrame.width + rows.markRoom
                        height: rowsFrame.height
                    }
                    model: popover.notifications
                    delegate: SheetRow {
                        id: row
                        required property string notificationID
                        required property string title
                        required property string body
                        required property int index
                        markRadius: 8
                        onActivated: popover.openNotification(row.notificationID)
                        onActiveFocusChanged: if (activeFocus) ListView.view.positionViewAtIndex(index, ListView.Contain)
                        objectName: "notificationRow"
                        width: ListView.view.width
                        height: rowTexts.implicitHeight + 12
                        Accessible.role: Accessible.Button
                        Accessible.name: row.title
                        // What the row shows under its title, then what opening it does.
                        Accessible.description: KavloAccessibility.sentences([row.body, "Open this notification destination."])
                        Accessible.onPressAction: popover.openNotification(row.notificationID)
                        Column {
                            id: rowTexts
                            x: rows.markRoom
                            y: 6
                            width: parent.width - 2 * rows.markRoom
                            spacing: 4
                            KavloText {
                                // Read as the row's name.
                                readByHolder: true
                                objectName: "notificationTitle"
                                width: parent.width
                                text: row.title
                                textStyle: "bodyBold"
                                wrapMode: Text.Wrap
                            }
                            KavloText {
                                objectName: "notificationBody"
                                // Read in the row's description.
                                readByHolder: true
                                width: parent.width
                                text: row.body
                                textStyle: "caption1"
                                color: KavloTheme.textSecondary
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }

            KavloButton {
                id: markAllRead
                objectName: "markAllReadButton"
                visible: popover.hasUnread
                label: "Mark all read"
                variant: "secondary"
                size: "medium"
                help: "Mark every unread notification as read"
                onAction: popover.overlay.markNotificationsRead()
            }
        }
    }
}
