import QtQuick
import Kavlo.DesignSystem

// The editor's field background: a soft rounded fill, lighter in light mode, in the outline that
// tells a field from its surface, as the text fields draw it.
Rectangle {
    radius: 12
    color: KavloTheme.isDark ? Qt.rgba(0.14, 0.15, 0.17, 0.76) : Qt.rgba(0.97, 0.972, 0.976, 0.84)
    border.width: KavloTokens.crispWidth(1, Screen.devicePixelRatio)
    border.color: KavloTheme.controlOutline
}
