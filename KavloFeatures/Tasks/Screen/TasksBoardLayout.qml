import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem

// The board layout of the tasks screen: one lane per status, each exactly 286 wide with its cards
// 270 wide, 16 apart. The board scrolls sideways when the four lanes (1192) are wider than the
// area, with a scroll bar that says so; each lane is its own lazy list that scrolls down through its
// cards (with its own bar when they overflow), so only the cards in view exist however many tasks a
// lane holds. The keys reach the board as one tab stop: Left and Right move between the lanes that
// hold cards, Up and Down (Home, End) between a lane's cards, and Space or Return selects the card's
// task.
Flickable {
    id: board

    //! The lanes in status order: objects with the lane's `title` and its list `model` (a task list
    //! model of that status).
    property var lanes: []

    //! The id of the tapped card's task.
    signal taskSelected(string taskId)
    //! The task the inspector shows, in the cards' "taskId" form: its card is read as selected (it is
    //! drawn as any other).
    property string selectedTaskId

    readonly property real laneWidth: 286
    readonly property real cardWidth: 270
    readonly property real laneSpacing: 16
    //! The lane the keys are on; each lane's list keeps the card they are on within it.
    property int currentLane: 0
    //! How many cards each lane holds, in lane order.
    property var laneCounts: []
    readonly property bool hasCards: laneCounts.some(count => count > 0)

    //! A lane's list of cards, or null.
    function laneCards(lane) {
        const item = laneRepeater.itemAt(lane);
        // The lanes are this file's delegates, which the linter of Qt 6.4 types as plain items.
        return item ? item.cards : null; // qmllint disable type
    }
    //! The nearest lane that holds cards from `lane` on in the direction `step` (+1 or -1), or -1.
    function laneWithCards(lane, step) {
        for (let candidate = lane; candidate >= 0 && candidate < board.laneCounts.length; candidate += step) {
            if (board.laneCounts[candidate] > 0)
                return candidate;
        }
        return -1;
    }
    function moveLane(step) {
        const next = board.laneWithCards(board.currentLane + step, step);
        if (next < 0)
            return false;
        board.currentLane = next;
        return true;
    }
    function moveCard(to) {
        const cards = board.laneCards(board.currentLane);
        if (!cards || cards.count === 0)
            return false;
        const target = Math.max(0, Math.min(cards.count - 1, to));
        if (target === cards.currentIndex)
            return false;
        cards.currentIndex = target;
        return true;
    }
    //! Puts the keys' card on the task `taskId` (a task a navigation opened) and scrolls its lane
    //! and the board until it is in view; false when no lane holds it.
    function showTask(taskId) {
        board.countCards();
        for (let lane = 0; lane < laneRepeater.count; ++lane) {
            const cards = board.laneCards(lane);
            // A lane's model is the screen's row model, which the linter sees as a plain value.
            const row = cards && cards.model ? cards.model.rowOfTask(taskId) : -1;
            if (row < 0)
                continue;
            board.currentLane = lane;
            cards.currentIndex = row;
            cards.positionViewAtIndex(row, ListView.Contain);
            // The lanes stand in a row laid out once per frame: place them before scrolling across.
            lanesRow.forceLayout();
            if (cards.currentItem)
                KavloFocusVisibility.reveal(cards.currentItem, cards.currentItem);
            return true;
        }
        return false;
    }
    function selectCurrent() {
        const cards = board.laneCards(board.currentLane);
        if (cards && cards.currentItem)
            board.taskSelected(cards.currentItem.taskId);
    }
    function countCards() {
        const counts = [];
        for (let lane = 0; lane < laneRepeater.count; ++lane) {
            const cards = board.laneCards(lane);
            counts.push(cards ? cards.count : 0);
        }
        board.laneCounts = counts;
        if (!board.activeFocus && counts[board.currentLane] === 0)
            board.currentLane = Math.max(0, board.laneWithCards(0, 1));
    }

    clip: true
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    // Worked out from the lane count rather than the row's laid-out size, which follows a frame later.
    readonly property real lanesWidth: lanes.length * laneWidth + Math.max(0, lanes.length - 1) * laneSpacing
    contentWidth: Math.max(width, lanesWidth)
    contentHeight: height
    ScrollBar.horizontal: KavloScrollBar {}

    activeFocusOnTab: hasCards || activeFocus
    // The keys start on the card of the task the inspector shows; without one, in the lane they were
    // last in, or the first that holds cards.
    onActiveFocusChanged: {
        if (!activeFocus || (board.selectedTaskId !== "" && board.showTask(board.selectedTaskId)))
            return;
        if (!(board.laneCounts[board.currentLane] > 0))
            board.currentLane = Math.max(0, board.laneWithCards(0, 1));
    }
    Keys.onLeftPressed: event => { event.accepted = board.moveLane(-1); }
    Keys.onRightPressed: event => { event.accepted = board.moveLane(1); }
    Keys.onUpPressed: event => {
        const cards = board.laneCards(board.currentLane);
        event.accepted = !!cards && board.moveCard(cards.currentIndex - 1);
    }
    Keys.onDownPressed: event => {
        const cards = board.laneCards(board.currentLane);
        event.accepted = !!cards && board.moveCard(cards.currentIndex + 1);
    }
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Home)
            event.accepted = board.moveCard(0);
        else if (event.key === Qt.Key_End)
            event.accepted = board.moveCard(Number.MAX_SAFE_INTEGER);
    }
    Keys.onSpacePressed: board.selectCurrent()
    Keys.onReturnPressed: board.selectCurrent()
    Keys.onEnterPressed: board.selectCurrent()
    // Its keys come before a window shortcut of the same keys.
    KavloKeys.keepsReturn: true
    Accessible.role: Accessible.List
    Accessible.name: "Board"

    Row {
        id: lanesRow
        height: board.height - 8
        spacing: board.laneSpacing

        Repeater {
            id: laneRepeater
            model: board.lanes
            onCountChanged: board.countCards()

            delegate: Item {
                id: lane

                required property var modelData
                required property int index
                readonly property int taskCount: cards.count
                readonly property alias cards: cards
                onTaskCountChanged: board.countCards()

                objectName: "taskBoardLane"
                width: board.laneWidth
                height: lanesRow.height

                KavloText {
                    id: laneTitle
                    objectName: "taskBoardLaneTitle"
                    width: parent.width
                    text: lane.modelData.title
                    textStyle: "headline"
                    isHeading: true
                    wrapMode: Text.Wrap
                }

                Item {
                    objectName: "taskBoardLanePlaceholder"
                    visible: lane.taskCount === 0
                    anchors.top: laneTitle.bottom
                    anchors.topMargin: 8
                    width: parent.width
                    height: Math.max(92, placeholderTexts.implicitHeight + 16)

                    KavloOutline {
                        radius: 18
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
                    highlightFollowsCurrentItem: false
                    // A lane's cards leave its bar room beside them.
                    ScrollBar.vertical: KavloScrollBar {
                        id: cardsBar
                        gap: 4
                    }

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
                        required property string spokenDescription
                        required property int index

                        objectName: "taskBoardCard"
                        width: board.cardWidth - cardsBar.occupiedWidth
                        height: card.implicitHeight

                        Accessible.role: Accessible.Button
                        Accessible.name: entry.title
                        // What the card shows besides its title, read as the keys reach it.
                        Accessible.description: entry.spokenDescription
                        Accessible.onPressAction: board.taskSelected(entry.taskId)
                        KavloAccessible.selected: entry.taskId === board.selectedTaskId
                        // The card the arrow keys reached is announced as the focus.
                        KavloAccessible.keyCurrent: card.isCurrent && board.activeFocus

                        KavloTaskCard {
                            id: card
                            focusTarget: board
                            isCurrent: lane.index === board.currentLane && entry.ListView.isCurrentItem
                            // The lane clips its cards.
                            ringInside: true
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
                            onTapped: {
                                board.currentLane = lane.index;
                                cards.currentIndex = entry.index;
                                board.taskSelected(entry.taskId);
                            }
                        }
                    }
                }
            }
        }
    }
}
