import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem
import Kavlo.Tasks
import Kavlo.Model

// The editor's due date: "Set due date" while there is none; otherwise the date as a button that
// opens a month calendar (the day picked replaces the day and keeps the time) and an "xmark" button
// that clears it. In the calendar the keys start on
// the due day: the arrows move a day or a week, Page Up and Page Down a month, and Space or Return
// picks the day.
Column {
    id: field

    required property TasksScreenModel screenModel
    readonly property var editor: screenModel ? screenModel.editor : ({})

    spacing: 4

    TaskFieldLabel {
        label: "Due"
    }
    KavloButton {
        objectName: "setDueDate"
        visible: !field.editor.hasDueDate
        label: "Set due date"
        variant: "secondary"
        size: "small"
        icon: "calendar"
        KavloKeys.changesData: true
        onAction: field.screenModel.setDueDateToday()
    }
    Row {
        visible: field.editor.hasDueDate === true
        spacing: 4
        KavloButton {
            id: dueDateButton
            objectName: "dueDateButton"
            label: field.editor.dueDateText || ""
            variant: "secondary"
            size: "small"
            icon: "calendar"
            // Read with its date, as it shows.
            accessibilityLabel: "Due, " + (field.editor.dueDateText || "")
            onAction: calendar.open()
        }
        KavloButton {
            id: clearButton
            objectName: "clearDueDate"
            variant: "icon"
            size: "small"
            icon: "xmark"
            KavloKeys.takesAway: true
            accessibilityLabel: "Clear due date"
            help: "Clear due date"
            onAction: field.screenModel.clearDueDate()
        }
    }

    Popup {
        id: calendar
        objectName: "dueDateCalendar"
        // Below the field where the window has room for the whole month, else above it: every day,
        // the one the keys are on among them, is seen. The margins keep it inside the window where
        // neither side has room.
        y: field.height + 4
        margins: 8
        KavloLayerName {
            popup: calendar
            name: "Due date"
        }
        padding: 12
        modal: false
        focus: true
        // The month shown; starts at the due date's month each time it opens.
        property int shownYear: 2000
        property int shownMonth: 0
        // The day the keys are on (a local date at noon, clear of daylight-saving shifts).
        property date focusedDay: new Date(2000, 0, 1, 12)
        onAboutToShow: {
            const window = field.Window.window;
            const below = field.mapToItem(null, 0, field.height + 4).y;
            const fitsBelow = !window || below + calendar.implicitHeight + calendar.margins <= window.height;
            calendar.y = fitsBelow ? field.height + 4 : -calendar.implicitHeight - 4;
            const due = field.editor.dueDay || {};
            const today = new Date();
            calendar.showDay(new Date(due.year || today.getFullYear(), (due.month || (today.getMonth() + 1)) - 1,
                due.day || today.getDate(), 12));
        }
        onOpened: grid.forceActiveFocus()
        function showDay(day) {
            calendar.focusedDay = day;
            calendar.shownYear = day.getFullYear();
            calendar.shownMonth = day.getMonth();
        }
        function moveDays(days) {
            const day = new Date(calendar.focusedDay);
            day.setDate(day.getDate() + days);
            calendar.showDay(day);
        }
        function moveMonths(months) {
            const from = calendar.focusedDay;
            const first = new Date(from.getFullYear(), from.getMonth() + months, 1, 12);
            const last = new Date(first.getFullYear(), first.getMonth() + 1, 0, 12).getDate();
            calendar.showDay(new Date(first.getFullYear(), first.getMonth(), Math.min(from.getDate(), last), 12));
        }
        function pick(day) {
            field.screenModel.setDueDay(day.getFullYear(), day.getMonth() + 1, day.getDate());
            calendar.close();
        }
        background: KavloGlassSurface {
            role: "overlay"
            cornerRadius: 16
        }
        contentItem: Column {
            spacing: 6
            Row {
                spacing: 4
                KavloButton {
                    variant: "icon"
                    size: "small"
                    icon: "chevron.left"
                    accessibilityLabel: "Previous month"
                    onAction: calendar.moveMonths(-1)
                }
                KavloText {
                    width: 7 * 32 - 2 * 36 - 8
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignHCenter
                    textStyle: "bodyBold"
                    text: grid.title
                    isHeading: true
                }
                KavloButton {
                    variant: "icon"
                    size: "small"
                    icon: "chevron.right"
                    accessibilityLabel: "Next month"
                    onAction: calendar.moveMonths(1)
                }
            }
            DayOfWeekRow {
                width: 7 * 32
                // Its names of the days are read as they stand, without a container of their own.
                Accessible.ignored: true
                // Qt 6.4 ships no type description of QLocale for the linter.
                locale: grid.locale // qmllint disable type
                delegate: KavloText {
                    required property string shortName
                    text: shortName
                    textStyle: "caption2"
                    color: KavloTheme.textTertiary
                    horizontalAlignment: Text.AlignHCenter
                }
            }
            MonthGrid {
                id: grid
                objectName: "dueDateMonthGrid"
                width: 7 * 32
                month: calendar.shownMonth
                year: calendar.shownYear
                focus: true
                activeFocusOnTab: true
                // (A month grid sets its own role as a reader turns on.)
                KavloAccessible.role: Accessible.Table
                Accessible.name: title
                Keys.onLeftPressed: calendar.moveDays(-1)
                Keys.onRightPressed: calendar.moveDays(1)
                Keys.onUpPressed: calendar.moveDays(-7)
                Keys.onDownPressed: calendar.moveDays(7)
                Keys.onSpacePressed: calendar.pick(calendar.focusedDay)
                Keys.onReturnPressed: calendar.pick(calendar.focusedDay)
                Keys.onEnterPressed: calendar.pick(calendar.focusedDay)
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_PageUp)
                        calendar.moveMonths(-1);
                    else if (event.key === Qt.Key_PageDown)
                        calendar.moveMonths(1);
                    else
                        return;
                    event.accepted = true;
                }
                // Its keys come before the editor's Return, which would save.
                KavloKeys.keepsReturn: true
                delegate: Item {
                    id: dayCell
                    required property var model
                    readonly property bool isDue: {
                        const due = field.editor.dueDay || {};
                        return model.year === due.year && model.month + 1 === due.month && model.day === due.day;
                    }
                    readonly property bool isFocused: model.year === calendar.focusedDay.getFullYear()
                        && model.month === calendar.focusedDay.getMonth() && model.day === calendar.focusedDay.getDate()
                    implicitWidth: 32
                    implicitHeight: 28
                    // Read by its whole date, once; the day the keys are on is announced as they move.
                    Accessible.role: Accessible.Cell
                    // The delegate model's date has no type description for the linter of Qt 6.4.
                    Accessible.name: dayCell.model.date.toLocaleDateString(grid.locale, Locale.LongFormat) // qmllint disable
                    KavloAccessible.selected: isDue
                    KavloAccessible.keyCurrent: dayCell.isFocused && grid.activeFocus
                    // The day due stands on a filled mark, 3:1 against the calendar round it (the accent
                    // in the focus ring's shade, which keeps that on every surface): a colour of its
                    // number alone told it from the other days by colour only.
                    Rectangle {
                        objectName: "dueDayMark"
                        visible: dayCell.isDue
                        anchors.fill: parent
                        anchors.margins: 2
                        radius: 6
                        color: KavloTheme.focusRing
                    }
                    KavloText {
                        anchors.fill: parent
                        readByHolder: true
                        text: dayCell.model.day
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        textStyle: dayCell.isDue ? "bodyBold" : "callout"
                        color: {
                            KavloTheme.isDark;
                            if (dayCell.isDue)
                                return KavloTheme.readableText(KavloTheme.textPrimary, KavloTheme.focusRing);
                            return dayCell.model.month === grid.month ? KavloTheme.textPrimary : KavloTheme.textTertiary;
                        }
                    }
                    KavloFocusRing {
                        target: grid
                        current: dayCell.isFocused
                        inside: true
                        cornerRadius: 8
                    }
                }
                onClicked: date => calendar.pick(date)
            }
        }
    }
}
