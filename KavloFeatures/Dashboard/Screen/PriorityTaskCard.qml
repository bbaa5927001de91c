import QtQuick
import Kavlo.DesignSystem

// The featured task at the head of the priority queue: project, title, status, detail, priority,
// assignee and due date, up to three subtasks, and the two ways to open it.
Item {
    id: card

    property var task: ({})
    signal openTask()
    signal openThread()

    implicitHeight: column.implicitHeight + 40
    Accessible.role: Accessible.Grouping
    Accessible.description: "Use the actions below to open the task or its source thread."

    KavloGlassSurface {
        anchors.fill: parent
        role: "taskCard"
        cornerRadius: 22
    }
    Column {
        id: column
        x: 20
        y: 20
        width: card.width - 40
        spacing: 16

        Item {
            width: parent.width
            height: Math.max(headerTexts.implicitHeight, statusPill.implicitHeight)
            Column {
                id: headerTexts
                anchors.left: parent.left
                anchors.right: statusPill.left
                anchors.rightMargin: 12
                spacing: 6
                KavloText {
                    width: parent.width
                    text: (card.task.projectName || "").toUpperCase()
                    textStyle: "caption1"
                    tracking: 0.4
                    color: KavloTheme.textTertiary
                    elide: Text.ElideRight
                }
                KavloText {
                    objectName: "featuredTitle"
                    width: parent.width
                    text: card.task.title || ""
                    font: KavloTokens.systemFont(30, "bold")
                    wrapMode: Text.Wrap
                    lineHeightMode: Text.ProportionalHeight
                    lineHeight: 1
                }
            }
            KavloGlassPill {
                id: statusPill
                anchors.right: parent.right
                horizontalPadding: 10
                verticalPadding: 6
                KavloText {
                    text: (card.task.status || "").toUpperCase()
                    textStyle: "caption1"
                    color: KavloTheme.textSecondary
                }
            }
        }

        KavloText {
            visible: text.length > 0
            width: Math.min(parent.width, 620)
            text: card.task.detail || ""
            textStyle: "callout"
            color: KavloTheme.textSecondary
            wrapMode: Text.Wrap
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1
        }

        KavloGlassGroup {
            spacing: 10
            Row {
                spacing: 10
                Repeater {
                    model: [card.task.priority || "", card.task.assigneeName || "", card.task.dueDateText || ""]
                    delegate: KavloGlassPill {
                        id: pill
                        required property string modelData
                        required property int index
                        visible: modelData.length > 0
                        horizontalPadding: 10
                        verticalPadding: 6
                        KavloText {
                            text: pill.modelData
                            textStyle: "caption1"
                            color: pill.index === 0 ? KavloTheme.textSecondary : KavloTheme.textPrimary
                        }
                    }
                }
            }
        }

        Column {
            visible: (card.task.subtasks || []).length > 0
            spacing: 8
            Repeater {
                model: (card.task.subtasks || []).slice(0, 3)
                delegate: Row {
                    id: subtask
                    // One subtask's map from the card's task.
                    required property var modelData
                    spacing: 6
                    KavloIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: subtask.modelData.isDone ? "checkmark.circle.fill" : "circle"
                        pointSize: 12
                        color: KavloTheme.textSecondary
                    }
                    KavloText {
                        text: subtask.modelData.title
                        textStyle: "callout"
                        color: KavloTheme.textSecondary
                    }
                }
            }
        }

        Row {
            spacing: 10
            KavloButton {
                label: "Open task"
                variant: "secondary"
                size: "medium"
                onAction: card.openTask()
            }
            KavloButton {
                visible: card.task.hasSourceConversation === true
                label: "Source thread"
                variant: "secondary"
                size: "medium"
                onAction: card.openThread()
            }
        }
    }
}
