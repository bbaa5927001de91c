import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem

// A scrolling side column at most 320 points wide; its content scrolls vertically, with a scroll
// bar whenever it overflows, so what lies below the fold is known to be there.
Item {
    id: panel

    default property alias content: column.data

    implicitWidth: 320
    implicitHeight: 480

    // Never wider than 320 points, pinned to the leading edge of whatever it is given.
    Item {
        id: frame
        objectName: "inspectorFrame"
        width: Math.min(panel.width, 320)
        height: panel.height

        KavloGlassSurface {
            anchors.fill: parent
            role: "inspector"
            cornerRadius: KavloTokens.radius.panel
        }
    }
    Flickable {
        id: flick
        objectName: "inspectorScroll"
        x: 0
        y: 4
        width: frame.width
        height: Math.max(0, panel.height - 8)
        // Qt Quick clips to rectangles only; the 4-point inset keeps scrolled content off the
        // rounded corners.
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        ScrollBar.vertical: KavloScrollBar {}

        Column {
            id: column
            x: 16
            y: 16
            width: flick.width - 32
            spacing: 16
        }
    }
}
