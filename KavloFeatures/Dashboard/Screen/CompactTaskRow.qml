import QtQuick
import Kavlo.DesignSystem

// An upcoming task: its title over its project, and at the trailing edge its status over its due date
// ("No date" without one), so the trailing column always has two lines.
DashboardRowFrame {
    id: row

    inset: 14
    cornerRadius: 16
    contentHeight: Math.max(texts.implicitHeight, trailing.implicitHeight)
    Accessible.role: Accessible.Button

    Column {
        id: texts
        // The row's spacing of 10 either side of a spacer of at least 12 keeps it off the status.
        width: Math.max(0, parent.width - trailing.width - 32)
        spacing: 4
        KavloText {
            // Read in the row's name.
            readByHolder: true
            objectName: "compactTaskTitle"
            width: parent.width
            text: row.values.title || ""
            textStyle: "bodyBold"
            wrapMode: Text.Wrap
        }
        KavloText {
            // Read in the row's name.
            readByHolder: true
            objectName: "compactTaskProject"
            width: parent.width
            text: row.values.projectName || ""
            textStyle: "caption1"
            color: KavloTheme.textSecondary
            wrapMode: Text.Wrap
        }
    }
    Column {
        id: trailing
        anchors.right: parent.right
        spacing: 4
        KavloText {
            // Read in the row's name.
            readByHolder: true
            objectName: "compactTaskStatus"
            anchors.right: parent.right
            text: row.values.status || ""
            textStyle: "caption1"
            color: KavloTheme.textSecondary
        }
        KavloText {
            // Read in the row's name.
            readByHolder: true
            objectName: "compactTaskDue"
            anchors.right: parent.right
            text: row.values.dueText || ""
            textStyle: "caption1"
            color: KavloTheme.textSecondary
        }
    }
}
