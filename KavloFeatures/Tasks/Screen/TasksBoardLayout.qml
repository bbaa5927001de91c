import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem

// The board layout of the tasks screen: one lane per status, each exactly 286 wide with its cards
// 270 wide, 16 apart. The board scrolls sideways when the four lanes (1192) are wider than the
// area, with a scroll bar that says so; each lane is its own lazy list that scrolls down through its
// cards (with its own bar when they overflow), so only the cards in view exist however many tasks a
// lane holds.
Flickable {
    id: board

    //! The lanes in status order: objects with the lane's `title` and its list `model` (a task list
    //! model of that status).
    property var lanes: []

    //! The id of the tapped card's task.
    signal taskSelected(string taskId)

    readonly property real laneWidth: 286
    readonly property real cardWidth: 270
    readonly property real laneSpacing: 16

    clip: true
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    // Worked out from the lane count rather than the row's laid-out size, which follows a frame later.
    readonly property real lanesWidth: lanes.length * laneWidth + Math.max(0, lanes.length - 1) * laneSpacing
    contentWidth: Math.max(width, lanesWidth)
    contentHeight: height
    ScrollBar.horizontal: KavloScrollBar {}

    Row {
        id: lanesRow
        height: board.height - 8
        spacing: board.laneSpacing

        Repeater {
            model: board.lanes

            delegate: Item {
                id: lane

                required property var modelData
                readonly property int taskCount: cards.count

                objectName: "taskBoardLane"
                width: board.laneWidth
                height: lanesRow.height

                KavloText {
                    id: laneTitle
                    width: parent.width
                    text: lane.modelData.title
                    textStyle: "headline"
                    elide: Text.ElideRight
                }

                Item {
                    objectName: "taskBoardLanePlaceholder"
                    visible: lane.taskCount === 0
                    anchors.top: laneTitle.bottom
                    anchors.topMargin: 8
                    width: parent.width
                    height: Math.max(92, placeholderTexts.implicitHeight + 16)

                    Rectangle {
                        anchors.fill: parent
                        color: "transparent"
                        radius: 18
                        border.width: 1
                        border.color: KavloTheme.border("elevated")
                    }
                    Column {
                        id: placeholderTexts
                        x: 8
                        width: parent.width - 16
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        KavloText {
                            width: parent.width
                            text: "No tasks yet"
                            textStyle: "callout"
                            color: KavloTheme.textSecondary
                            wrapMode: Text.Wrap
                        }
                        KavloText {
                            width: parent.width
                            text: "Create or move a task into this stage."
                            textStyle: "caption1"
                            color: KavloTheme.textTertiary
                            wrapMode: Text.Wrap
                        }
                    }
                }

                ListView {
                    id: cards
                    anchors.top: laneTitle.bottom
                    anchors.topMargin: 8
                    anchors.bottom: parent.bottom
                    width: board.cardWidth
                    visible: lane.taskCount > 0
                    model: lane.modelData.model
                    spacing: 8
                    clip: true
                    reuseItems: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: KavloScrollBar {}

                    delegate: Item {
                        id: entry

                        required property string taskId
                        required property string title
                        required property string detail
                        required property string statusTitle
                        required property string priorityTitle
                        required property var dueText
                        required property string assigneeName
                        required property int attachmentCount

                        objectName: "taskBoardCard"
                        width: board.cardWidth
                        height: card.implicitHeight

                        Accessible.role: Accessible.Button
                        Accessible.name: entry.title
                        Accessible.onPressAction: board.taskSelected(entry.taskId)

                        KavloTaskCard {
                            id: card
                            focusTarget: entry
                            width: parent.width
                            height: parent.height
                            title: entry.title
                            detail: entry.detail
                            status: entry.statusTitle
                            priority: entry.priorityTitle
                            dueText: entry.dueText
                            assignee: entry.assigneeName
                            attachmentCount: entry.attachmentCount
                        }
                        TapHandler {
                            onTapped: board.taskSelected(entry.taskId)
                        }
                    }
                }
            }
        }
    }
}
