import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem
import Kavlo.Chat

// The open thread beside the timeline: a header with Close, the root message above its replies
// (older replies load as the oldest comes into view), and the reply composer. Always 360 wide.
Item {
    id: panel

    required property ChatScreenModel chatModel
    required property var conversation
    required property var root
    property string displayName

    readonly property var pagination: chatModel.selectedThreadPaginationState || ({})
    readonly property bool isLoadingOlder: pagination.isLoadingOlderMessages === true
    readonly property string loadError: pagination.loadErrorMessage || ""
    readonly property string rootID: root ? root.messageID : ""
    readonly property int replyCount: replies.count
    readonly property string lastReplyID: chatModel.selectedThreadLastMessageID || ""
    property bool wasLoadingOlder: false
    //! Each row's room for the key row's ring, on both sides.
    readonly property real rowInset: 4

    implicitWidth: 360

    // It comes as the window's other panels do, fading in over the fast animation, laid out whole from
    // its first frame (its list keeps its rows where they rest: see `replies`).
    opacity: 0
    Behavior on opacity {
        KavloFastAnimation {}
    }

    // Escape closes the thread from wherever the keys are in it (its messages, its composer, its
    // Close), once nothing inside has taken the key for its own job (a message's menu closes first).
    // The reply being written stays in the composer, and the keys go back to what opened the thread,
    // as they do after Close.
    Keys.onEscapePressed: event => {
        event.accepted = true;
        panel.chatModel.closeThread();
    }

    ChatListScroller {
        id: scroller
        view: replies
        chatModel: panel.chatModel
        thread: true
    }
    //! The thread's composer takes the keys.
    function focusComposer() {
        composer.focusField()
    }
    //! The keys come into the thread: on its messages, or the reply field while there are none to
    //! move over yet.
    function takeKeys() {
        if (keys.activeFocusOnTab)
            keys.forceActiveFocus(Qt.OtherFocusReason)
        else
            composer.focusField()
    }
    // Keys that arrived before the thread's rows (it was opened from the keys) stand on a row once
    // there is one.
    function keepKeyRow() {
        if (keys.activeFocus && scroller.keyMessageID === "")
            scroller.enterKeyRow()
    }
    function show() {
        if (panel.conversation && panel.rootID.length > 0)
            scroller.shown(panel.conversation.id, panel.rootID)
    }
    onRootIDChanged: show()
    Component.onCompleted: {
        opacity = 1
        wasLoadingOlder = isLoadingOlder
        // The linter of Qt 6.4 types Qt.callLater as a plain value, not a method ("disable type" below).
        Qt.callLater(show) // qmllint disable type
    }
    onIsLoadingOlderChanged: {
        scroller.loadingChanged(wasLoadingOlder, isLoadingOlder)
        wasLoadingOlder = isLoadingOlder
    }
    onLastReplyIDChanged: scroller.lastMessageChanged()
    onReplyCountChanged: {
        scroller.rowCountChanged()
        Qt.callLater(scroller.updateVisibleRows) // qmllint disable type
    }
    Connections {
        target: panel.chatModel
        ignoreUnknownSignals: true
        function onPendingChatMessageFocusChanged() { scroller.pendingFocusChanged() }
    }

    KavloGlassSurface {
        anchors.fill: parent
        role: "inspector"
        cornerRadius: 24
    }

    Item {
        id: header
        x: 16
        y: 16
        width: parent.width - 32
        height: closeButton.implicitHeight
        KavloText {
            anchors.verticalCenter: parent.verticalCenter
            text: "Thread"
            // The panel's title.
            isHeading: true
            textStyle: "caption1"
            color: KavloTheme.textSecondary
        }
        KavloButton {
            id: closeButton
            objectName: "closeThread"
            anchors.right: parent.right
            variant: "icon"
            size: "small"
            icon: "xmark"
            accessibilityLabel: "Close thread"
            onAction: panel.chatModel.closeThread()
        }
    }

    //! The item of the message the keys are on (a reply, or the root above them), or null.
    function keyRowItem() {
        const index = scroller.keyRowIndex()
        if (index >= 0)
            return replies.itemAtIndex(index) as ChatMessageRow
        if (scroller.keyMessageID === "" || !replies.footerItem)
            return null
        const footer = replies.footerItem
        for (let i = 0; i < footer.children.length; ++i) {
            const row = footer.children[i] as ChatMessageRow
            if (row)
                return row
        }
        return null
    }

    ChatListKeys {
        id: keys
        objectName: "threadKeys"
        scroller: scroller
        listName: "Thread"
        anchors.fill: parent
        // One that has the keys keeps them: Qt Quick refuses to take the focused item out of the tab
        // chain (the panel hiding with the keys on its replies).
        activeFocusOnTab: replies.visible || activeFocus
        onActivated: {
            const row = panel.keyRowItem()
            if (row)
                row.activate()
        }
        onMenuRequested: {
            const row = panel.keyRowItem()
            if (row)
                row.openMenuFromKeys()
        }
    }

    ListView {
        id: replies
        objectName: "threadList"
        // Inside the list's tab stop, which assistive technology reads as the list.
        parent: keys
        // The keys move through the rows by the key row (`keys`), not by the list's current item.
        keyNavigationEnabled: false
        y: header.y + header.height + 16
        // A short thread stands at the top under its header; a long one fills the panel and scrolls.
        // The list takes the panel's room whatever it holds, and the room its rows leave stands below
        // them (bottom to top, the rows start at the list's lower edge): the rows' layout sets it in
        // the same pass, so no frame draws them anywhere but where they rest, as the panel first
        // shows or as replies come. The list's size never follows its rows, so it never feeds back
        // into their layout.
        height: composer.y - 16 - y
        readonly property real edgeMargin: 4
        bottomMargin: Math.max(edgeMargin, height - contentHeight - topMargin)
        onContentHeightChanged: Qt.callLater(panel.keepKeyRow) // qmllint disable type
        // Past the panel's padding by the rows' inset: the messages keep their place, and the key
        // row's ring has room beside them.
        x: 16 - panel.rowInset
        width: parent.width - 32 + 2 * panel.rowInset
        clip: true
        // The rows stand clear of the bar, so it never runs over a bubble's edge.
        ScrollBar.vertical: KavloScrollBar { id: repliesBar }
        readonly property real rowWidth: width - repliesBar.occupiedWidth
        verticalLayoutDirection: ListView.BottomToTop
        reuseItems: true
        KavloReadingOrder {
            target: replies.contentItem
        }
        spacing: 12
        boundsBehavior: Flickable.StopAtBounds
        model: panel.chatModel.threadRows
        topMargin: edgeMargin

        // Bottom to top, the footer stands above the oldest reply: the root and the paging lines.
        footer: Column {
            width: replies.rowWidth
            spacing: 12
            bottomPadding: 12
            ChatMessageRow {
                objectName: "threadRoot"
                width: parent.width
                // The same message shows in its conversation too: the row and its files say which copy this is.
                spokenPlace: "In the thread"
                contentInset: panel.rowInset
                chatModel: panel.chatModel
                keyTarget: keys
                isKeyRow: scroller.keyMessageID !== "" && scroller.isKeyRow(panel.rootID)
                messageID: panel.root ? panel.root.messageID : ""
                authorName: panel.root ? panel.root.authorName : ""
                bodyText: panel.root ? panel.root.bodyText : ""
                bodySegments: panel.root ? panel.root.bodySegments : []
                timestampText: panel.root ? panel.root.timestampText : ""
                isCurrentUser: panel.root ? panel.root.isCurrentUser : false
                attachments: panel.root ? panel.root.attachments : []
                linkedTaskTitle: panel.root ? panel.root.linkedTaskTitle : undefined
                replyCount: panel.root ? panel.root.replyCount : 0
                deliveryState: panel.root ? panel.root.deliveryState : "delivered"
                deliveryError: panel.root ? (panel.root.deliveryError || "") : ""
                canThreadReply: panel.root ? panel.root.canThreadReply === true : false
                canShowThreadAction: panel.root ? panel.root.canShowThreadAction === true : false
                isOpenThread: panel.root ? panel.root.isOpenThread === true : false
                hasUnreadThreadReplies: panel.root ? panel.root.hasUnreadThreadReplies === true : false
            }
            Row {
                objectName: "loadingOlderRepliesLine"
                visible: panel.isLoadingOlder
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 4
                KavloSpinner {
                    anchors.verticalCenter: parent.verticalCenter
                }
                KavloText {
                    text: "Loading older replies..."
                    textStyle: "caption1"
                    color: KavloTheme.textSecondary
                }
            }
            Item {
                visible: panel.loadError.length > 0
                x: panel.rowInset
                width: parent.width - 2 * panel.rowInset
                height: visible ? retryOlder.implicitHeight : 0
                KavloText {
                    anchors.left: parent.left
                    anchors.right: retryOlder.left
                    // A spacer that may shrink to nothing, with the line's spacing of 8 on either side.
                    anchors.rightMargin: 8 + 8
                    // On the first text baseline of the line: the Retry label's.
                    anchors.baseline: retryOlder.baseline
                    text: panel.loadError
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

        delegate: ChatMessageRow {
            id: reply
            chatModel: panel.chatModel
            width: replies.rowWidth
            contentInset: panel.rowInset
            keyTarget: keys
            isKeyRow: scroller.keyMessageID !== "" && scroller.isKeyRow(reply.messageID)
        }

        onContentYChanged: Qt.callLater(scroller.updateVisibleRows) // qmllint disable type
        onHeightChanged: Qt.callLater(scroller.updateVisibleRows) // qmllint disable type
    }

    ChatComposer {
        id: composer
        x: 16
        width: parent.width - 32
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        chatModel: panel.chatModel
        placeholder: ChatScreenRules.composerPlaceholder(panel.conversation ? panel.conversation.kind : "channel",
                                                         panel.displayName, true)
    }
}
