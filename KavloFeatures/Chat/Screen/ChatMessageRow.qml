import QtQuick
import QtQuick.Controls.Basic as Controls
import Kavlo.DesignSystem
import Kavlo.Chat

// One message of the timeline or the thread: the bubble, its attachments, its delivery status and its
// thread actions. Every value arrives precomputed from the row model; the row only lays them out.
// A double-click opens the message's thread when it can have one; a right-click opens the row's menu
// (reply in thread, create a task from the message).
Item {
    id: row

    required property ChatScreenModel chatModel
    required property string messageID
    required property string authorName
    required property string bodyText
    required property var bodySegments
    required property string timestampText
    required property bool isCurrentUser
    required property var attachments
    required property string linkedTaskTitle
    required property int replyCount
    required property string deliveryState
    required property string deliveryError
    required property bool canThreadReply
    required property bool canShowThreadAction
    required property bool isOpenThread
    required property bool hasUnreadThreadReplies

    implicitHeight: stack.implicitHeight

    // The row's menu entries as ChatScreenRules gives them, each with the model call it makes.
    function menuEntries() {
        const rules = ChatScreenRules.rowMenuEntries(row.canThreadReply, row.isOpenThread,
                                                     row.chatModel.canCreateTaskFromMessage === true)
        const entries = []
        for (const entry of rules) {
            entries.push({ label: entry.label, isEnabled: entry.isEnabled,
                           action: entry.kind === "replyInThread"
                                   ? function() { row.chatModel.openThread(row.messageID) }
                                   : function() { row.chatModel.presentTaskEditorFromMessage(row.messageID) } })
        }
        return entries
    }
    function openMenu(x, y) {
        rowMenu.entries = menuEntries()
        rowMenu.openAt(row, x, y)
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
        // A click puts the tooltip away until the pointer leaves the row.
        property bool tipDismissed: false
        readonly property bool pointerInRow: rowHover.hovered
        onPressed: tipDismissed = true
        onPointerInRowChanged: if (!pointerInRow) tipDismissed = false
        onDoubleClicked: {
            if (row.canThreadReply)
                row.chatModel.openThread(row.messageID)
        }
        Controls.ToolTip.visible: pointerInRow && row.canThreadReply && !rowMenu.opened && !tipDismissed
                                  && row.KavloModal.frontmost
        Controls.ToolTip.text: "Double-click to reply in thread"
        Controls.ToolTip.delay: 800
    }

    // Above the bubble and the row's buttons: right-clicks only, so left clicks reach the buttons
    // and, through the bubble, the row's double-click.
    MouseArea {
        objectName: "rowMenuArea"
        anchors.fill: parent
        z: 1
        acceptedButtons: Qt.RightButton
        onClicked: function(mouse) { row.openMenu(mouse.x, mouse.y) }
    }

    ChatContextMenu {
        id: rowMenu
        objectName: "rowMenu"
    }

    Column {
        id: stack
        width: row.width
        spacing: 4

        KavloMessageBubble {
            objectName: "messageBubble"
            width: parent.width
            author: row.authorName
            bodyText: row.bodyText
            bodySegments: row.bodySegments || []
            timestamp: row.timestampText
            isCurrentUser: row.isCurrentUser
            attachments: []
            linkedTaskTitle: row.linkedTaskTitle.length > 0 ? row.linkedTaskTitle : undefined
            replyCount: row.replyCount
        }

        Column {
            objectName: "attachmentRow"
            visible: (row.attachments || []).length > 0
            spacing: 4
            anchors.left: row.isCurrentUser ? undefined : parent.left
            anchors.right: row.isCurrentUser ? parent.right : undefined
            Repeater {
                model: row.attachments || []
                delegate: ChatAttachmentButton {
                    required property var modelData
                    attachment: modelData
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
                anchors.left: row.isCurrentUser ? undefined : parent.left
                anchors.right: row.isCurrentUser ? (retrySend.visible ? retrySend.left : parent.right) : undefined
                anchors.rightMargin: retrySend.visible ? 8 : 0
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
                anchors.left: row.isCurrentUser ? undefined : statusText.right
                anchors.leftMargin: 8
                anchors.right: row.isCurrentUser ? parent.right : undefined
                label: "Retry"
                variant: "secondary"
                size: "small"
                onAction: row.chatModel.retrySendMessage(row.messageID)
            }
        }

        Row {
            objectName: "threadRow"
            visible: row.canShowThreadAction
            spacing: 8
            anchors.left: row.isCurrentUser ? undefined : parent.left
            anchors.right: row.isCurrentUser ? parent.right : undefined
            KavloText {
                anchors.verticalCenter: parent.verticalCenter
                visible: row.replyCount >= 1
                text: row.replyCount + " replies"
                textStyle: "caption1"
                color: KavloTheme.textSecondary
            }
            KavloText {
                anchors.verticalCenter: parent.verticalCenter
                visible: row.hasUnreadThreadReplies
                text: "New replies"
                textStyle: "caption1"
                color: KavloTheme.accent
            }
            KavloButton {
                objectName: "openThreadButton"
                label: row.isOpenThread ? "Thread open" : "Open thread"
                accessibilityLabel: label
                variant: "secondary"
                size: "small"
                isEnabled: !row.isOpenThread
                help: row.canThreadReply ? "Double-click to reply in thread" : ""
                Accessible.description: "Show replies for this message in the thread panel."
                onAction: row.chatModel.openThread(row.messageID)
            }
        }
    }
}
