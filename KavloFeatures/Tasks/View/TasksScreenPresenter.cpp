/*
 * Works out what the tasks views show: titles, hints, spoken descriptions, calendar groups, board
 * lanes, inspector rows and picker rows. The functions keep no state beyond two constant section
 * texts; tasks, projects, members, time zone and locale come in as arguments, and date formatting
 * is left to TaskDateText. A value that cannot be found becomes either a fallback text such as
 * "Unassigned" or an empty optional for the caller to handle. Lists keep the order of their input,
 * apart from the calendar groups, which are sorted by day.
 */
#include "KavloFeatures/Tasks/View/TasksScreenPresenter.h"

#include "KavloCore/Foundation/SpokenText.h"
#include "KavloFeatures/Tasks/View/TaskDateText.h"

#include <QMap>

#include <algorithm>

namespace kavlo {

QString TasksScreenPresenter::headerTitle(const std::optional<Workspace> &selectedWorkspace)
{
    return selectedWorkspace ? selectedWorkspace->heroTitle : QStringLiteral("Tasks");
}

ToolbarActionState TasksScreenPresenter::newTaskAction(bool supportsTaskMutation, bool hasProjects)
{
    return {
        supportsTaskMutation && hasProjects,
        hasProjects ? QStringLiteral("Create a new task") : QStringLiteral("Create a project before adding tasks"),
    };
}

EmptyStateText TasksScreenPresenter::emptyState(bool supportsTaskMutation)
{
    if (supportsTaskMutation)
        return { QStringLiteral("No tasks yet"),
            QStringLiteral("Create the first task to anchor work coming out of conversations.") };
    return { QStringLiteral("Task persistence unavailable"),
        QStringLiteral("This live build still scaffolds task persistence, so task and project management stay "
                       "read-only in this mode.") };
}

std::optional<QString> TasksScreenPresenter::dueText(const Task &task, const QTimeZone &zone, const QLocale &locale)
{
    if (!task.dueDate)
        return std::nullopt;
    return TaskDateText::abbreviatedDate(*task.dueDate, zone, locale);
}

// The facts are joined with commas into one entry and the detail is the second, so a card might
// give "Doing, High priority, Unassigned, due 3 May, 2 attachments" ahead of its detail. A count
// of zero adds no fact.
QString TasksScreenPresenter::cardDescription(const QString &statusTitle, const QString &priorityTitle,
    const QString &assigneeName, const std::optional<QString> &dueText, int attachmentCount, const QString &detail)
{
    QStringList facts { statusTitle, priorityTitle + QStringLiteral(" priority"), assigneeName };
    if (dueText)
        facts.append(QStringLiteral("due ") + *dueText);
    if (attachmentCount == 1)
        facts.append(QStringLiteral("1 attachment"));
    else if (attachmentCount > 1)
        facts.append(QStringLiteral("%1 attachments").arg(attachmentCount));
    // Blank facts go before the join, otherwise an empty status or assignee name would leave a
    // stray comma in the spoken text.
    facts.removeIf([](const QString &fact) { return fact.trimmed().isEmpty(); });
    return spokenSentences({ facts.join(QStringLiteral(", ")), detail });
}

// Tasks due on 3 May, undated, 1 May and 3 May come out as three groups: 1 May with one task, 3
// May with two in input order, then the undated one. No tasks give no groups.
QList<TaskDateGroup> TasksScreenPresenter::groupedDates(
    const QList<Task> &tasks, const QTimeZone &zone, const QLocale &locale)
{
    // Grouped by the local calendar day rather than by a computed midnight, so a day whose start a
    // daylight-saving change moves still collects all of its tasks.
    QMap<QDate, QList<Task>> byDay;
    QList<Task> undated;
    TaskDateText::LocalDays days(zone);
    for (const Task &task : tasks) {
        if (task.dueDate)
            byDay[days.of(*task.dueDate)].append(task);
        else
            undated.append(task);
    }
    QList<TaskDateGroup> groups;
    groups.reserve(byDay.size() + 1);
    // QMap iterates in ascending key order, which is what puts the earliest day first; a hash here
    // would lose that order.
    for (auto it = byDay.cbegin(); it != byDay.cend(); ++it)
        groups.append({ TaskDateText::fullDate(it.key(), zone, locale), it.key(), it.value() });
    if (!undated.isEmpty())
        groups.append({ QStringLiteral("No due date"), QDate(), undated });
    return groups;
}

QList<Task> TasksScreenPresenter::tasksForStatus(const QList<Task> &tasks, TaskStatus status)
{
    QList<Task> lane;
    for (const Task &task : tasks) {
        if (task.status == status)
            lane.append(task);
    }
    return lane;
}

QString TasksScreenPresenter::assigneeName(const Task &task, const MembersByID &membersByID)
{
    if (task.assigneeID) {
        // The lookup tells a missing profile from one with an empty display name, which is
        // returned as it is.
        const auto found = membersByID.constFind(*task.assigneeID);
        if (found != membersByID.cend())
            return found->displayName;
    }
    return QStringLiteral("Unassigned");
}

QString TasksScreenPresenter::calendarRowMeta(const std::optional<Project> &project)
{
    return project ? project->name : QStringLiteral("Project");
}

QString TasksScreenPresenter::calendarRowTrailing(const Task &task, const QTimeZone &zone, const QLocale &locale)
{
    return dueText(task, zone, locale).value_or(QStringLiteral("No date"));
}

// The first match is copied out. An empty result leads calendarRowMeta() to "Project" and the
// inspector's rows() to "Unknown".
std::optional<Project> TasksScreenPresenter::project(const Task &task, const QList<Project> &projects)
{
    for (const Project &candidate : projects) {
        if (candidate.id() == task.projectID)
            return candidate;
    }
    return std::nullopt;
}

QList<LabelledValue> TaskInspectorPresenter::rows(const Task &task, const std::optional<Project> &project,
    const MembersByID &membersByID, const QTimeZone &zone, const QLocale &locale)
{
    return {
        { QStringLiteral("Status"), title(task.status) },
        { QStringLiteral("Priority"), title(task.priority) },
        { QStringLiteral("Project"), project ? project->name : QStringLiteral("Unknown") },
        { QStringLiteral("Assignee"), TasksScreenPresenter::assigneeName(task, membersByID) },
        { QStringLiteral("Due"),
            TasksScreenPresenter::dueText(task, zone, locale).value_or(QStringLiteral("No date")) },
    };
}

ListSectionState TaskInspectorPresenter::sectionState(bool isLoading, bool hasEntries)
{
    if (hasEntries)
        return ListSectionState::list;
    return isLoading ? ListSectionState::loading : ListSectionState::empty;
}

const ListSectionText &TaskInspectorPresenter::attachmentsText()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const ListSectionText text {
        QStringLiteral("Loading attachments..."),
        QStringLiteral("No attachments yet."),
    };
    return text;
}

const ListSectionText &TaskInspectorPresenter::activityText()
{
    static const ListSectionText text {
        QStringLiteral("Loading activity..."),
        QStringLiteral("No activity yet."),
    };
    return text;
}

QString TaskInspectorPresenter::subtaskSpokenText(const QString &title, bool isDone)
{
    if (title.isEmpty())
        return {};
    return title + (isDone ? QStringLiteral(", done") : QStringLiteral(", not done"));
}

bool TaskInspectorPresenter::isEditingCurrentTask(
    bool isInspectorTaskEditorPresented, const std::optional<QUuid> &editedTaskID, const QUuid &taskID)
{
    // An empty optional equals no id, so an editor open for a new task never counts as editing
    // this one.
    return isInspectorTaskEditorPresented && editedTaskID == taskID;
}

QString TaskEditorPresenter::heading(bool isCreateMode)
{
    return isCreateMode ? QStringLiteral("New Task") : QStringLiteral("Edit Task");
}

std::optional<Task> TaskEditorPresenter::editingTask(const std::optional<QUuid> &editedTaskID, const QList<Task> &tasks)
{
    if (!editedTaskID)
        return std::nullopt;
    for (const Task &task : tasks) {
        if (task.id() == *editedTaskID)
            return task;
    }
    return std::nullopt;
}

// With projects A and B and a draft naming neither, the rows are "Select project", "Unknown
// Project", A, B, so A sits at row 2 instead of row 1. A row number therefore means something only
// together with the draft and projects it was built from.
QList<TaskEditorPresenter::PickerRow> TaskEditorPresenter::projectRows(
    const std::optional<QUuid> &draftProjectID, const QList<Project> &projects)
{
    QList<PickerRow> rows { { QStringLiteral("Select project"), std::nullopt } };
    // none_of is true for an empty list, so a draft's project keeps a row even when no projects
    // are listed.
    const bool missing = draftProjectID
        && std::none_of(projects.cbegin(), projects.cend(),
            [&](const Project &project) { return project.id() == *draftProjectID; });
    if (missing)
        rows.append({ QStringLiteral("Unknown Project"), draftProjectID });
    for (const Project &project : projects)
        rows.append({ project.name, project.id() });
    return rows;
}

// Unlike projectRows(), this adds no row for a chosen id that is missing from the list, so a
// selection by that id finds no match here.
QList<TaskEditorPresenter::PickerRow> TaskEditorPresenter::assigneeRows(const QList<UserProfile> &members)
{
    QList<PickerRow> rows { { QStringLiteral("Unassigned"), std::nullopt } };
    for (const UserProfile &member : members)
        rows.append({ member.displayName, member.id() });
    return rows;
}

} // namespace kavlo
