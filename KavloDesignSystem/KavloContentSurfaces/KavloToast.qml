import QtQuick
import Kavlo.DesignSystem

// The small card that reports the outcome of an action. The caller places, times and dismisses it.
Item {
    id: toast

    property string title
    property string detail
    property string symbol

    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 16

    KavloGlassSurface {
        anchors.fill: parent
        role: "overlay"
        cornerRadius: KavloTokens.radius.toolbar
    }
    Row {
        id: row
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        KavloIcon {
            anchors.verticalCenter: parent.verticalCenter
            symbol: toast.symbol
            pointSize: 15
            color: KavloTheme.textSecondary
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            KavloText { text: toast.title; textStyle: "bodyBold" }
            KavloText { text: toast.detail; textStyle: "caption1"; color: KavloTheme.textSecondary }
        }
    }
}
