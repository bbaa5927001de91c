import QtQuick
import Kavlo.DesignSystem
import Kavlo.Tasks

// The workspace's tasks as a list, a board by status or a calendar by due day (the mode is the
// model's), with the selected task's inspector to the right; the header switches the layout and
// offers projects and a new task, and a banner reports paused live updates. Without tasks the
// screen shows an empty state instead of the layout and the inspector.
Item {
    id: view

    //! The layout in front takes the keys, on the selected task's card or row (the task a navigation
    //! opened) scrolled into view; false while none can.
    function takeKeys() {
        const layout = (layouts.firstInFront ? firstLayout.item : secondLayout.item) as Item
        if (!layout || !layout.visible || !layout.activeFocusOnTab)
            return false
        // The selected task is a map the linter cannot see into.
        const taskId = view.screenModel && view.screenModel.hasSelectedTask ? (view.screenModel.selectedTask.id || "") : "" // qmllint disable type
        if (taskId !== "") {
            const list = layout as TasksListLayout
            const board = layout as TasksBoardLayout
            const calendar = layout as TasksCalendarLayout
            if (list)
                list.showTask(taskId)
            else if (board)
                board.showTask(taskId)
            else if (calendar)
                calendar.showTask(taskId)
        }
        layout.forceActiveFocus(Qt.OtherFocusReason)
        return true
    }

    required property TasksScreenModel screenModel
    //! The id of the task the inspector shows, in the rows' lower-case form; "" for none. The layouts
    //! draw no highlight for it, and read it as selected.
    // The selected task is a map the linter cannot see into.
    readonly property string selectedTaskId: view.screenModel && view.screenModel.hasSelectedTask
        ? String(view.screenModel.selectedTask.id || "").toLowerCase() : "" // qmllint disable type

    objectName: "tasksView"

    // The header's actions fall back to icon-only buttons when the full ones do not fit beside the
    // texts; the choice compares implicit widths only.
    readonly property bool compactActions: header.width - 64
        < titleMeasure.implicitWidth + modeGroup.implicitWidth + fullActions.implicitWidth + 16

    KavloText {
        id: viewTitleMeasure
        visible: false
        text: "View"
        textStyle: "subheadline"
    }
    KavloText {
        id: listMeasure
        visible: false
        text: "List"
        textStyle: "bodyBold"
    }
    KavloText {
        id: boardMeasure
        visible: false
        text: "Board"
        textStyle: "bodyBold"
    }
    KavloText {
        id: calendarMeasure
        visible: false
        text: "Calendar"
        textStyle: "bodyBold"
    }
    KavloText {
        id: titleMeasure
        visible: false
        text: "Tasks-first planning linked back to your conversation stream."
        textStyle: "callout"
    }
    Row {
        id: fullActions
        visible: false
        spacing: 4
        KavloButton {
            visible: view.screenModel && view.screenModel.canManageProjects
            label: "Projects"
            variant: "secondary"
            size: "medium"
            icon: "folder"
        }
        KavloButton {
            label: "New Task"
            variant: "secondary"
            size: "medium"
            icon: "plus"
        }
    }

    Column {
        id: page
        x: 4
        width: view.width - 8
        spacing: 16

        KavloGlassToolbar {
            id: header
            objectName: "tasksHeader"
            width: parent.width
            eyebrow: "Tasks"
            title: view.screenModel ? view.screenModel.headerTitle : "Tasks"
            subtitle: "Tasks-first planning linked back to your conversation stream."
            role: "header"
            groupsActions: false

            Row {
                spacing: 4
                KavloToolbarActionGroup {
                    id: modeGroup
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    KavloToolbarSegmentedControl {
                        objectName: "taskViewModePicker"
                        // The title, its divider and three segments of at least 72 (a label and its
                        // 24 of padding), 2 apart; the control lays out in the width it is given.
                        // Whole pixels, as each segment takes them, so the group round it and its
                        // outline stand on them too.
                        width: Math.ceil(viewTitleMeasure.implicitWidth) + 2 + 4 + 3 + 4 + 2 * 2
                            + Math.ceil(Math.max(72, listMeasure.implicitWidth + 24))
                            + Math.ceil(Math.max(72, boardMeasure.implicitWidth + 24))
                            + Math.ceil(Math.max(72, calendarMeasure.implicitWidth + 24))
                        title: "View"
                        selection: view.screenModel ? view.screenModel.viewMode : "board"
                        options: ["list", "board", "calendar"]
                        minSegmentWidth: 72
                        label: function (option) { return option.charAt(0).toUpperCase() + option.slice(1); }
                        onActivated: option => {
                            layouts.modeChangeAnimates = true;
                            view.screenModel.viewMode = option;
                            layouts.modeChangeAnimates = false;
                        }
                    }
                }
                KavloToolbarActionGroup {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    KavloButton {
                        objectName: "projectsAction"
                        visible: view.screenModel ? view.screenModel.canManageProjects : false
                        label: view.compactActions ? "" : "Projects"
                        variant: view.compactActions ? "icon" : "secondary"
                        size: "medium"
                        icon: "folder"
                        accessibilityLabel: view.compactActions ? "Manage projects" : ""
                        help: "Manage projects"
                        onAction: view.screenModel.presentProjectManagementSheet()
                    }
                    KavloButton {
                        objectName: "newTaskAction"
                        label: view.compactActions ? "" : "New Task"
                        variant: view.compactActions ? "icon" : "secondary"
                        size: "medium"
                        icon: "plus"
                        accessibilityLabel: view.compactActions ? "New task" : ""
                        // The action is a map (isEnabled, help) the linter cannot see into.
                        isEnabled: view.screenModel ? view.screenModel.newTaskAction.isEnabled === true : false // qmllint disable type
                        help: view.screenModel ? (view.screenModel.newTaskAction.help || "") : "" // qmllint disable type
                        onAction: view.screenModel.presentNewTaskEditorSheet()
                    }
                }
            }
        }

        KavloLiveUpdatesPausedBanner {
            objectName: "tasksPausedBanner"
            visible: view.screenModel ? view.screenModel.isLiveUpdatesPaused : false
            width: parent.width
            height: visible ? implicitHeight : 0
            title: "Task live updates paused"
            detail: view.screenModel ? view.screenModel.liveUpdatesPauseDetail : ""
            retryHelp: "Retry task live updates"
            retryHint: "Reconnect the live task stream immediately."
            onRetry: view.screenModel.retryLiveUpdates()
        }
    }

    Item {
        id: content
        x: 4
        y: page.height + 16
        width: view.width - 8
        height: Math.max(0, view.height - y - 12)
        readonly property bool hasTasks: view.screenModel ? view.screenModel.hasTasks : false

        KavloEmptyState {
            objectName: "tasksEmptyState"
            visible: !content.hasTasks
            anchors.fill: parent
            symbol: "checklist"
            // The empty state is a map (title, detail) the linter cannot see into.
            title: view.screenModel ? (view.screenModel.emptyState.title || "") : "" // qmllint disable type
            detail: view.screenModel ? (view.screenModel.emptyState.detail || "") : "" // qmllint disable type
        }

        // The layout of the view mode. A mode chosen on the view picker is written inside the fast
        // animation: the new layout fades in over the one it replaces, which fades out and goes (it
        // takes no input meanwhile). Any other change of mode lands at once. Two loaders take turns
        // holding the layout shown.
        Item {
            id: layouts
            objectName: "taskLayouts"
            visible: content.hasTasks
            width: Math.max(0, content.width - (inspector.visible ? inspector.width + 16 : 0))
            height: content.height

            readonly property string mode: view.screenModel ? view.screenModel.viewMode : "board"
            property bool modeChangeAnimates: false
            property string firstMode: ""
            property string secondMode: ""
            property bool firstInFront: true
            //! How far the layout in front has faded in over the other.
            property real frontAmount: 1
            function componentFor(mode) {
                switch (mode) {
                case "list":
                    return listLayout;
                case "calendar":
                    return calendarLayout;
                case "board":
                    return boardLayout;
                default:
                    return null;
                }
            }
            function show(mode) {
                if (mode === (firstInFront ? firstMode : secondMode))
                    return;
                if (!modeChangeAnimates) {
                    crossfade.stop();
                    firstInFront = true;
                    firstMode = mode;
                    secondMode = "";
                    frontAmount = 1;
                    return;
                }
                if (firstInFront)
                    secondMode = mode;
                else
                    firstMode = mode;
                firstInFront = !firstInFront;
                frontAmount = 0;
                crossfade.restart();
            }
            onModeChanged: show(mode)
            Component.onCompleted: firstMode = mode

            KavloFastAnimation {
                id: crossfade
                target: layouts
                property: "frontAmount"
                from: 0
                to: 1
                onFinished: {
                    if (layouts.firstInFront)
                        layouts.secondMode = "";
                    else
                        layouts.firstMode = "";
                }
            }
            Loader {
                id: firstLayout
                objectName: "taskLayout"
                anchors.fill: parent
                active: content.hasTasks && layouts.firstMode !== ""
                sourceComponent: layouts.componentFor(layouts.firstMode)
                z: layouts.firstInFront ? 1 : 0
                opacity: layouts.firstInFront ? layouts.frontAmount : 1 - layouts.frontAmount
                enabled: layouts.firstInFront
            }
            Loader {
                id: secondLayout
                objectName: "taskLayout"
                anchors.fill: parent
                active: content.hasTasks && layouts.secondMode !== ""
                sourceComponent: layouts.componentFor(layouts.secondMode)
                z: layouts.firstInFront ? 0 : 1
                opacity: layouts.firstInFront ? 1 - layouts.frontAmount : layouts.frontAmount
                enabled: !layouts.firstInFront
            }
        }

        SelectedTaskPanel {
            id: inspector
            visible: content.hasTasks && view.screenModel !== null && view.screenModel.hasSelectedTask
            x: content.width - width
            width: Math.min(320, content.width)
            height: content.height
            screenModel: view.screenModel
        }
    }

    Component {
        id: listLayout
        TasksListLayout {
            objectName: "tasksListLayout"
            model: view.screenModel.listRows
            selectedTaskId: view.selectedTaskId
            onTaskSelected: taskId => view.screenModel.selectTask(taskId)
        }
    }
    Component {
        id: boardLayout
        TasksBoardLayout {
            objectName: "tasksBoardLayout"
            lanes: view.screenModel.lanes
            selectedTaskId: view.selectedTaskId
            onTaskSelected: taskId => view.screenModel.selectTask(taskId)
        }
    }
    Component {
        id: calendarLayout
        TasksCalendarLayout {
            objectName: "tasksCalendarLayout"
            model: view.screenModel.calendarGroups
            selectedTaskId: view.selectedTaskId
            onTaskSelected: taskId => view.screenModel.selectTask(taskId)
        }
    }
}
