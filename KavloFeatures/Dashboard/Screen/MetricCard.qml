import QtQuick
import Kavlo.DesignSystem

// One tile of the metric strip: a label, a large value and a one-line detail.
Item {
    id: card

    property string title
    property string value
    property string detail

    implicitHeight: Math.max(124, column.implicitHeight + 32)
    Accessible.role: Accessible.StaticText
    Accessible.name: title + ", " + value + ", " + detail

    KavloGlassSurface {
        anchors.fill: parent
        role: "elevated"
        cornerRadius: 20
    }
    Column {
        id: column
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: card.width - 32
        spacing: 6
        KavloText {
            // Read in the tile's name.
            readByHolder: true
            width: parent.width
            text: card.title.toUpperCase()
            textStyle: "caption1"
            tracking: 0.4
            color: KavloTheme.textTertiary
            wrapMode: Text.Wrap
        }
        KavloText {
            // Read in the tile's name.
            readByHolder: true
            width: parent.width
            text: card.value
            font: KavloTokens.systemFont(26, "bold")
            lineSpacing: 0
        }
        KavloText {
            // Read in the tile's name.
            readByHolder: true
            width: parent.width
            text: card.detail
            textStyle: "caption1"
            color: KavloTheme.textSecondary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
