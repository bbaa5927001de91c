import QtQuick
import Kavlo.DesignSystem
import Kavlo.Chat

// A message's file as a capsule: its symbol, name and detail. Clicking downloads it through the
// model, by attachment id, so the work outlives the row. A file that has not finished syncing is
// disabled. Its right-click menu offers Open (the system opens the file's signed link) and Download,
// both disabled likewise. The name is shown as text only, whatever characters it holds.
//
// The keys work it as the mouse does: Space or Return does what a click does, the Menu key or
// Shift+F10 opens its menu. It is a tab stop while its message is the one the keys are on
// (`keyReachable`), also while it is still syncing: its menu, with both entries disabled, still
// opens, as it does for a right click.
Item {
    id: button

    property var attachment: ({})
    readonly property bool canOpen: attachment.canOpen === true
    property bool keyReachable: false
    //! The most the capsule may take: the width its row offers. Its two lines keep to one line each
    //! and end in an ellipsis only when the name is wider than that.
    property real maximumWidth: 100000
    //! Where its message stands, when the same message shows twice ("In the thread"): said after the
    //! file's detail, so the two copies read apart.
    property string spokenPlace
    signal download()
    signal openFile()

    function openMenu(x, y, byKeys) {
        attachmentMenu.entries = [
            { label: "Open", isEnabled: button.canOpen, action: function() { button.openFile() } },
            { label: "Download", isEnabled: button.canOpen, action: function() { button.download() } }
        ]
        attachmentMenu.openAt(button, x, y, byKeys)
    }
    function downloadIfStored() {
        if (button.canOpen)
            button.download()
    }

    // One that has the keys keeps them: Qt Quick refuses to take the focused item out of the tab chain.
    activeFocusOnTab: keyReachable || activeFocus
    KavloKeys.keepsReturn: true
    Keys.onPressed: event => {
        const plain = (event.modifiers & ~Qt.KeypadModifier) === Qt.NoModifier
        if (button.KavloKeys.isPlainReturn(event) || (plain && event.key === Qt.Key_Space)) {
            event.accepted = true
            button.downloadIfStored()
        } else if (ChatScreenRules.opensContextMenu(event.key, event.modifiers)) {
            event.accepted = true
            button.openMenu(8, button.height, true)
        }
    }

    // Whole pixels, so its outline stands on them.
    implicitWidth: Math.ceil(content.width + 16)
    implicitHeight: content.height + 8
    // A file still syncing looks disabled: its symbol fades and its name turns quieter, while both
    // texts stay readable (fading the whole row took its caption under 2:1).
    readonly property real dimming: canOpen ? 1 : 0.5
    Accessible.role: Accessible.Button
    Accessible.name: "Attachment " + (attachment.title || "")
    // Its caption or size, then what a press does while one does anything.
    Accessible.description: KavloAccessibility.sentences([button.attachment.detail || "", button.spokenPlace,
        button.canOpen ? "Open or download this attachment." : ""])
    Accessible.focusable: true
    // Drawn dimmed while it syncs: read as unavailable, offering a reader no action (it could do none),
    // its menu still opening from the keys; a tab stop read so says what it waits for.
    KavloAccessible.disabled: !button.canOpen
    KavloAccessible.unavailableReason: "It opens once it has finished syncing."
    Accessible.onPressAction: button.downloadIfStored()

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
        // What the offered width leaves the texts beside the symbol, inside the capsule's padding.
        readonly property real textRoom: Math.max(0, button.maximumWidth - 16 - symbolIcon.width - spacing)
        KavloIcon {
            id: symbolIcon
            anchors.verticalCenter: parent.verticalCenter
            symbol: button.attachment.symbol || "doc.text"
            pointSize: 12
            color: KavloTheme.textSecondary
            opacity: button.dimming
        }
        Column {
            spacing: 1
            KavloText {
                objectName: "attachmentTitle"
                // Read in the button's name.
                readByHolder: true
                text: button.attachment.title || ""
                textStyle: "caption1"
                color: button.canOpen ? KavloTheme.textPrimary : KavloTheme.textSecondary
                elide: Text.ElideRight
                width: Math.min(implicitWidth, content.textRoom)
            }
            KavloText {
                objectName: "attachmentDetail"
                // Read in the button's description.
                readByHolder: true
                text: button.attachment.detail || ""
                textStyle: "caption2"
                color: KavloTheme.textTertiary
                elide: Text.ElideRight
                width: Math.min(implicitWidth, content.textRoom)
            }
        }
    }
    MouseArea {
        objectName: "attachmentArea"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: function(mouse) {
            if (mouse.button === Qt.RightButton)
                button.openMenu(mouse.x, mouse.y, false)
            else
                button.downloadIfStored()
        }
    }
    KavloFocusRing {
        cornerRadius: height / 2
    }
    ChatContextMenu {
        id: attachmentMenu
        objectName: "attachmentMenu"
        name: "File actions"
    }
}
