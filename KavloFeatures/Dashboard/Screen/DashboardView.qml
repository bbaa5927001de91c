import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem
import Kavlo.Dashboard

// The workspace overview: header with shortcuts and the user's role, four metric tiles, the priority
// queue and recent threads, and a rail with upcoming work, activity and the team. Below 1280 points
// of layout width (the available width raised to 960) the rail moves under the main column. The page
// is as wide as the screen gives it, so nothing runs past its right edge, and at least 860 high: in
// a lower window it scrolls, with a scroll bar that says so. Sections below the fold are built as the
// page comes near them (DashboardDeferredSection), or all at once when the keyboard focus comes onto
// the page, so Tab and Shift+Tab reach every control. Each panel's row buttons are one tab stop
// (DashboardRowList): the arrows move within it, Space and Return act.
//
// `dashboardModel` gives `snapshot` (see DashboardSnapshot.h for its keys) and the operations the
// controls call: openTasks(), openChatFromDashboard(), selectTask(id), openTaskSource(id),
// selectConversation(id), openNotification(id).
Item {
    id: dashboard

    required property DashboardScreenModel dashboardModel
    readonly property var snapshot: dashboardModel.snapshot || ({})
    readonly property var layout: DashboardRules.layout(width, height)
    //! How far down the page has come into reach: what it has shown, and a quarter of its height
    //! more. It only grows, so a section once built stays built.
    property real reachedTo: 0

    function extendReach() {
        // Positioners lay out once per frame; the sections' places must be current before they are
        // compared with the reach, inner columns first.
        mainColumn.forceLayout()
        railColumn.forceLayout()
        columns.forceLayout()
        column.forceLayout()
        reachedTo = Math.max(reachedTo, page.contentY + page.height * 1.25)
    }
    Component.onCompleted: {
        extendReach()
        if (KavloAccessibility.isActive)
            reachedTo = Infinity
        // Built each time the dashboard comes on screen: its model fetches the members again.
        dashboardModel.appeared()
    }
    Component.onDestruction: {
        if (dashboard.dashboardModel)
            dashboard.dashboardModel.disappeared()
    }
    // A screen reader reads the whole page without scrolling it: while one reads, every section is
    // built at once, as for the keyboard.
    Connections {
        target: KavloAccessibility
        function onIsActiveChanged() {
            if (KavloAccessibility.isActive)
                dashboard.reachedTo = Infinity
        }
    }

    // The keyboard reaches every section: the first time the focus comes onto the page, the sections
    // not built yet are built, so the tab chain holds them all. Focus that came from outside onto the
    // last stop built so far came backwards (Shift+Tab, or Tab's chain wrapping round): it moves on
    // to the page's real last stop, which may be one just built. It listens to the window's signal
    // rather than binding to the focused item, since it may move the focus itself.
    property Item focusBefore: null
    Connections {
        target: dashboard.Window.window
        function onActiveFocusItemChanged() {
            const focused = dashboard.Window.activeFocusItem;
            const before = dashboard.focusBefore;
            dashboard.focusBefore = focused;
            if (dashboard.reachedTo === Infinity || !focused || !dashboard.KavloKeys.holds(dashboard, focused))
                return;
            const after = focused.nextItemInFocusChain(true);
            const cameBackwards = !dashboard.KavloKeys.holds(dashboard, before) && !dashboard.KavloKeys.holds(dashboard, after);
            dashboard.reachedTo = Infinity;
            if (!cameBackwards || !after)
                return;
            const last = after.nextItemInFocusChain(false);
            // Once the focus change under way has ended: a focus set from within it is undone by it.
            if (last && last !== focused && dashboard.KavloKeys.holds(dashboard, last))
                Qt.callLater(dashboard.focusBackwards, last) // qmllint disable type
        }
    }
    function focusBackwards(item: Item) {
        item.forceActiveFocus(Qt.BacktabFocusReason);
    }

    Flickable {
        id: page
        objectName: "dashboardPage"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(column.implicitHeight + 12, dashboard.layout.minimumHeight)
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        clip: true
        // In the window's margin beside the cards rather than over their right edges.
        ScrollBar.vertical: KavloScrollBar {
            objectName: "dashboardScrollBar"
            parent: dashboard
            x: dashboard.width + 4
            height: page.height
        }
        // A scroll extends the reach at once, so a section is built before the frame that shows it.
        // A move the page makes while its content height is being set (it keeps the end in view)
        // extends it on the next turn instead: laying the columns out there would change the content
        // height inside its own assignment, a binding loop. Inside that assignment the new height is
        // already readable while its change has not been announced yet. The linter of Qt 6.4 types
        // Qt.callLater as a plain value, not a method ("disable type" below).
        property real announcedContentHeight: 0
        onContentHeightChanged: announcedContentHeight = contentHeight
        onContentYChanged: {
            if (contentHeight !== announcedContentHeight)
                Qt.callLater(dashboard.extendReach) // qmllint disable type
            else
                dashboard.extendReach()
        }
        onHeightChanged: dashboard.extendReach()

        Column {
            id: column
            x: 4
            width: page.contentWidth - 8
            spacing: 18

            KavloGlassToolbar {
                objectName: "dashboardHeader"
                width: parent.width
                eyebrow: "Workspace Dashboard"
                title: dashboard.snapshot.title || ""
                subtitle: dashboard.snapshot.subtitle || ""
                role: "header"
                groupsActions: false

                Row {
                    spacing: 10
                    KavloToolbarActionGroup {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Row {
                            spacing: 10
                            KavloButton {
                                objectName: "openTasks"
                                label: "Open tasks"
                                variant: "secondary"
                                size: "medium"
                                help: "Open tasks"
                                Accessible.description: "Switch to the task workspace view."
                                onAction: dashboard.dashboardModel.openTasks()
                            }
                            KavloButton {
                                objectName: "openChat"
                                label: "Open chat"
                                variant: "secondary"
                                size: "medium"
                                isEnabled: dashboard.snapshot.openChat ? dashboard.snapshot.openChat.isEnabled : false
                                help: dashboard.snapshot.openChat ? dashboard.snapshot.openChat.help : ""
                                Accessible.description: "Open the most relevant chat conversation for this workspace."
                                onAction: dashboard.dashboardModel.openChatFromDashboard()
                            }
                        }
                    }
                    DashboardMetricPill {
                        objectName: "roleCapsule"
                        visible: dashboard.snapshot.roleCapsule !== undefined
                        z: 1
                        title: visible ? dashboard.snapshot.roleCapsule.title : ""
                        value: visible ? dashboard.snapshot.roleCapsule.value : ""
                        minWidth: 122
                    }
                }
            }

            KavloGlassGroup {
                width: parent.width
                spacing: 14
                Row {
                    id: metricRow
                    width: column.width
                    spacing: 14
                    Repeater {
                        model: dashboard.snapshot.metrics || []
                        delegate: MetricCard {
                            required property var modelData
                            // Whole pixels, so each card's outline stands on them.
                            width: Math.floor((metricRow.width - 3 * 14) / 4)
                            title: modelData.title
                            value: modelData.value
                            detail: modelData.detail
                        }
                    }
                }
            }

            Grid {
                id: columns
                objectName: dashboard.layout.isTwoColumn ? "twoColumns" : "oneColumn"
                columns: dashboard.layout.isTwoColumn ? 2 : 1
                columnSpacing: 18
                rowSpacing: 18
                readonly property real mainWidth: dashboard.layout.isTwoColumn
                                                  ? column.width - dashboard.layout.railWidth - 18 : column.width
                readonly property real railWidth: dashboard.layout.isTwoColumn ? dashboard.layout.railWidth : column.width

                Column {
                    id: mainColumn
                    objectName: "mainColumn"
                    width: columns.mainWidth
                    spacing: 18

                    DashboardSection {
                        width: parent.width
                        title: "Priority Queue"
                        subtitle: dashboard.snapshot.priorityQueueSubtitle || ""
                        Column {
                            width: parent.width
                            spacing: 16
                            PriorityTaskCard {
                                visible: dashboard.snapshot.featuredTask !== undefined
                                width: parent.width
                                task: dashboard.snapshot.featuredTask || ({})
                                onOpenTask: dashboard.dashboardModel.selectTask(task.id)
                                onOpenThread: dashboard.dashboardModel.openTaskSource(task.id)
                            }
                            // Made only while the queue is empty, which a working team's seldom is.
                            Loader {
                                id: emptyQueue
                                active: dashboard.snapshot.featuredTask === undefined
                                visible: active
                                width: parent.width
                                height: active ? 220 : 0
                                sourceComponent: KavloEmptyState {
                                    objectName: "emptyQueue"
                                    symbol: "checklist"
                                    title: dashboard.snapshot.emptyQueue ? dashboard.snapshot.emptyQueue.title : ""
                                    detail: dashboard.snapshot.emptyQueue ? dashboard.snapshot.emptyQueue.detail : ""
                                }
                            }
                            DashboardRowList {
                                id: queueList
                                objectName: "queuedTasks"
                                Accessible.name: "Priority Queue"
                                visible: count > 0
                                width: parent.width
                                rowCornerRadius: 18
                                rows: dashboard.snapshot.queuedTasks || []
                                delegate: QueueTaskRow {
                                    required property var modelData
                                    required property int index
                                    width: queueList.width
                                    values: modelData
                                    Accessible.onPressAction: queueList.activate(index)
                                    KavloAccessible.keyCurrent: index === queueList.currentIndex && queueList.activeFocus
                                }
                                onActivated: index => dashboard.dashboardModel.selectTask(queueList.rows[index].id)
                            }
                        }
                    }

                    DashboardDeferredSection {
                        width: parent.width
                        pageY: columns.y + parent.y + y
                        reachedTo: dashboard.reachedTo
                        rowCount: (dashboard.snapshot.recentThreads || []).length
                        rowHeight: 78
                        section: DashboardSection {
                            objectName: "recentThreadsSection"
                            title: "Recent Threads"
                            subtitle: "The conversations with the most recent activity."
                            DashboardRowList {
                                id: threadList
                                objectName: "recentThreads"
                                Accessible.name: "Recent Threads"
                                width: parent.width
                                rowCornerRadius: 18
                                rows: dashboard.snapshot.recentThreads || []
                                delegate: ConversationRow {
                                    required property var modelData
                                    required property int index
                                    width: threadList.width
                                    values: modelData
                                    Accessible.onPressAction: threadList.activate(index)
                                    KavloAccessible.keyCurrent: index === threadList.currentIndex && threadList.activeFocus
                                }
                                onActivated: index => dashboard.dashboardModel.selectConversation(threadList.rows[index].id)
                            }
                        }
                    }
                }

                Column {
                    id: railColumn
                    objectName: "railColumn"
                    width: columns.railWidth
                    spacing: 18

                    DashboardDeferredSection {
                        width: parent.width
                        pageY: columns.y + parent.y + y
                        reachedTo: dashboard.reachedTo
                        rowCount: (dashboard.snapshot.upcomingTasks || []).length
                        rowHeight: 67
                        section: DashboardSection {
                            objectName: "upcomingWorkSection"
                            title: "Upcoming Work"
                            subtitle: "What is due next across the current workspace."
                            Column {
                                width: parent.width
                                KavloText {
                                    visible: upcomingList.count === 0
                                    width: parent.width
                                    wrapMode: Text.Wrap
                                    text: "No upcoming due dates in this workspace."
                                    textStyle: "callout"
                                    color: KavloTheme.textSecondary
                                }
                                DashboardRowList {
                                    id: upcomingList
                                    objectName: "upcomingTasks"
                                    Accessible.name: "Upcoming Work"
                                    width: parent.width
                                    rows: dashboard.snapshot.upcomingTasks || []
                                    delegate: CompactTaskRow {
                                        required property var modelData
                                        required property int index
                                        width: upcomingList.width
                                        values: modelData
                                        Accessible.onPressAction: upcomingList.activate(index)
                                        KavloAccessible.keyCurrent: index === upcomingList.currentIndex && upcomingList.activeFocus
                                    }
                                    onActivated: index => dashboard.dashboardModel.selectTask(upcomingList.rows[index].id)
                                }
                            }
                        }
                    }

                    DashboardDeferredSection {
                        width: parent.width
                        pageY: columns.y + parent.y + y
                        reachedTo: dashboard.reachedTo
                        rowCount: (dashboard.snapshot.notifications || []).length
                        rowHeight: 72
                        section: DashboardSection {
                            objectName: "activitySection"
                            title: "Activity"
                            subtitle: "Mentions, replies, and reminders that still need attention."
                            Column {
                                width: parent.width
                                KavloText {
                                    visible: activityList.count === 0
                                    width: parent.width
                                    wrapMode: Text.Wrap
                                    text: "No new notifications in this workspace."
                                    textStyle: "callout"
                                    color: KavloTheme.textSecondary
                                }
                                DashboardRowList {
                                    id: activityList
                                    objectName: "activity"
                                    Accessible.name: "Activity"
                                    width: parent.width
                                    rows: dashboard.snapshot.notifications || []
                                    delegate: NotificationRow {
                                        required property var modelData
                                        required property int index
                                        width: activityList.width
                                        values: modelData
                                        Accessible.onPressAction: activityList.activate(index)
                                        KavloAccessible.keyCurrent: index === activityList.currentIndex && activityList.activeFocus
                                    }
                                    onActivated: index => dashboard.dashboardModel.openNotification(activityList.rows[index].id)
                                }
                            }
                        }
                    }

                    DashboardDeferredSection {
                        width: parent.width
                        pageY: columns.y + parent.y + y
                        reachedTo: dashboard.reachedTo
                        rowCount: (dashboard.snapshot.team || []).length
                        rowHeight: 58
                        section: DashboardSection {
                            objectName: "teamSection"
                            title: "Team"
                            subtitle: "People active in this workspace."
                            // The rows only show: the keys reach them as one stop, and the arrows
                            // read and bring into view one after another.
                            DashboardRowList {
                                id: teamList
                                objectName: "team"
                                Accessible.name: "Team"
                                width: parent.width
                                rowsAct: false
                                rows: dashboard.snapshot.team || []
                                delegate: TeamMemberRow {
                                    required property var modelData
                                    required property int index
                                    width: teamList.width
                                    values: modelData
                                    KavloAccessible.keyCurrent: index === teamList.currentIndex && teamList.activeFocus
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
