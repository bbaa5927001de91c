import QtQuick
import Kavlo.DesignSystem
import Kavlo.Chat

// The chat screen of the selected channel or direct message: the header with its actions, the
// paused-updates banner, the timeline with its composer, and the open thread beside it. It keeps only
// presentation state; every value comes from `chatModel` and every action calls one of its operations.
//
// `chatModel` is the chat screen model: selectedConversation ({id, name, topic, kind} or null),
// selectedConversationDisplayName, selectedMembershipRole ("owner", "admin", "member" or ""),
// supportsWorkspaceSearch, relatedTaskID ("" for none), chatLiveUpdatesPauseDetail (text, or
// null/undefined while live updates run), selectedThreadRootRenderedRow (a row map or null),
// timelineRows and threadRows (row list models, newest first), selectedConversationLastMessageID,
// selectedThreadLastMessageID, the two pagination states, composerText, the typing summary, the
// staged drafts, canSendMessageInSelectedConversation, and the operations the controls call.
Item {
    id: screen

    required property ChatScreenModel chatModel
    readonly property real threadPanelWidth: 360
    property bool isAttachmentImporterPresented: false

    readonly property var conversation: chatModel.selectedConversation || null
    readonly property bool hasConversation: conversation !== null
    readonly property string conversationKind: hasConversation ? conversation.kind : "channel"
    readonly property string displayName: chatModel.selectedConversationDisplayName || ""
    readonly property var threadRoot: chatModel.selectedThreadRootRenderedRow || null
    readonly property bool threadOpen: threadRoot !== null
    readonly property var pauseDetail: chatModel.chatLiveUpdatesPauseDetail
    readonly property bool isPaused: pauseDetail !== undefined && pauseDetail !== null

    function runHeaderAction(kind) {
        if (kind === "editChannel")
            chatModel.presentEditChannelComposer(conversation.id)
        else if (kind === "search")
            chatModel.presentSearch()
        else if (kind === "attachFiles")
            presentImporter()
        else if (kind === "openRelatedTask" && chatModel.relatedTaskID)
            chatModel.selectTask(chatModel.relatedTaskID)
    }

    //! Opened at a message (a search result, a notification, a task's source), the conversation gives
    //! the keys to that message's row; opened as a whole, to its composer, whose Return opens nothing
    //! (a row's would open its thread, which no one asked for); so too while it has no message.
    function takeKeys() {
        const atAMessage = screen.openedAtAMessage
        screen.openedAtAMessage = false
        if (screen.chatModel.takeComposerKeys() || !atAMessage || !timeline.focusKeys())
            screen.focusComposer()
        return true
    }
    //! Whether the navigation the keys wait for opened a message rather than the conversation.
    property bool openedAtAMessage: opensAtAMessage(conversation ? String(conversation.id) : "")
    function opensAtAMessage(conversationID) {
        return conversationID !== "" && screen.chatModel.pendingChatMessageFocus(conversationID, "") !== ""
    }
    // A message opened in this conversation (a search result, a notification) takes the keys.
    Connections {
        target: screen.chatModel
        ignoreUnknownSignals: true
        function onPendingChatMessageFocusChanged() {
            if (screen.opensAtAMessage(screen.conversation ? String(screen.conversation.id) : ""))
                screen.openedAtAMessage = true
            screen.KavloModal.receiveKeysAfterNavigation()
        }
    }
    // Another conversation shown in this screen (a search result, a notification) is a navigation too.
    property string shownConversationID: ""
    onConversationChanged: {
        const id = conversation ? String(conversation.id) : ""
        if (shownConversationID !== "" && id !== "" && id !== shownConversationID) {
            screen.openedAtAMessage = screen.opensAtAMessage(id)
            screen.KavloModal.receiveKeysAfterNavigation()
        }
        shownConversationID = id
    }
    //! The composer on screen (the thread's while a thread is open) takes the keys.
    function focusComposer() {
        if (!threadOpen)
            composer.focusField()
        else if (threadPanel.item)
            (threadPanel.item as ChatThreadPanel).focusComposer()
    }

    // The thread's root while it is shown, kept once it closes: the row that opened it is known by it.
    property string threadRootID: ""
    onThreadOpenChanged: {
        if (!threadOpen)
            return
        threadRootID = threadRoot.messageID || ""
        // The thread takes the keys as a screen a navigation shows takes them, once it stands. Opened
        // from the conversation's keys (Return on a message, its thread button), they follow into it
        // from where they rest, as they come back when it closes (the panel is shown in place); opened
        // from a message's menu, which left them on their way, they come from there; elsewhere (a
        // click) they stay where they are.
        if (screen.KavloKeys.holds(conversationColumn, screen.Window.activeFocusItem))
            threadPanel.KavloModal.receiveKeysForOpenedItem()
        else
            threadPanel.KavloModal.receiveKeysAfterNavigation()
    }
    //! The message row that holds `item`, or null.
    function messageRowOf(item) {
        for (let it = item; it; it = it.parent) {
            const row = it as ChatMessageRow
            if (row)
                return row
        }
        return null
    }
    //! Ids as the rows give them (a UUID's text with braces) and as the model does (without).
    function sameID(a, b) {
        const plain = id => String(id).replace(/[{}]/g, "").toLowerCase()
        return plain(a) === plain(b)
    }
    //! Where the keys go back as the thread closes, given what had them as it opened: that control,
    //! while it is shown here and still stands for the thread (rows are reused: a row's control counts
    //! while its row still shows the thread's root), else the timeline's key row, else the composer.
    function keysAfterThread(opener) {
        const openerRow = opener ? screen.messageRowOf(opener) : null
        if (opener && opener.visible && opener.enabled && opener.Window.window === screen.Window.window
                && (openerRow ? screen.sameID(openerRow.messageID, screen.threadRootID) : opener.activeFocusOnTab))
            return opener
        return timeline.keysItem.activeFocusOnTab ? timeline.keysItem : composer.fieldItem
    }

    function presentImporter() {
        isAttachmentImporterPresented = true
        attachmentPicker.open()
    }

    // Hands the picker's ending to the screen's rules: chosen files go to the conversation's
    // staging in one call, a cancel does nothing, a failure is a toast. Files chosen or a failure send
    // the keys to the composer, so what is typed next joins the staged files rather than getting
    // lost; a cancel leaves them where the picker gave them back, on the control that opened it.
    function finishImport(outcome, filePaths, errorDescription) {
        isAttachmentImporterPresented = false
        if (outcome !== "cancelled")
            focusComposer()
        // A map of the reaction's parts, some absent.
        const reaction = ChatScreenRules.fileImportReaction(outcome, filePaths, errorDescription)
        if (reaction.filesToImport.length > 0) // qmllint disable type
            chatModel.importComposerAttachments(reaction.filesToImport)
        if (reaction.toastTitle !== undefined)
            chatModel.showToast(reaction.toastTitle, reaction.toastDetail, "paperclip", reaction.toastSeconds)
    }

    // The window's one file picker (tests answer it through FilePickerSeam's fake).
    KavloFilePicker {
        id: attachmentPicker
        objectName: "chatAttachmentPicker"
        title: "Attach files"
        allowsMultipleSelection: true
        onPicked: urls => {
            const links = []
            for (let i = 0; i < urls.length; ++i)
                links.push(urls[i].toString())
            screen.finishImport("chosen", links, "")
        }
        onCancelled: screen.finishImport("cancelled", [], "")
        onFailed: description => screen.finishImport("failed", [], description)
    }

    KavloEmptyState {
        objectName: "pickAThread"
        visible: !screen.hasConversation
        anchors.fill: parent
        symbol: "bubble.left.and.bubble.right"
        title: "Pick a thread"
        detail: "Select a channel or direct message from the sidebar to start collaborating."
    }

    Item {
        id: frame
        visible: screen.hasConversation
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4

        KavloGlassToolbar {
            id: toolbar
            objectName: "chatHeader"
            width: parent.width
            eyebrow: ChatScreenRules.eyebrow(screen.conversationKind)
            title: screen.displayName
            subtitle: screen.hasConversation ? screen.conversation.topic : ""
            role: "header"
            groupsActions: true

            Row {
                spacing: 4
                Repeater {
                    model: ChatScreenRules.headerActions(screen.conversationKind, screen.chatModel.selectedMembershipRole || "",
                                                         screen.chatModel.supportsWorkspaceSearch === true,
                                                         (screen.chatModel.relatedTaskID || "").length > 0)
                    delegate: KavloButton {
                        required property var modelData
                        objectName: "headerAction_" + modelData.kind
                        variant: "icon"
                        size: "small"
                        icon: modelData.symbol
                        accessibilityLabel: modelData.accessibilityLabel
                        isEnabled: modelData.isEnabled
                        help: modelData.help
                        Accessible.description: modelData.accessibilityHint
                        onAction: screen.runHeaderAction(modelData.kind)
                    }
                }
            }
        }

        KavloLiveUpdatesPausedBanner {
            id: banner
            objectName: "pausedBanner"
            visible: screen.isPaused
            anchors.top: toolbar.bottom
            anchors.topMargin: 16
            width: parent.width
            height: visible ? implicitHeight : 0
            title: "Live updates paused"
            detail: screen.isPaused ? String(screen.pauseDetail) : ""
            retryHelp: "Retry live updates"
            retryHint: "Reconnect the live chat stream immediately."
            onRetry: screen.chatModel.retryChatLiveUpdates()
        }

        Item {
            id: mainArea
            anchors.top: banner.visible ? banner.bottom : toolbar.bottom
            anchors.topMargin: 16
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom

            Item {
                id: conversationColumn
                objectName: "conversationColumn"
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: parent.width - (screen.threadOpen ? screen.threadPanelWidth + 16 : 0)

                ChatTimeline {
                    id: timeline
                    anchors.top: parent.top
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: composer.visible ? composer.top : parent.bottom
                    anchors.bottomMargin: composer.visible ? 16 : 0
                    chatModel: screen.chatModel
                    conversation: screen.conversation
                    displayName: screen.displayName
                }

                ChatComposer {
                    id: composer
                    objectName: "timelineComposer"
                    visible: !screen.threadOpen
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    chatModel: screen.chatModel
                    placeholder: ChatScreenRules.composerPlaceholder(screen.conversationKind, screen.displayName,
                                                                     (screen.chatModel.activeThreadRootMessageID || "").length > 0)
                }
            }

            Loader {
                id: threadPanel
                objectName: "threadPanel"
                //! Puts the keys in the thread (a navigation asked for them).
                function takeKeys() {
                    const panel = threadPanel.item as ChatThreadPanel
                    if (panel)
                        panel.takeKeys()
                    return panel !== null
                }
                // The thread is shown in place beside the conversation: closing it destroys whatever in it
                // had the keys, and they go back to what opened it.
                KavloModal.inPlace: screen.threadOpen
                KavloModal.returnFocusTo: screen.keysAfterThread(threadPanel.KavloModal.keysCameFrom)
                active: screen.threadOpen && screen.hasConversation
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: screen.threadPanelWidth
                sourceComponent: ChatThreadPanel {
                    chatModel: screen.chatModel
                    conversation: screen.conversation
                    root: screen.threadRoot
                    displayName: screen.displayName
                }
            }
        }
    }
}
