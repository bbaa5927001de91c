import QtQuick
import Kavlo.DesignSystem

// A message's file as a capsule: its symbol, name and detail. Clicking downloads it through the
// model, by attachment id, so the work outlives the row. A file that has not finished syncing is
// disabled. Its right-click menu offers Open (the system opens the file's signed link) and Download,
// both disabled likewise. The name is shown as text only, whatever characters it holds.
Item {
    id: button

    property var attachment: ({})
    readonly property bool canOpen: attachment.canOpen === true
    signal download()
    signal openFile()

    implicitWidth: content.width + 16
    implicitHeight: content.height + 8
    // A file still syncing looks disabled: its symbol fades and its name turns quieter, while both
    // texts stay readable (fading the whole row took its caption under 2:1).
    readonly property real dimming: canOpen ? 1 : 0.5
    Accessible.role: Accessible.Button
    Accessible.name: "Attachment " + (attachment.title || "")
    Accessible.description: "Open or download this attachment."

    KavloGlassSurface {
        anchors.fill: parent
        role: "pill"
        shape: "capsule"
    }
    Row {
        id: content
        x: 8
        y: 4
        spacing: 4
        KavloIcon {
            anchors.verticalCenter: parent.verticalCenter
            symbol: button.attachment.symbol || "doc.text"
            pointSize: 12
            color: KavloTheme.textSecondary
            opacity: button.dimming
        }
        Column {
            spacing: 1
            KavloText {
                text: button.attachment.title || ""
                textStyle: "caption1"
                color: button.canOpen ? KavloTheme.textPrimary : KavloTheme.textSecondary
                elide: Text.ElideMiddle
                width: Math.min(implicitWidth, 280)
            }
            KavloText {
                text: button.attachment.detail || ""
                textStyle: "caption2"
                color: KavloTheme.textTertiary
                elide: Text.ElideRight
                width: Math.min(implicitWidth, 280)
            }
        }
    }
    MouseArea {
        objectName: "attachmentArea"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: function(mouse) {
            if (mouse.button === Qt.RightButton) {
                attachmentMenu.entries = [
                    { label: "Open", isEnabled: button.canOpen, action: function() { button.openFile() } },
                    { label: "Download", isEnabled: button.canOpen, action: function() { button.download() } }
                ]
                attachmentMenu.openAt(button, mouse.x, mouse.y)
            } else if (button.canOpen) {
                button.download()
            }
        }
    }
    ChatContextMenu {
        id: attachmentMenu
        objectName: "attachmentMenu"
    }
}
