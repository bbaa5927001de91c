import QtQuick
import Kavlo.DesignSystem

// The centred card of a gate: a glass sheet at most 560 points wide with the gate's title and
// detail, an optional eyebrow line (symbol and label), then the gate's own controls, 16 apart.
// It sits in the middle of the area it is given, 24 points inside its edges.
Item {
    id: card

    property string symbol
    property string eyebrow
    property string title
    property string detail
    default property alias actions: actionsColumn.data

    KavloGlassSheet {
        id: sheet
        objectName: "phaseCardSheet"
        anchors.centerIn: parent
        width: Math.min(560, Math.max(0, card.width - 48))
        role: "overlay"
        title: card.title
        subtitle: card.detail

        Column {
            width: parent.width
            spacing: 16

            Row {
                objectName: "phaseCardEyebrow"
                visible: card.eyebrow !== ""
                spacing: 6
                KavloIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: card.symbol
                    pointSize: 11
                    color: KavloTheme.textTertiary
                }
                KavloText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.eyebrow
                    textStyle: "caption1"
                    color: KavloTheme.textTertiary
                }
            }
            Column {
                id: actionsColumn
                width: parent.width
                spacing: 16
            }
        }
    }
}
