import QtQuick
import Kavlo.DesignSystem

// A sidebar column: fills the space it is given, its content pinned to the top-leading corner.
Item {
    id: sidebar

    default property alias content: column.data

    implicitWidth: column.implicitWidth + 24
    implicitHeight: column.implicitHeight + 24

    KavloGlassSurface {
        anchors.fill: parent
        role: "sidebar"
        cornerRadius: KavloTokens.radius.panel
    }
    Column {
        id: column
        x: 12
        y: 12
        width: sidebar.width - 24
        spacing: 24
    }
}
