import QtQuick
import Kavlo.DesignSystem
import Kavlo.Shell

// The title of a group of sidebar rows, upper-cased, above the group's rows: the section heading of the
// sidebar's list, which stands `groupSpacing` above the group's first row.
Column {
    id: group

    property string title
    property var density: ShellRules.regularDensity()
    //! The room above the title, after the group before it.
    property real spaceAbove: 0

    topPadding: spaceAbove
    bottomPadding: density.groupSpacing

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
}
