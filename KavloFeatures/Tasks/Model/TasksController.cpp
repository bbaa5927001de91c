/*
 * Keeps the task and project lists and the state of the task editor, and announces changes with Qt
 * signals. A whole new task list rebuilds the two hash indexes, while a single changed task goes
 * through taskDidChange, which patches them; both paths feed the change log that
 * takeTaskListChanges hands out. The editor works on a draft: the operations on its fields copy
 * the draft, change the copy and pass it back, so one comparison decides whether anything is
 * announced. Project changes can leave the draft naming a project that is gone, so installing or
 * clearing the projects is followed by a repair of the editors. Opening an editor and clearing a
 * workspace go through the same small setters, and their order decides what a slot sees halfway.
 */
#include "KavloFeatures/Tasks/Model/TasksController.h"

#include "KavloCore/Foundation/UserTimeZone.h"
#include "KavloFeatures/Shared/PropertyUpdate.h"
#include "KavloFeatures/Tasks/Model/TaskRules.h"
#include "KavloFeatures/Tasks/Model/TasksHost.h"

namespace kavlo {

// The default locale and the user's time zone are read once, here; a later change of the
// application's default locale does not reach the copy kept in the controller.
TasksController::TasksController(TasksHost &host, const Clock &clock, QObject *parent)
    : TasksController(host, clock, QLocale(), userTimeZone(), parent)
{
}

// The host and the clock are kept as references, so both must outlive the controller.
TasksController::TasksController(
    TasksHost &host, const Clock &clock, QLocale locale, QTimeZone timeZone, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_clock(clock)
    , m_locale(std::move(locale))
    , m_timeZone(validTimeZoneOrUtc(timeZone))
{
}

TasksController::~TasksController() = default;

// ---- Lists

std::optional<Task> TasksController::task(const QUuid &taskID) const
{
    const qsizetype row = m_tasks.indexOfID(taskID);
    return row >= 0 ? std::optional<Task>(m_tasks.at(row)) : std::nullopt;
}

// The pointer leads into the project list itself, so it must not be kept across a change of that
// list; task() returns a copy instead.
const Project *TasksController::project(const QUuid &projectID) const
{
    const qsizetype row = m_projects.indexOfID(projectID);
    return row >= 0 ? &m_projects.at(row) : nullptr;
}

std::optional<Task> TasksController::taskBySourceMessageID(const QUuid &messageID) const
{
    const auto found = m_taskBySourceMessageID.constFind(messageID);
    return found != m_taskBySourceMessageID.cend() ? std::optional<Task>(*found) : std::nullopt;
}

std::optional<Task> TasksController::linkedTask(const Message &message) const
{
    // A linked id that the list does not hold is no dead end: the search goes on with the tasks
    // made from the message.
    if (message.linkedTaskID) {
        const auto found = m_tasksByID.constFind(*message.linkedTaskID);
        if (found != m_tasksByID.cend())
            return *found;
    }
    return taskBySourceMessageID(message.id());
}

void TasksController::rebuildTaskIndex()
{
    m_tasksByID.clear();
    m_taskBySourceMessageID.clear();
    for (const Task &task : m_tasks.values()) {
        m_tasksByID.insert(task.id(), task);
        if (!task.sourceMessageID)
            continue;
        // When several tasks name one message, the entry is replaced only by a task that
        // linksBefore prefers. With a done task A and an open task B from the same message, B ends
        // up in the index whichever comes first in the list.
        const auto current = m_taskBySourceMessageID.constFind(*task.sourceMessageID);
        if (current == m_taskBySourceMessageID.cend() || TaskRules::linksBefore(task, *current))
            m_taskBySourceMessageID.insert(*task.sourceMessageID, task);
    }
    // The flag stands for every task, so ids logged before the rebuild add nothing and both sets
    // start empty again.
    m_changes = { true, {}, {} };
}

void TasksController::reindexSourceMessage(const QUuid &messageID)
{
    // The same choice as the full rebuild makes, over the tasks made from this message alone.
    std::optional<Task> linked;
    for (const Task &task : m_tasks.values()) {
        if (task.sourceMessageID == messageID && (!linked || TaskRules::linksBefore(task, *linked)))
            linked = task;
    }
    // Finding none means the last task made from this message was removed or now names another
    // message. The entry must go as well, or the message would still lead to the old copy.
    if (linked)
        m_taskBySourceMessageID.insert(messageID, *linked);
    else
        m_taskBySourceMessageID.remove(messageID);
}

TasksController::TaskListChanges TasksController::takeTaskListChanges()
{
    // The log is left empty with its flag off, so each change is handed out once; a second reader
    // would miss what the first one took.
    return std::exchange(m_changes, TaskListChanges {});
}

void TasksController::sortTasksForPresentation()
{
    m_tasks.sortForPresentation();
}

// An empty `before` means the task was added, an empty `after` that it was removed; at least one
// must be set, because the id is read from it. The list must already hold the new state when this
// runs, since reindexSourceMessage searches the list and not the arguments.
void TasksController::taskDidChange(const std::optional<Task> &before, const std::optional<Task> &after)
{
    // One task's entries, not the whole list's: a change costs the same however many tasks there are.
    const QUuid id = after ? after->id() : before->id();
    if (after)
        m_tasksByID.insert(id, *after);
    else
        m_tasksByID.remove(id);
    m_changes.taskIDs.insert(id);
    // Both messages count: a task that moves from message M to message N has to leave M's entry
    // and compete for N's. When the two are equal, the second round finds the same answer and the
    // set keeps one id.
    for (const std::optional<QUuid> &message :
        { before ? before->sourceMessageID : std::nullopt, after ? after->sourceMessageID : std::nullopt }) {
        if (!message)
            continue;
        reindexSourceMessage(*message);
        m_changes.sourceMessageIDs.insert(*message);
    }
    emit tasksChanged();
}

void TasksController::installTasks(QList<Task> tasks, bool isFetched)
{
    m_tasksAreFetched = isFetched;
    m_tasks.install(std::move(tasks));
    // The selection is checked against the new rows, so the list has to be in place first.
    repairSelectionAfterInstall();
    refreshSelectedTaskSupplementalData(true);
    // The indexes are brought up to date before tasksChanged, so its slots can look tasks up by id
    // or by message and get the new ones.
    rebuildTaskIndex();
    emit tasksChanged();
}

void TasksController::repairSelectionAfterInstall()
{
    if (m_selectedTaskID && m_tasks.indexOfID(*m_selectedTaskID) >= 0)
        return;
    // An empty list leaves nothing selected.
    setSelectedTaskID(m_tasks.size() > 0 ? std::optional<QUuid>(m_tasks.at(0).id()) : std::nullopt);
}

void TasksController::installProjects(QList<Project> projects)
{
    // A snapshot: one reset, not the row edits of a catalog reload.
    TaskRules::sortProjectsForPresentation(projects);
    m_projects.resetValues(std::move(projects));
    emit projectsChanged();
    // The repair picks from the installed projects, so it has to follow the reset. No project is
    // preferred here, as none was just created or chosen by this call.
    normalizeTaskEditorProjectSelection(std::nullopt);
    normalizeProjectEditorSelection(std::nullopt);
}

// Sorts and stores the projects but does not repair the editors, unlike installProjects.
void TasksController::setProjects(QList<Project> projects)
{
    TaskRules::sortProjectsForPresentation(projects);
    m_projects.replaceAll(std::move(projects));
    emit projectsChanged();
}

void TasksController::sortProjectsForPresentation()
{
    // The argument is a copy, so the sort leaves the model's own list alone until replaceAll puts
    // the new order in.
    setProjects(m_projects.values());
}

void TasksController::resetEditors()
{
    // The editor is closed before its context and draft are emptied, so a view that is still
    // showing it is not handed a blank draft first.
    setTaskEditorPresentation(false, false);
    setTaskEditorContext(std::nullopt);
    replaceTaskEditorDraft(TaskEditorDraft::empty());
    setTaskEditorErrorMessage(std::nullopt);
    setSavingTaskEditor(false);
    setDeletingTask(false);
    setProjectManagementSheetPresented(false);
    cancelProjectEditor();
}

std::optional<QList<Task>> TasksController::streamBaseline() const
{
    // Absent and empty are different answers: an empty list says the workspace was fetched and has
    // no tasks, while no list says there is nothing to start from yet.
    return m_tasksAreFetched ? std::optional<QList<Task>>(m_tasks.values()) : std::nullopt;
}

void TasksController::clearWorkspaceCollections()
{
    // Lowered before the list is emptied; otherwise a slot run by the signals below could take the
    // empty list from streamBaseline as fetched tasks.
    m_tasksAreFetched = false;
    m_tasks.install({});
    rebuildTaskIndex();
    emit tasksChanged();
    m_projects.resetValues({});
    emit projectsChanged();
    normalizeTaskEditorProjectSelection(std::nullopt);
    normalizeProjectEditorSelection(std::nullopt);
    setSelectedTaskID(std::nullopt);
    clearSelectedTaskSupplementalData();
    resetEditors();
}

// ---- Task editor state

void TasksController::setTaskViewMode(TaskViewMode mode)
{
    updateProperty(*this, m_viewMode, mode, &TasksController::taskViewModeChanged);
}

void TasksController::setTaskViewModeRawValue(const QString &rawValue)
{
    // A text that names no mode leaves the current one as it is.
    if (const auto mode = fromRawValue<TaskViewMode>(rawValue))
        setTaskViewMode(*mode);
}

bool TasksController::replaceTaskEditorDraft(TaskEditorDraft draft)
{
    // Writing back an equal draft ends here without a signal, which also stops a field from
    // answering its own update in a loop.
    if (m_taskEditorDraft == draft)
        return false;
    m_taskEditorDraft = std::move(draft);
    // The subtask rows follow the draft before the signal goes out, so a slot finds both in the
    // same state.
    m_subtaskLines.replaceAll(m_taskEditorDraft.subtasks);
    emit taskEditorDraftChanged();
    return true;
}

void TasksController::setTaskEditorDraft(TaskEditorDraft draft)
{
    // The error line is cleared only when the draft really changed; setting the same text again
    // keeps it.
    if (replaceTaskEditorDraft(std::move(draft)))
        setTaskEditorErrorMessage(std::nullopt);
}

void TasksController::setTaskEditorTitle(const QString &title)
{
    TaskEditorDraft draft = m_taskEditorDraft;
    draft.title = title;
    setTaskEditorDraft(std::move(draft));
}

void TasksController::setTaskEditorDetail(const QString &detail)
{
    TaskEditorDraft draft = m_taskEditorDraft;
    draft.detail = detail;
    setTaskEditorDraft(std::move(draft));
}

// Both flags change before the one signal, so switching from the sheet to the inspector never
// shows observers a moment with both or neither open. Two false values close the editor.
void TasksController::setTaskEditorPresentation(bool sheet, bool inspector)
{
    if (m_isTaskEditorSheetPresented == sheet && m_isInspectorTaskEditorPresented == inspector)
        return;
    m_isTaskEditorSheetPresented = sheet;
    m_isInspectorTaskEditorPresented = inspector;
    emit taskEditorStateChanged();
}

void TasksController::setTaskEditorContext(std::optional<TaskEditorContext> context)
{
    if (m_taskEditorContext != context) {
        m_taskEditorContext = context;
        emit taskEditorStateChanged();
        emit taskEditorDraftChanged(); // the Save rule reads the context
    }
}

void TasksController::setTaskEditorErrorMessage(std::optional<QString> message)
{
    updateProperty(*this, m_taskEditorErrorMessage, std::move(message), &TasksController::taskEditorStateChanged);
}

void TasksController::setSavingTaskEditor(bool value)
{
    if (m_isSavingTaskEditor != value) {
        m_isSavingTaskEditor = value;
        emit taskEditorStateChanged();
        // canSaveTaskEditorChanges depends on this flag but is announced by the draft signal;
        // without it, Save would keep its old state while the save runs.
        emit taskEditorDraftChanged();
    }
}

void TasksController::setDeletingTask(bool value)
{
    if (m_isDeletingTask != value) {
        m_isDeletingTask = value;
        emit taskEditorStateChanged();
        // Sent for the same reason as in setSavingTaskEditor: the Save rule reads this flag too.
        emit taskEditorDraftChanged();
    }
}

bool TasksController::isTaskEditorCreateMode() const
{
    return m_taskEditorContext && m_taskEditorContext->isCreate();
}

bool TasksController::canSaveTaskEditorChanges() const
{
    return TaskRules::canSaveTaskEditorChanges(
        m_host.supportsTaskMutation(), m_taskEditorContext, m_taskEditorDraft, m_isSavingTaskEditor, m_isDeletingTask);
}

bool TasksController::canDeleteTask(const Task &task) const
{
    const std::optional<UserProfile> user = m_host.currentUser();
    return TaskRules::canDeleteTask(m_host.appPhase() == KavloAppPhase::ready, m_host.supportsTaskMutation(), task,
        user ? std::optional<QUuid>(user->id()) : std::nullopt, m_host.viewerRole());
}

bool TasksController::canCreateTaskFromMessage() const
{
    // A project is required because the new draft starts on the first one in the list.
    return m_host.appPhase() == KavloAppPhase::ready && m_host.supportsTaskMutation()
        && m_host.selectedWorkspaceID().has_value() && m_projects.size() > 0;
}

// ---- Opening and closing the task editor

void TasksController::openTaskEditor(TaskEditorContext context, TaskEditorDraft draft, bool asSheet)
{
    // Context and draft are filled before the editor is presented, and errors and busy flags of an
    // earlier session are cleared, so it appears ready for use. The context also has to be set
    // before projects change, because normalizeTaskEditorProjectSelection does nothing without
    // one.
    setTaskEditorContext(context);
    replaceTaskEditorDraft(std::move(draft));
    setTaskEditorErrorMessage(std::nullopt);
    setSavingTaskEditor(false);
    setDeletingTask(false);
    setTaskEditorPresentation(asSheet, !asSheet);
    refreshProjectsForCurrentWorkspaceIfPossible(std::nullopt);
}

void TasksController::presentNewTaskEditorSheet()
{
    if (m_host.appPhase() != KavloAppPhase::ready || !m_host.supportsTaskMutation() || !m_host.selectedWorkspaceID())
        return;
    TaskEditorDraft draft;
    // The list is sorted by name, so with projects "Zoo" and "alpha" the draft starts on "alpha".
    // Without projects the sheet still opens, but Save stays off until the draft has one.
    if (m_projects.size() > 0)
        draft.projectID = m_projects.at(0).id();
    draft.sourceConversationID = m_host.selectedConversationID();
    openTaskEditor(TaskEditorContext::create(), std::move(draft), true);
}

void TasksController::triggerNewTaskShortcut()
{
    // Checked before navigating, so the shortcut does not switch screens when tasks cannot be
    // changed. Without a selected workspace the tasks screen still comes up, but no sheet.
    if (m_host.appPhase() != KavloAppPhase::ready || !m_host.supportsTaskMutation())
        return;
    navigateToTasks();
    presentNewTaskEditorSheet();
}

void TasksController::navigateToTasks()
{
    if (m_host.appPhase() == KavloAppPhase::ready)
        m_host.transitionToTasksScreen();
}

void TasksController::presentTaskEditorFromMessage(const QUuid &messageID)
{
    if (!canCreateTaskFromMessage() || !m_host.selectedWorkspaceID() || m_projects.size() == 0)
        return;
    const std::optional<MessageSourceContext> source = m_host.messageSourceContext(messageID);
    // When the host has no context for the message, no editor opens and the current draft stays
    // untouched.
    if (!source)
        return;
    TaskEditorDraft draft;
    draft.projectID = m_projects.at(0).id();
    draft.title = TaskRules::seededTaskTitle(source->message.body);
    draft.sourceConversationID = source->conversationID;
    draft.sourceMessageID = source->message.id();
    openTaskEditor(TaskEditorContext::create(), std::move(draft), true);
}

void TasksController::presentTaskEditorSheet(const QUuid &taskID)
{
    editTask(taskID, true);
}

void TasksController::beginInspectorTaskEditor(const QUuid &taskID)
{
    editTask(taskID, false);
}

void TasksController::editTask(const QUuid &taskID, bool asSheet)
{
    if (m_host.appPhase() != KavloAppPhase::ready || !m_host.supportsTaskMutation())
        return;
    // This is a copy, so the draft below is made from the task as found here, even if a slot run
    // by the selection change alters the list.
    const std::optional<Task> found = task(taskID);
    if (!found)
        return;
    if (m_selectedTaskID != taskID)
        setSelectedTaskID(taskID);
    openTaskEditor(TaskEditorContext::edit(taskID), makeTaskEditorDraft(*found), asSheet);
}

TaskEditorDraft TasksController::makeTaskEditorDraft(const Task &task)
{
    TaskEditorDraft draft;
    draft.projectID = task.projectID;
    draft.title = task.title;
    draft.detail = task.detail;
    draft.status = task.status;
    draft.priority = task.priority;
    draft.assigneeID = task.assigneeID;
    draft.dueDate = task.dueDate;
    draft.sourceConversationID = task.sourceConversationID;
    draft.sourceMessageID = task.sourceMessageID;
    // The lines keep the subtasks' ids, by which the update, toggle and delete operations find
    // them.
    for (const TaskSubtask &subtask : task.subtasks)
        draft.subtasks.append({ subtask.id(), subtask.title, subtask.isDone });
    return draft;
}

// The draft itself stays, unlike in resetEditors: with no context the project repair skips it, and
// openTaskEditor replaces it next time.
void TasksController::cancelTaskEditor()
{
    setTaskEditorPresentation(false, false);
    setTaskEditorContext(std::nullopt);
    setTaskEditorErrorMessage(std::nullopt);
    setSavingTaskEditor(false);
    setDeletingTask(false);
}

QUuid TasksController::addTaskEditorSubtask()
{
    // The new id tells this line apart from other empty ones and lets the caller address it before
    // it has a title.
    const QUuid id = QUuid::createUuid();
    TaskEditorDraft draft = m_taskEditorDraft;
    draft.subtasks.append({ id, QString(), false });
    setTaskEditorDraft(std::move(draft));
    return id;
}

void TasksController::updateTaskEditorSubtaskTitle(const QString &title, const QUuid &subtaskID)
{
    TaskEditorDraft draft = m_taskEditorDraft;
    for (TaskEditorSubtaskDraft &line : draft.subtasks) {
        if (line.id == subtaskID) {
            line.title = title;
            break;
        }
    }
    // If no line has the id, the draft is unchanged, so nothing is announced and the error line
    // stays.
    setTaskEditorDraft(std::move(draft));
}

void TasksController::toggleTaskEditorSubtask(const QUuid &subtaskID)
{
    TaskEditorDraft draft = m_taskEditorDraft;
    for (TaskEditorSubtaskDraft &line : draft.subtasks) {
        if (line.id == subtaskID) {
            line.isDone = !line.isDone;
            break;
        }
    }
    setTaskEditorDraft(std::move(draft));
}

void TasksController::deleteTaskEditorSubtask(const QUuid &subtaskID)
{
    TaskEditorDraft draft = m_taskEditorDraft;
    // Removing an id that no line has leaves the draft equal, which ends without a signal.
    draft.subtasks.removeIf([&](const TaskEditorSubtaskDraft &line) { return line.id == subtaskID; });
    setTaskEditorDraft(std::move(draft));
}

void TasksController::normalizeTaskEditorProjectSelection(const std::optional<QUuid> &preferredProjectID)
{
    if (!m_taskEditorContext)
        return;
    TaskEditorDraft draft = m_taskEditorDraft;
    draft.projectID = TaskRules::normalizedTaskEditorProjectID(
        *m_taskEditorContext, draft.projectID, m_projects.values(), preferredProjectID);
    // Not setTaskEditorDraft, because this is no edit of the user's: a message about a refused
    // save must survive the repair of the project.
    replaceTaskEditorDraft(std::move(draft));
}

// ---- Detail rows

std::optional<Task> TasksController::selectedTask() const
{
    // A selected id that the list no longer holds gives no task.
    return m_selectedTaskID ? task(*m_selectedTaskID) : std::nullopt;
}

void TasksController::rebuildActivityRows()
{
    QList<TaskRenderedActivityEntry> rows;
    rows.reserve(m_selectedTaskActivityEntries.size());
    // Names are looked up while the rows are built, which is why memberDirectoryChanged has to
    // build them again.
    const TaskRules::DisplayNameLookup names = [this](const QUuid &id) { return m_host.memberDisplayName(id); };
    for (const TaskActivityEntry &entry : std::as_const(m_selectedTaskActivityEntries))
        rows.append(TaskRules::renderedActivityEntry(entry, names, m_locale, m_timeZone));
    m_activityRows.replaceAll(std::move(rows));
}

void TasksController::memberDirectoryChanged()
{
    rebuildActivityRows();
}

// ---- Dashboard

// The rules are TaskRules'; every screen's figures come from here.

QList<Task> TasksController::activeTasks() const
{
    return TaskRules::activeTasks(m_tasks.values());
}

QList<Task> TasksController::upcomingTasks() const
{
    return TaskRules::upcomingTasks(m_tasks.values());
}

bool TasksController::allTasksDone() const
{
    // An empty list does not count as finished: no tasks gives false, three done tasks give true,
    // and two done with one in review give false.
    return !m_tasks.values().isEmpty() && openTaskCount() == 0;
}

std::optional<Timestamp> TasksController::earliestDueTaskDate() const
{
    const QList<Task> upcoming = upcomingTasks();
    // The first upcoming task has the earliest due date. Overdue tasks are among them, so the date
    // can lie in the past.
    return upcoming.isEmpty() ? std::nullopt : upcoming.front().dueDate;
}

int TasksController::openTaskCount() const
{
    return TaskRules::openTaskCount(m_tasks.values());
}

int TasksController::dueSoonTaskCount() const
{
    // The count depends on the time of the call as well as on the list. At Monday 10:00, with no
    // clock change ahead, an open task due Wednesday 10:00 counts and one due at 10:01 does not.
    return TaskRules::dueSoonTaskCount(m_tasks.values(), m_clock.now(), m_timeZone);
}

} // namespace kavlo
