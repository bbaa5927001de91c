import QtQuick
import Kavlo.DesignSystem

// The keyboard focus ring every focusable control draws: a stroke in the theme's focus colour, shown
// while `target` holds the active focus and the focus came from the keyboard (Tab, Backtab, or a
// move the keys started), never after a click. It fills its parent, the item whose shape it follows;
// give that shape's corner radius and, where the shape lies inside the parent, its insets. By default
// the ring stands a small gap outside the shape; `inside` draws it just within the shape instead, for
// rows whose neighbours or clipping leave no room outside. A list that takes the focus as one tab
// stop gives each row a ring with the list as `target`, and `current` true on the row the arrows are
// on. A plain stroke, so it looks the same in the software renderer and under OpenGL.
Rectangle {
    id: ring

    //! The item whose focus the ring shows.
    property Item target: parent
    //! The corner radius of the outlined shape; the ring's corners follow it at its distance.
    property real cornerRadius: 0
    //! How far the shape lies inside the parent on the left and right, and on the top and bottom.
    property real horizontalInset: 0
    property real verticalInset: 0
    //! Within the shape's edge rather than a gap outside it.
    property bool inside: false
    //! Whether this is the row the focus is on, in a list whose focus the ring's target holds.
    property bool current: true
    //! What is scrolled into view with the ring: the whole control it marks (a field with its label
    //! and help line). The target, unless that is a whole list.
    property Item revealItem: target
    readonly property real outset: inside ? 0 : KavloTokens.focusRingGap + KavloTokens.focusRingWidth
    readonly property bool shown: !!target && target.activeFocus && current && KavloFocusVisibility.fromKeyboard

    // A control the keys reach below or above the fold of a scrolling area, or beside it, is
    // scrolled into view, clear of any header or footer drawn over the area, so the ring and the
    // control's label are seen. Only while the keys lead: a ring that shows on a click (a row made
    // current in a list that holds the keys, the window brought back to the front) scrolls nothing,
    // and what lies under the pointer stays there.
    function reveal() {
        if (ring.shown && KavloFocusVisibility.keysLead)
            KavloFocusVisibility.reveal(ring, ring.revealItem);
    }
    // Again once the next frame has laid the window out: a control made with the keys on it (a line
    // just added) stands in its place only then.
    onShownChanged: {
        if (!shown)
            return;
        if (KavloFocusVisibility.keysLead) {
            // The linter of Qt 6.4 types Qt.callLater as a plain value, not a method ("disable type").
            Qt.callLater(ring.reveal); // qmllint disable type
            KavloFocusVisibility.revealAfterLayout(ring, ring.revealItem);
        }
        // And while it shows, as its area's content grows or shrinks around it while the keys lead (an
        // action from the keys adds an entry above the control and pushes it down): it stays drawn
        // whole.
        KavloFocusVisibility.keepInView(ring, ring.revealItem);
    }

    objectName: "focusRing"
    anchors.fill: parent
    anchors.leftMargin: horizontalInset - outset
    anchors.rightMargin: horizontalInset - outset
    anchors.topMargin: verticalInset - outset
    anchors.bottomMargin: verticalInset - outset
    visible: shown
    radius: cornerRadius > 0 ? cornerRadius + outset : 0
    color: "transparent"
    border.width: KavloTokens.focusRingWidth
    border.color: KavloTheme.focusRing
    antialiasing: true
    Accessible.ignored: true
}
