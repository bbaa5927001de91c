import QtQuick
import Kavlo.DesignSystem

// The design's empty state in the middle of the area it is given, 24 points inside its edges.
Item {
    id: holder

    property string symbol
    property string title
    property string detail

    KavloEmptyState {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, Math.max(0, holder.width - 48))
        height: Math.min(implicitHeight, Math.max(0, holder.height - 48))
        symbol: holder.symbol
        title: holder.title
        detail: holder.detail
    }
}
