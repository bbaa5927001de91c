import QtQuick
import Kavlo.DesignSystem

// A panel's rows that act when clicked, as one tab stop: Up and Down mark the row before or after,
// Space and Return act on the marked row as a click on it does, and while the keys hold the list the
// focus ring stands around the marked row. The rows themselves take no focus and have no action. Rows
// that only show (the team) set `rowsAct` false: the keys still reach and read them, one by one, and
// bring each into view, but neither a key nor a click acts.
Item {
    id: list

    //! The rows' values, one map each.
    property var rows: []
    //! The row view, given `modelData` (the row's values) and `index`.
    property Component delegate
    property real rowCornerRadius: 16
    //! The row that Space and Return act on and the focus ring marks; a click marks its row too.
    property int currentIndex: 0
    //! A row was clicked, or Space or Return was pressed on the marked one.
    signal activated(int index)
    //! Whether the rows act (see above).
    property bool rowsAct: true

    readonly property int count: repeater.count
    //! Counts the rows the repeater made or dropped: new rows of the same count replace the old ones.
    property int rowsMade: 0
    readonly property Item currentRow: {
        list.rowsMade;
        return list.count > 0 ? repeater.itemAt(Math.min(list.currentIndex, list.count - 1)) : null;
    }

    function activate(index) {
        if (index < 0 || index >= count)
            return;
        currentIndex = index;
        if (rowsAct)
            activated(index);
    }
    function move(step) {
        const next = Math.max(0, Math.min(count - 1, currentIndex + step));
        if (next === currentIndex)
            return false;
        currentIndex = next;
        // The ring moved with the mark: scroll the row it now stands around into view.
        ring.reveal();
        return true;
    }
    function actOnKey(event) {
        event.accepted = list.rowsAct;
        if (!list.rowsAct)
            return;
        // A held key repeats its press: the row acts once.
        if (!event.isAutoRepeat)
            activate(Math.min(currentIndex, count - 1));
    }

    implicitHeight: column.implicitHeight
    // Qt Quick refuses to take the focused item out of the tab chain: a list whose last row goes
    // while it holds the focus stays a stop until the focus leaves.
    activeFocusOnTab: count > 0 || activeFocus
    onCountChanged: if (currentIndex >= count) currentIndex = Math.max(0, count - 1)

    Accessible.role: Accessible.List
    Accessible.focusable: true
    Accessible.ignored: !visible || count === 0

    // Its keys come before a window shortcut of the same key.
    KavloKeys.keepsReturn: list.rowsAct
    Keys.onUpPressed: event => { event.accepted = list.move(-1); }
    Keys.onDownPressed: event => { event.accepted = list.move(1); }
    Keys.onSpacePressed: event => list.actOnKey(event)
    Keys.onReturnPressed: event => list.actOnKey(event)
    Keys.onEnterPressed: event => list.actOnKey(event)

    Column {
        id: column
        width: parent.width
        spacing: 10
        Repeater {
            id: repeater
            model: list.rows
            delegate: list.delegate
            onItemAdded: ++list.rowsMade
            onItemRemoved: ++list.rowsMade
        }
    }
    MouseArea {
        anchors.fill: column
        cursorShape: list.rowsAct ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: mouse => {
            const row = column.childAt(mouse.x, mouse.y);
            for (let i = 0; row && i < repeater.count; ++i) {
                if (repeater.itemAt(i) === row)
                    list.activate(i);
            }
        }
    }
    Item {
        objectName: "rowListMark"
        x: list.currentRow ? list.currentRow.x : 0
        y: list.currentRow ? list.currentRow.y : 0
        width: list.currentRow ? list.currentRow.width : 0
        height: list.currentRow ? list.currentRow.height : 0
        KavloFocusRing {
            id: ring
            target: list
            cornerRadius: list.rowCornerRadius
        }
    }
}
