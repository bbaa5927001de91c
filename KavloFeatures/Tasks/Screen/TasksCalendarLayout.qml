import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem

// The calendar layout of the tasks screen: one titled sheet per due day, earliest first, then the
// undated tasks, over the calendar model's day groups. Only the groups in view are built.
ListView {
    id: calendar

    //! The id of the tapped row's task.
    signal taskSelected(string taskId)

    spacing: 16
    clip: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    // Days below the fold stay in reach: the bar shows whenever they do not all fit.
    ScrollBar.vertical: KavloScrollBar {}

    delegate: KavloGlassSheet {
        id: group

        required property string key
        required property var rows

        objectName: "taskCalendarGroup"
        width: ListView.view ? ListView.view.width : 0
        role: "elevated"
        title: group.key

        Column {
            width: parent ? parent.width : 0
            spacing: 8

            Repeater {
                model: group.rows

                delegate: Item {
                    id: entry

                    required property var modelData

                    objectName: "taskCalendarRow"
                    width: parent ? parent.width : 0
                    height: row.implicitHeight

                    Accessible.role: Accessible.Button
                    Accessible.name: entry.modelData.title
                    Accessible.onPressAction: calendar.taskSelected(entry.modelData.taskId)

                    KavloTaskRow {
                        id: row
                        focusTarget: entry
                        width: parent.width
                        height: parent.height
                        title: entry.modelData.title
                        meta: entry.modelData.meta
                        trailing: entry.modelData.trailing
                    }
                    TapHandler {
                        onTapped: calendar.taskSelected(entry.modelData.taskId)
                    }
                }
            }
        }
    }
}
