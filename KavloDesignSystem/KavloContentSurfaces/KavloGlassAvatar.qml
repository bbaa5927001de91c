import QtQuick
import Kavlo.DesignSystem

// A symbol centred on a glass circle. Without an accessibility label it is hidden from assistive
// technologies.
Item {
    id: avatar

    property string symbol: "person.crop.circle"
    property string role: "pill"
    property real size: 34
    property real iconSize: 13
    property color foreground: "transparent"
    property string accessibilityLabel

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: accessibilityLabel
    Accessible.ignored: accessibilityLabel === "" || !visible

    KavloGlassSurface {
        anchors.fill: parent
        role: avatar.role
        shape: "circle"
    }
    KavloIcon {
        anchors.centerIn: parent
        symbol: avatar.symbol
        pointSize: avatar.iconSize
        color: avatar.foreground.a > 0 ? avatar.foreground : KavloTheme.textPrimary
    }
}
