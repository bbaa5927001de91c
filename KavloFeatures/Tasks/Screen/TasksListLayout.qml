import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem

// The list layout of the tasks screen: one row per task, in the model's order, each row the tap
// target that selects its task. Rows are made only while visible and reused while scrolling, so a
// workspace of thousands of tasks scrolls without building them all; a changed task updates its
// own row through the model's row change. The keys reach the list as one tab stop: Up and Down
// (Home, End, Page Up, Page Down) move between the rows and Space or Return selects the row's task.
ListView {
    id: list

    //! The id of the tapped task, as the model's "taskId" role gives it.
    signal taskSelected(string taskId)
    //! The task the inspector shows, in the "taskId" role's form: its row is read as selected (it is
    //! drawn as any other).
    property string selectedTaskId

    //! Puts the keys' row on the task `taskId` (a task a navigation opened) and scrolls it into
    //! view; false when the list does not hold it.
    function showTask(taskId) {
        // The model is the screen's row model, which the linter sees as a plain value.
        const row = list.model ? list.model.rowOfTask(taskId) : -1;
        if (row < 0)
            return false;
        list.currentIndex = row;
        list.positionViewAtIndex(row, ListView.Contain);
        return true;
    }
    function selectCurrent() {
        // The rows are this file's delegates, which the linter of Qt 6.4 types as plain items.
        if (list.currentItem)
            list.taskSelected(list.currentItem.taskId); // qmllint disable type
    }

    spacing: 8
    clip: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    activeFocusOnTab: count > 0 || activeFocus
    // The keys come in on the row of the task the inspector shows, wherever the arrows left them.
    onActiveFocusChanged: if (activeFocus && list.selectedTaskId !== "") list.showTask(list.selectedTaskId)
    keyNavigationEnabled: true
    keyNavigationWraps: false
    highlightFollowsCurrentItem: false
    // Rows below the fold stay in reach: the bar shows whenever they do not all fit. The rows leave
    // it room beside them.
    ScrollBar.vertical: KavloScrollBar {
        id: listBar
        gap: 4
    }
    Accessible.role: Accessible.List
    Accessible.name: "Tasks"

    Keys.onSpacePressed: list.selectCurrent()
    Keys.onReturnPressed: list.selectCurrent()
    Keys.onEnterPressed: list.selectCurrent()
    KavloKeys.keepsReturn: true
    Keys.onPressed: event => {
        const page = Math.max(1, Math.floor(list.height / 72));
        if (event.key === Qt.Key_Home)
            list.currentIndex = 0;
        else if (event.key === Qt.Key_End)
            list.currentIndex = list.count - 1;
        else if (event.key === Qt.Key_PageDown)
            list.currentIndex = Math.min(list.count - 1, list.currentIndex + page);
        else if (event.key === Qt.Key_PageUp)
            list.currentIndex = Math.max(0, list.currentIndex - page);
        else
            return;
        event.accepted = true;
    }

    delegate: Item {
        id: entry

        required property string taskId
        required property string title
        required property string detail
        required property string statusTitle
        required property int index

        objectName: "taskListRow"
        width: ListView.view ? ListView.view.width - listBar.occupiedWidth : 0
        height: row.implicitHeight

        Accessible.role: Accessible.Button
        Accessible.name: entry.title
        // The status and the detail line the row shows under its title.
        Accessible.description: KavloAccessibility.sentences([entry.statusTitle, entry.detail])
        Accessible.onPressAction: list.taskSelected(entry.taskId)
        KavloAccessible.selected: entry.taskId === list.selectedTaskId
        // The row the keys are on is announced as the focus (the list is their one stop).
        KavloAccessible.keyCurrent: row.isCurrent && list.activeFocus

        KavloTaskRow {
            id: row
            focusTarget: list
            isCurrent: entry.ListView.isCurrentItem
            // The list clips its rows.
            ringInside: true
            width: parent.width
            title: entry.title
            meta: entry.detail
            trailing: entry.statusTitle
        }
        TapHandler {
            onTapped: {
                list.currentIndex = entry.index;
                list.taskSelected(entry.taskId);
            }
        }
    }
}
