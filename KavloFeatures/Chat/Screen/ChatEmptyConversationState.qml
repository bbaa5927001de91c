import QtQuick
import Kavlo.DesignSystem

// A conversation without messages: an invitation to start it.
Item {
    id: state

    property string placeName

    implicitHeight: column.implicitHeight + 64

    KavloGlassSurface {
        anchors.fill: parent
        role: "content"
        cornerRadius: 24
    }
    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(320, parent.width - 64)
        spacing: 8
        KavloIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: "bubble.left.and.bubble.right"
            pointSize: 24
            color: KavloTheme.textSecondary
        }
        KavloText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "No messages yet"
            textStyle: "title3"
            wrapMode: Text.Wrap
        }
        KavloText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            lineSpacing: 0
            text: "Start the conversation in " + state.placeName + "."
            textStyle: "callout"
            color: KavloTheme.textSecondary
        }
    }
}
