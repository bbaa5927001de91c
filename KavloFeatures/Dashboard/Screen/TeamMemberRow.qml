import QtQuick
import Kavlo.DesignSystem

// A member of the team panel: the profile photo (or the avatar symbol when there is none or it does
// not decode), the display name over the status line, and the profile's role title at the trailing
// edge, all centred on one another. Not a button: an item of the team's list, which the keys reach.
DashboardRowFrame {
    id: row

    inset: 12
    cornerRadius: 16
    contentHeight: Math.max(avatar.height, texts.implicitHeight, roleTitle.height)
    Accessible.role: Accessible.ListItem

    KavloProfileAvatar {
        id: avatar
        objectName: "memberAvatar"
        anchors.verticalCenter: parent.verticalCenter
        imageData: row.values.avatarImageData || null
        symbol: row.values.avatarSymbol || ""
        role: "pill"
        size: 34
        iconSize: 13
    }
    Column {
        id: texts
        x: avatar.width + 12
        anchors.verticalCenter: parent.verticalCenter
        // The row's spacing of 12 either side of a spacer of at least 8 keeps it off the role title.
        width: Math.max(0, parent.width - x - roleTitle.width - 32)
        spacing: 2
        KavloText {
            // Read in the row's name.
            readByHolder: true
            objectName: "memberName"
            width: parent.width
            text: row.values.displayName || ""
            textStyle: "subheadline"
            wrapMode: Text.Wrap
        }
        KavloText {
            // Read in the row's name.
            readByHolder: true
            objectName: "memberStatus"
            width: parent.width
            text: row.values.statusLine || ""
            textStyle: "caption1"
            color: KavloTheme.textSecondary
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
    KavloText {
        // Read in the row's name.
        readByHolder: true
        id: roleTitle
        objectName: "memberRoleTitle"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, parent.width * 0.4)
        text: row.values.roleTitle || ""
        textStyle: "caption1"
        color: KavloTheme.textTertiary
        wrapMode: Text.Wrap
    }
}
