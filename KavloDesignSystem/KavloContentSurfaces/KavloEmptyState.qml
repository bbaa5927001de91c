import QtQuick
import Kavlo.DesignSystem

// The large placeholder of a screen with nothing to show; it fills the space it is given. The button
// appears only when both an action title and an action handler are given (`hasAction`).
Item {
    id: state

    property string symbol
    property string title
    property string detail
    property string actionTitle
    property bool hasAction: false

    // Called when the call-to-action button is pressed.
    signal action()

    readonly property bool showsButton: actionTitle !== "" && hasAction

    implicitWidth: column.implicitWidth + 96
    implicitHeight: column.implicitHeight + 96

    KavloGlassSurface {
        anchors.fill: parent
        role: "content"
        cornerRadius: KavloTokens.radius.hero
    }
    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(implicitWidth, Math.max(0, state.width - 96))
        spacing: 16

        KavloIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: state.symbol
            pointSize: 28
            color: KavloTheme.textSecondary
        }
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 4
            KavloText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: state.title
                textStyle: "title3"
            }
            KavloText {
                objectName: "emptyStateDetail"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, 320)
                text: state.detail
                textStyle: "callout"
                color: KavloTheme.textSecondary
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1
            }
        }
        KavloButton {
            objectName: "emptyStateButton"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: state.showsButton
            label: state.actionTitle
            variant: "primary"
            size: "medium"
            onAction: state.action()
        }
    }
}
