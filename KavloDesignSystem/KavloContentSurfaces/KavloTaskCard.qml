import QtQuick
import QtQuick.Layouts
import Kavlo.DesignSystem

// A task as a card: status and priority in capitals, title, up to three lines of detail, and a meta
// row with the assignee, the attachment count and the due date. Status and priority arrive as display
// texts; the card picks no colour by them. Only the detail has a line limit; every other text wraps
// within the card.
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

        RowLayout {
            id: topRow
            Layout.fillWidth: true
            KavloText {
                objectName: "taskCardStatus"
                Layout.preferredWidth: Math.min(implicitWidth, (topRow.width - topRow.spacing) / 2)
                text: card.status.toUpperCase()
                textStyle: "caption1"
                tracking: 0.2
                color: KavloTheme.textTertiary
                wrapMode: Text.Wrap
            }
            Item { Layout.fillWidth: true }
            KavloText {
                objectName: "taskCardPriority"
                Layout.preferredWidth: Math.min(implicitWidth, (topRow.width - topRow.spacing) / 2)
                text: card.priority.toUpperCase()
                textStyle: "caption1"
                tracking: 0
                color: KavloTheme.textSecondary
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignRight
            }
        }
        KavloText {
            objectName: "taskCardTitle"
            Layout.fillWidth: true
            text: card.title
            textStyle: "headline"
            wrapMode: Text.Wrap
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1
        }
        KavloText {
            objectName: "taskCardDetail"
            Layout.fillWidth: true
            text: card.detail
            textStyle: "callout"
            color: KavloTheme.textSecondary
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: { KavloTheme.isDark; return KavloTheme.border("taskCard"); }
        }
        // The assignee takes what the count and the due date leave, and wraps there.
        RowLayout {
            id: metaRow
            Layout.fillWidth: true
            spacing: 8
            KavloIcon {
                Layout.alignment: Qt.AlignTop
                symbol: "person.crop.circle"
                pointSize: 11
                color: KavloTheme.textSecondary
            }
            KavloText {
                objectName: "taskCardAssignee"
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                Layout.leftMargin: -4
                text: card.assignee
                textStyle: "caption1"
                color: KavloTheme.textSecondary
                wrapMode: Text.Wrap
            }
            Row {
                objectName: "taskCardAttachments"
                Layout.alignment: Qt.AlignTop
                visible: card.attachmentCount >= 1
                spacing: 4
                KavloIcon { anchors.verticalCenter: parent.verticalCenter; symbol: "paperclip"; pointSize: 11; color: KavloTheme.textSecondary }
                KavloText { objectName: "taskCardAttachmentCount"; anchors.verticalCenter: parent.verticalCenter; text: String(card.attachmentCount); textStyle: "caption1"; color: KavloTheme.textSecondary }
            }
            Row {
                objectName: "taskCardDue"
                Layout.alignment: Qt.AlignTop
                // A long date wraps within half the row.
                Layout.preferredWidth: Math.min(implicitWidth, (metaRow.width - 8) / 2)
                visible: card.hasDue
                spacing: 4
                KavloIcon { id: dueIcon; symbol: "calendar"; pointSize: 11; color: KavloTheme.textSecondary }
                KavloText {
                    objectName: "taskCardDueText"
                    width: Math.min(implicitWidth, (metaRow.width - 8) / 2 - dueIcon.width - 4)
                    text: card.hasDue ? card.dueText : ""
                    textStyle: "caption1"
                    color: KavloTheme.textSecondary
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
