#pragma once
//! The texts and rules of the tasks screen (list, board, calendar), its inspector and its editor,
//! worked out from plain values so the views only lay them out.

#include "KavloCore/Domain/Project.h"
#include "KavloCore/Domain/Task.h"
#include "KavloCore/Domain/UserProfile.h"
#include "KavloCore/Domain/Workspace.h"
#include "KavloFeatures/Tasks/Model/TaskEditorTypes.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <optional>

namespace kavlo {

//! One day of the calendar layout, or the undated tasks at its end.
struct TaskDateGroup {
    //! The day in the full date style, or "No due date"; also the group's identity.
    QString key;
    //! The local day; invalid for the undated tasks.
    QDate day;
    //! In the order of the model's tasks.
    QList<Task> value;

    friend bool operator==(const TaskDateGroup &, const TaskDateGroup &) = default;
};

//! Help text and enablement of a header action that stays visible while it cannot be used.
struct ToolbarActionState {
    bool isEnabled = false;
    QString help;

    friend bool operator==(const ToolbarActionState &, const ToolbarActionState &) = default;
};

struct EmptyStateText {
    QString title;
    QString detail;

    friend bool operator==(const EmptyStateText &, const EmptyStateText &) = default;
};

//! A title and its value, as the inspector's rows show them.
struct LabelledValue {
    QString title;
    QString value;

    friend bool operator==(const LabelledValue &, const LabelledValue &) = default;
};

//! What a model-backed list section shows: the entries as soon as there are any, the progress line
//! only while loading with nothing yet, else the empty text.
enum class ListSectionState { loading, list, empty };

struct ListSectionText {
    QString loading;
    QString empty;
};

//! The member profiles by user id; an id that is not a key has no profile in the open workspace.
using MembersByID = QHash<QUuid, UserProfile>;

namespace TasksScreenPresenter {

[[nodiscard]] QString headerTitle(const std::optional<Workspace> &selectedWorkspace);

//! "New Task": needs task storage and at least one project; the help names the missing project
//! only (with projects, a read-only backend still reads "Create a new task").
[[nodiscard]] ToolbarActionState newTaskAction(bool supportsTaskMutation, bool hasProjects);

[[nodiscard]] EmptyStateText emptyState(bool supportsTaskMutation);

//! The due date in the abbreviated style without a time; none for an undated task.
[[nodiscard]] std::optional<QString> dueText(const Task &task, const QTimeZone &zone, const QLocale &locale);

//! What a board card says to a screen reader after its title, as it shows it: the status, the
//! priority as a priority, the assignee, the due date, and the attachments as a count of them (a
//! sighted user sees a paperclip beside the bare number), then the detail as a sentence of its own.
[[nodiscard]] QString cardDescription(const QString &statusTitle, const QString &priorityTitle,
    const QString &assigneeName, const std::optional<QString> &dueText, int attachmentCount, const QString &detail);

//! The calendar: one group per local day that has tasks, earliest first (past days included),
//! then "No due date" when some task has none.
[[nodiscard]] QList<TaskDateGroup> groupedDates(const QList<Task> &tasks, const QTimeZone &zone, const QLocale &locale);

//! The tasks of one status, in model order: one board lane.
[[nodiscard]] QList<Task> tasksForStatus(const QList<Task> &tasks, TaskStatus status);

//! The assignee's display name, or "Unassigned" without an assignee or for one missing from the
//! member index.
[[nodiscard]] QString assigneeName(const Task &task, const MembersByID &membersByID);

//! A calendar row's meta line: the project's name, or "Project" when it is not loaded.
[[nodiscard]] QString calendarRowMeta(const std::optional<Project> &project);

//! A calendar row's trailing text: the due text, or "No date".
[[nodiscard]] QString calendarRowTrailing(const Task &task, const QTimeZone &zone, const QLocale &locale);

//! The project of a task among the loaded ones.
[[nodiscard]] std::optional<Project> project(const Task &task, const QList<Project> &projects);

//! Four board lanes of 286 with gaps of 16: wider than this the board fills the area, narrower it
//! scrolls.
inline constexpr qreal boardLaneWidth = 286;
inline constexpr qreal boardCardWidth = 270;
inline constexpr qreal boardLaneSpacing = 16;
[[nodiscard]] constexpr qreal boardContentWidth()
{
    return 4 * boardLaneWidth + 3 * boardLaneSpacing;
}

} // namespace TasksScreenPresenter

namespace TaskInspectorPresenter {

//! Status, Priority, Project ("Unknown" when not loaded), Assignee ("Unassigned"), Due ("No date").
[[nodiscard]] QList<LabelledValue> rows(const Task &task, const std::optional<Project> &project,
    const MembersByID &membersByID, const QTimeZone &zone, const QLocale &locale);

[[nodiscard]] ListSectionState sectionState(bool isLoading, bool hasEntries);

[[nodiscard]] const ListSectionText &attachmentsText();
[[nodiscard]] const ListSectionText &activityText();

//! A subtask's line as a reader hears it: its title with the state its mark shows ("Draft the brief,
//! done", "Review, not done"); an empty title says nothing. The line only shows the subtask (the
//! editor ticks it).
[[nodiscard]] QString subtaskSpokenText(const QString &title, bool isDone);

//! Edit mode: the inline editor is open and edits this very task.
[[nodiscard]] bool isEditingCurrentTask(
    bool isInspectorTaskEditorPresented, const std::optional<QUuid> &editedTaskID, const QUuid &taskID);

} // namespace TaskInspectorPresenter

namespace TaskEditorPresenter {

[[nodiscard]] QString heading(bool isCreateMode);

//! The task an edit context names, found in the model's tasks; none for a new task or one that is
//! gone.
[[nodiscard]] std::optional<Task> editingTask(const std::optional<QUuid> &editedTaskID, const QList<Task> &tasks);

//! A picker row: its text and the id it selects (none for the "nothing chosen" row).
struct PickerRow {
    QString title;
    std::optional<QUuid> tag;

    friend bool operator==(const PickerRow &, const PickerRow &) = default;
};

//! "Select project", then "Unknown Project" while the draft names a project the workspace no
//! longer lists, then the projects in model order.
[[nodiscard]] QList<PickerRow> projectRows(const std::optional<QUuid> &draftProjectID, const QList<Project> &projects);

//! "Unassigned", then the members in model order.
[[nodiscard]] QList<PickerRow> assigneeRows(const QList<UserProfile> &members);

} // namespace TaskEditorPresenter

} // namespace kavlo
