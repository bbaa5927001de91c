import QtQuick
import Kavlo.DesignSystem

// A labelled menu picker of the task editor: the label upper-cased above a menu of `rows` (maps with
// a "title"), showing the row at `currentRow`. Choosing a row reports its position; the caller
// writes the draft, and the shown row follows the draft.
Column {
    id: field

    property string label
    property var rows: []
    property int currentRow: 0
    signal chosen(int row)

    spacing: 4
    // The width the picker needs for its longest row, for the caller's choice of one or two columns.
    readonly property real preferredWidth: Math.max(160, menu.implicitWidth)

    TaskFieldLabel {
        label: field.label
    }
    KavloComboBox {
        id: menu
        objectName: "picker" + field.label
        width: field.width
        implicitHeight: 34
        model: field.rows
        textRole: "title"
        currentIndex: field.currentRow
        Accessible.name: field.label
        onActivated: index => field.chosen(index)
        background: TaskFieldBackground {
            implicitHeight: 34
        }
    }
}
