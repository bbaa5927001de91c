import QtQuick
import QtQuick.Controls.Basic as Controls
import Kavlo.DesignSystem

// A right-click menu of the chat screen: one small ghost button per entry, on a floating elevated
// glass surface, opened at the pointer (moved inward when it would leave the window). `entries` is a list of {label, isEnabled, action}; a disabled
// entry stays visible and ignores the click. Choosing an entry closes the menu first.
Controls.Popup {
    id: menu

    property var entries: []

    padding: 4
    // Kept inside the window: a right-click near the window's edge must not open a menu past it.
    margins: 8
    modal: false
    focus: true
    closePolicy: Controls.Popup.CloseOnEscape | Controls.Popup.CloseOnPressOutside

    function openAt(item, x, y) {
        parent = item
        menu.x = x
        menu.y = y
        open()
    }

    background: KavloGlassSurface {
        role: "elevated"
        floating: true
        cornerRadius: 12
    }

    contentItem: Column {
        spacing: 2
        Repeater {
            model: menu.entries
            delegate: KavloButton {
                required property var modelData
                objectName: "menuEntry_" + modelData.label
                label: modelData.label
                variant: "ghost"
                size: "small"
                isEnabled: modelData.isEnabled
                onAction: {
                    menu.close()
                    modelData.action()
                }
            }
        }
    }
}
