import QtQuick
import Kavlo.DesignSystem

// Gathers glass surfaces. Without a glass material there is nothing to merge, so the group only holds
// its content, sized to it; `spacing` is kept for callers that lay the surfaces out by it.
Item {
    id: group

    property real spacing: 0
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.x + holder.childrenRect.width
    implicitHeight: holder.childrenRect.y + holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
    }
}
