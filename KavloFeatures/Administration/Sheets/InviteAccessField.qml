import QtQuick
import Kavlo.DesignSystem

// A read-only invite value: the title in capitals, then the value (shown exactly, selectable) or
// the placeholder while there is none.
Column {
    id: field

    property string title
    property string value
    property string placeholder
    property string icon

    spacing: 4

    KavloText {
        text: field.title.toUpperCase()
        // The value below is named by it: read there, once.
        readByHolder: true
        textStyle: "caption1"
        tracking: 0.4
        color: KavloTheme.textSecondary
    }
    Item {
        width: field.width
        height: valueRow.height + 16
        KavloGlassSurface {
            anchors.fill: parent
            role: "overlay"
            cornerRadius: 12
        }
        Row {
            id: valueRow
            x: 12
            y: 8
            width: parent.width - 24
            spacing: 8
            Item {
                width: 18
                height: 18
                KavloIcon {
                    anchors.centerIn: parent
                    symbol: field.icon
                    pointSize: 14
                    color: KavloTheme.textTertiary
                }
            }
            TextEdit {
                objectName: "inviteValue"
                width: parent.width - 26
                readOnly: true
                selectByMouse: true
                // Read by its title, the value (or the placeholder) as its text.
                Accessible.role: Accessible.EditableText
                Accessible.name: field.title
                Accessible.readOnly: true
                Accessible.multiLine: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.WrapAnywhere
                font: KavloTokens.font("body")
                selectionColor: KavloTheme.accentSoftTint
                color: field.value !== "" ? KavloTheme.textPrimary : KavloTheme.textTertiary
                text: field.value !== "" ? field.value : field.placeholder
            }
        }
    }
}
