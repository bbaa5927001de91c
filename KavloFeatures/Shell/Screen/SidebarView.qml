import QtQuick
import QtQuick.Controls.Basic as Controls
import Kavlo.DesignSystem
import Kavlo.Shell

// The left column of the workspace shell: header, workspace cluster (picker, name, counters), the
// Overview, Channels and Direct Messages groups and the signed-in user, scrolling as one column when
// it is taller than the panel. Every control calls one model operation through the shell model.
//
// The groups' rows are one list view over the shell's sidebar rows, a section per group: it builds
// the rows the column shows (and a margin around them) and reuses them as it scrolls, so a workspace
// of a thousand conversations builds a few dozen rows, and a change of one conversation moves or
// redraws its row alone. The header and the workspace cluster scroll with the rows, drawn over the
// list's header (beside the list, so that the list, which gives its current row the keys, never takes
// them from the picker), and the footer is the list's footer.
//
// The rows of all three groups are one tab stop: Tab reaches the selected row (the page shown), Up and
// Down move through the rows, Home and End go to the first and last, and Space or Return open the row.
// The stop is the list's current row: the list keeps it built wherever it is scrolled, keeps it on its
// row as the rows move, and gives it the keys as the arrows move it.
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

    // While the keys are elsewhere the list has no current row and is itself the rows' tab stop: Tab
    // and Backtab land on it, and it hands the keys at once to the row of the page shown (Tab back in
    // lands there, not on a row the arrows passed over). While they are in the rows the current row
    // holds them and the arrows move it; the list keeps that row built wherever it is scrolled and on
    // its row as the rows move. With no current row the list follows no row: the page shown changing
    // scrolls nothing.
    Connections {
        target: sidebar.Window.window
        function onActiveFocusItemChanged() {
            const focused = sidebar.Window.activeFocusItem;
            // Not while no item holds the keys (the window is in the background): they come back to
            // the row they were on.
            if (!focused)
                return;
            if (!rowsList.activeFocus)
                rowsList.currentIndex = -1;
            // The header stands at the column's top, outside the list that scrolls it: a control of it
            // the keys reach brings the column back to its top.
            if (KavloFocusVisibility.keysLead && sidebar.isInHeader(focused))
                rowsList.positionViewAtBeginning();
        }
    }
    function isInHeader(item) {
        for (let it = item; it; it = it.parent) {
            if (it === headerBlock)
                return true;
        }
        return false;
    }
    //! Moves the keys from the current row to the row that acts `delta` rows on (clamped at the ends).
    function moveFocus(delta) {
        const next = sidebar.shell.sidebarRows.rowAfter(rowsList.currentIndex, delta);
        if (next >= 0)
            rowsList.currentIndex = next;
        return true;
    }

    KavloGlassSidebar {
        anchors.fill: parent

        Item {
            id: viewport
            width: parent.width
            height: sidebar.panelHeight

            // The header and the workspace cluster, standing where the list's header stands as the rows
            // scroll: above the list in the drawing order, and before it in the keys' order.
            Item {
                anchors.fill: parent
                z: 1
                clip: true

                Column {
                    id: headerBlock
                    objectName: "sidebarHeaderBlock"
                    width: viewport.width
                    y: rowsList.headerItem ? rowsList.headerItem.y - rowsList.contentY : 0
                    topPadding: sidebar.topInset
                    bottomPadding: sidebar.density.sectionSpacing
                    spacing: sidebar.density.sectionSpacing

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
                        width: headerBlock.width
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
                }
            }

            ListView {
                id: rowsList
                objectName: "sidebarScroller"
                anchors.fill: parent
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                reuseItems: true
                model: sidebar.shell.sidebarRows
                spacing: sidebar.density.rowSpacing
                // The current row moves only as the keys move it, and its focus ring brings it into
                // view.
                currentIndex: -1
                highlightFollowsCurrentItem: false
                keyNavigationEnabled: false
                activeFocusOnTab: currentIndex < 0
                onActiveFocusChanged: {
                    if (activeFocus && currentIndex < 0)
                        currentIndex = sidebar.shell.sidebarRows.currentRow;
                }
                // In the panel's own right margin rather than over the rows, and clear of its rounded
                // corners: a low window leaves the direct messages, Settings and the footer below the fold.
                Controls.ScrollBar.vertical: KavloScrollBar {
                    objectName: "sidebarScrollBar"
                    parent: sidebar
                    x: sidebar.width - width - 1
                    y: 12 + 8
                    height: Math.max(0, rowsList.height - 16)
                }
                // A reader reads the rows in the order they stand, whichever the list built first.
                KavloReadingOrder {
                    target: rowsList.contentItem
                }

                // The arrows a focused row leaves to its list.
                Keys.onUpPressed: event => { event.accepted = sidebar.moveFocus(-1); }
                Keys.onDownPressed: event => { event.accepted = sidebar.moveFocus(1); }
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Home || event.key === Qt.Key_End)
                        event.accepted = sidebar.moveFocus(event.key === Qt.Key_Home ? -rowsList.count : rowsList.count);
                }

                // The room the header block stands in.
                header: Item {
                    width: rowsList.width
                    height: headerBlock.height
                }
                // Whether the column shows its top. The list keeps the rows it shows where they stand
                // as its header or the rows change around them (rows come, go or move, the workspace's
                // name wraps, the density changes), which would slide the header out of view: a column
                // that showed its top as the change began shows it again once the change is laid out,
                // as a column of the header and the rows would. Scrolled away, it keeps its place.
                property bool showsTop: true
                property bool holdsTop: false
                onContentYChanged: {
                    if (!holdsTop)
                        showsTop = contentY <= originY + 0.5;
                }
                function holdTop() {
                    if (!showsTop || holdsTop)
                        return;
                    holdsTop = true;
                    Qt.callLater(rowsList.releaseTop); // qmllint disable type
                }
                function releaseTop() {
                    holdsTop = false;
                    positionViewAtBeginning();
                    showsTop = true;
                }
                Connections {
                    target: sidebar.shell.sidebarRows
                    function onRowsAboutToBeInserted() { rowsList.holdTop(); }
                    function onRowsAboutToBeRemoved() { rowsList.holdTop(); }
                    function onRowsAboutToBeMoved() { rowsList.holdTop(); }
                }
                Connections {
                    target: headerBlock
                    function onHeightChanged() { rowsList.holdTop(); }
                }

                section.property: "section"
                section.delegate: SidebarGroup {
                    required property string section
                    width: rowsList.width
                    title: section
                    density: sidebar.density
                    // Every group but the first follows the row before it by the list's row spacing.
                    spaceAbove: section === "Overview" ? 0 : sidebar.density.sectionSpacing - sidebar.density.rowSpacing
                }

                delegate: SidebarRow {
                    id: listRow

                    required property int index
                    required property string rowName
                    required title
                    required subtitle
                    required hasSubtitle
                    required symbol
                    required badge
                    required isSelected
                    required isEnabled

                    objectName: rowName
                    width: rowsList.width
                    density: sidebar.density
                    isTabStop: ListView.isCurrentItem
                    onActivated: sidebar.shell.activateSidebarRow(listRow.index)
                    // A row taken for another shows that one's state at once, without easing from the
                    // state of the row it was.
                    ListView.onPooled: listRow.easesChanges = false
                    ListView.onReused: listRow.easesChanges = true
                }

                // The signed-in user, pushed to the bottom of the panel while the column is shorter than
                // it.
                footer: Column {
                    width: rowsList.width
                    topPadding: sidebar.density.sectionSpacing
                    spacing: sidebar.density.sectionSpacing

                    Item {
                        objectName: "footerSpacer"
                        width: 1
                        height: rowsList.footerItem && rowsList.headerItem
                            ? Math.max(0, rowsList.height - (rowsList.footerItem.y - rowsList.headerItem.y)
                                - 2 * sidebar.density.sectionSpacing - footer.height)
                            : 0
                    }

                    Column {
                        id: footer
                        objectName: "sidebarFooter"
                        width: parent.width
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
}
