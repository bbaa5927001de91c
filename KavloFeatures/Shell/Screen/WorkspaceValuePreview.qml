import QtQuick
import Kavlo.DesignSystem
import Kavlo.Sheets

// A read-only box with the value a form will submit: the title in capitals, then the prefix and the
// value (or the placeholder while the value is empty), selectable.
Item {
    id: preview

    property string title
    property string value
    property string placeholder
    property string prefix

    height: lines.height + 16

    KavloGlassSurface {
        anchors.fill: parent
        role: "overlay"
        cornerRadius: 12
    }
    Column {
        id: lines
        x: 12
        y: 8
        width: parent.width - 24
        spacing: 2
        KavloText {
            text: preview.title.toUpperCase()
            // The value below is named by it: read there, once.
            readByHolder: true
            textStyle: "caption1"
            tracking: 0.4
            color: KavloTheme.textTertiary
        }
        TextEdit {
            objectName: "previewValue"
            width: parent.width
            readOnly: true
            selectByMouse: true
            // Read by its title, the value as its text.
            Accessible.role: Accessible.EditableText
            Accessible.name: preview.title
            Accessible.ignored: !visible
            Accessible.readOnly: true
            Accessible.multiLine: true
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.WrapAnywhere
            font: KavloTokens.font("bodyBold")
            color: KavloTheme.textPrimary
            selectionColor: KavloTheme.accentSoftTint
            text: SheetTexts.previewText(preview.prefix, preview.value, preview.placeholder)
        }
    }
}
