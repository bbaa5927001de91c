import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem
import Kavlo.Dashboard

// The workspace overview: header with shortcuts and the user's role, four metric tiles, the priority
// queue and recent threads, and a rail with upcoming work, activity and the team. Below 1280 points
// of layout width (the available width raised to 960) the rail moves under the main column. The page
// is as wide as the screen gives it, so nothing runs past its right edge, and at least 860 high: in
// a lower window it scrolls, with a scroll bar that says so. Sections below the fold are built as the
// page comes near them (DashboardDeferredSection).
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
    Component.onCompleted: extendReach()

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
                            width: (metricRow.width - 3 * 14) / 4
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
                            KavloEmptyState {
                                visible: dashboard.snapshot.featuredTask === undefined
                                width: parent.width
                                height: visible ? 220 : 0
                                symbol: "checklist"
                                title: dashboard.snapshot.emptyQueue ? dashboard.snapshot.emptyQueue.title : ""
                                detail: dashboard.snapshot.emptyQueue ? dashboard.snapshot.emptyQueue.detail : ""
                            }
                            Repeater {
                                model: dashboard.snapshot.queuedTasks || []
                                delegate: DashboardRow {
                                    required property var modelData
                                    width: parent.width
                                    symbol: "checklist"
                                    title: modelData.title
                                    detail: modelData.projectName + " \u00B7 " + modelData.assigneeName
                                    trailing: modelData.status + (modelData.dueDateText ? " \u00B7 " + modelData.dueDateText : "")
                                    onClicked: dashboard.dashboardModel.selectTask(modelData.id)
                                }
                            }
                        }
                    }

                    DashboardDeferredSection {
                        width: parent.width
                        pageY: columns.y + parent.y + y
                        reachedTo: dashboard.reachedTo
                        rowCount: (dashboard.snapshot.recentThreads || []).length
                        section: DashboardSection {
                            objectName: "recentThreadsSection"
                            title: "Recent Threads"
                            subtitle: "The conversations with the most recent activity."
                            Column {
                                width: parent.width
                                spacing: 10
                                Repeater {
                                    model: dashboard.snapshot.recentThreads || []
                                    delegate: DashboardRow {
                                        required property var modelData
                                        width: parent.width
                                        symbol: modelData.kind === "directMessage" ? "person.crop.circle" : "number"
                                        title: modelData.kind === "directMessage" ? modelData.name : "#" + modelData.name
                                        detail: modelData.preview
                                        trailing: modelData.unreadCount > 0 ? String(modelData.unreadCount) : ""
                                        onClicked: dashboard.dashboardModel.selectConversation(modelData.id)
                                    }
                                }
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
                        section: DashboardSection {
                            objectName: "upcomingWorkSection"
                            title: "Upcoming Work"
                            subtitle: "What is due next across the current workspace."
                            Column {
                                width: parent.width
                                spacing: 10
                                KavloText {
                                    visible: (dashboard.snapshot.upcomingTasks || []).length === 0
                                    width: parent.width
                                    wrapMode: Text.Wrap
                                    text: "No upcoming due dates in this workspace."
                                    textStyle: "callout"
                                    color: KavloTheme.textSecondary
                                }
                                Repeater {
                                    model: dashboard.snapshot.upcomingTasks || []
                                    delegate: DashboardRow {
                                        required property var modelData
                                        width: parent.width
                                        symbol: "calendar"
                                        title: modelData.title
                                        detail: modelData.projectName
                                        trailing: modelData.dueDateText
                                        onClicked: dashboard.dashboardModel.selectTask(modelData.id)
                                    }
                                }
                            }
                        }
                    }

                    DashboardDeferredSection {
                        width: parent.width
                        pageY: columns.y + parent.y + y
                        reachedTo: dashboard.reachedTo
                        rowCount: (dashboard.snapshot.notifications || []).length
                        section: DashboardSection {
                            objectName: "activitySection"
                            title: "Activity"
                            subtitle: "Mentions, replies, and reminders that still need attention."
                            Column {
                                width: parent.width
                                spacing: 10
                                KavloText {
                                    visible: (dashboard.snapshot.notifications || []).length === 0
                                    width: parent.width
                                    wrapMode: Text.Wrap
                                    text: "No new notifications in this workspace."
                                    textStyle: "callout"
                                    color: KavloTheme.textSecondary
                                }
                                Repeater {
                                    model: dashboard.snapshot.notifications || []
                                    delegate: DashboardRow {
                                        required property var modelData
                                        width: parent.width
                                        symbol: "bell"
                                        title: modelData.title
                                        detail: modelData.body
                                        onClicked: dashboard.dashboardModel.openNotification(modelData.id)
                                    }
                                }
                            }
                        }
                    }

                    DashboardDeferredSection {
                        width: parent.width
                        pageY: columns.y + parent.y + y
                        reachedTo: dashboard.reachedTo
                        rowCount: (dashboard.snapshot.team || []).length
                        section: DashboardSection {
                            objectName: "teamSection"
                            title: "Team"
                            subtitle: "People active in this workspace."
                            Column {
                                width: parent.width
                                spacing: 10
                                Repeater {
                                    model: dashboard.snapshot.team || []
                                    delegate: DashboardRow {
                                        required property var modelData
                                        width: parent.width
                                        symbol: modelData.avatarSymbol || "person.crop.circle"
                                        title: modelData.displayName
                                        detail: modelData.statusLine
                                        trailing: modelData.roleTitle
                                        interactive: false
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
