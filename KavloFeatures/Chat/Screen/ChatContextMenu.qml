import QtQuick
import QtQuick.Controls.Basic as Controls
import Kavlo.DesignSystem

// A context menu of the chat screen: one small ghost button per entry, on a floating elevated glass
// surface, opened at the pointer (moved inward when it would leave the window). `entries` is a list
// of {label, isEnabled, action, leadsTheKeys}; a disabled entry stays visible and ignores the click.
// Choosing an entry closes the menu first. An entry that `leadsTheKeys` opens what takes them (a
// thread): the menu leaves them to it rather than giving them back on the way (a reader would hear the
// messages and the row first).
//
// Opened from the keyboard (the Menu key, Shift+F10), the first entry that acts takes the keys; the
// arrows and Tab move between the entries, Space or Return chooses one, and Escape closes the menu. In
// a menu where no entry acts, the keys still go to its first entry, with the ring, and the arrows move
// over the disabled entries, each read as disabled: the keys show where they are and stay in the menu.
// However it closes, the keys go back to where they were before it opened. Assistive technology reads
// a menu named `name`, its entries as menu items.
Controls.Popup {
    id: menu

    property var entries: []
    //! What assistive technology calls the menu.
    property string name: "Actions"
    property bool openedByKeys: false

    padding: 4
    // Kept inside the window: a right-click near the window's edge must not open a menu past it.
    margins: 8
    modal: false
    focus: true
    closePolicy: Controls.Popup.CloseOnEscape | Controls.Popup.CloseOnPressOutside

    function openAt(item, x, y, byKeys) {
        openedByKeys = byKeys === true
        parent = item
        menu.x = x
        menu.y = y
        open()
    }
    //! Whether any entry acts.
    function hasEnabledEntry() {
        for (let i = 0; i < entryList.count; ++i) {
            const entry = entryList.itemAt(i) as KavloButton
            if (entry && entry.effectiveEnabled)
                return true
        }
        return false
    }
    //! Puts the keys on the next entry that acts from `from` in `step`'s direction, if there is one;
    //! in a menu where none acts, on the next entry.
    function focusEntry(from, step) {
        const anyEntry = !menu.hasEnabledEntry()
        for (let i = from; i >= 0 && i < entryList.count; i += step) {
            const entry = entryList.itemAt(i) as KavloButton
            if (entry && (entry.effectiveEnabled || anyEntry)) {
                entry.forceActiveFocus(step > 0 ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                return
            }
        }
    }
    function focusedEntry() {
        for (let i = 0; i < entryList.count; ++i) {
            const entry = entryList.itemAt(i) as KavloButton
            if (entry && entry.activeFocus)
                return i
        }
        return -1
    }

    onOpened: if (openedByKeys) focusEntry(0, 1)

    KavloLayerName {
        popup: menu
        name: menu.name
        role: Accessible.PopupMenu
    }

    background: KavloGlassSurface {
        role: "elevated"
        floating: true
        cornerRadius: 12
    }

    contentItem: Column {
        spacing: 2
        // While it is open the menu holds the keys: Tab stays among its entries.
        KavloModal.layer: menu.visible
        Keys.onUpPressed: event => {
            event.accepted = true
            menu.focusEntry(menu.focusedEntry() < 0 ? entryList.count - 1 : menu.focusedEntry() - 1, -1)
        }
        Keys.onDownPressed: event => {
            event.accepted = true
            menu.focusEntry(menu.focusedEntry() + 1, 1)
        }
        Repeater {
            id: entryList
            model: menu.entries
            delegate: KavloButton {
                required property var modelData
                objectName: "menuEntry_" + modelData.label
                Accessible.role: Accessible.MenuItem
                label: modelData.label
                variant: "ghost"
                size: "small"
                isEnabled: modelData.isEnabled
                onAction: {
                    if (modelData.leadsTheKeys === true)
                        KavloModal.passKeysToNavigation()
                    menu.close()
                    modelData.action()
                }
            }
        }
    }
}
