import QtQuick
import Kavlo.DesignSystem

// A row of a sheet's list that the keyboard works like the mouse: it is a tab stop, Space acts on it
// (`activated`, as a tap does), Up and Down move the focus to the row before or after it, and the
// focused row shows the focus ring. Return acts on it too unless `returnActivates` is false; with
// `returnPassesOn` the sheet's own Return (its default button) runs after it, or in its place.
Item {
    id: row

    //! Space, Return (see above) or a tap.
    signal activated()
    property bool returnActivates: true
    property bool returnPassesOn: false
    property real markRadius: 12

    activeFocusOnTab: true
    // Announced as its list shows it (each list gives the role and name); not while hidden.
    Accessible.focusable: true
    Accessible.ignored: !row.visible
    // A reader's press, or its toggle of a row read as a check box or a choice, does what Space does.
    // (Functions Qt looks up by name, rather than handlers of `Accessible`'s signals: a handler would
    // list its action a second time beside the one the row's role offers.)
    function accessiblePressAction() {
        row.activated();
    }
    function accessibleToggleAction() {
        row.activated();
    }

    function moveFocus(forward) {
        // The neighbour in the tab chain, when it is another row of the same list.
        const next = row.nextItemInFocusChain(forward);
        if (!next || next === row || next.parent !== row.parent)
            return false;
        next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason);
        return true;
    }
    function handleReturn(event) {
        if (row.returnActivates)
            row.activated();
        event.accepted = !row.returnPassesOn && row.returnActivates;
    }

    // Its keys come before a shortcut of the sheet it lies in.
    KavloKeys.keepsReturn: row.returnActivates && !row.returnPassesOn
    Keys.onSpacePressed: event => {
        event.accepted = true;
        row.activated();
    }
    Keys.onReturnPressed: event => row.handleReturn(event)
    Keys.onEnterPressed: event => row.handleReturn(event)
    Keys.onUpPressed: event => { event.accepted = row.moveFocus(false); }
    Keys.onDownPressed: event => { event.accepted = row.moveFocus(true); }

    TapHandler {
        onTapped: row.activated()
    }
    // Within the row: the list clips what lies outside it.
    KavloFocusRing {
        objectName: "rowFocusMark"
        inside: true
        cornerRadius: row.markRadius
        z: 1
    }
}
