import QtQuick
import Kavlo.DesignSystem

// The edge of an editable area that is not a `KavloTextField` (a multi-line editor, the search line, a
// subtask's title): the text field's outline, in its colours and widths, laid inside its parent's edge
// on whole device pixels. At rest the controls' outline, 3:1 against the surface round it; hovered at
// full strength; holding the keys a pixel wider, in the focus colour; refused in the error colour, a
// pixel wider too while it holds the keys. Set `radius` as the area's.
KavloOutline {
    id: outline

    //! Whether the area holds the keys, the pointer rests on it, and its value is refused.
    property bool focused: false
    property bool hovered: false
    property bool refused: false

    objectName: "fieldOutline"
    lineWidth: style.borderWidth
    border.color: style.borderColor

    KavloTextFieldStyle {
        id: style
        focusAmount: outline.focused ? 1 : 0
        hovered: outline.hovered
        refused: outline.refused
    }
}
