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
    //! The width inside the padding: the texts wrap to it (the title has no line limit), the detail
    //! to 320 at most.
    readonly property real room: Math.max(0, state.width - 96)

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
        width: Math.min(implicitWidth, state.room)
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
                objectName: "emptyStateTitle"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, state.room)
                text: state.title
                textStyle: "title3"
                isHeading: true
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
            KavloText {
                objectName: "emptyStateDetail"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, 320, state.room)
                text: state.detail
                textStyle: "callout"
                color: KavloTheme.textSecondary
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                lineSpacing: 0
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
