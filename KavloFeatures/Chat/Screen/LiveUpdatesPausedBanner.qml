import QtQuick
import Kavlo.DesignSystem

// Shown while the chat change stream is paused: what happened, and a button to reconnect now.
Item {
    id: banner

    property string title
    property string detail
    signal retry()

    implicitHeight: Math.max(texts.implicitHeight, retryButton.implicitHeight) + 8
    Accessible.role: Accessible.Grouping
    Accessible.name: title
    Accessible.ignored: !banner.visible

    KavloGlassSurface {
        anchors.fill: parent
        role: "elevated"
        cornerRadius: 16
    }
    KavloIcon {
        id: bolt
        x: 8
        y: 4
        symbol: "bolt.horizontal.circle"
        pointSize: 12
        font.weight: Font.DemiBold
        color: KavloTheme.warning
    }
    // Before Retry: a spacer that may shrink to nothing, with the row's spacing of 4 on either side.
    Column {
        id: texts
        anchors.left: bolt.right
        anchors.leftMargin: 4
        anchors.right: retryButton.left
        anchors.rightMargin: 4 + 4
        y: 4
        spacing: 2
        KavloText {
            objectName: "pauseTitle"
            // Read as the banner's name.
            readByHolder: true
            width: parent.width
            text: banner.title
            textStyle: "caption1"
            wrapMode: Text.Wrap
        }
        KavloText {
            objectName: "pauseDetail"
            width: parent.width
            text: banner.detail
            textStyle: "caption2"
            color: KavloTheme.textSecondary
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
    KavloButton {
        id: retryButton
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: 4
        label: "Retry now"
        variant: "secondary"
        size: "small"
        help: "Retry live updates"
        Accessible.description: "Reconnect the live chat stream immediately."
        onAction: banner.retry()
    }
}
