import QtQuick
import Kavlo.DesignSystem

// The featured task at the head of the priority queue: its project over its title with the status at
// the trailing edge, its detail, the priority, assignee and due-date pills, up to three subtasks, and
// the two ways to open it. Every text is drawn as passed, an empty one too: nothing is hidden or
// replaced, and only the title's and the detail's widths differ from the card's.
Item {
    id: card

    //! The card's values, as the snapshot gives them (DashboardSnapshot.h).
    property var task: ({})
    signal openTask()
    signal openThread()

    implicitHeight: column.implicitHeight + 40
    Accessible.role: Accessible.Grouping
    Accessible.name: task.accessibleName || ""
    Accessible.ignored: !visible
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
        width: Math.max(0, card.width - 40)
        spacing: 16

        // The project and title, and the status pill level with the project line's top; 10 either
        // side of a spacer of at least 12 between them.
        Item {
            width: parent.width
            height: Math.max(headerTexts.implicitHeight, statusPill.implicitHeight)
            Column {
                id: headerTexts
                width: Math.max(0, parent.width - statusPill.width - 32)
                spacing: 6
                KavloText {
                    // Read in the card's name.
                    readByHolder: true
                    objectName: "cardProject"
                    width: parent.width
                    text: (card.task.projectName || "").toUpperCase()
                    textStyle: "caption1"
                    tracking: 0.4
                    color: KavloTheme.textTertiary
                    wrapMode: Text.Wrap
                }
                KavloText {
                    // Read in the card's name.
                    readByHolder: true
                    objectName: "cardTitle"
                    width: parent.width
                    text: card.task.title || ""
                    font: KavloTokens.systemFont(30, "bold")
                    wrapMode: Text.Wrap
                    lineSpacing: 0
                }
            }
            KavloGlassPill {
                id: statusPill
                objectName: "cardStatus"
                anchors.right: parent.right
                role: "pill"
                horizontalPadding: 10
                verticalPadding: 6
                KavloText {
                    // Read in the card's name.
                    readByHolder: true
                    text: (card.task.status || "").toUpperCase()
                    textStyle: "caption1"
                    color: KavloTheme.textSecondary
                }
            }
        }

        KavloText {
            // Read in the card's name.
            readByHolder: true
            objectName: "cardDetail"
            width: Math.min(parent.width, 620)
            text: card.task.detail || ""
            textStyle: "callout"
            color: KavloTheme.textSecondary
            wrapMode: Text.Wrap
            lineSpacing: 0
        }

        // The same look for every priority and status; the assignee's pill stands also for an empty
        // name, the date's only with a due date.
        KavloGlassGroup {
            spacing: 10
            Row {
                spacing: 10
                DashboardMetaPill {
                    objectName: "cardPriority"
                    text: card.task.priority || ""
                    foreground: KavloTheme.textSecondary
                }
                DashboardMetaPill {
                    objectName: "cardAssignee"
                    text: card.task.assigneeName || ""
                    foreground: KavloTheme.textPrimary
                }
                DashboardMetaPill {
                    objectName: "cardDue"
                    visible: card.task.hasDueDate === true
                    text: card.task.dueDateText || ""
                    foreground: KavloTheme.textPrimary
                }
            }
        }

        Column {
            objectName: "cardSubtasks"
            visible: (card.task.subtasks || []).length > 0
            width: parent.width
            spacing: 8
            Repeater {
                model: card.task.subtasks || []
                delegate: Row {
                    id: subtask
                    // One subtask's values: id, title, isDone.
                    required property var modelData
                    readonly property color foreground: modelData.isDone ? KavloTheme.textSecondary : KavloTheme.textPrimary
                    width: parent.width
                    spacing: 6
                    KavloIcon {
                        objectName: "subtaskIcon"
                        anchors.top: parent.top
                        height: KavloTokens.naturalLineHeight("caption1")
                        symbol: subtask.modelData.isDone ? "checkmark.circle.fill" : "circle"
                        pointSize: 11
                        color: subtask.foreground
                    }
                    KavloText {
                        // Read in the card's name.
                        readByHolder: true
                        id: subtaskTitle
                        objectName: "subtaskTitle"
                        width: Math.max(0, subtask.width - x)
                        text: subtask.modelData.title
                        textStyle: "caption1"
                        color: subtask.foreground
                        wrapMode: Text.Wrap
                    }
                }
            }
        }

        Row {
            spacing: 10
            KavloButton {
                objectName: "openTaskButton"
                label: "Open task"
                variant: "secondary"
                size: "medium"
                onAction: card.openTask()
            }
            KavloButton {
                objectName: "sourceThreadButton"
                visible: card.task.hasSourceConversation === true
                label: "Source thread"
                variant: "secondary"
                size: "medium"
                onAction: card.openThread()
            }
        }
    }
}
