import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem

// The calendar layout of the tasks screen: one titled sheet per due day, earliest first, then the
// undated tasks, over the calendar model's day groups, each with its day's row model. Only the groups
// in view are built; a changed task redraws its own row. The keys
// reach the calendar as one tab stop: Up and Down move from row to row across the days (Home and End
// to the first and last task), and Space or Return selects the row's task.
ListView {
    id: calendar

    //! The id of the tapped row's task.
    signal taskSelected(string taskId)
    //! The task the inspector shows, in the rows' "taskId" form: its row is read as selected (it is
    //! drawn as any other).
    property string selectedTaskId

    //! The row the keys are on within the current day.
    property int currentRow: 0

    function rowCountOf(item) {
        // The groups are this file's delegates, which the linter of Qt 6.4 types as plain items.
        return item ? item.rowCount() : 0; // qmllint disable type
    }
    function move(step) {
        const rows = calendar.rowCountOf(calendar.currentItem);
        const next = calendar.currentRow + step;
        if (next >= 0 && next < rows) {
            calendar.currentRow = next;
            return true;
        }
        const group = calendar.currentIndex + step;
        if (group < 0 || group >= calendar.count)
            return false;
        calendar.currentIndex = group;
        calendar.currentRow = step > 0 ? 0 : Math.max(0, calendar.rowCountOf(calendar.currentItem) - 1);
        return true;
    }
    //! Puts the keys' row on the task `taskId` (a task a navigation opened) and scrolls it into
    //! view; false when no day holds it.
    function showTask(taskId) {
        // The model is the screen's calendar model, which the linter sees as a plain value.
        const place = calendar.model ? calendar.model.placeOfTask(taskId) : ({});
        if (place.group === undefined)
            return false;
        calendar.currentIndex = place.group;
        calendar.currentRow = place.row;
        calendar.positionViewAtIndex(place.group, ListView.Contain);
        // A day taller than the view shows its top: the row itself is brought into view.
        // The groups are this file's delegates, which the linter of Qt 6.4 types as plain items.
        const row = calendar.currentItem ? calendar.currentItem.rowItem(place.row) : null; // qmllint disable type
        if (row)
            KavloFocusVisibility.reveal(row, row);
        return true;
    }
    function selectCurrent() {
        const item = calendar.currentItem;
        if (!item || calendar.currentRow >= calendar.rowCountOf(item))
            return;
        // The groups are this file's delegates, which the linter of Qt 6.4 types as plain items.
        calendar.taskSelected(item.taskIdAt(calendar.currentRow)); // qmllint disable type
    }

    spacing: 16
    clip: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    highlightFollowsCurrentItem: false
    activeFocusOnTab: count > 0 || activeFocus
    // The keys come in on the row of the task the inspector shows, wherever the arrows left them.
    onActiveFocusChanged: if (activeFocus && calendar.selectedTaskId !== "") calendar.showTask(calendar.selectedTaskId)
    // Days below the fold stay in reach: the bar shows whenever they do not all fit. The days leave
    // it room beside them.
    ScrollBar.vertical: KavloScrollBar {
        id: calendarBar
        gap: 4
    }
    Accessible.role: Accessible.List
    Accessible.name: "Calendar"

    // A day that changes under the keys (a task moved away) keeps them on a row it still has.
    onCurrentItemChanged: calendar.currentRow = Math.min(calendar.currentRow,
        Math.max(0, calendar.rowCountOf(calendar.currentItem) - 1))
    Keys.onUpPressed: event => { event.accepted = calendar.move(-1); }
    Keys.onDownPressed: event => { event.accepted = calendar.move(1); }
    Keys.onPressed: event => {
        if (calendar.count === 0 || (event.key !== Qt.Key_Home && event.key !== Qt.Key_End))
            return;
        calendar.currentIndex = event.key === Qt.Key_Home ? 0 : calendar.count - 1;
        calendar.currentRow = event.key === Qt.Key_Home ? 0 : Math.max(0, calendar.rowCountOf(calendar.currentItem) - 1);
        event.accepted = true;
    }
    Keys.onSpacePressed: calendar.selectCurrent()
    Keys.onReturnPressed: calendar.selectCurrent()
    Keys.onEnterPressed: calendar.selectCurrent()
    // Its keys come before a window shortcut of the same keys.
    KavloKeys.keepsReturn: true

    delegate: KavloGlassSheet {
        id: group

        required property string key
        required property var rows
        required property int index

        objectName: "taskCalendarGroup"
        width: ListView.view ? ListView.view.width - calendarBar.occupiedWidth : 0
        role: "elevated"
        title: group.key

        //! The item of the day's row `row`, or null.
        function rowItem(row) {
            // Laid out once per frame: a day just made has its rows placed first.
            dayColumn.forceLayout();
            return dayRows.itemAt(row);
        }
        //! How many tasks the day holds.
        function rowCount() {
            return dayRows.count;
        }
        //! The id of the task in the day's row `row`, or "".
        function taskIdAt(row) {
            const entry = dayRows.itemAt(row);
            // The rows are this file's delegates, which the linter of Qt 6.4 types as plain items.
            return entry ? entry.taskId : ""; // qmllint disable type
        }

        Column {
            id: dayColumn
            width: parent ? parent.width : 0
            spacing: 8

            Repeater {
                id: dayRows
                model: group.rows

                delegate: Item {
                    id: entry

                    required property string taskId
                    required property string title
                    required property string meta
                    required property string trailing
                    required property int index

                    objectName: "taskCalendarRow"
                    width: parent ? parent.width : 0
                    height: row.implicitHeight

                    Accessible.role: Accessible.Button
                    Accessible.name: entry.title
                    // The due date and the project line the row shows under its title.
                    Accessible.description: KavloAccessibility.sentences([entry.trailing, entry.meta])
                    Accessible.onPressAction: calendar.taskSelected(entry.taskId)
                    KavloAccessible.selected: entry.taskId === calendar.selectedTaskId
                    // The row the keys are on is announced as the focus (the list is their one stop).
                    KavloAccessible.keyCurrent: row.isCurrent && calendar.activeFocus

                    KavloTaskRow {
                        id: row
                        focusTarget: calendar
                        isCurrent: group.ListView.isCurrentItem && entry.index === calendar.currentRow
                        width: parent.width
                        title: entry.title
                        meta: entry.meta
                        trailing: entry.trailing
                    }
                    TapHandler {
                        onTapped: {
                            calendar.currentIndex = group.index;
                            calendar.currentRow = entry.index;
                            calendar.taskSelected(entry.taskId);
                        }
                    }
                }
            }
        }
    }
}
