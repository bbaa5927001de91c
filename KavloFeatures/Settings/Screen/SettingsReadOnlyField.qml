import QtQuick
import Kavlo.DesignSystem

// A value that can be selected and copied but not changed: the label upper-cased, the value in a
// glass box with its symbol, and a note under it. The keys reach the value as a tab stop, where
// Shift and the arrows (or Ctrl+A) select and Ctrl+C copies.
Column {
    id: field

    property string title
    property string value
    property string icon
    property string note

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
        height: 48
        KavloGlassSurface {
            anchors.fill: parent
            role: "overlay"
            cornerRadius: 12
        }
        KavloIcon {
            id: glyph
            x: 12
            width: 18
            anchors.verticalCenter: parent.verticalCenter
            symbol: field.icon
            pointSize: 14
            color: KavloTheme.textTertiary
        }
        TextEdit {
            id: valueText
            objectName: "readOnlyValue"
            anchors.left: glyph.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 12
            // The whole box: where a screen reader shows the value, right under its title.
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            verticalAlignment: TextEdit.AlignVCenter
            readOnly: true
            selectByMouse: true
            selectByKeyboard: true
            activeFocusOnTab: true
            Accessible.role: Accessible.EditableText
            Accessible.name: field.title
            Accessible.readOnly: true
            // The note under it describes it: heard as the keys reach it.
            Accessible.description: field.note
            textFormat: TextEdit.PlainText
            font: KavloTokens.font("body")
            color: KavloTheme.textPrimary
            selectionColor: KavloTheme.selectionBackground
            selectedTextColor: KavloTheme.selectionForeground
            text: field.value
            clip: true
        }
        KavloFocusRing {
            target: valueText
            revealItem: field
            cornerRadius: 12
        }
    }
    KavloText {
        width: field.width
        text: field.note
        // Read as the value's description.
        readByHolder: true
        textStyle: "caption1"
        color: KavloTheme.textTertiary
        wrapMode: Text.Wrap
    }
}
