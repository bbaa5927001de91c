import QtQuick
import QtQuick.Layouts
import Kavlo.DesignSystem

// A task as a card: status and priority in capitals, title, up to three lines of detail, and a meta
// row with the assignee, the attachment count and the due date. Status and priority arrive as display
// texts; the card picks no colour by them.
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
    //! The item whose keyboard focus the card's ring shows: the card, or the list entry that holds it.
    property Item focusTarget: card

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
        cornerRadius: KavloTokens.radius.panel
    }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            KavloText {
                objectName: "taskCardStatus"
                text: card.status.toUpperCase()
                textStyle: "caption1"
                tracking: 0.2
                color: KavloTheme.textTertiary
            }
            Item { Layout.fillWidth: true }
            KavloText {
                objectName: "taskCardPriority"
                text: card.priority.toUpperCase()
                textStyle: "caption1"
                tracking: 0
                color: KavloTheme.textSecondary
            }
        }
        KavloText {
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
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Row {
                spacing: 4
                KavloIcon { anchors.verticalCenter: parent.verticalCenter; symbol: "person.crop.circle"; pointSize: 11; color: KavloTheme.textSecondary }
                KavloText { anchors.verticalCenter: parent.verticalCenter; text: card.assignee; textStyle: "caption1"; color: KavloTheme.textSecondary }
            }
            Item { Layout.fillWidth: true }
            Row {
                objectName: "taskCardAttachments"
                visible: card.attachmentCount >= 1
                spacing: 4
                KavloIcon { anchors.verticalCenter: parent.verticalCenter; symbol: "paperclip"; pointSize: 11; color: KavloTheme.textSecondary }
                KavloText { anchors.verticalCenter: parent.verticalCenter; text: String(card.attachmentCount); textStyle: "caption1"; color: KavloTheme.textSecondary }
            }
            Row {
                objectName: "taskCardDue"
                visible: card.hasDue
                spacing: 4
                KavloIcon { anchors.verticalCenter: parent.verticalCenter; symbol: "calendar"; pointSize: 11; color: KavloTheme.textSecondary }
                KavloText { anchors.verticalCenter: parent.verticalCenter; text: card.hasDue ? card.dueText : ""; textStyle: "caption1"; color: KavloTheme.textSecondary }
            }
        }
    }
}
