import QtQuick
import Kavlo.DesignSystem

// Shown while a stream of live updates (chat, tasks, notifications) is paused: what paused, why, and
// a button to reconnect now. One container for assistive technology, its texts and button inside.
Item {
    id: banner

    property string title
    property string detail
    // The Retry button's tooltip and its hint for assistive technology, which name the stream.
    property string retryHelp
    property string retryHint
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
        objectName: "retryLiveUpdatesButton"
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: 4
        label: "Retry now"
        variant: "secondary"
        size: "small"
        help: banner.retryHelp
        Accessible.description: banner.retryHint
        onAction: banner.retry()
    }
}
