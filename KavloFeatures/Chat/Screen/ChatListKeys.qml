import QtQuick
import Kavlo.DesignSystem
import Kavlo.Chat

// The one tab stop of a list of messages. While it holds the keys, the list's key row shows the focus
// ring; Up and Down move to the older or newer message (Home and End to the oldest and the newest),
// Return or Space does what a double-click on the row does, and the Menu key or Shift+F10 opens the
// row's menu. The key row's own controls come next in the tab order. Put it just before its list, so
// that order holds; the owner finds the key row's item for `activated` and `menuRequested`.
//
// Assistive technology meets it as the list it stands for: the owner puts its list view inside it
// (`parent: keys`), so the messages are read as the list's items, in the order they are laid out.
Item {
    id: keys

    required property ChatListScroller scroller
    //! What assistive technology calls the list.
    property string listName

    signal activated()
    signal menuRequested()

    Accessible.role: Accessible.List
    Accessible.name: listName
    Accessible.focusable: true
    // Return opens the key row, as a double-click does.
    KavloKeys.keepsReturn: true

    //! The move a key makes of the key row, or -1 for a key that moves nothing.
    function moveFor(key) {
        switch (key) {
        case Qt.Key_Up:
            return ChatListScroller.Older
        case Qt.Key_Down:
            return ChatListScroller.Newer
        case Qt.Key_Home:
            return ChatListScroller.Oldest
        case Qt.Key_End:
            return ChatListScroller.Newest
        }
        return -1
    }

    onActiveFocusChanged: if (activeFocus) scroller.enterKeyRow()
    Keys.onPressed: event => {
        // Keys that a row's own control left pass on, as they did before the list was inside.
        if (!keys.activeFocus) {
            event.accepted = false
            return
        }
        const plain = (event.modifiers & ~Qt.KeypadModifier) === Qt.NoModifier
        const move = keys.moveFor(event.key)
        if (plain && move >= 0) {
            event.accepted = true
            keys.scroller.moveKeyRow(move)
        } else if (keys.KavloKeys.isPlainReturn(event) || (plain && event.key === Qt.Key_Space)) {
            event.accepted = true
            keys.activated()
        } else if (ChatScreenRules.opensContextMenu(event.key, event.modifiers)) {
            event.accepted = true
            keys.menuRequested()
        }
    }
}
