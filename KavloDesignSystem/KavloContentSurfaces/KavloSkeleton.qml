import QtQuick
import Kavlo.DesignSystem

// Placeholder bars while content loads: a tall full-width bar, then shorter bars at most 460 wide,
// alternating between the elevated and the chrome surface. They do not animate.
Item {
    id: skeleton

    property int rows: 3

    implicitWidth: 480
    implicitHeight: bars.implicitHeight + 32
    Accessible.role: Accessible.Indicator
    Accessible.name: "Loading"
    // Announced only while it stands in for the content.
    Accessible.ignored: !skeleton.visible

    KavloGlassSurface {
        anchors.fill: parent
        role: "content"
        cornerRadius: 24
    }
    Column {
        id: bars
        x: 16
        y: 16
        width: skeleton.width - 32
        spacing: 8
        Repeater {
            model: Math.max(0, skeleton.rows)
            Item {
                required property int index
                objectName: "skeletonBar" + index
                readonly property string role: index % 2 === 0 ? "elevated" : "chrome"
                width: index === 0 ? bars.width : Math.min(bars.width, 460)
                height: index === 0 ? 54 : 18
                anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
                KavloGlassSurface {
                    anchors.fill: parent
                    role: parent.role
                    cornerRadius: 14
                }
            }
        }
    }
}
