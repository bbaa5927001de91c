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
