import QtQuick
import QtQuick.Controls.Basic as Controls
import Kavlo.DesignSystem
import Kavlo.Chat

// One message of the timeline or the thread: the bubble, its attachments, its delivery status and its
// thread actions. Every value arrives precomputed from the row model; the row only lays them out.
// A double-click opens the message's thread when it can have one; a right-click opens the row's menu
// (reply in thread, create a task from the message).
//
// The keys reach a row through its list, which is one tab stop (`keyTarget`): on the list's key row
// (`isKeyRow`) the ring shows while the list holds the keys, Return or Space does what a double-click
// does, the Menu key or Shift+F10 opens the menu, and the row's own buttons follow the list in the
// tab order.
//
// Assistive technology meets the row as one item of its list, named by its caption (author and time)
// and described by what it shows (the text, the linked task, the delivery status, the replies), which a
// reader speaks as the keys reach it; it holds the message's texts and controls in the order they are
// laid out: the text, the linked task, the files, the delivery status and the thread line. As the keys
// move the key row, the row is announced as the focus.
Item {
    id: row

    Accessible.role: Accessible.ListItem
    Accessible.name: row.authorName + " \u00B7 " + row.timestampText
    // The reply count once: the bubble says it ("3 thread replies"); the thread line's own count is read
    // with its Open thread button.
    Accessible.description: {
        const parts = [bubble.spokenText, statusText.visible ? statusText.text : ""];
        if (row.canShowThreadAction && row.hasUnreadThreadReplies)
            parts.push("New replies");
        // The thread's root says where it stands: the same message shows in its conversation too.
        parts.push(row.spokenPlace);
        return KavloAccessibility.sentences(parts);
    }
    KavloAccessible.keyCurrent: row.isKeyRow && !!row.keyTarget && row.keyTarget.activeFocus

    //! The item that holds the keys for the row's list.
    property Item keyTarget: null
    property bool isKeyRow: false
    //! Where the row stands, said after what it shows and with its files where the same message shows
    //! twice (the thread's root beside its conversation): "" for none.
    property string spokenPlace
    //! Room on the left and right, inside the row, where the key row's ring stands clear of the
    //! message; a list that sets it extends that far past its column, so the messages keep their
    //! place.
    property real contentInset: 0

    required property ChatScreenModel chatModel
    required property string messageID
    required property string authorName
    required property string bodyText
    required property var bodySegments
    required property string timestampText
    required property bool isCurrentUser
    required property var attachments
    //! The linked task's title, or null/undefined when the message links none.
    required property var linkedTaskTitle
    required property int replyCount
    required property string deliveryState
    required property string deliveryError
    required property bool canThreadReply
    required property bool canShowThreadAction
    required property bool isOpenThread
    required property bool hasUnreadThreadReplies

    implicitHeight: stack.implicitHeight

    // The row's menu entries as ChatScreenRules gives them; each hands its kind back to the model,
    // which alone knows what a kind does, for the message the menu opened on (the list may hand the
    // row another message while the menu is open).
    function menuEntries() {
        const rules = ChatScreenRules.rowMenuEntries(row.canThreadReply, row.isOpenThread,
                                                     row.chatModel.canCreateTaskFromMessage === true)
        const messageID = row.messageID
        const entries = []
        for (const entry of rules) {
            const kind = entry.kind
            // Each leads the keys on: Reply in thread opens the thread, which takes them as it shows, and
            // Create task the task editor, which takes them as it opens.
            entries.push({ label: entry.label, isEnabled: entry.isEnabled, leadsTheKeys: true,
                           action: function() { row.chatModel.performRowMenuEntry(kind, messageID) } })
        }
        return entries
    }
    // A click put the tooltip away for the message it was on: a row the list hands another message
    // offers that one's tooltip again.
    onMessageIDChanged: rowArea.tipDismissed = false
    function openMenu(x, y, byKeys) {
        rowMenu.entries = menuEntries()
        rowMenu.openAt(row, x, y, byKeys)
    }
    //! The menu opened from the keys, under the start of the message's card.
    function openMenuFromKeys() {
        openMenu(row.isCurrentUser ? Math.max(0, row.width - 240) : 16, 28, true)
    }
    //! Return or Space on the row: a double-click's work.
    function activate() {
        if (row.canThreadReply)
            row.chatModel.openThread(row.messageID)
    }

    // The Menu key or Shift+F10 on one of the row's buttons opens the message's menu (a file's
    // button opens its own first).
    Keys.onPressed: event => {
        if (ChatScreenRules.opensContextMenu(event.key, event.modifiers)) {
            event.accepted = true
            row.openMenuFromKeys()
        }
    }

    // The row's tooltip follows the pointer over the whole row. A handler sees it everywhere, also
    // over the bubble's text, which takes the hover from the row's area beneath it.
    HoverHandler {
        id: rowHover
    }

    MouseArea {
        id: rowArea
        objectName: "rowArea"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        // A click puts the tooltip away until the pointer leaves the row. A row no longer shown (its
        // page left the window, keeping the row's hover, while the tooltip waited) opens none.
        property bool tipDismissed: false
        readonly property bool pointerInRow: rowHover.hovered
        onPressed: tipDismissed = true
        onPointerInRowChanged: if (!pointerInRow) tipDismissed = false
        onDoubleClicked: row.activate()
        Controls.ToolTip.visible: pointerInRow && visible && Window.window !== null && row.canThreadReply
                                  && !rowMenu.opened && !tipDismissed && row.KavloModal.frontmost
        Controls.ToolTip.text: "Double-click to reply in thread"
        Controls.ToolTip.delay: 800
    }

    //! The file button at `x`, `y` (in the row), or null.
    function attachmentAt(x, y) {
        for (let i = 0; i < attachmentButtons.count; ++i) {
            const button = attachmentButtons.itemAt(i) as ChatAttachmentButton
            if (!button || !button.visible)
                continue
            const point = row.mapToItem(button, x, y)
            if (button.contains(point))
                return button
        }
        return null
    }

    // Above the bubble and the row's buttons: right-clicks only, so left clicks reach the buttons
    // and, through the bubble, the row's double-click. A right click on a file opens the file's own
    // menu, anywhere else the message's.
    MouseArea {
        objectName: "rowMenuArea"
        anchors.fill: parent
        z: 1
        acceptedButtons: Qt.RightButton
        onClicked: function(mouse) {
            const file = row.attachmentAt(mouse.x, mouse.y)
            if (file) {
                const point = row.mapToItem(file, mouse.x, mouse.y)
                file.openMenu(point.x, point.y, false)
            } else {
                row.openMenu(mouse.x, mouse.y, false)
            }
        }
    }

    // Within the row's sides, which the list clips, in the room `contentInset` leaves; above and
    // below, in the gap to the next row.
    KavloFocusRing {
        objectName: "keyRowRing"
        target: row.isKeyRow ? row.keyTarget : null
        // The row is what comes into view, not the whole list that holds the keys.
        revealItem: null
        inside: true
        verticalInset: -5
        cornerRadius: 14
        z: 2
    }

    ChatContextMenu {
        id: rowMenu
        objectName: "rowMenu"
        name: "Message actions"
    }

    Column {
        id: stack
        x: row.contentInset
        width: row.width - 2 * row.contentInset
        spacing: 4

        KavloMessageBubble {
            id: bubble
            objectName: "messageBubble"
            width: parent.width
            author: row.authorName
            captionReadByHolder: true
            bodyText: row.bodyText
            bodySegments: row.bodySegments || []
            timestamp: row.timestampText
            isCurrentUser: row.isCurrentUser
            attachments: []
            linkedTaskTitle: row.linkedTaskTitle
            replyCount: row.replyCount
        }

        // Each part takes its side by its place (as the bubble does), never by anchors flipped with
        // the side: a reused row that changes sides draws as a new one.
        Column {
            objectName: "attachmentRow"
            visible: (row.attachments || []).length > 0
            spacing: 4
            x: row.isCurrentUser ? stack.width - width : 0
            Repeater {
                id: attachmentButtons
                model: row.attachments || []
                delegate: ChatAttachmentButton {
                    required property var modelData
                    objectName: "attachmentButton"
                    attachment: modelData
                    maximumWidth: stack.width
                    keyReachable: row.isKeyRow
                    spokenPlace: row.spokenPlace
                    onDownload: row.chatModel.downloadAttachment(modelData.id)
                    onOpenFile: row.chatModel.openAttachment(modelData.id)
                }
            }
        }

        Item {
            objectName: "statusRow"
            visible: row.deliveryState !== "delivered"
            width: parent.width
            height: visible ? Math.max(statusText.implicitHeight, retrySend.visible ? retrySend.implicitHeight : 0) : 0
            KavloText {
                id: statusText
                anchors.verticalCenter: parent.verticalCenter
                // Beside Retry when it shows: before it on the trailing side, the line's start otherwise.
                x: row.isCurrentUser ? parent.width - width - (retrySend.visible ? retrySend.width + 8 : 0) : 0
                width: Math.min(implicitWidth, parent.width - (retrySend.visible ? retrySend.width + 8 : 0))
                text: row.deliveryState === "sending" ? "Sending..." : row.deliveryError
                textStyle: "caption1"
                color: row.deliveryState === "failed" ? KavloTheme.error : KavloTheme.textSecondary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            KavloButton {
                id: retrySend
                objectName: "retrySend"
                visible: row.deliveryState === "failed"
                anchors.verticalCenter: parent.verticalCenter
                x: row.isCurrentUser ? parent.width - width : statusText.x + statusText.width + 8
                label: "Retry"
                variant: "secondary"
                size: "small"
                // A tab stop of the key row only, as the row's other controls.
                activeFocusOnTab: (row.isKeyRow && retrySend.effectiveEnabled && !retrySend.isLoading)
                                  || retrySend.activeFocus
                onAction: row.chatModel.retrySendMessage(row.messageID)
                // Sent again, the message hides its Retry with the keys on it: they go back to the
                // list, on this message, rather than staying on a control no one sees.
                KavloKeys.fallBackTo: row.keyTarget
                KavloKeys.changesData: true
                KavloKeys.actsOn: row.messageID
            }
        }

        Row {
            objectName: "threadRow"
            visible: row.canShowThreadAction
            spacing: 8
            x: row.isCurrentUser ? stack.width - width : 0
            // Each text on whole pixels, so the button after them and its outline stand on them.
            KavloText {
                id: threadReplies
                width: Math.ceil(implicitWidth)
                anchors.verticalCenter: parent.verticalCenter
                visible: row.replyCount >= 1
                text: row.replyCount + " replies"
                // Read with the thread button beside it; the row says the count once, with the bubble.
                readByHolder: true
                textStyle: "caption1"
                color: KavloTheme.textSecondary
            }
            KavloText {
                width: Math.ceil(implicitWidth)
                anchors.verticalCenter: parent.verticalCenter
                visible: row.hasUnreadThreadReplies
                text: "New replies"
                textStyle: "caption1"
                color: KavloTheme.accentTint
            }
            KavloButton {
                id: openThreadButton
                objectName: "openThreadButton"
                activeFocusOnTab: (row.isKeyRow && openThreadButton.effectiveEnabled) || openThreadButton.activeFocus
                label: row.isOpenThread ? "Thread open" : "Open thread"
                accessibilityLabel: label
                variant: "secondary"
                size: "small"
                isEnabled: !row.isOpenThread
                help: row.canThreadReply ? "Double-click to reply in thread" : ""
                Accessible.description: KavloAccessibility.sentences([threadReplies.visible ? threadReplies.text : "",
                    "Show replies for this message in the thread panel."])
                onAction: row.chatModel.openThread(row.messageID)
            }
        }
    }
}
