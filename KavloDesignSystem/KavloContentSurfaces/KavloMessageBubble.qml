import QtQuick
import Kavlo.DesignSystem

// One chat message: a caption with author and time, and a glass card with the body (mentions in the
// accent colour), an optional linked-task pill, the attachments and the reply count. The current
// user's messages sit at the trailing edge on the outgoing surface, all others at the leading edge.
// Every text is drawn exactly as written.
Item {
    id: bubble

    property string author
    property string bodyText
    // KavloMessageSegment values or {text, isMention} objects, in reading order
    property var bodySegments: []
    property string timestamp
    //! The caption names the element that holds the bubble (a list's message item): it is read there.
    property bool captionReadByHolder: false
    property bool isCurrentUser: false
    // [{symbol, title}, ...]
    property var attachments: []
    // a string, or undefined/null when the message links no task
    property var linkedTaskTitle: undefined
    property int replyCount: 0

    readonly property bool hasLinkedTask: linkedTaskTitle !== undefined && linkedTaskTitle !== null
    //! The texts the bubble shows beyond its caption, as a reader speaks them: the message's text, the
    //! linked task, the files and the reply count.
    readonly property string spokenText: {
        const parts = [runs.plainText];
        if (bubble.hasLinkedTask)
            parts.push("Linked task: " + bubble.linkedTaskTitle);
        for (let i = 0; i < bubble.attachments.length; ++i)
            parts.push(bubble.attachments[i].title);
        if (bubble.replyCount >= 1)
            parts.push(bubble.replyCount + " thread replies");
        return KavloAccessibility.sentences(parts);
    }
    readonly property real cardPadding: 12
    // The body takes the width it is offered up to 460 points; a pill or attachment title that is wider
    // widens the card up to the row's width.
    readonly property real cardWidth: Math.min(width, Math.max(460, extras.implicitWidth) + 2 * cardPadding)
    // No text runs past the row: what is wider than the room the row gives wraps there.
    readonly property real innerWidth: Math.max(0, width - 2 * cardPadding)

    implicitWidth: 460 + 2 * cardPadding
    implicitHeight: column.implicitHeight

    // The side is a place, not a pair of anchors: a list reuses its rows, and anchors flipped on a
    // row that changes sides can hold both edges for a moment, which leaves the column as wide as the
    // row for good. A place computed from the side draws a reused row exactly as a new one.
    Column {
        id: column
        spacing: 4
        x: bubble.isCurrentUser ? bubble.width - width : 0

        KavloText {
            objectName: "bubbleCaption"
            x: bubble.isCurrentUser ? column.width - width : 0
            width: Math.min(implicitWidth, bubble.width)
            text: bubble.author + " \u00B7 " + bubble.timestamp
            readByHolder: bubble.captionReadByHolder
            textStyle: "caption1"
            color: KavloTheme.textTertiary
            wrapMode: Text.Wrap
            horizontalAlignment: bubble.isCurrentUser ? Text.AlignRight : Text.AlignLeft
        }

        Item {
            id: card
            objectName: "bubbleCard"
            width: bubble.cardWidth
            height: cardColumn.implicitHeight + 2 * bubble.cardPadding

            KavloGlassSurface {
                objectName: "bubbleSurface"
                anchors.fill: parent
                role: bubble.isCurrentUser ? "messageOutgoing" : "messageIncoming"
                cornerRadius: KavloTokens.radius.bubble
            }

            Column {
                id: cardColumn
                x: bubble.cardPadding
                y: bubble.cardPadding
                width: card.width - 2 * bubble.cardPadding
                spacing: 8

                TextEdit {
                    id: body
                    objectName: "bubbleBody"
                    width: Math.min(parent.width, 460)
                    readOnly: true
                    // The bubble offers no selection: a press or a double-click belongs to the row
                    // around it (a double-click opens the message's thread). A read-only text edit
                    // still takes every press for its links, so it takes no pointer input at all.
                    selectByMouse: false
                    activeFocusOnPress: false
                    enabled: false
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    // Read as the static text it is, mentions and all, in its place after the caption;
                    // a message of files alone has none.
                    Accessible.role: Accessible.StaticText
                    Accessible.name: runs.plainText
                    Accessible.ignored: runs.plainText === ""
                    font: KavloTokens.font("body")
                    color: KavloTheme.textPrimary
                    selectionColor: KavloTheme.accentSoftTint
                    selectedTextColor: KavloTheme.textPrimary

                    KavloMessageText {
                        id: runs
                        objectName: "bubbleRuns"
                        document: body.textDocument
                        segments: bubble.bodySegments
                        bodyText: bubble.bodyText
                        plainColor: KavloTheme.textPrimary
                        mentionColor: KavloTheme.accentTint
                    }
                }

                Column {
                    id: extras
                    spacing: 8
                    visible: bubble.hasLinkedTask || bubble.attachments.length > 0 || bubble.replyCount >= 1

                    KavloGlassPill {
                        objectName: "bubbleLinkedTask"
                        visible: bubble.hasLinkedTask
                        role: "pill"
                        horizontalPadding: 8
                        verticalPadding: 4
                        KavloText {
                            width: Math.min(implicitWidth, bubble.innerWidth - 16)
                            text: "Linked task: " + (bubble.hasLinkedTask ? bubble.linkedTaskTitle : "")
                            textStyle: "caption1"
                            color: KavloTheme.textSecondary
                            wrapMode: Text.Wrap
                        }
                    }

                    Column {
                        objectName: "bubbleAttachments"
                        visible: bubble.attachments.length > 0
                        topPadding: 4
                        spacing: 4
                        Repeater {
                            model: bubble.attachments
                            Row {
                                required property var modelData
                                spacing: 6
                                KavloIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    symbol: parent.modelData.symbol
                                    pointSize: 11
                                    color: KavloTheme.textSecondary
                                }
                                KavloText {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: Math.min(implicitWidth, bubble.innerWidth - 24)
                                    text: parent.modelData.title
                                    textStyle: "caption1"
                                    color: KavloTheme.textSecondary
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                    }

                    KavloText {
                        objectName: "bubbleReplies"
                        visible: bubble.replyCount >= 1
                        text: bubble.replyCount + " thread replies"
                        textStyle: "caption1"
                        color: KavloTheme.textSecondary
                    }
                }
            }
        }
    }
}
