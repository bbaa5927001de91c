import QtQuick
import Kavlo.DesignSystem

// A queued task of the priority queue: its title over its project and assignee, and at the trailing
// edge its status over its due date (the status alone without one).
DashboardRowFrame {
    id: row

    inset: 14
    cornerRadius: 18
    contentHeight: Math.max(texts.implicitHeight, trailing.implicitHeight)
    Accessible.role: Accessible.Button

    Column {
        id: texts
        // The row's spacing of 14 either side of a spacer of at least 12 keeps it off the status.
        width: Math.max(0, parent.width - trailing.width - 40)
        spacing: 4
        KavloText {
            // Read in the row's name.
            readByHolder: true
            objectName: "queueTaskTitle"
            width: parent.width
            text: row.values.title || ""
            textStyle: "bodyBold"
            wrapMode: Text.Wrap
        }
        KavloText {
            // Read in the row's name.
            readByHolder: true
            objectName: "queueTaskMeta"
            width: parent.width
            text: row.values.meta || ""
            textStyle: "caption1"
            color: KavloTheme.textSecondary
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
    Column {
        id: trailing
        anchors.right: parent.right
        spacing: 4
        KavloText {
            // Read in the row's name.
            readByHolder: true
            objectName: "queueTaskStatus"
            anchors.right: parent.right
            text: row.values.status || ""
            textStyle: "caption1"
            color: KavloTheme.textSecondary
        }
        KavloText {
            // Read in the row's name.
            readByHolder: true
            objectName: "queueTaskDue"
            anchors.right: parent.right
            visible: row.values.hasDueDate === true
            text: row.values.dueDateText || ""
            textStyle: "caption1"
            color: KavloTheme.textSecondary
        }
    }
}
