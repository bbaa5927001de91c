import QtQuick
import Kavlo.DesignSystem

// A symbol centred on a glass square with rounded corners. Without an accessibility label it is
// hidden from assistive technologies.
Item {
    id: badge

    property string symbol
    property string role: "pill"
    property real size: 32
    property real iconSize: 13
    property color foreground: "transparent"
    property real cornerRadius: 12
    property string accessibilityLabel

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: accessibilityLabel
    Accessible.ignored: accessibilityLabel === "" || !visible

    KavloGlassSurface {
        anchors.fill: parent
        role: badge.role
        shape: "roundedRectangle"
        cornerRadius: badge.cornerRadius
    }
    KavloIcon {
        anchors.centerIn: parent
        symbol: badge.symbol
        pointSize: badge.iconSize
        color: badge.foreground.a > 0 ? badge.foreground : KavloTheme.textPrimary
    }
}
