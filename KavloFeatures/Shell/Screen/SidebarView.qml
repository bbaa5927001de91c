import QtQuick
import QtQuick.Controls.Basic as Controls
import Kavlo.DesignSystem
import Kavlo.Shell

// The left column of the workspace shell: header, workspace cluster (picker, name, counters), the
// Overview, Channels and Direct Messages groups and the signed-in user, scrolling as one column when
// it is taller than the panel. Every control calls one model operation through the shell model.
//
// The rows of all three groups are one tab stop: Tab reaches the selected row (the page shown), Up and
// Down move through the rows, Home and End go to the first and last, and Space or Return open the row.
Item {
    id: sidebar

    required property ShellModel shell
    property real topInset: 0

    //! How far the sidebar has gone from the regular density to the compact one: turning the setting
    //! on or off eases this one number over the fast animation, and every size, spacing and
    //! visibility inside the sidebar (and its width, which the shell applies) follows it.
    property real compactAmount: shell.compactSidebarEnabled ? 1 : 0
    Behavior on compactAmount {
        KavloFastAnimation {}
    }
    readonly property var density: ShellRules.densityBetween(compactAmount)
    readonly property var values: shell.sidebar
    readonly property bool regular: !shell.compactSidebarEnabled
    //! How much of what only the regular density shows (the taglines, the role title) shows.
    readonly property real regularAmount: 1 - compactAmount
    //! A size of the regular density and its compact counterpart, between the two as the density
    //! changes.
    function sized(regularValue, compactValue) {
        return regularValue + (compactValue - regularValue) * compactAmount;
    }
    readonly property real panelHeight: Math.max(0, height - 24)

    //! The rows shown, top to bottom.
    function rowsInOrder() {
        const rows = [];
        // A list of items is no iterable to Qt 6.4's engine: walked by index.
        for (const group of [overviewGroup, channelsGroup, directMessagesGroup]) {
            const children = group.rowItems;
            for (let i = 0; i < children.length; ++i) {
                const child = children[i];
                if (child instanceof SidebarRow && child.visible)
                    rows.push(child);
            }
        }
        return rows;
    }
    // The row the keys are on while they are in the rows: the tab stop until they leave. Once they
    // leave, the selected row is again: Tab back in lands on the page shown, not on a row the arrows
    // passed over.
    property SidebarRow keyRow: null
    Connections {
        target: sidebar.Window.window
        function onActiveFocusItemChanged() {
            const focused = sidebar.Window.activeFocusItem;
            sidebar.keyRow = focused instanceof SidebarRow && sidebar.rowsInOrder().includes(focused)
                ? focused as SidebarRow : null;
        }
    }
    readonly property SidebarRow tabStopRow: {
        const rows = sidebar.rowsInOrder().filter(row => row.isEnabled);
        if (sidebar.keyRow && rows.includes(sidebar.keyRow))
            return sidebar.keyRow;
        return rows.find(row => row.isSelected) ?? rows[0] ?? null;
    }
    //! Moves the focus from the focused row to the one `delta` rows on (clamped at the ends), or to
    //! the first or last row; true when a row had the focus.
    function moveFocus(delta) {
        const rows = sidebar.rowsInOrder().filter(row => row.isEnabled);
        const at = rows.findIndex(row => row.activeFocus);
        if (at < 0)
            return false;
        const next = rows[Math.max(0, Math.min(rows.length - 1, at + delta))];
        if (next !== rows[at])
            next.forceActiveFocus();
        return true;
    }

    KavloGlassSidebar {
        anchors.fill: parent

        Flickable {
            id: scroller
            objectName: "sidebarScroller"
            width: parent.width
            height: sidebar.panelHeight
            contentWidth: width
            contentHeight: column.height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            // In the panel's own right margin rather than over the rows, and clear of its rounded
            // corners: a low window leaves the direct messages, Settings and the footer below the fold.
            Controls.ScrollBar.vertical: KavloScrollBar {
                objectName: "sidebarScrollBar"
                parent: sidebar
                x: sidebar.width - width - 1
                y: 12 + 8
                height: Math.max(0, scroller.height - 16)
            }

            Column {
                id: column
                width: scroller.width
                topPadding: sidebar.topInset
                spacing: sidebar.density.sectionSpacing

                // The arrows a focused row leaves to its list.
                Keys.onUpPressed: event => { event.accepted = sidebar.moveFocus(-1); }
                Keys.onDownPressed: event => { event.accepted = sidebar.moveFocus(1); }
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Home || event.key === Qt.Key_End)
                        event.accepted = sidebar.moveFocus(event.key === Qt.Key_Home ? -Infinity : Infinity);
                }

                // Header: the profile avatar and the product name.
                Row {
                    id: header
                    objectName: "sidebarHeader"
                    spacing: sidebar.sized(12, 8)
                    KavloProfileAvatar {
                        imageData: sidebar.values.userAvatarImageData
                        symbol: "person.crop.circle"
                        role: "pill"
                        size: sidebar.sized(34, 30)
                        iconSize: sidebar.sized(14, 13)
                        accessibilityLabel: "Profile"
                    }
                    Column {
                        spacing: 2 * sidebar.regularAmount
                        KavloText {
                            text: "Kavlo"
                            textStyle: "bodyBold"
                        }
                        KavloText {
                            objectName: "productTagline"
                            visible: sidebar.regularAmount > 0
                            opacity: sidebar.regularAmount
                            height: implicitHeight * sidebar.regularAmount
                            // Its room closes as it fades: what stands below never shows through it.
                            clip: sidebar.regularAmount < 1
                            verticalAlignment: Text.AlignTop
                            text: "Chat and tasks in one loop"
                            textStyle: "caption1"
                            color: KavloTheme.textSecondary
                        }
                    }
                }

                // The workspace cluster.
                Item {
                    id: cluster
                    objectName: "workspaceCluster"
                    width: column.width
                    height: clusterColumn.height + 2 * sidebar.density.workspacePadding

                    KavloGlassSurface {
                        anchors.fill: parent
                        role: "chrome"
                        cornerRadius: 20
                    }
                    Column {
                        id: clusterColumn
                        x: sidebar.density.workspacePadding
                        y: sidebar.density.workspacePadding
                        width: cluster.width - 2 * sidebar.density.workspacePadding
                        spacing: sidebar.density.workspaceSpacing

                        KavloText {
                            text: "Workspace"
                            // The picker below is named by it: read there, once (on its own while the
                            // picker is hidden).
                            readByHolder: workspacePicker.visible
                            isHeading: true
                            textStyle: "caption1"
                            tracking: 0.4
                            color: KavloTheme.textTertiary
                        }
                        WorkspacePicker {
                            id: workspacePicker
                            objectName: "workspacePicker"
                            visible: sidebar.values.showsWorkspacePicker
                            width: parent.width
                            shell: sidebar.shell
                        }
                        Column {
                            visible: sidebar.values.hasSelectedWorkspace
                            width: parent.width
                            spacing: 2 * sidebar.regularAmount
                            KavloText {
                                objectName: "workspaceName"
                                width: parent.width
                                text: sidebar.values.workspaceName
                                textStyle: "headline"
                                wrapMode: Text.Wrap
                            }
                            KavloText {
                                objectName: "workspaceTagline"
                                visible: sidebar.regularAmount > 0
                                opacity: sidebar.regularAmount
                                height: implicitHeight * sidebar.regularAmount
                                // Its room closes as it fades: what stands below never shows through it.
                                clip: sidebar.regularAmount < 1
                                verticalAlignment: Text.AlignTop
                                width: parent.width
                                text: sidebar.values.workspaceTagline
                                textStyle: "caption1"
                                color: KavloTheme.textSecondary
                                wrapMode: Text.Wrap
                                lineSpacing: 0
                            }
                        }
                        KavloGlassGroup {
                            spacing: sidebar.sized(4, 2)
                            width: parent.width
                            Row {
                                id: metrics
                                width: clusterColumn.width
                                spacing: sidebar.sized(4, 2)
                                SidebarMetric {
                                    objectName: "unreadMetric"
                                    width: (metrics.width - metrics.spacing) / 2
                                    density: sidebar.density
                                    title: "Unread"
                                    value: sidebar.values.unreadConversationCount
                                }
                                SidebarMetric {
                                    objectName: "dueMetric"
                                    width: (metrics.width - metrics.spacing) / 2
                                    density: sidebar.density
                                    title: "Due"
                                    value: sidebar.values.dueSoonTaskCount
                                }
                            }
                        }
                    }
                }

                SidebarGroup {
                    id: overviewGroup
                    width: column.width
                    title: "Overview"
                    density: sidebar.density
                    SidebarRow {
                        id: dashboardRow
                        objectName: "dashboardRow"
                        width: parent.width
                        isTabStop: sidebar.tabStopRow === dashboardRow
                        density: sidebar.density
                        title: "Dashboard"
                        subtitle: "Workspace overview"
                        hasSubtitle: true
                        symbol: "rectangle.grid.2x2"
                        isSelected: sidebar.shell.selection === "dashboard"
                        onActivated: sidebar.shell.navigateToDashboard()
                    }
                    SidebarRow {
                        id: tasksRow
                        objectName: "tasksRow"
                        width: parent.width
                        isTabStop: sidebar.tabStopRow === tasksRow
                        density: sidebar.density
                        title: "Tasks"
                        subtitle: sidebar.values.tasksSubtitle
                        hasSubtitle: true
                        symbol: "checklist"
                        badge: sidebar.values.tasksBadge
                        isSelected: sidebar.shell.selection === "tasks"
                        onActivated: sidebar.shell.navigateToTasks()
                    }
                }

                SidebarGroup {
                    id: channelsGroup
                    width: column.width
                    title: "Channels"
                    density: sidebar.density
                    SidebarRow {
                        id: newChannelRow
                        objectName: "newChannelRow"
                        width: parent.width
                        isTabStop: sidebar.tabStopRow === newChannelRow
                        density: sidebar.density
                        title: "New channel"
                        subtitle: sidebar.values.newChannelSubtitle
                        hasSubtitle: true
                        symbol: "plus.circle"
                        isEnabled: sidebar.values.canCreateChannels
                        onActivated: sidebar.shell.presentNewChannelComposer()
                    }
                    Repeater {
                        model: sidebar.shell.channelRows
                        delegate: ConversationRowDelegate {
                            id: channelRow
                            width: channelsGroup.width
                            density: sidebar.density
                            isTabStop: sidebar.tabStopRow === channelRow
                            symbol: "number"
                            onActivatedConversation: (id) => sidebar.shell.selectConversation(id)
                        }
                    }
                }

                SidebarGroup {
                    id: directMessagesGroup
                    width: column.width
                    title: "Direct Messages"
                    density: sidebar.density
                    SidebarRow {
                        id: newDirectMessageRow
                        objectName: "newDirectMessageRow"
                        width: parent.width
                        isTabStop: sidebar.tabStopRow === newDirectMessageRow
                        density: sidebar.density
                        title: "New DM"
                        subtitle: "Start a 1:1 chat"
                        hasSubtitle: true
                        symbol: "plus.bubble"
                        onActivated: sidebar.shell.presentNewDirectMessageComposer()
                    }
                    Repeater {
                        model: sidebar.shell.directMessageRows
                        delegate: ConversationRowDelegate {
                            id: directMessageRow
                            width: directMessagesGroup.width
                            density: sidebar.density
                            isTabStop: sidebar.tabStopRow === directMessageRow
                            symbol: "person.crop.circle"
                            onActivatedConversation: (id) => sidebar.shell.selectConversation(id)
                        }
                    }
                    SidebarRow {
                        id: settingsRow
                        objectName: "settingsRow"
                        width: parent.width
                        isTabStop: sidebar.tabStopRow === settingsRow
                        density: sidebar.density
                        title: "Settings"
                        subtitle: "Workspace and profile"
                        hasSubtitle: true
                        symbol: "gearshape"
                        isSelected: sidebar.shell.selection === "settings"
                        onActivated: sidebar.shell.navigateToSettings()
                    }
                }

                // Pushes the footer to the bottom when the content is shorter than the panel.
                Item {
                    objectName: "footerSpacer"
                    width: 1
                    height: Math.max(0, sidebar.panelHeight - sidebar.topInset - header.height - cluster.height
                        - overviewGroup.height - channelsGroup.height - directMessagesGroup.height - footer.height
                        - 6 * column.spacing)
                }

                Column {
                    id: footer
                    objectName: "sidebarFooter"
                    width: column.width
                    spacing: sidebar.density.footerSpacing

                    Rectangle {
                        width: parent.width
                        height: 1
                        color: KavloTheme.withOpacity(KavloTheme.textTertiary, 0.28)
                    }
                    Row {
                        objectName: "currentUser"
                        visible: sidebar.values.hasCurrentUser
                        width: parent.width
                        spacing: 10
                        KavloProfileAvatar {
                            id: footerAvatar
                            anchors.verticalCenter: parent.verticalCenter
                            imageData: sidebar.values.userAvatarImageData
                            symbol: sidebar.values.userAvatarSymbol || "person.crop.circle"
                            role: "pill"
                            size: sidebar.density.avatarSize
                            iconSize: sidebar.density.avatarIconSize
                        }
                        // A long name or role wraps rather than running out of the column.
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - footerAvatar.width - parent.spacing
                            spacing: 2 * sidebar.regularAmount
                            KavloText {
                                objectName: "userDisplayName"
                                width: parent.width
                                text: sidebar.values.userDisplayName || ""
                                textStyle: "subheadline"
                                wrapMode: Text.Wrap
                            }
                            KavloText {
                                objectName: "userRoleTitle"
                                visible: sidebar.regularAmount > 0
                                opacity: sidebar.regularAmount
                                height: implicitHeight * sidebar.regularAmount
                                // Its room closes as it fades: what stands below never shows through it.
                                clip: sidebar.regularAmount < 1
                                verticalAlignment: Text.AlignTop
                                width: parent.width
                                text: sidebar.values.userRoleTitle || ""
                                textStyle: "caption1"
                                color: KavloTheme.textSecondary
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }
        }
    }
}
