/*
 * Turns the task controller and its context into plain values, maps and item models that QML can
 * bind to, and passes user actions back as calls. Setting a context connects the signals; these
 * lead to refresh steps that rebuild values from the current sources and announce those that
 * differ from what was stored. Only the layout on show is filled, and the others catch up when
 * they are chosen. Actions change nothing here directly: they go to the controller or context, and
 * the result returns through the signals. Without a context or controller the values are empty and
 * actions do nothing.
 */
#include "KavloFeatures/Tasks/Screen/TasksScreenModel.h"

#include "KavloCore/Foundation/UserTimeZone.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloFeatures/Shared/PropertyUpdate.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "KavloFeatures/Tasks/View/TaskDateText.h"

#include <chrono>
#include <utility>

namespace kavlo {

namespace {

// QUuid gives a null id for text it cannot read. A null result is refused unless the trimmed text
// has 36 characters, the length of a UUID written without braces, so a null UUID spelled out in
// full still passes while a short word such as "abc" gives no id.
std::optional<QUuid> parsedID(const QString &text)
{
    const QUuid id = QUuid::fromString(text);
    if (id.isNull() && text.trimmed().size() != 36)
        return std::nullopt;
    return id;
}

// QML sees ids in uppercase and hands them back as text. parsedID reads either case, so the round
// trip holds. An absent id becomes an empty text.
QString idText(const std::optional<QUuid> &id)
{
    return id ? uppercaseUUIDString(*id) : QString();
}

// These words are what QML compares against, so they must change together with the views. The
// empty case falls out of the switch to the last return, which also gives the function a result on
// every path.
QString sectionStateText(ListSectionState state)
{
    switch (state) {
    case ListSectionState::loading:
        return QStringLiteral("loading");
    case ListSectionState::list:
        return QStringLiteral("list");
    case ListSectionState::empty:
        break;
    }
    return QStringLiteral("empty");
}

// A row that stands for no choice has an empty tag. The order is kept, because QML reports a
// choice by row number.
QVariantList pickerRows(const QList<TaskEditorPresenter::PickerRow> &rows)
{
    QVariantList list;
    for (const TaskEditorPresenter::PickerRow &row : rows)
        list.append(QVariantMap { { QStringLiteral("title"), row.title }, { QStringLiteral("tag"), idText(row.tag) } });
    return list;
}

// An absent selection matches a row whose tag is absent too. With tags none, A and B, selecting B
// gives 2. A selection that is not among the rows, or an empty list, gives 0.
int pickerIndex(const QList<TaskEditorPresenter::PickerRow> &rows, const std::optional<QUuid> &selection)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).tag == selection)
            return int(i);
    }
    return 0;
}

// Row numbers follow the order of allCases, as they do in caseIndex and caseAt, so a row shown
// here leads back to the same value. Changing the order in just one of the three would select the
// wrong case.
template <typename E> QVariantList caseRows()
{
    QVariantList list;
    for (const E value : allCases<E>)
        list.append(
            QVariantMap { { QStringLiteral("title"), title(value) }, { QStringLiteral("value"), toRawValue(value) } });
    return list;
}

// The position of a value in the rows made by caseRows, or 0 if it is not listed.
template <typename E> int caseIndex(E selection)
{
    int index = 0;
    for (const E value : allCases<E>) {
        if (value == selection)
            return index;
        ++index;
    }
    return 0;
}

// The inverse of caseIndex for row numbers that come from QML. A row outside the list gives
// nothing, including the -1 a combo box reports when it has no current item. With three cases,
// rows 0 to 2 are valid.
template <typename E> std::optional<E> caseAt(int row)
{
    if (row < 0 || row >= int(allCases<E>.size()))
        return std::nullopt;
    return allCases<E>[size_t(row)];
}

} // namespace

// Uses the default locale and the user's time zone; the other constructor takes both, so dates can
// be formatted for a fixed place.
TasksScreenModel::TasksScreenModel(QObject *parent)
    : TasksScreenModel(QLocale(), userTimeZone(), parent)
{
}

TasksScreenModel::TasksScreenModel(QLocale locale, QTimeZone zone, QObject *parent)
    : QObject(parent)
    , m_locale(std::move(locale))
    , m_zone(std::move(zone))
{
    // One lane per status, made once in the order of allCases. The list for QML holds plain
    // pointers to row models owned by m_laneRows, so the lanes must not be replaced while m_lanes
    // refers to them. Later refreshes change the tasks inside a lane, never the lanes themselves.
    size_t lane = 0;
    for (const TaskStatus status : allCases<TaskStatus>) {
        m_laneRows[lane] = std::make_unique<TaskLayoutRowModel>(status);
        m_lanes.append(QVariantMap { { QStringLiteral("title"), title(status) },
            { QStringLiteral("model"), QVariant::fromValue(static_cast<QObject *>(m_laneRows[lane].get())) } });
        ++lane;
    }
}

// QObject would drop these connections only in its own destructor, after the members that the
// refresh steps write to are already destroyed.
TasksScreenModel::~TasksScreenModel()
{
    // The own context goes before this object stops receiving: nothing the task side announces may
    // reach it meanwhile.
    for (const QMetaObject::Connection &connection : std::as_const(m_partConnections))
        disconnect(connection);
    m_context = nullptr;
}

TasksScreenContext *TasksScreenModel::context() const
{
    return m_context.data();
}

// Both pointers are tested on each call, not once when the context is set, and nearly every action
// and refresh starts with this test.
bool TasksScreenModel::isReady() const
{
    return m_tasks && m_context;
}

// Swaps the sources, reconnects the signals and refreshes the values before announcing the swap. A
// context without a task controller is treated as no context, so the two pointers are set or
// cleared together. Setting the present context again changes nothing.
void TasksScreenModel::setContext(TasksScreenContext *context)
{
    TasksController *tasks = context ? context->parts().tasks : nullptr;
    if (!tasks)
        context = nullptr;
    if (context == m_context)
        return;
    // The old connections go before the pointers change, so a signal from the former controller
    // cannot start a refresh that reads the new one.
    for (const QMetaObject::Connection &connection : std::as_const(m_partConnections))
        disconnect(connection);
    m_partConnections.clear();
    // Read while the old controller is still in place, so the end of the method can tell whether
    // the mode really changed.
    const QString viewModeBefore = viewMode();
    m_tasks = tasks;
    m_context = context;
    if (tasks) {
        // The connections are kept so that exactly these can be cut later. Selection and editor
        // state each refresh both the selected task and the editor, because whether the selected
        // task is being edited depends on the two together. A draft change touches the editor map
        // alone.
        m_partConnections = {
            connect(context, &TasksScreenContext::changed, this, &TasksScreenModel::contextValuesChanged),
            connect(tasks, &TasksController::tasksChanged, this, &TasksScreenModel::tasksChanged),
            connect(tasks, &TasksController::projectsChanged, this, &TasksScreenModel::tasksChanged),
            // The layout now shown is brought up to date before the view builds it.
            connect(tasks, &TasksController::taskViewModeChanged, this,
                [this] {
                    refreshShownLayout();
                    emit viewModeChanged();
                }),
            connect(tasks, &TasksController::selectedTaskIDChanged, this,
                [this] {
                    refreshSelectedTask();
                    refreshEditor();
                }),
            connect(tasks, &TasksController::selectedTaskSupplementalStateChanged, this,
                &TasksScreenModel::refreshSupplemental),
            connect(tasks, &TasksController::taskEditorStateChanged, this,
                [this] {
                    refreshSelectedTask();
                    refreshEditor();
                }),
            connect(tasks, &TasksController::taskEditorDraftChanged, this, &TasksScreenModel::refreshEditor),
        };
        // The section states depend on whether there are any rows, so insertions, removals and
        // resets each lead to a refresh. A change inside an existing row leaves the count as it is
        // and is not followed.
        for (QAbstractItemModel *rows :
            { tasks->selectedTaskAttachmentRowsModel(), tasks->selectedTaskActivityRowsModel() }) {
            m_partConnections.append(
                connect(rows, &QAbstractItemModel::rowsInserted, this, &TasksScreenModel::refreshSupplemental));
            m_partConnections.append(
                connect(rows, &QAbstractItemModel::rowsRemoved, this, &TasksScreenModel::refreshSupplemental));
            m_partConnections.append(
                connect(rows, &QAbstractItemModel::modelReset, this, &TasksScreenModel::refreshSupplemental));
        }
    }
    // This reaches the layouts, screen, selected task and editor through tasksChanged. The
    // supplemental map is not part of that chain and needs its own call. Both run before the
    // signals below, so handlers read the values of the new context.
    contextValuesChanged();
    refreshSupplemental();
    emit partsChanged();
    emit contextChanged();
    if (viewMode() != viewModeBefore)
        emit viewModeChanged();
}

// The members are taken first, since the layouts and the selected task's rows are built from them.
void TasksScreenModel::contextValuesChanged()
{
    m_members = m_context ? m_context->membersByID() : MembersByID();
    tasksChanged();
}

// Tasks and projects feed all four steps: the editor, for instance, takes its project rows and its
// right to delete from them. Steps whose result is unchanged stay silent, so running them all is
// harmless.
void TasksScreenModel::tasksChanged()
{
    refreshShownLayout();
    refreshScreen();
    refreshSelectedTask();
    refreshEditor();
}

// The board stands in when there is no controller.
TasksScreenModel::Layout TasksScreenModel::shownLayout() const
{
    switch (m_tasks ? m_tasks->taskViewMode() : TaskViewMode::board) {
    case TaskViewMode::list:
        return Layout::list;
    case TaskViewMode::calendar:
        return Layout::calendar;
    case TaskViewMode::board:
        break;
    }
    return Layout::board;
}

// Fills the layout on show and leaves the others with their old rows until the view mode changes
// and this runs again. Each layout remembers the lists it was last built from, so returning to one
// whose sources have not changed costs no rebuild.
void TasksScreenModel::refreshShownLayout()
{
    if (!isReady()) {
        // Nothing presented: every layout is empty.
        m_listRows.setTasks({});
        for (const auto &lane : m_laneRows)
            lane->setTasks({});
        m_calendar.setTasks({}, {}, m_zone, m_locale);
        // Forgetting the sources makes the next refresh with a context fill the layout again, even
        // if the lists are the same as before.
        m_layoutSources = {};
        return;
    }
    const Layout layout = shownLayout();
    LayoutSource &source = m_layoutSources.at(size_t(layout));
    const QList<Task> &tasks = m_tasks->tasks();
    const QList<Project> &projects = m_tasks->projects();
    // isSharedWith compares storage, not contents, so the test is quick however long the lists
    // are. It works because the source holds its own copies: a later write to the controller's
    // list must detach to new storage. Equal lists in separate storage just cause an extra
    // rebuild. isMade tells a layout never filled from one filled with empty lists.
    if (source.isMade && source.tasks.isSharedWith(tasks) && source.projects.isSharedWith(projects)
        && source.members.isSharedWith(m_members))
        return;
    switch (layout) {
    case Layout::list:
        // Members, zone and locale go in before the tasks, so rows made from the new tasks already
        // have them.
        m_listRows.setPresentation(m_members, m_zone, m_locale);
        m_listRows.setTasks(tasks);
        break;
    case Layout::board:
        // Every lane gets the whole task list; the status it was constructed with is what sets it
        // apart.
        for (const auto &lane : m_laneRows) {
            lane->setPresentation(m_members, m_zone, m_locale);
            lane->setTasks(tasks);
        }
        break;
    case Layout::calendar:
        m_calendar.setTasks(tasks, projects, m_zone, m_locale);
        break;
    }
    // Recorded only after the layout is filled. These copies are what the next call compares with.
    source = { true, tasks, projects, m_members };
}

// Rebuilds the rows and their QML form together when the member list has new storage, and
// otherwise returns the cached ones. The reference points into this object, so a later call may
// change what it refers to.
const QList<TaskEditorPresenter::PickerRow> &TasksScreenModel::assigneeRows()
{
    const QList<UserProfile> members = m_context ? m_context->members() : QList<UserProfile>();
    if (m_assigneeRowValues.isEmpty() || !members.isSharedWith(m_assigneeMembers)) {
        m_assigneeMembers = members;
        m_assigneeRows = TaskEditorPresenter::assigneeRows(members);
        m_assigneeRowValues = pickerRows(m_assigneeRows);
    }
    return m_assigneeRows;
}

// The locals start at the values for no context, so losing the context resets the screen along the
// same path as any other change.
void TasksScreenModel::refreshScreen()
{
    QString headerTitle;
    bool hasTasks = false;
    bool mutation = false;
    QVariantMap emptyState;
    QVariantMap newTaskAction;
    bool canManageProjects = false;
    std::optional<QString> pause;
    if (isReady()) {
        headerTitle = TasksScreenPresenter::headerTitle(m_context->selectedWorkspace());
        hasTasks = !m_tasks->tasks().isEmpty();
        mutation = m_context->supportsTaskMutation();
        const EmptyStateText empty = TasksScreenPresenter::emptyState(mutation);
        emptyState = { { QStringLiteral("title"), empty.title }, { QStringLiteral("detail"), empty.detail } };
        const ToolbarActionState newTask
            = TasksScreenPresenter::newTaskAction(mutation, !m_tasks->projects().isEmpty());
        newTaskAction
            = { { QStringLiteral("isEnabled"), newTask.isEnabled }, { QStringLiteral("help"), newTask.help } };
        canManageProjects = m_context->canManageProjects();
        pause = m_context->taskLiveUpdatesPauseDetail();
    }
    // Every value is stored before any is announced, so a handler of one reads the others current.
    QList<void (TasksScreenModel::*)()> changed;
    if (storeIfChanged(m_headerTitle, headerTitle))
        changed.append(&TasksScreenModel::headerTitleChanged);
    if (storeIfChanged(m_hasTasks, hasTasks))
        changed.append(&TasksScreenModel::hasTasksChanged);
    if (storeIfChanged(m_supportsTaskMutation, mutation))
        changed.append(&TasksScreenModel::supportsTaskMutationChanged);
    if (storeIfChanged(m_emptyState, emptyState))
        changed.append(&TasksScreenModel::emptyStateChanged);
    if (storeIfChanged(m_newTaskAction, newTaskAction))
        changed.append(&TasksScreenModel::newTaskActionChanged);
    if (storeIfChanged(m_canManageProjects, canManageProjects))
        changed.append(&TasksScreenModel::canManageProjectsChanged);
    // Paused and the reason are stored apart, so a pause with an empty reason still counts as one.
    if (storeIfChanged(m_isLiveUpdatesPaused, pause.has_value()))
        changed.append(&TasksScreenModel::isLiveUpdatesPausedChanged);
    if (storeIfChanged(m_liveUpdatesPauseDetail, pause.value_or(QString())))
        changed.append(&TasksScreenModel::liveUpdatesPauseDetailChanged);
    for (const auto signal : std::as_const(changed))
        emit(this->*signal)();
}

// The selected task travels as one map, which is empty when nothing is selected. It is rebuilt
// whole and compared whole, so one signal covers a change to any part of it.
void TasksScreenModel::refreshSelectedTask()
{
    QVariantMap map;
    bool editing = false;
    if (const std::optional<Task> task = isReady() ? m_tasks->selectedTask() : std::nullopt) {
        const std::optional<Project> project = TasksScreenPresenter::project(*task, m_tasks->projects());
        QVariantList rows;
        for (const LabelledValue &row : TaskInspectorPresenter::rows(*task, project, m_members, m_zone, m_locale))
            rows.append(QVariantMap { { QStringLiteral("title"), row.title }, { QStringLiteral("value"), row.value } });
        QVariantList subtasks;
        // Subtask ids are written in the same uppercase form as the task's id. The spoken text
        // combines the title and the done state.
        for (const TaskSubtask &subtask : task->subtasks)
            subtasks.append(QVariantMap { { QStringLiteral("id"), uppercaseUUIDString(subtask.id()) },
                { QStringLiteral("title"), subtask.title }, { QStringLiteral("isDone"), subtask.isDone },
                { QStringLiteral("spokenText"),
                    TaskInspectorPresenter::subtaskSpokenText(subtask.title, subtask.isDone) } });
        map = {
            { QStringLiteral("id"), uppercaseUUIDString(task->id()) },
            { QStringLiteral("title"), task->title },
            { QStringLiteral("detail"), task->detail },
            { QStringLiteral("rows"), rows },
            { QStringLiteral("subtasks"), subtasks },
            { QStringLiteral("hasSourceConversation"), task->sourceConversationID.has_value() },
            { QStringLiteral("canDelete"), m_tasks->canDeleteTask(*task) },
        };
        // The editor may be open on a different task than the selected one, so both ids go into
        // this decision along with whether the inspector editor is presented.
        const std::optional<TaskEditorContext> &context = m_tasks->taskEditorContext();
        editing = TaskInspectorPresenter::isEditingCurrentTask(
            m_tasks->isInspectorTaskEditorPresented(), context ? context->editedID() : std::nullopt, task->id());
    }
    // Both values are stored before either signal, so a handler of the first does not read a stale
    // second.
    const bool taskChanged = storeIfChanged(m_selectedTask, map);
    const bool editingChanged = storeIfChanged(m_isEditingSelectedTask, editing);
    if (taskChanged)
        emit selectedTaskChanged();
    if (editingChanged)
        emit isEditingSelectedTaskChanged();
}

// Collects loading, error and upload state for attachments and activity. The rows themselves are
// separate models; only whether they are empty enters the map, which is why setContext also
// listens to the row models.
void TasksScreenModel::refreshSupplemental()
{
    if (!isReady()) {
        if (storeIfChanged(m_supplemental, QVariantMap()))
            emit supplementalChanged();
        return;
    }
    const bool hasAttachments = m_tasks->selectedTaskAttachmentRowsModel()->rowCount() > 0;
    const bool hasActivity = m_tasks->selectedTaskActivityRowsModel()->rowCount() > 0;
    const QVariantMap map {
        { QStringLiteral("attachmentsState"),
            sectionStateText(
                TaskInspectorPresenter::sectionState(m_tasks->isLoadingSelectedTaskAttachments(), hasAttachments)) },
        { QStringLiteral("attachmentsError"), m_tasks->selectedTaskAttachmentsErrorMessageText() },
        { QStringLiteral("isUploadingAttachments"), m_tasks->isUploadingSelectedTaskAttachments() },
        { QStringLiteral("activityState"),
            sectionStateText(
                TaskInspectorPresenter::sectionState(m_tasks->isLoadingSelectedTaskActivity(), hasActivity)) },
        { QStringLiteral("activityError"), m_tasks->selectedTaskActivityErrorMessageText() },
    };
    if (storeIfChanged(m_supplemental, map))
        emit supplementalChanged();
}

// Describes the whole editor in one map. With a context but no open editor the map is still filled
// from the draft, with isOpen false; without a context it is empty.
void TasksScreenModel::refreshEditor()
{
    if (!isReady()) {
        if (storeIfChanged(m_editor, QVariantMap()))
            emit editorChanged();
        return;
    }
    const std::optional<TaskEditorContext> &context = m_tasks->taskEditorContext();
    const TaskEditorDraft &draft = m_tasks->taskEditorDraft();
    const std::optional<QUuid> editedID = context ? context->editedID() : std::nullopt;
    // Looked up in the current tasks, so it is absent when creating a task or when the edited one
    // has left the list. Deletion is then not offered.
    const std::optional<Task> editingTask = TaskEditorPresenter::editingTask(editedID, m_tasks->tasks());
    const QList<TaskEditorPresenter::PickerRow> projectRows
        = TaskEditorPresenter::projectRows(draft.projectID, m_tasks->projects());
    // The assignee picker lists every member: made only while an editor is open to show it.
    static const QList<TaskEditorPresenter::PickerRow> noRows;
    // This call also brings m_assigneeRowValues up to date, so it has to come before the map below
    // reads that member. The static empty list gives the reference something that outlives the
    // statement.
    const QList<TaskEditorPresenter::PickerRow> &assignees = context ? assigneeRows() : noRows;
    QVariantMap due;
    if (draft.dueDate) {
        // The calendar day depends on the zone: 23:30 UTC on 5 March is already 6 March where
        // clocks run two hours ahead. The parts are sent as numbers, so QML does not convert the
        // day again.
        const QDate day = TaskDateText::localDay(*draft.dueDate, m_zone);
        due = { { QStringLiteral("year"), day.year() }, { QStringLiteral("month"), day.month() },
            { QStringLiteral("day"), day.day() } };
    }
    const QVariantMap map {
        { QStringLiteral("isOpen"), context.has_value() },
        { QStringLiteral("isSheetPresented"), m_tasks->isTaskEditorSheetPresented() },
        { QStringLiteral("heading"), TaskEditorPresenter::heading(m_tasks->isTaskEditorCreateMode()) },
        { QStringLiteral("isCreateMode"), m_tasks->isTaskEditorCreateMode() },
        { QStringLiteral("editedTaskId"), idText(editedID) },
        { QStringLiteral("title"), draft.title },
        { QStringLiteral("detail"), draft.detail },
        { QStringLiteral("projectRows"), pickerRows(projectRows) },
        { QStringLiteral("projectIndex"), pickerIndex(projectRows, draft.projectID) },
        // Made once per member list: shared, it also compares in no time with the map stored.
        { QStringLiteral("assigneeRows"), context ? m_assigneeRowValues : QVariantList() },
        { QStringLiteral("assigneeIndex"), pickerIndex(assignees, draft.assigneeID) },
        { QStringLiteral("statusRows"), caseRows<TaskStatus>() },
        { QStringLiteral("statusIndex"), caseIndex(draft.status) },
        { QStringLiteral("priorityRows"), caseRows<TaskPriority>() },
        { QStringLiteral("priorityIndex"), caseIndex(draft.priority) },
        { QStringLiteral("hasDueDate"), draft.dueDate.has_value() },
        { QStringLiteral("dueDateText"),
            draft.dueDate ? TaskDateText::abbreviatedDate(*draft.dueDate, m_zone, m_locale) : QString() },
        { QStringLiteral("dueDay"), due },
        // Attachments belong to a stored task: the section shows only while one is edited.
        { QStringLiteral("showsAttachments"), editedID.has_value() },
        { QStringLiteral("errorMessage"), m_tasks->taskEditorErrorMessageText() },
        { QStringLiteral("hasError"), m_tasks->taskEditorErrorMessage().has_value() },
        { QStringLiteral("isSaving"), m_tasks->isSavingTaskEditor() },
        { QStringLiteral("isDeleting"), m_tasks->isDeletingTask() },
        { QStringLiteral("canSave"), m_tasks->canSaveTaskEditorChanges() },
        { QStringLiteral("canDeleteEditingTask"), editingTask && m_tasks->canDeleteTask(*editingTask) },
    };
    // A refresh that ends with the same values, such as one after an unrelated task changed, does
    // not reach QML.
    if (storeIfChanged(m_editor, map))
        emit editorChanged();
}

QString TasksScreenModel::viewMode() const
{
    return m_tasks ? m_tasks->taskViewModeRawValue() : QString();
}

// Tests just the controller, since the context plays no part. The new mode reaches QML when the
// controller reports it, after the layout has been refreshed.
void TasksScreenModel::setViewMode(const QString &mode)
{
    if (m_tasks)
        m_tasks->setTaskViewModeRawValue(mode);
}

// The rows come straight from the controller's model, so there is no model to give without a
// controller.
QAbstractItemModel *TasksScreenModel::attachments() const
{
    return m_tasks ? m_tasks->selectedTaskAttachmentRowsModel() : nullptr;
}

QAbstractItemModel *TasksScreenModel::activity() const
{
    return m_tasks ? m_tasks->selectedTaskActivityRowsModel() : nullptr;
}

// Asks the controller directly, so the answer does not wait for the editor map to be rebuilt.
bool TasksScreenModel::isTaskEditorSheetPresented() const
{
    return m_tasks && m_tasks->isTaskEditorSheetPresented();
}

// Handed out as a model apart from the editor map, which holds no subtasks.
QAbstractItemModel *TasksScreenModel::editorSubtasks() const
{
    return m_tasks ? m_tasks->taskEditorSubtasksModel() : nullptr;
}

// An id that cannot be read is ignored without a message, as in the other actions that take one.
void TasksScreenModel::selectTask(const QString &taskID)
{
    if (!isReady())
        return;
    if (const std::optional<QUuid> id = parsedID(taskID))
        m_tasks->selectTask(*id);
}

void TasksScreenModel::presentProjectManagementSheet()
{
    if (!isReady())
        return;
    m_tasks->presentProjectManagementSheet();
}

void TasksScreenModel::presentNewTaskEditorSheet()
{
    if (!isReady())
        return;
    m_tasks->presentNewTaskEditorSheet();
}

// Live updates belong to the context, so this call does not go through the task controller.
void TasksScreenModel::retryLiveUpdates()
{
    if (!isReady())
        return;
    m_context->retryTaskLiveUpdates();
}

// Opens the editor inside the inspector; presentTaskEditorSheet opens the same task in a sheet.
void TasksScreenModel::beginInspectorTaskEditor(const QString &taskID)
{
    if (!isReady())
        return;
    if (const std::optional<QUuid> id = parsedID(taskID))
        m_tasks->beginInspectorTaskEditor(*id);
}

void TasksScreenModel::presentTaskEditorSheet(const QString &taskID)
{
    if (!isReady())
        return;
    if (const std::optional<QUuid> id = parsedID(taskID))
        m_tasks->presentTaskEditorSheet(*id);
}

void TasksScreenModel::advanceTask(const QString &taskID)
{
    if (!isReady())
        return;
    if (const std::optional<QUuid> id = parsedID(taskID))
        m_tasks->advanceTask(*id);
}

void TasksScreenModel::deleteTask(const QString &taskID)
{
    if (!isReady())
        return;
    if (const std::optional<QUuid> id = parsedID(taskID))
        m_tasks->deleteTask(*id);
}

// Goes to the context, not to the task controller.
void TasksScreenModel::openTaskSource(const QString &taskID)
{
    if (!isReady())
        return;
    if (const std::optional<QUuid> id = parsedID(taskID))
        m_context->openTaskSource(*id);
}

// The controller makes the remaining checks: it ignores the call unless the app is ready, the task
// is known, a user is signed in and the list is not empty.
void TasksScreenModel::importTaskAttachments(const QList<QUrl> &urls, const QString &taskID)
{
    if (!isReady())
        return;
    if (const std::optional<QUuid> id = parsedID(taskID))
        m_tasks->importTaskAttachments(urls, *id);
}

// Uses the same title, icon and six seconds as the toast the controller shows when none of the
// files could be staged, so both kinds of failure look alike.
void TasksScreenModel::reportAttachmentImportFailure(const QString &description)
{
    if (!isReady())
        return;
    m_context->showToast(ToastState::after(
        QStringLiteral("Attachment import failed"), description, QStringLiteral("paperclip"), std::chrono::seconds(6)));
}

// Searches only the rows of the selected task, so an id from a task selected earlier finds
// nothing. The result is a copy and stays valid when the rows are reloaded.
std::optional<TaskAttachment> TasksScreenModel::attachment(const QString &attachmentID) const
{
    if (!isReady())
        return std::nullopt;
    const std::optional<QUuid> id = parsedID(attachmentID);
    if (!id)
        return std::nullopt;
    for (const TaskRenderedAttachment &row : m_tasks->selectedTaskRenderedAttachments()) {
        // A file that has not finished syncing has nothing to fetch; its row is disabled anyway.
        if (row.id == *id && row.canOpen)
            return row.attachment;
    }
    return std::nullopt;
}

// An attachment that is not found or not yet ready to open is skipped without a message.
void TasksScreenModel::downloadAttachment(const QString &attachmentID)
{
    if (!isReady())
        return;
    if (const std::optional<TaskAttachment> found = attachment(attachmentID))
        m_context->downloadAttachment(*found);
}

void TasksScreenModel::openAttachment(const QString &attachmentID)
{
    if (!isReady())
        return;
    if (const std::optional<TaskAttachment> found = attachment(attachmentID))
        m_context->openAttachment(*found);
}

void TasksScreenModel::cancelTaskEditor()
{
    if (!isReady())
        return;
    m_tasks->cancelTaskEditor();
}

void TasksScreenModel::saveTaskEditorChanges()
{
    if (!isReady())
        return;
    // Return reaches here too; it does nothing while Save is disabled.
    if (m_tasks->canSaveTaskEditorChanges())
        m_tasks->saveTaskEditorChanges();
}

// Acts on the task in the editor, which need not be the selected one. The task is a local copy, so
// its id stays valid while the deletion changes the list. With nothing edited, or the task gone
// from the list, nothing happens.
void TasksScreenModel::deleteEditingTask()
{
    if (!isReady())
        return;
    const std::optional<TaskEditorContext> &context = m_tasks->taskEditorContext();
    const std::optional<Task> task
        = TaskEditorPresenter::editingTask(context ? context->editedID() : std::nullopt, m_tasks->tasks());
    if (task)
        m_tasks->deleteTask(task->id());
}

// The comparison stops an echo: storing a title refreshes the editor map, which may set the text
// field, which reports its text here again.
void TasksScreenModel::setDraftTitle(const QString &title)
{
    if (!isReady())
        return;
    if (title != m_tasks->taskEditorDraft().title)
        m_tasks->setTaskEditorTitle(title);
}

// Same guard against an echo as for the title.
void TasksScreenModel::setDraftDetail(const QString &detail)
{
    if (!isReady())
        return;
    if (detail != m_tasks->taskEditorDraft().detail)
        m_tasks->setTaskEditorDetail(detail);
}

// Rebuilds the project rows from the same draft project and project list as refreshEditor, so a
// row number means what it meant in the picker. The lookup comes before the draft changes, because
// the rows depend on the draft's project.
void TasksScreenModel::chooseDraftProject(int row)
{
    if (!isReady())
        return;
    const QList<TaskEditorPresenter::PickerRow> rows
        = TaskEditorPresenter::projectRows(m_tasks->taskEditorDraft().projectID, m_tasks->projects());
    if (row < 0 || row >= rows.size())
        return;
    // The controller takes a whole draft, so a copy is altered and handed back, which leaves the
    // other fields as they were.
    TaskEditorDraft draft = m_tasks->taskEditorDraft();
    draft.projectID = rows.at(row).tag;
    m_tasks->setTaskEditorDraft(std::move(draft));
}

// The chosen tag is copied into the draft before the draft is set, because the refresh that
// follows may rebuild the cached rows this reference points to.
void TasksScreenModel::chooseDraftAssignee(int row)
{
    if (!isReady())
        return;
    const QList<TaskEditorPresenter::PickerRow> &rows = assigneeRows();
    if (row < 0 || row >= rows.size())
        return;
    TaskEditorDraft draft = m_tasks->taskEditorDraft();
    draft.assigneeID = rows.at(row).tag;
    m_tasks->setTaskEditorDraft(std::move(draft));
}

// The row follows the order of allCases, like the status rows in the editor map; a row outside it
// changes nothing.
void TasksScreenModel::chooseDraftStatus(int row)
{
    if (!isReady())
        return;
    if (const std::optional<TaskStatus> status = caseAt<TaskStatus>(row)) {
        TaskEditorDraft draft = m_tasks->taskEditorDraft();
        draft.status = *status;
        m_tasks->setTaskEditorDraft(std::move(draft));
    }
}

// Works like the status choice, with the rows in the order of the priority cases.
void TasksScreenModel::chooseDraftPriority(int row)
{
    if (!isReady())
        return;
    if (const std::optional<TaskPriority> priority = caseAt<TaskPriority>(row)) {
        TaskEditorDraft draft = m_tasks->taskEditorDraft();
        draft.priority = *priority;
        m_tasks->setTaskEditorDraft(std::move(draft));
    }
}

// Today comes from the context's clock and this model's zone, the same zone that turns the due
// date back into a day for the picker.
void TasksScreenModel::setDueDateToday()
{
    if (!isReady())
        return;
    TaskEditorDraft draft = m_tasks->taskEditorDraft();
    draft.dueDate = TaskDateText::startOfToday(m_context->now(), m_zone);
    m_tasks->setTaskEditorDraft(std::move(draft));
}

// Months count from 1, as in QDate, while a JavaScript Date counts them from 0. A day that does
// not exist, such as 30 February, is ignored. With a due date of 5 March at 14:30, picking 9 March
// gives 9 March at 14:30.
void TasksScreenModel::setDueDay(int year, int month, int day)
{
    if (!isReady())
        return;
    const QDate date(year, month, day);
    if (!date.isValid())
        return;
    TaskEditorDraft draft = m_tasks->taskEditorDraft();
    // Without a due date the picker shows today at the current time; a pick keeps that time.
    draft.dueDate = TaskDateText::replacingDay(draft.dueDate.value_or(m_context->now()), date, m_zone);
    m_tasks->setTaskEditorDraft(std::move(draft));
}

// Removes the date entirely, so the editor map then reports no due date and an empty day.
void TasksScreenModel::clearDueDate()
{
    if (!isReady())
        return;
    TaskEditorDraft draft = m_tasks->taskEditorDraft();
    draft.dueDate.reset();
    m_tasks->setTaskEditorDraft(std::move(draft));
}

// Returns the new subtask's id so the caller can find its row, or an empty text without a context.
QString TasksScreenModel::addSubtask()
{
    if (!isReady())
        return {};
    return uppercaseUUIDString(m_tasks->addTaskEditorSubtask());
}

void TasksScreenModel::toggleSubtask(const QString &subtaskID)
{
    if (!isReady())
        return;
    if (const std::optional<QUuid> id = parsedID(subtaskID))
        m_tasks->toggleTaskEditorSubtask(*id);
}

void TasksScreenModel::deleteSubtask(const QString &subtaskID)
{
    if (!isReady())
        return;
    if (const std::optional<QUuid> id = parsedID(subtaskID))
        m_tasks->deleteTaskEditorSubtask(*id);
}

// The controller takes the title first and the id second, the reverse of the order here.
void TasksScreenModel::setSubtaskTitle(const QString &subtaskID, const QString &title)
{
    if (!isReady())
        return;
    if (const std::optional<QUuid> id = parsedID(subtaskID))
        m_tasks->updateTaskEditorSubtaskTitle(title, *id);
}

// Files go to the task being edited, which may differ from the selected one. A task still being
// created has no id to attach them to, so nothing is imported.
void TasksScreenModel::importEditorAttachments(const QList<QUrl> &urls)
{
    if (!isReady())
        return;
    const std::optional<TaskEditorContext> &context = m_tasks->taskEditorContext();
    if (context && context->editedID())
        m_tasks->importTaskAttachments(urls, *context->editedID());
}

} // namespace kavlo

// The type of the model property is complete only here.
#include "moc_TasksScreenModel.cpp"
