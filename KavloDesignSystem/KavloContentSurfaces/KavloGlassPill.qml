import QtQuick
import Kavlo.DesignSystem

// Any content in a glass capsule. The pill sets no font or colour: the content brings its own.
Item {
    id: pill

    property string role: "pill"
    property real horizontalPadding: 8
    property real verticalPadding: 4
    default property alias content: holder.data

    // Whole pixels, so its outline and what follows it in a row stand on them too.
    implicitWidth: Math.ceil(holder.childrenRect.width + 2 * horizontalPadding)
    implicitHeight: Math.ceil(holder.childrenRect.height + 2 * verticalPadding)

    KavloGlassSurface {
        anchors.fill: parent
        role: pill.role
        shape: "capsule"
    }
    Item {
        id: holder
        x: pill.horizontalPadding
        y: pill.verticalPadding
        width: Math.max(0, pill.width - 2 * pill.horizontalPadding)
        height: Math.max(0, pill.height - 2 * pill.verticalPadding)
    }
}
