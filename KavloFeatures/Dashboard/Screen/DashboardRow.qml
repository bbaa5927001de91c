import QtQuick
import Kavlo.DesignSystem

// One list row of a dashboard panel: a symbol, a title, a detail line and an optional trailing text.
// The whole row is the tap target unless it is not interactive.
Item {
    id: row

    property string symbol
    property string title
    property string detail
    property string trailing
    property bool interactive: true
    signal clicked()

    implicitHeight: Math.max(44, texts.implicitHeight) + 24

    KavloGlassSurface {
        anchors.fill: parent
        role: "elevated"
        cornerRadius: 18
    }
    KavloGlassIconBadge {
        id: badge
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        symbol: row.symbol
    }
    Column {
        id: texts
        anchors.left: badge.right
        anchors.leftMargin: 12
        anchors.right: trailingText.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        KavloText {
            width: parent.width
            text: row.title
            textStyle: "bodyBold"
            elide: Text.ElideRight
        }
        KavloText {
            width: parent.width
            visible: row.detail.length > 0
            text: row.detail
            textStyle: "callout"
            color: KavloTheme.textSecondary
            elide: Text.ElideRight
            maximumLineCount: 2
            wrapMode: Text.Wrap
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1
        }
    }
    KavloText {
        id: trailingText
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, row.width * 0.35)
        text: row.trailing
        textStyle: "caption1"
        color: KavloTheme.textTertiary
        elide: Text.ElideRight
    }
    KavloFocusRing {
        cornerRadius: 18
    }
    MouseArea {
        anchors.fill: parent
        enabled: row.interactive
        cursorShape: row.interactive ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: row.clicked()
    }
}
