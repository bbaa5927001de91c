import QtQuick
import Kavlo.DesignSystem
import Kavlo.Shell

// A titled list of sidebar rows: the title upper-cased above the rows, which span the group's width.
Column {
    id: group

    property string title
    property var density: ShellRules.regularDensity()
    default property alias rows: rowsColumn.data
    //! The rows shown (and any other item among them), top to bottom.
    readonly property alias rowItems: rowsColumn.children

    spacing: density.groupSpacing

    KavloText {
        objectName: "groupTitle"
        text: group.title.toUpperCase()
        textStyle: "caption1"
        tracking: 0.4
        color: KavloTheme.textTertiary
        // The group's heading, upper-cased for the eye only.
        isHeading: true
        spokenText: group.title
    }
    Column {
        id: rowsColumn
        width: group.width
        spacing: group.density.rowSpacing
    }
}
