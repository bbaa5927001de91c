import QtQuick
import Kavlo.DesignSystem
import Kavlo.Sheets

// The search hits of the panel, one tappable row per result in the model's order, in a list that
// grows to at most 360 points and scrolls beyond. A tap opens the result through the model; the list
// neither closes the panel nor waits for the navigation.
ListView {
    id: list

    //! The model's search results (roles id, kind, title, subtitle).
    required property var results

    signal resultActivated(int row)

    objectName: "searchResultsList"
    model: list.results
    width: parent ? parent.width : 0
    height: Math.min(contentHeight, 360)
    spacing: 4
    clip: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds

    delegate: Item {
        id: row

        required property int index
        required property string kind
        required property string title
        required property string subtitle

        objectName: "searchResultRow"
        width: ListView.view.width
        height: label.implicitHeight + 16

        Accessible.role: Accessible.Button
        Accessible.name: SheetTexts.searchResultLabel(row.title, row.subtitle)
        Accessible.description: SheetTexts.searchResultHint(row.kind)
        Accessible.onPressAction: list.resultActivated(row.index)

        KavloGlassSurface {
            anchors.fill: parent
            role: "elevated"
            cornerRadius: 16
        }
        Row {
            id: label
            x: 12
            y: 8
            width: parent.width - 24
            spacing: 8
            Item {
                width: 18
                height: texts.height
                KavloIcon {
                    anchors.centerIn: parent
                    symbol: SheetTexts.searchResultSymbol(row.kind)
                    color: KavloTheme.textSecondary
                }
            }
            Column {
                id: texts
                width: parent.width - 26
                spacing: 2
                KavloText {
                    width: parent.width
                    text: row.title
                    textStyle: "bodyBold"
                    wrapMode: Text.Wrap
                }
                KavloText {
                    width: parent.width
                    text: row.subtitle
                    textStyle: "caption1"
                    color: KavloTheme.textSecondary
                    wrapMode: Text.Wrap
                }
            }
        }
        TapHandler {
            onTapped: list.resultActivated(row.index)
        }
    }
}
