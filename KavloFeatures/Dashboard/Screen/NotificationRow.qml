import QtQuick
import Kavlo.DesignSystem

// An unread item of the activity panel: its type's badge (brighter while unread), its title, and its
// body in at most two lines. No time is shown.
DashboardRowFrame {
    id: row

    inset: 14
    cornerRadius: 16
    contentHeight: Math.max(badge.height, texts.implicitHeight)
    Accessible.role: Accessible.Button

    KavloGlassIconBadge {
        id: badge
        objectName: "notificationBadge"
        symbol: row.values.symbol || ""
        role: "pill"
        size: 32
        iconSize: 12
        foreground: row.values.isUnread === true ? KavloTheme.textPrimary : KavloTheme.textSecondary
        cornerRadius: 12
    }
    Column {
        id: texts
        x: badge.width + 12
        width: Math.max(0, parent.width - x)
        spacing: 4
        KavloText {
            // Read in the row's name.
            readByHolder: true
            objectName: "notificationTitle"
            width: parent.width
            text: row.values.title || ""
            textStyle: "bodyBold"
            wrapMode: Text.Wrap
        }
        KavloText {
            // Read in the row's name.
            readByHolder: true
            objectName: "notificationBody"
            width: parent.width
            text: row.values.body || ""
            textStyle: "caption1"
            color: KavloTheme.textSecondary
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
