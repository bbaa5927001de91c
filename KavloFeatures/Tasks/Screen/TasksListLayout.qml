import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem

// The list layout of the tasks screen: one row per task, in the model's order, each row the tap
// target that selects its task. Rows are made only while visible and reused while scrolling, so a
// workspace of thousands of tasks scrolls without building them all; a changed task updates its
// own row through the model's row change.
ListView {
    id: list

    //! The id of the tapped task, as the model's "taskId" role gives it.
    signal taskSelected(string taskId)

    spacing: 8
    clip: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    // Rows below the fold stay in reach: the bar shows whenever they do not all fit.
    ScrollBar.vertical: KavloScrollBar {}

    delegate: Item {
        id: entry

        required property string taskId
        required property string title
        required property string detail
        required property string statusTitle

        objectName: "taskListRow"
        width: ListView.view ? ListView.view.width : 0
        height: row.implicitHeight

        Accessible.role: Accessible.Button
        Accessible.name: entry.title
        Accessible.onPressAction: list.taskSelected(entry.taskId)

        KavloTaskRow {
            id: row
            focusTarget: entry
            width: parent.width
            height: parent.height
            title: entry.title
            meta: entry.detail
            trailing: entry.statusTitle
        }
        TapHandler {
            onTapped: list.taskSelected(entry.taskId)
        }
    }
}
