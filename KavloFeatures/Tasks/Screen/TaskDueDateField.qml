import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem
import Kavlo.Tasks
import Kavlo.Model

// The editor's due date: "Set due date" while there is none; otherwise the date as a button that
// opens a month calendar (the day picked replaces the day and keeps the time) and an "xmark" button
// that clears it.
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
        onAction: field.screenModel.setDueDateToday()
    }
    Row {
        visible: field.editor.hasDueDate === true
        spacing: 4
        KavloButton {
            objectName: "dueDateButton"
            label: field.editor.dueDateText || ""
            variant: "secondary"
            size: "small"
            icon: "calendar"
            accessibilityLabel: "Due"
            onAction: calendar.open()
        }
        KavloButton {
            objectName: "clearDueDate"
            variant: "icon"
            size: "small"
            icon: "xmark"
            accessibilityLabel: "Clear due date"
            help: "Clear due date"
            onAction: field.screenModel.clearDueDate()
        }
    }

    Popup {
        id: calendar
        objectName: "dueDateCalendar"
        y: field.height + 4
        padding: 12
        modal: false
        focus: true
        // The month shown; starts at the due date's month each time it opens.
        property int shownYear: 2000
        property int shownMonth: 0
        onAboutToShow: {
            const due = field.editor.dueDay || {};
            shownYear = due.year || new Date().getFullYear();
            shownMonth = (due.month || (new Date().getMonth() + 1)) - 1;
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
                    onAction: {
                        if (calendar.shownMonth === 0) {
                            calendar.shownMonth = 11;
                            calendar.shownYear -= 1;
                        } else {
                            calendar.shownMonth -= 1;
                        }
                    }
                }
                KavloText {
                    width: 7 * 32 - 2 * 36 - 8
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignHCenter
                    textStyle: "bodyBold"
                    text: grid.title
                }
                KavloButton {
                    variant: "icon"
                    size: "small"
                    icon: "chevron.right"
                    accessibilityLabel: "Next month"
                    onAction: {
                        if (calendar.shownMonth === 11) {
                            calendar.shownMonth = 0;
                            calendar.shownYear += 1;
                        } else {
                            calendar.shownMonth += 1;
                        }
                    }
                }
            }
            DayOfWeekRow {
                width: 7 * 32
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
                delegate: KavloText {
                    required property var model
                    readonly property bool isDue: {
                        const due = field.editor.dueDay || {};
                        return model.year === due.year && model.month + 1 === due.month && model.day === due.day;
                    }
                    text: model.day
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    textStyle: isDue ? "bodyBold" : "callout"
                    color: isDue ? KavloTheme.accent
                        : (model.month === grid.month ? KavloTheme.textPrimary : KavloTheme.textTertiary)
                }
                onClicked: date => {
                    field.screenModel.setDueDay(date.getFullYear(), date.getMonth() + 1, date.getDate());
                    calendar.close();
                }
            }
        }
    }
}
