import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem

// One stored file of a task as a capsule: its symbol, name and detail, one line each. A click saves
// a copy; with `showsMenu` a secondary click offers "Open" and "Download". A file that has not
// finished syncing is drawn but cannot be clicked, and its menu items are disabled. The keys reach
// a file that can be fetched as a tab stop: Space or Return saves a copy, and the menu key (or
// Shift+F10) opens the menu.
Item {
    id: row

    required property string attachmentID
    required property string symbol
    required property string title
    required property string detail
    required property bool canOpen
    property string hint: "Open or download this task attachment."
    property bool showsMenu: true

    signal download()
    signal openLink()

    objectName: "taskAttachmentRow"
    implicitHeight: texts.implicitHeight + 8
    // A file still syncing looks disabled: its symbol fades and its name turns quieter, while both
    // texts stay readable (fading the whole row took its caption under 2:1).
    readonly property real dimming: canOpen ? 1 : 0.5
    Accessible.role: Accessible.Button
    Accessible.name: "Attachment " + row.title
    // Its detail (the size, or why it cannot open yet), then what a press does, while one does anything.
    Accessible.description: KavloAccessibility.sentences([row.detail, row.canOpen ? row.hint : ""])
    Accessible.onPressAction: if (row.canOpen) row.download()
    Accessible.ignored: !visible
    // Drawn dimmed while it syncs: read as unavailable, offering a reader no action.
    KavloAccessible.disabled: !row.canOpen

    activeFocusOnTab: row.canOpen || activeFocus
    function activate() {
        if (row.canOpen)
            row.download();
    }
    function openMenu() {
        if (!row.showsMenu)
            return false;
        menu.popup(row, 8, row.height);
        return true;
    }
    Keys.onSpacePressed: row.activate()
    Keys.onReturnPressed: row.activate()
    Keys.onEnterPressed: row.activate()
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)))
            event.accepted = row.openMenu();
    }
    // Its keys come before a shortcut of the sheet or editor it lies in (the editor's Return).
    KavloKeys.keepsReturn: row.canOpen

    KavloGlassSurface {
        anchors.fill: parent
        role: "pill"
        shape: "capsule"
    }
    KavloIcon {
        id: glyph
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        symbol: row.symbol
        pointSize: 12
        color: KavloTheme.textSecondary
        opacity: row.dimming
    }
    Column {
        id: texts
        anchors.left: glyph.right
        anchors.leftMargin: 4
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: 4
        spacing: 1
        KavloText {
            width: parent.width
            text: row.title
            // Read in the row's name.
            readByHolder: true
            textStyle: "caption1"
            color: row.canOpen ? KavloTheme.textPrimary : KavloTheme.textSecondary
            // One line, cut at its end as any text with a line limit.
            elide: Text.ElideRight
        }
        KavloText {
            width: parent.width
            text: row.detail
            // Read in the row's description.
            readByHolder: true
            textStyle: "caption2"
            color: KavloTheme.textTertiary
            elide: Text.ElideRight
        }
    }
    KavloFocusRing {
        cornerRadius: row.height / 2
    }
    TapHandler {
        enabled: row.canOpen
        acceptedButtons: Qt.LeftButton
        onTapped: row.download()
    }
    TapHandler {
        enabled: row.showsMenu
        acceptedButtons: Qt.RightButton
        onTapped: menu.popup()
    }
    Menu {
        id: menu
        objectName: "taskAttachmentMenu"
        KavloLayerName {
            popup: menu
            name: "File actions"
        }
        MenuItem {
            text: "Open"
            enabled: row.canOpen
            onTriggered: row.openLink()
        }
        MenuItem {
            text: "Download"
            enabled: row.canOpen
            onTriggered: row.download()
        }
    }
}
