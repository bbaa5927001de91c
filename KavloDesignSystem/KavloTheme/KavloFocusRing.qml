import QtQuick
import Kavlo.DesignSystem

// The keyboard focus ring every focusable control draws: a stroke in the theme's focus colour, shown
// while `target` holds the active focus and the focus came from the keyboard (Tab, Backtab, or a
// move the keys started), never after a click. It fills its parent, the item whose shape it follows;
// give that shape's corner radius and, where the shape lies inside the parent, its insets. By default
// the ring stands a small gap outside the shape; `inside` draws it just within the shape instead, for
// rows whose neighbours or clipping leave no room outside. A plain stroke, so it looks the same in the
// software renderer and under OpenGL.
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
    readonly property real outset: inside ? 0 : KavloTokens.focusRingGap + KavloTokens.focusRingWidth
    readonly property bool shown: !!target && target.activeFocus && KavloFocusVisibility.fromKeyboard

    // A control the keys reach below or above the fold of a scrolling area is scrolled into view, so
    // the ring is seen; the pointer never scrolls anything this way, as a click shows no ring.
    function reveal() {
        if (!ring.shown)
            return;
        for (let item = ring.parent; item; item = item.parent) {
            const area = item as Flickable;
            if (!area || area.contentHeight <= area.height)
                continue;
            // In the content's own coordinates, where the visible part runs from contentY down.
            const within = ring.mapToItem(area.contentItem, 0, 0, ring.width, ring.height);
            const margin = 8;
            const top = area.originY;
            const bottom = area.originY + area.contentHeight - area.height;
            if (within.y < area.contentY)
                area.contentY = Math.max(top, within.y - margin);
            else if (within.y + within.height > area.contentY + area.height)
                area.contentY = Math.min(bottom, within.y + within.height - area.height + margin);
        }
    }
    // The linter of Qt 6.4 types Qt.callLater as a plain value, not a method ("disable type").
    onShownChanged: if (shown) Qt.callLater(ring.reveal) // qmllint disable type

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
