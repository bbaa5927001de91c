import QtQuick
import QtQuick.Templates as T
import Kavlo.DesignSystem

// The scroll bar of the screens' scrolling areas: shown for good while the content does not fit
// (not only while scrolling), so what lies beyond the edge is known to be there, and hidden while it
// fits. A slim thumb in the theme's tertiary text colour, which stands out from every surface.
T.ScrollBar {
    id: bar

    policy: bar.size < 1.0 ? T.ScrollBar.AlwaysOn : T.ScrollBar.AlwaysOff
    visible: bar.policy === T.ScrollBar.AlwaysOn
    // The width the area's rows leave free for the bar: its own while it shows, none while hidden.
    // It follows the bar once the current pass of bindings is over. Rows whose text wraps grow
    // taller when narrower, which can decide whether the bar shows: followed within the same pass,
    // the two would feed each other, and Qt breaks such a loop by leaving a binding unevaluated.
    property real occupiedWidth: 0
    function settleOccupiedWidth() { bar.occupiedWidth = bar.visible ? bar.width : 0 }
    // The linter of Qt 6.4 types Qt.callLater as a plain value, not a method ("disable type").
    onVisibleChanged: Qt.callLater(bar.settleOccupiedWidth) // qmllint disable type
    onWidthChanged: Qt.callLater(bar.settleOccupiedWidth) // qmllint disable type
    Component.onCompleted: bar.settleOccupiedWidth()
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
