import QtQuick
import Kavlo.DesignSystem
import Kavlo.Sheets

// A heading over the ordered rows of one lifecycle list, or its empty text.
Column {
    id: block

    property string heading
    property string emptyText
    property var rows: []
    property string actionTitle
    property string actionVariant: "secondary"
    property bool isLoading: false

    signal rowAction(string id)

    spacing: 8

    KavloText {
        text: block.heading
        textStyle: "caption1"
        tracking: 0.4
        color: KavloTheme.textSecondary
    }
    KavloText {
        objectName: "emptyText"
        visible: block.rows.length === 0
        text: block.emptyText
        textStyle: "caption1"
        color: KavloTheme.textTertiary
    }
    Column {
        width: block.width
        spacing: 8
        Repeater {
            model: block.rows
            delegate: LifecycleRow {
                required property var modelData
                width: block.width
                title: modelData.title
                detail: modelData.detail
                actionTitle: block.actionTitle
                actionVariant: block.actionVariant
                isLoading: block.isLoading
                onAction: block.rowAction(modelData.id)
            }
        }
    }
}
