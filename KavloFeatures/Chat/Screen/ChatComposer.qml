import QtQuick
import Kavlo.DesignSystem
import Kavlo.Chat

// The message-entry area: who is typing, the staged files, the text field and Send. It keeps no state
// of its own: the text is the model's composerText, the chips its staged drafts. The field grows from
// one to four lines and then scrolls; Ctrl+Return sends, Return makes a new line (in a message begun).
// The composer is a focus scope: given the focus it hands it to the field. Ctrl+Return is Send's
// shortcut, so it sends wherever the keys are on the chat screen (the timeline, a header button), not
// only in the field.
FocusScope {
    id: composer

    required property ChatScreenModel chatModel
    property string placeholder

    readonly property var drafts: chatModel.selectedComposerAttachmentDrafts || []
    readonly property string typingSummary: chatModel.selectedConversationTypingSummary || ""
    // The field's own line height, so four lines fit exactly before it scrolls.
    readonly property real lineHeight: edit.lineCount > 0 ? edit.contentHeight / edit.lineCount : fieldMetrics.height

    function send() {
        if (composer.chatModel.canSendMessageInSelectedConversation)
            composer.chatModel.sendMessage()
    }
    //! The text field, which takes the keys for what is typed next.
    readonly property Item fieldItem: edit
    //! Puts the keys into the field, the caret after the text.
    function focusField() {
        edit.cursorPosition = edit.length
        edit.forceActiveFocus()
    }

    // While Send cannot send, the key still goes no further: the field would make it a new line. Only
    // Ctrl+Return is the composer's own; a plain Return is its controls'.
    KavloKeys.keepsReturn: false
    Keys.onPressed: event => {
        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && (event.modifiers & Qt.ControlModifier)) {
            event.accepted = true
            composer.send()
        }
    }
    // Send's shortcut belongs to the button, as on any window: it acts wherever the focus is, while
    // this composer is the one on screen (the timeline's, or the open thread's in its place), Send
    // can send, and no sheet or search lies over the screen.
    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        context: Qt.WindowShortcut
        enabled: composer.visible && composer.chatModel.canSendMessageInSelectedConversation && composer.KavloModal.frontmost
        onActivated: composer.send()
    }

    implicitHeight: shell.implicitHeight

    FontMetrics {
        id: fieldMetrics
        font: KavloTokens.font("body")
    }

    // The field's focus ring follows the composer's glass around it, round the chips and Send too.
    Item {
        x: shell.x
        y: shell.y
        width: shell.width
        height: shell.height
        KavloFocusRing {
            target: edit
            cornerRadius: KavloTokens.radius.group
        }
    }

    KavloComposerShell {
        id: shell
        width: composer.width

        // The shell spaces what it holds by 8; the composer's own rows stand 4 apart inside it.
        Column {
            id: rows
            width: parent.width
            spacing: 4

            KavloText {
                objectName: "typingLine"
                visible: composer.typingSummary.length > 0
                width: parent.width
                text: composer.typingSummary
                textStyle: "caption1"
                color: KavloTheme.textSecondary
                wrapMode: Text.Wrap
                lineSpacing: 0
            }

            Flickable {
                id: chipRow
                objectName: "draftChips"
                visible: composer.drafts.length > 0
                width: parent.width
                // The row clips its chips as they scroll sideways: room above and below keeps each
                // capsule whole, its rounded edge and rim included.
                readonly property real edgeRoom: 3
                height: visible ? chips.height + 2 * edgeRoom : 0
                contentWidth: chips.width
                contentHeight: height
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Row {
                    id: chips
                    y: chipRow.edgeRoom
                    spacing: 4
                    Repeater {
                        model: composer.drafts
                        delegate: Item {
                            id: chip
                            required property var modelData
                            objectName: "draftChip"
                            width: chipContent.width + 16
                            height: chipContent.height + 8
                            KavloGlassSurface {
                                anchors.fill: parent
                                role: "pill"
                                shape: "capsule"
                            }
                            Row {
                                id: chipContent
                                x: 8
                                y: 4
                                spacing: 4
                                KavloIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    symbol: chip.modelData.symbol
                                    pointSize: 11
                                    color: KavloTheme.textSecondary
                                }
                                Column {
                                    spacing: 1
                                    // The chips scroll sideways, so a name is shown whole on its
                                    // one line.
                                    KavloText {
                                        objectName: "draftChipTitle"
                                        text: chip.modelData.title
                                        textStyle: "caption1"
                                    }
                                    KavloText {
                                        text: chip.modelData.detail
                                        textStyle: "caption2"
                                        color: KavloTheme.textTertiary
                                    }
                                }
                                // A button of its own: the keys reach it like the mouse, and Space or
                                // Return removes the file. The field takes the keys back then, as the
                                // button goes with its chip (`fallBackTo`).
                                Item {
                                    id: removeButton
                                    objectName: "removeDraft"
                                    // It removes the file from the draft: the keys are never handed to it.
                                    KavloKeys.takesAway: true
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: removeIcon.width
                                    height: removeIcon.height
                                    activeFocusOnTab: true
                                    Accessible.role: Accessible.Button
                                    Accessible.name: "Remove " + chip.modelData.title
                                    Accessible.description: "Remove this attachment from the message draft."
                                    Accessible.focusable: true
                                    Accessible.onPressAction: removeButton.remove()
                                    function remove() {
                                        composer.chatModel.removeComposerAttachmentDraft(chip.modelData.id)
                                    }
                                    KavloKeys.fallBackTo: edit
                                    KavloKeys.keepsReturn: true
                                    Keys.onSpacePressed: removeButton.remove()
                                    Keys.onReturnPressed: removeButton.remove()
                                    Keys.onEnterPressed: removeButton.remove()
                                    KavloIcon {
                                        id: removeIcon
                                        symbol: "xmark.circle.fill"
                                        pointSize: 11
                                        color: KavloTheme.textTertiary
                                    }
                                    MouseArea {
                                        anchors.fill: parent
                                        anchors.margins: -4
                                        onClicked: composer.chatModel.removeComposerAttachmentDraft(chip.modelData.id)
                                    }
                                    KavloFocusRing {
                                        cornerRadius: width / 2
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Item {
                id: inputRow
                width: parent.width
                height: Math.max(field.height, sendButton.implicitHeight)

                Item {
                    id: field
                    objectName: "composerFieldBox"
                    anchors.left: parent.left
                    anchors.right: sendButton.left
                    anchors.rightMargin: 8
                    anchors.bottom: parent.bottom
                    // One to four lines; beyond that the text scrolls inside the field. Never lower than
                    // 38, as tall as Send beside it, with a short text centred in that height. While the
                    // field is empty its placeholder, which wraps rather than being cut, sets the height.
                    readonly property real textHeight: Math.min(Math.max(edit.contentHeight, composer.lineHeight,
                                                                         placeholderText.visible ? placeholderText.contentHeight : 0),
                                                                4 * composer.lineHeight)
                    height: Math.max(38, textHeight + 12)

                    // The field's own edge inside the composer's glass, which holds the chips and
                    // Send too: a pixel wider while it holds the keys.
                    KavloFieldOutline {
                        radius: 10
                        focused: edit.activeFocus
                        hovered: fieldHover.hovered
                    }
                    HoverHandler {
                        id: fieldHover
                        cursorShape: Qt.IBeamCursor
                    }

                    Flickable {
                        id: fieldFlick
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        height: field.textHeight
                        contentWidth: width
                        contentHeight: edit.contentHeight
                        flickableDirection: Flickable.VerticalFlick
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true

                        function ensureVisible(r) {
                            if (contentY >= r.y)
                                contentY = r.y
                            else if (contentY + height <= r.y + r.height)
                                contentY = r.y + r.height - height
                        }

                        TextEdit {
                            id: edit
                            objectName: "composerField"
                            focus: true
                            width: fieldFlick.width
                            text: composer.chatModel.composerText
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.Wrap
                            color: KavloTheme.textPrimary
                            selectionColor: KavloTheme.selectionBackground
                            selectedTextColor: KavloTheme.selectionForeground
                            font: KavloTokens.font("body")
                            // Read as the editable text it is, named by its placeholder.
                            Accessible.role: Accessible.EditableText
                            Accessible.multiLine: true
                            Accessible.name: composer.placeholder
                            Accessible.ignored: !edit.visible
                            // Return makes a new line (an empty message's writes nothing).
                            KavloKeys.keepsReturn: true
                            onTextChanged: {
                                if (text !== composer.chatModel.composerText)
                                    composer.chatModel.composerText = text
                            }
                            onCursorRectangleChanged: fieldFlick.ensureVisible(cursorRectangle)
                            // A tab stop like every other field (Tab moves on, as from every multi-line field).
                            activeFocusOnTab: true
                            Keys.onPressed: event => {
                                const isReturn = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                                if (isReturn && (event.modifiers & Qt.ControlModifier)) {
                                    event.accepted = true
                                    composer.send()
                                } else if (isReturn && edit.length === 0) {
                                    // An empty message has no line to break: Return there writes nothing, so a
                                    // second Return of a slip, after an action that gave the field the keys
                                    // (a staged file removed, a conversation opened), leaves the draft as it was.
                                    event.accepted = true
                                }
                            }
                        }
                    }

                    // Set in the field's own lines, so a long conversation name wraps where typed text
                    // would, up to the field's four lines.
                    KavloText {
                        id: placeholderText
                        objectName: "composerPlaceholder"
                        // The field is read by this name.
                        readByHolder: true
                        anchors.left: fieldFlick.left
                        anchors.right: fieldFlick.right
                        anchors.top: fieldFlick.top
                        visible: edit.text.length === 0
                        text: composer.placeholder
                        color: KavloTheme.textTertiary
                        wrapMode: Text.Wrap
                        lineSpacing: 0
                        verticalAlignment: Text.AlignTop
                        maximumLineCount: 4
                        elide: Text.ElideRight
                    }
                }

                KavloButton {
                    id: sendButton
                    objectName: "sendButton"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    label: "Send"
                    variant: "primary"
                    size: "medium"
                    trailingIcon: "arrow.up.right"
                    accessibilityLabel: "Send message"
                    help: "Send message (Ctrl+Return)"
                    isEnabled: composer.chatModel.canSendMessageInSelectedConversation
                    onAction: composer.send()
                }
            }
        }
    }
}
