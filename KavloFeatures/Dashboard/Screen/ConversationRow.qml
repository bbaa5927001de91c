import QtQuick
import Kavlo.DesignSystem

// A recent thread: the kind's badge, then the name as stored with its unread count in a pill (none at
// 0) and the time of the last activity, over a preview of at most two lines.
DashboardRowFrame {
    id: row

    inset: 14
    cornerRadius: 18
    contentHeight: Math.max(badge.height, texts.implicitHeight)
    Accessible.role: Accessible.Button

    KavloGlassIconBadge {
        id: badge
        objectName: "conversationBadge"
        symbol: row.values.symbol || ""
        role: "pill"
        size: 34
        iconSize: 13
        foreground: KavloTheme.textSecondary
        cornerRadius: 12
    }
    Column {
        id: texts
        x: badge.width + 12
        width: Math.max(0, parent.width - x)
        spacing: 4

        // The name, the pill right after it, and the time at the trailing edge, centred on one
        // another; 8 between the name and the pill, and 8 either side of a spacer of at least 8
        // before the time.
        Item {
            id: header
            width: parent.width
            height: Math.max(name.height, unread.visible ? unread.height : 0, time.height)

            KavloText {
                // Read in the row's name.
                readByHolder: true
                id: name
                objectName: "conversationName"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, Math.min(implicitWidth,
                    header.width - time.width - 24 - (unread.visible ? unread.width + 8 : 0)))
                text: row.values.name || ""
                textStyle: "bodyBold"
                wrapMode: Text.Wrap
            }
            KavloGlassPill {
                id: unread
                objectName: "conversationUnread"
                visible: (row.values.unreadText || "") !== ""
                x: name.width + 8
                anchors.verticalCenter: parent.verticalCenter
                role: "pill"
                horizontalPadding: 7
                verticalPadding: 3
                KavloText {
                    // Read in the row's name.
                    readByHolder: true
                    objectName: "conversationUnreadText"
                    text: row.values.unreadText || ""
                    textStyle: "caption1"
                }
            }
            KavloText {
                // Read in the row's name.
                readByHolder: true
                id: time
                objectName: "conversationTime"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: row.values.lastActivityText || ""
                textStyle: "caption1"
                color: KavloTheme.textTertiary
            }
        }
        KavloText {
            // Read in the row's name.
            readByHolder: true
            objectName: "conversationPreview"
            width: parent.width
            text: row.values.preview || ""
            textStyle: "callout"
            color: KavloTheme.textSecondary
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
