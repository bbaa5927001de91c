import QtQuick
import QtQuick.Templates as T
import Kavlo.DesignSystem

// The scroll bar of the screens' scrolling areas: shown for good while the content does not fit
// (not only while scrolling), so what lies beyond the edge is known to be there, and hidden while it
// fits. A slim thumb in the theme's tertiary text colour, which stands out from every surface.
//
// Where the bar stands over its area (its default place, along the area's edge), the area's content
// leaves it room: it takes its width (its height, across a horizontal area) from the bar's
// `occupiedWidth` (`occupiedHeight`), which is the bar's own, and its `gap`, while it shows and none
// while it is hidden. A bar given a place of its own in a margin leaves the content as it is.
T.ScrollBar {
    id: bar

    //! Between the bar and the content beside it, while it shows.
    property real gap: 0
    //! Whether the bar shows: the content did not fit, on two turns of the event loop in a row.
    //! Content that changes is laid out over a turn or two (a list fits its height to its rows a
    //! turn after they change, rows that take the room the bar frees or leaves wrap anew): a bar
    //! that followed the fit at once would show for a frame in a list that fits once the change has
    //! landed. The bar and the room the content leaves it change together, in the same pass of
    //! bindings, so no frame shows the bar over content that has not yet made room for it. Nothing
    //! here reads the content's width back within that pass: no binding loop, however the content's
    //! height follows its width.
    readonly property bool shown: settling.shown
    readonly property real occupiedWidth: bar.shown && bar.orientation === Qt.Vertical ? bar.width + bar.gap : 0
    readonly property real occupiedHeight: bar.shown && bar.orientation === Qt.Horizontal ? bar.height + bar.gap : 0

    readonly property bool overflows: bar.size < 1.0
    QtObject {
        id: settling
        property bool shown: false
        property bool confirming: false
    }
    function settle() {
        if (bar.overflows === settling.shown) {
            settling.confirming = false
        } else if (settling.confirming) {
            settling.confirming = false
            settling.shown = bar.overflows
        } else {
            settling.confirming = true
            // The linter of Qt 6.4 types Qt.callLater as a plain value, not a method ("disable type").
            Qt.callLater(bar.settle) // qmllint disable type
        }
    }
    onOverflowsChanged: Qt.callLater(bar.settle) // qmllint disable type
    Component.onCompleted: Qt.callLater(bar.settle) // qmllint disable type

    policy: bar.shown ? T.ScrollBar.AlwaysOn : T.ScrollBar.AlwaysOff
    visible: bar.shown
    // Announced only while in use (dragged, or its area scrolling): at rest it is a sign for the eye
    // that there is more, which a screen reader's own reading tells. It never takes the focus.
    Accessible.ignored: !bar.visible || !bar.active
    Accessible.focusable: false
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
        implicitContentHeight + topPadding + bottomPadding)
    padding: 2
    minimumSize: orientation === Qt.Horizontal ? height / width : width / height

    contentItem: Rectangle {
        implicitWidth: 6
        implicitHeight: 6
        radius: 3
        color: KavloTheme.textTertiary
        opacity: bar.pressed || bar.hovered ? 1 : 0.8
    }
}
