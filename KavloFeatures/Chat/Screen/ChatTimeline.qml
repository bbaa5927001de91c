import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem
import Kavlo.Chat

// The selected conversation's messages, newest at the bottom. Only the rows near the visible part are
// built, and delegates are reused while scrolling, so a long history opens as fast as a short one.
// Positioning and older-page loading are the scroll controller's: the list reports what is visible
// and the controller decides. The list is one tab stop (ChatListKeys): the arrows move through its
// messages.
Item {
    id: timeline

    required property ChatScreenModel chatModel
    required property var conversation
    property string displayName

    readonly property var pagination: chatModel.selectedConversationPaginationState || ({})
    readonly property bool isLoadingOlder: pagination.isLoadingOlderMessages === true
    readonly property string loadError: pagination.loadErrorMessage || ""
    readonly property int rowCount: list.count
    readonly property bool showsEmptyState: rowCount === 0 && !isLoadingOlder && loadError.length === 0
    //! Each row's room for the key row's ring, on both sides.
    readonly property real rowInset: 4
    property bool wasLoadingOlder: false

    ChatListScroller {
        id: scroller
        view: list
        chatModel: timeline.chatModel
    }

    function show() {
        if (timeline.conversation)
            scroller.shown(timeline.conversation.id, "")
    }

    // Updates of the conversation's fields arrive as new values; only another conversation resets.
    readonly property string conversationID: conversation ? conversation.id : ""
    onConversationIDChanged: show()
    Component.onCompleted: {
        wasLoadingOlder = isLoadingOlder
        // The linter of Qt 6.4 types Qt.callLater as a plain value, not a method ("disable type" below).
        Qt.callLater(show) // qmllint disable type
    }
    onIsLoadingOlderChanged: {
        scroller.loadingChanged(wasLoadingOlder, isLoadingOlder)
        wasLoadingOlder = isLoadingOlder
    }
    readonly property string lastMessageID: chatModel.selectedConversationLastMessageID || ""
    onLastMessageIDChanged: scroller.lastMessageChanged()
    onRowCountChanged: {
        scroller.rowCountChanged()
        Qt.callLater(scroller.updateVisibleRows) // qmllint disable type
    }
    Connections {
        target: timeline.chatModel
        ignoreUnknownSignals: true
        function onPendingChatMessageFocusChanged() { scroller.pendingFocusChanged() }
    }

    ChatEmptyConversationState {
        objectName: "emptyConversationState"
        visible: timeline.showsEmptyState
        anchors.top: parent.top
        anchors.topMargin: 8
        width: parent.width
        placeName: timeline.conversation && timeline.conversation.kind === "directMessage"
                   ? timeline.displayName : "#" + timeline.displayName
    }

    //! The item of the message the keys are on, or null while it is not built.
    function keyRowItem() {
        const index = scroller.keyRowIndex()
        const entry = index >= 0 ? list.itemAtIndex(index) : null
        if (!entry)
            return null
        for (let i = 0; i < entry.children.length; ++i) {
            const row = entry.children[i] as ChatMessageRow
            if (row)
                return row
        }
        return null
    }

    //! What holds the keys for the messages (the key row); a tab stop while messages are shown.
    readonly property Item keysItem: keys
    //! The list takes the keys on its key row; false while the conversation shows no message (the list
    //! stays a stop while it holds the keys, and may still hold the rows of the conversation shown
    //! before, but one just opened with no message has no row to put them on).
    function focusKeys() {
        if (!list.visible || list.count === 0 || timeline.lastMessageID === "")
            return false
        keys.forceActiveFocus(Qt.OtherFocusReason)
        return true
    }

    ChatListKeys {
        id: keys
        objectName: "timelineKeys"
        scroller: scroller
        listName: "Messages"
        anchors.fill: parent
        // While it has the keys it stays a stop (Qt Quick refuses to drop the focused item from the
        // tab chain, and says so): a conversation that empties under them keeps it until they leave.
        activeFocusOnTab: (list.visible && list.count > 0) || activeFocus
        onActivated: {
            const row = timeline.keyRowItem()
            if (row)
                row.activate()
        }
        onMenuRequested: {
            const row = timeline.keyRowItem()
            if (row)
                row.openMenuFromKeys()
        }
    }

    ListView {
        id: list
        objectName: "timelineList"
        // Inside the list's tab stop, which assistive technology reads as the list.
        parent: keys
        // The keys move through the rows by the key row (`keys`), not by the list's current item.
        keyNavigationEnabled: false
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        // Past the column's sides by the rows' inset: the messages keep their place, and the key
        // row's ring has room beside them.
        anchors.leftMargin: -timeline.rowInset
        anchors.rightMargin: -timeline.rowInset
        // A short conversation stands at the top; a long one fills the column and scrolls. The fit
        // is applied after layout, so the list's height never feeds back into its own layout.
        property real fitHeight: parent.height - y
        height: fitHeight
        function fit() { fitHeight = Math.min(parent.height - y, contentHeight + topMargin + bottomMargin) }
        onContentHeightChanged: Qt.callLater(fit) // qmllint disable type
        Connections {
            target: timeline
            function onHeightChanged() { list.fitHeight = timeline.height; Qt.callLater(list.fit) } // qmllint disable type
        }
        visible: !timeline.showsEmptyState
        clip: true
        // Older messages above the fold stay in reach: the bar shows whenever the rows overflow. The
        // rows stand clear of it, so it never runs over an outgoing bubble's edge or its time.
        ScrollBar.vertical: KavloScrollBar { id: timelineBar; objectName: "timelineScrollBar" }
        readonly property real rowWidth: width - timelineBar.occupiedWidth
        verticalLayoutDirection: ListView.BottomToTop
        reuseItems: true
        KavloReadingOrder {
            target: list.contentItem
        }
        spacing: 12
        cacheBuffer: 400
        boundsBehavior: Flickable.StopAtBounds
        model: timeline.chatModel.timelineRows
        topMargin: 8
        bottomMargin: 8

        // Bottom to top, the footer stands above the oldest row: the older-page status lines scroll
        // with the rows, so showing or hiding them never moves the row the reader is looking at.
        footer: Column {
            id: statusLines
            width: list.rowWidth
            spacing: 4
            bottomPadding: visibleChildren.length > 0 ? 8 : 0

            Row {
                objectName: "loadingOlderLine"
                visible: timeline.isLoadingOlder
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 4
                KavloSpinner {
                    anchors.verticalCenter: parent.verticalCenter
                }
                KavloText {
                    text: "Loading older messages..."
                    textStyle: "caption1"
                    color: KavloTheme.textSecondary
                }
            }
            Item {
                objectName: "olderPageErrorLine"
                visible: timeline.loadError.length > 0
                x: timeline.rowInset
                width: parent.width - 2 * timeline.rowInset
                height: visible ? retryOlder.implicitHeight : 0
                KavloText {
                    anchors.left: parent.left
                    anchors.right: retryOlder.left
                    // A spacer that may shrink to nothing, with the line's spacing of 8 on either side.
                    anchors.rightMargin: 8 + 8
                    // On the first text baseline of the line: the Retry label's.
                    anchors.baseline: retryOlder.baseline
                    text: timeline.loadError
                    textStyle: "caption1"
                    color: KavloTheme.error
                    // Appears on its own: a reader hears it as it does.
                    announces: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                KavloButton {
                    id: retryOlder
                    anchors.right: parent.right
                    label: "Retry"
                    variant: "secondary"
                    size: "small"
                    onAction: scroller.retryOlderMessages()
                    // The line goes as the page loads, with the keys on its Retry: they go back to
                    // the list.
                    KavloKeys.fallBackTo: keys
                }
            }
        }

        // Rows carry their day; the list's own section headers would stand below a day's newest row
        // in a bottom-to-top list, so each day's oldest row draws the header above itself instead.

        delegate: Column {
            id: entry
            required property var model
            required property string day
            required property string dayText
            required property int index
            width: list.rowWidth
            spacing: 12
            KavloText {
                objectName: "dayHeader"
                // Rows arriving at either end can change which row is a day's oldest.
                visible: list.count > 0 && scroller.isOldestOfDay(entry.index)
                width: parent.width
                topPadding: 4
                bottomPadding: 4
                // One line: the padding alone below it.
                lineSpacing: 0
                horizontalAlignment: Text.AlignHCenter
                text: entry.dayText
                textStyle: "caption1"
                color: KavloTheme.textTertiary
            }
            ChatMessageRow {
                width: parent.width
                contentInset: timeline.rowInset
                chatModel: timeline.chatModel
                keyTarget: keys
                // The row model gives ids as UUID values, not text.
                isKeyRow: scroller.keyMessageID !== "" && scroller.isKeyRow(entry.model.messageID)
                messageID: entry.model.messageID
                authorName: entry.model.authorName
                bodyText: entry.model.bodyText
                bodySegments: entry.model.bodySegments
                timestampText: entry.model.timestampText
                isCurrentUser: entry.model.isCurrentUser
                attachments: entry.model.attachments
                linkedTaskTitle: entry.model.linkedTaskTitle
                replyCount: entry.model.replyCount
                deliveryState: entry.model.deliveryState
                deliveryError: entry.model.deliveryError || ""
                canThreadReply: entry.model.canThreadReply
                canShowThreadAction: entry.model.canShowThreadAction
                isOpenThread: entry.model.isOpenThread
                hasUnreadThreadReplies: entry.model.hasUnreadThreadReplies
            }
        }

        onContentYChanged: Qt.callLater(scroller.updateVisibleRows) // qmllint disable type
        onHeightChanged: Qt.callLater(scroller.updateVisibleRows) // qmllint disable type
    }
}
