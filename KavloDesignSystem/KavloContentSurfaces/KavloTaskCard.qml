import QtQuick
import QtQuick.Layouts
import Kavlo.DesignSystem

// A task as a card: status and priority in capitals, title, up to three lines of detail, and a meta
// row with the assignee, the attachment count and the due date. Status and priority arrive as display
// texts; the card picks no colour by them. Only the detail has a line limit; every other text wraps
// within the card. The card stands in a control that reads it (its name the title, its description
// the rest, a count said with what it counts), so none of its texts is read on its own.
Item {
    id: card

    property string title
    property string detail
    property string status
    property string priority
    // the formatted due date, or undefined/null when the task has none
    property var dueText: undefined
    property string assignee
    property int attachmentCount: 0
    //! The item whose keyboard focus the card's ring shows: the card, or the board that holds it.
    property Item focusTarget: card
    //! On a board that takes the focus as one stop: whether this is the card the keys are on.
    property bool isCurrent: true
    //! The ring within the card's edge, for a lane that clips its cards.
    property bool ringInside: false

    readonly property bool hasDue: dueText !== undefined && dueText !== null

    implicitWidth: 280
    implicitHeight: column.implicitHeight + 32

    KavloGlassSurface {
        anchors.fill: parent
        role: "taskCard"
        cornerRadius: KavloTokens.radius.panel
    }

    KavloFocusRing {
        target: card.focusTarget
        current: card.isCurrent
        revealItem: card
        inside: card.ringInside
        cornerRadius: KavloTokens.radius.panel
    }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 8

        // Status at the leading edge, priority at the trailing edge, each within half of what the
        // space between them leaves: the usual 8 at least, with the usual spacing of 8 on either side.
        Item {
            id: topRow
            Layout.fillWidth: true
            implicitHeight: Math.max(statusText.implicitHeight, priorityText.implicitHeight)
            KavloText {
                id: statusText
                objectName: "taskCardStatus"
                readByHolder: true
                width: Math.min(implicitWidth, (card.width - 32 - 24) / 2)
                text: card.status.toUpperCase()
                textStyle: "caption1"
                tracking: 0.2
                color: KavloTheme.textTertiary
                wrapMode: Text.Wrap
            }
            KavloText {
                id: priorityText
                objectName: "taskCardPriority"
                readByHolder: true
                anchors.right: parent.right
                width: Math.min(implicitWidth, (card.width - 32 - 24) / 2)
                text: card.priority.toUpperCase()
                textStyle: "caption1"
                tracking: 0
                color: KavloTheme.textSecondary
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignRight
            }
        }
        KavloText {
            // The card stands in a control named by its title.
            readByHolder: true
            objectName: "taskCardTitle"
            Layout.fillWidth: true
            text: card.title
            textStyle: "headline"
            wrapMode: Text.Wrap
            lineSpacing: 0
        }
        KavloText {
            objectName: "taskCardDetail"
            readByHolder: true
            Layout.fillWidth: true
            text: card.detail
            textStyle: "callout"
            color: KavloTheme.textSecondary
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            lineSpacing: 0
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: { KavloTheme.isDark; return KavloTheme.border("taskCard"); }
        }
        // The assignee at the leading edge, taking what the count and the due date leave it (less a
        // space of the usual 8 at least, with the usual spacing of 8 on either side), and wrapping
        // there; the due date wraps within two fifths of the row.
        Item {
            id: metaRow
            objectName: "taskCardMeta"
            Layout.fillWidth: true
            implicitHeight: Math.max(assigneeLabel.implicitHeight, extras.implicitHeight)

            Item {
                id: assigneeLabel
                width: Math.max(0, metaRow.width - (extras.width > 0 ? extras.width + 8 + 8 + 8 : 0))
                implicitHeight: Math.max(assigneeIcon.implicitHeight, assigneeText.implicitHeight)
                KavloIcon {
                    id: assigneeIcon
                    y: Math.max(0, (KavloTokens.naturalLineHeight("caption1") - height) / 2)
                    symbol: "person.crop.circle"
                    pointSize: 11
                    color: KavloTheme.textSecondary
                }
                KavloText {
                    id: assigneeText
                    objectName: "taskCardAssignee"
                    readByHolder: true
                    x: assigneeIcon.width + 4
                    width: Math.max(0, assigneeLabel.width - x)
                    text: card.assignee
                    textStyle: "caption1"
                    color: KavloTheme.textSecondary
                    wrapMode: Text.Wrap
                }
            }
            Row {
                id: extras
                anchors.right: parent.right
                spacing: 8
                Row {
                    objectName: "taskCardAttachments"
                    visible: card.attachmentCount >= 1
                    spacing: 4
                    KavloIcon { y: Math.max(0, (KavloTokens.naturalLineHeight("caption1") - height) / 2); symbol: "paperclip"; pointSize: 11; color: KavloTheme.textSecondary }
                    KavloText { objectName: "taskCardAttachmentCount"; readByHolder: true; text: String(card.attachmentCount); textStyle: "caption1"; color: KavloTheme.textSecondary }
                }
                Row {
                    objectName: "taskCardDue"
                    visible: card.hasDue
                    spacing: 4
                    KavloIcon { id: dueIcon; y: Math.max(0, (KavloTokens.naturalLineHeight("caption1") - height) / 2); symbol: "calendar"; pointSize: 11; color: KavloTheme.textSecondary }
                    KavloText {
                        objectName: "taskCardDueText"
                        readByHolder: true
                        width: Math.min(implicitWidth, Math.max(0, (card.width - 32) * 0.4 - dueIcon.width - 4))
                        text: card.hasDue ? card.dueText : ""
                        textStyle: "caption1"
                        color: KavloTheme.textSecondary
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
