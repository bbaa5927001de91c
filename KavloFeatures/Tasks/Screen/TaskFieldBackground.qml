import QtQuick
import Kavlo.DesignSystem

// The editor's field background: a soft rounded fill, lighter in light mode, in the outline that
// tells a field from its surface, as the text fields draw it: a pixel wider while the field holds the
// keys.
Rectangle {
    //! Whether the field holds the keys, and whether the pointer rests on it.
    property alias focused: edge.focused
    property alias hovered: edge.hovered

    radius: 12
    color: KavloTheme.isDark ? Qt.rgba(0.14, 0.15, 0.17, 0.76) : Qt.rgba(0.97, 0.972, 0.976, 0.84)

    KavloFieldOutline {
        id: edge
        radius: 12
    }
}
