import QtQuick
import Kavlo.DesignSystem

// The editor's field background: a soft rounded fill with a faint outline, lighter in light mode.
Rectangle {
    radius: 12
    color: KavloTheme.isDark ? Qt.rgba(0.14, 0.15, 0.17, 0.76) : Qt.rgba(0.97, 0.972, 0.976, 0.84)
    border.width: 0.75
    border.color: KavloTheme.withOpacity(KavloTheme.border("content"), KavloTheme.isDark ? 0.22 : 0.16)
}
