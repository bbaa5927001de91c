/*
 * Presents the task controller and the screen context to QML as values and row models, and passes
 * the user's actions back. Controller signals lead to refresh functions that rebuild a set of
 * values, compare it with the one held and emit one change signal when something differs. Actions
 * parse the id text or row number they get and call the controller or the context; they do not
 * touch the published values, which follow once the controller reports its change. Changes of the
 * context come in through contextChanged(), which sets the rows' members, zone and locale before
 * it hands on the tasks.
 */
#include "KavloFeatures/Tasks/View/TasksScreenState.h"

#include "KavloCore/Foundation/Uuid.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "KavloFeatures/Tasks/View/TaskDateText.h"

#include <chrono>

namespace kavlo {

namespace {

// QUuid::fromString() returns the null id for text it cannot read, so a null result is refused
// unless the trimmed text has 36 characters, the length of a UUID written without braces. The
// empty text that idText() gives for no id therefore comes back as no id.
std::optional<QUuid> parsedID(const QString &text)
{
    const QUuid id = QUuid::fromString(text);
    if (id.isNull() && text.trimmed().size() != 36)
        return std::nullopt;
    return id;
}

QString idText(const std::optional<QUuid> &id)
{
    return id ? uppercaseUUIDString(*id) : QString();
}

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

QVariantList pickerRows(const QList<TaskEditorPresenter::PickerRow> &rows)
{
    QVariantList list;
    for (const TaskEditorPresenter::PickerRow &row : rows)
        list.append(QVariantMap { { QStringLiteral("title"), row.title }, { QStringLiteral("tag"), idText(row.tag) } });
    return list;
}

// Tags are compared as optionals, so a draft without a choice matches the first row, whose tag is
// empty. A selection that has no row also gives 0: an assignee who is no longer a member shows as
// "Unassigned" while the draft still holds the id.
int pickerIndex(const QList<TaskEditorPresenter::PickerRow> &rows, const std::optional<QUuid> &selection)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).tag == selection)
            return int(i);
    }
    return 0;
}

// Rows follow the order of allCases, and caseIndex() and caseAt() count in that same order, so a
// row number sent to QML leads back to the same case.
template <typename E> QVariantList caseRows()
{
    QVariantList list;
    for (const E value : allCases<E>)
        list.append(
            QVariantMap { { QStringLiteral("title"), title(value) }, { QStringLiteral("value"), toRawValue(value) } });
    return list;
}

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

template <typename E> std::optional<E> caseAt(int row)
{
    // The range check has to come before the cast to size_t, which would turn -1 into a huge
    // index.
    if (row < 0 || row >= int(allCases<E>.size()))
        return std::nullopt;
    return allCases<E>[size_t(row)];
}

// The result says whether the member was replaced. Callers join results with |= and not ||,
// because || would stop at the first change and leave the later members stale.
template <typename T> bool assignIfChanged(T &member, const T &value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

} // namespace

TasksScreenState::TasksScreenState(TasksController &tasks, TasksScreenContext &context, QObject *parent)
    : TasksScreenState(tasks, context, QLocale(), QTimeZone::systemTimeZone(), parent)
{
}

TasksScreenState::TasksScreenState(
    TasksController &tasks, TasksScreenContext &context, QLocale locale, QTimeZone zone, QObject *parent)
    : QObject(parent)
    , m_tasks(tasks)
    , m_context(context)
    , m_locale(std::move(locale))
    , m_zone(std::move(zone))
{
    // Lane i belongs to case i of allCases, so m_laneRows needs a slot for each status. The
    // unique_ptr owns the model, while m_lanes carries a bare pointer to it for QML, good only as
    // long as that owner lives.
    size_t lane = 0;
    for (const TaskStatus status : allCases<TaskStatus>) {
        m_laneRows[lane] = std::make_unique<TaskLayoutRowModel>(status);
        m_lanes.append(QVariantMap { { QStringLiteral("title"), title(status) },
            { QStringLiteral("model"), QVariant::fromValue(static_cast<QObject *>(m_laneRows[lane].get())) } });
        ++lane;
    }

    connect(&m_tasks, &TasksController::tasksChanged, this, &TasksScreenState::tasksChanged);
    // Project changes take the same path as task changes because the calendar, the new task
    // action, the inspector's project row and the editor's picker all read the project list.
    connect(&m_tasks, &TasksController::projectsChanged, this, &TasksScreenState::tasksChanged);
    connect(&m_tasks, &TasksController::taskViewModeChanged, this, &TasksScreenState::viewModeChanged);
    connect(&m_tasks, &TasksController::selectedTaskIDChanged, this, [this] {
        refreshSelectedTask();
        refreshEditor();
    });
    connect(
        &m_tasks, &TasksController::selectedTaskSupplementalStateChanged, this, &TasksScreenState::refreshSupplemental);
    // The editor's state also decides m_isEditingSelectedTask, so the selected task is refreshed
    // along with the editor. A draft change, below, needs only the editor's values.
    connect(&m_tasks, &TasksController::taskEditorStateChanged, this, [this] {
        refreshSelectedTask();
        refreshEditor();
    });
    connect(&m_tasks, &TasksController::taskEditorDraftChanged, this, &TasksScreenState::refreshEditor);
    // Whether these models have rows decides between the loading, list and empty states, so the
    // signals that change the row count are followed here.
    for (QAbstractItemModel *rows :
        { m_tasks.selectedTaskAttachmentRowsModel(), m_tasks.selectedTaskActivityRowsModel() }) {
        connect(rows, &QAbstractItemModel::rowsInserted, this, &TasksScreenState::refreshSupplemental);
        connect(rows, &QAbstractItemModel::rowsRemoved, this, &TasksScreenState::refreshSupplemental);
        connect(rows, &QAbstractItemModel::modelReset, this, &TasksScreenState::refreshSupplemental);
    }

    // Fills everything once by hand, since the connections above report only later changes. The
    // lanes must exist by now, as contextChanged() reaches into each of them.
    contextChanged();
    refreshSupplemental();
}

TasksScreenState::~TasksScreenState() = default;

// Members, zone and locale go in before tasksChanged() hands over the tasks, so new rows have the
// right due and assignee texts at once.
void TasksScreenState::contextChanged()
{
    const MembersByID members = m_context.membersByID();
    m_listRows.setPresentation(members, m_zone, m_locale);
    for (const auto &lane : m_laneRows)
        lane->setPresentation(members, m_zone, m_locale);
    tasksChanged();
}

// Each lane gets the full list and keeps the tasks of its own status, so a task whose status
// changed leaves one lane and enters another in the same pass. The inspector and editor follow,
// since their task may have changed or gone.
void TasksScreenState::tasksChanged()
{
    const QList<Task> &tasks = m_tasks.tasks();
    m_listRows.setTasks(tasks);
    for (const auto &lane : m_laneRows)
        lane->setTasks(tasks);
    m_calendar.setTasks(tasks, m_tasks.projects(), m_zone, m_locale);
    refreshScreen();
    refreshSelectedTask();
    refreshEditor();
}

// All these values share screenChanged, which is sent at most once per call and after the last
// value is stored, so a listener never reads a half updated set.
void TasksScreenState::refreshScreen()
{
    bool changed = false;
    changed |= assignIfChanged(m_headerTitle, TasksScreenPresenter::headerTitle(m_context.selectedWorkspace()));
    changed |= assignIfChanged(m_hasTasks, !m_tasks.tasks().isEmpty());
    const bool mutation = m_context.supportsTaskMutation();
    changed |= assignIfChanged(m_supportsTaskMutation, mutation);
    const EmptyStateText empty = TasksScreenPresenter::emptyState(mutation);
    changed |= assignIfChanged(m_emptyState,
        QVariantMap { { QStringLiteral("title"), empty.title }, { QStringLiteral("detail"), empty.detail } });
    const ToolbarActionState newTask = TasksScreenPresenter::newTaskAction(mutation, !m_tasks.projects().isEmpty());
    changed |= assignIfChanged(m_newTaskAction,
        QVariantMap { { QStringLiteral("isEnabled"), newTask.isEnabled }, { QStringLiteral("help"), newTask.help } });
    changed |= assignIfChanged(m_canManageProjects, m_context.canManageProjects());
    // The pause is kept as a flag of its own, because a pause with an empty detail and no pause
    // give the same text.
    const std::optional<QString> pause = m_context.taskLiveUpdatesPauseDetail();
    changed |= assignIfChanged(m_isLiveUpdatesPaused, pause.has_value());
    changed |= assignIfChanged(m_liveUpdatesPauseDetail, pause.value_or(QString()));
    if (changed)
        emit screenChanged();
}

// With no task selected the map stays empty and editing stays false, so the end of a selection is
// published like any other change. The map is compared as a whole: one ticked subtask is enough to
// send selectedTaskChanged.
void TasksScreenState::refreshSelectedTask()
{
    QVariantMap map;
    bool editing = false;
    if (const std::optional<Task> task = m_tasks.selectedTask()) {
        const std::optional<Project> project = TasksScreenPresenter::project(*task, m_tasks.projects());
        QVariantList rows;
        for (const LabelledValue &row :
            TaskInspectorPresenter::rows(*task, project, m_context.membersByID(), m_zone, m_locale))
            rows.append(QVariantMap { { QStringLiteral("title"), row.title }, { QStringLiteral("value"), row.value } });
        QVariantList subtasks;
        for (const TaskSubtask &subtask : task->subtasks)
            subtasks.append(QVariantMap { { QStringLiteral("id"), uppercaseUUIDString(subtask.id()) },
                { QStringLiteral("title"), subtask.title }, { QStringLiteral("isDone"), subtask.isDone } });
        map = {
            { QStringLiteral("id"), uppercaseUUIDString(task->id()) },
            { QStringLiteral("title"), task->title },
            { QStringLiteral("detail"), task->detail },
            { QStringLiteral("rows"), rows },
            { QStringLiteral("subtasks"), subtasks },
            { QStringLiteral("hasSourceConversation"), task->sourceConversationID.has_value() },
            { QStringLiteral("canDelete"), m_tasks.canDeleteTask(*task) },
        };
        const std::optional<TaskEditorContext> &context = m_tasks.taskEditorContext();
        editing = TaskInspectorPresenter::isEditingCurrentTask(
            m_tasks.isInspectorTaskEditorPresented(), context ? context->editedID() : std::nullopt, task->id());
    }
    bool changed = assignIfChanged(m_selectedTask, map);
    changed |= assignIfChanged(m_isEditingSelectedTask, editing);
    if (changed)
        emit selectedTaskChanged();
}

// Three attachments during a reload give "list", none during a load give "loading", and none
// afterwards give "empty". The rows themselves are served by the models that attachments() and
// activity() return.
void TasksScreenState::refreshSupplemental()
{
    const bool hasAttachments = m_tasks.selectedTaskAttachmentRowsModel()->rowCount() > 0;
    const bool hasActivity = m_tasks.selectedTaskActivityRowsModel()->rowCount() > 0;
    const QVariantMap map {
        { QStringLiteral("attachmentsState"),
            sectionStateText(
                TaskInspectorPresenter::sectionState(m_tasks.isLoadingSelectedTaskAttachments(), hasAttachments)) },
        { QStringLiteral("attachmentsError"), m_tasks.selectedTaskAttachmentsErrorMessageText() },
        { QStringLiteral("isUploadingAttachments"), m_tasks.isUploadingSelectedTaskAttachments() },
        { QStringLiteral("activityState"),
            sectionStateText(
                TaskInspectorPresenter::sectionState(m_tasks.isLoadingSelectedTaskActivity(), hasActivity)) },
        { QStringLiteral("activityError"), m_tasks.selectedTaskActivityErrorMessageText() },
    };
    if (assignIfChanged(m_supplemental, map))
        emit supplementalChanged();
}

// The whole editor is published as one map, so a change in any entry sends all of it. Rows and
// selected index are taken from the same list, which keeps the index valid for the rows beside it.
void TasksScreenState::refreshEditor()
{
    const std::optional<TaskEditorContext> &context = m_tasks.taskEditorContext();
    const TaskEditorDraft &draft = m_tasks.taskEditorDraft();
    const std::optional<QUuid> editedID = context ? context->editedID() : std::nullopt;
    const std::optional<Task> editingTask = TaskEditorPresenter::editingTask(editedID, m_tasks.tasks());
    const QList<TaskEditorPresenter::PickerRow> projectRows
        = TaskEditorPresenter::projectRows(draft.projectID, m_tasks.projects());
    const QList<TaskEditorPresenter::PickerRow> assigneeRows = TaskEditorPresenter::assigneeRows(m_context.members());
    // The due day travels as plain numbers worked out in m_zone, so no date conversion in QML can
    // shift it. At UTC+2 a due time of 3 May 23:30 UTC falls on 4 May, so month is 5 and day is 4;
    // months count from 1, as setDueDay() expects. Without a due date the map is empty.
    QVariantMap due;
    if (draft.dueDate) {
        const QDate day = TaskDateText::localDay(*draft.dueDate, m_zone);
        due = { { QStringLiteral("year"), day.year() }, { QStringLiteral("month"), day.month() },
            { QStringLiteral("day"), day.day() } };
    }
    const QVariantMap map {
        { QStringLiteral("isOpen"), context.has_value() },
        { QStringLiteral("isSheetPresented"), m_tasks.isTaskEditorSheetPresented() },
        { QStringLiteral("heading"), TaskEditorPresenter::heading(m_tasks.isTaskEditorCreateMode()) },
        { QStringLiteral("isCreateMode"), m_tasks.isTaskEditorCreateMode() },
        { QStringLiteral("editedTaskId"), idText(editedID) },
        { QStringLiteral("title"), draft.title },
        { QStringLiteral("detail"), draft.detail },
        { QStringLiteral("projectRows"), pickerRows(projectRows) },
        { QStringLiteral("projectIndex"), pickerIndex(projectRows, draft.projectID) },
        { QStringLiteral("assigneeRows"), pickerRows(assigneeRows) },
        { QStringLiteral("assigneeIndex"), pickerIndex(assigneeRows, draft.assigneeID) },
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
        { QStringLiteral("errorMessage"), m_tasks.taskEditorErrorMessageText() },
        { QStringLiteral("hasError"), m_tasks.taskEditorErrorMessage().has_value() },
        { QStringLiteral("isSaving"), m_tasks.isSavingTaskEditor() },
        { QStringLiteral("isDeleting"), m_tasks.isDeletingTask() },
        { QStringLiteral("canSave"), m_tasks.canSaveTaskEditorChanges() },
        { QStringLiteral("canDeleteEditingTask"), editingTask && m_tasks.canDeleteTask(*editingTask) },
    };
    if (assignIfChanged(m_editor, map))
        emit editorChanged();
}

QString TasksScreenState::viewMode() const
{
    return m_tasks.taskViewModeRawValue();
}

void TasksScreenState::setViewMode(const QString &mode)
{
    m_tasks.setTaskViewModeRawValue(mode);
}

QAbstractItemModel *TasksScreenState::attachments() const
{
    return m_tasks.selectedTaskAttachmentRowsModel();
}

QAbstractItemModel *TasksScreenState::activity() const
{
    return m_tasks.selectedTaskActivityRowsModel();
}

bool TasksScreenState::isTaskEditorSheetPresented() const
{
    return m_tasks.isTaskEditorSheetPresented();
}

QAbstractItemModel *TasksScreenState::editorSubtasks() const
{
    return m_tasks.taskEditorSubtasksModel();
}

// Text that parsedID() refuses makes no call and reports nothing; the other actions that take an
// id behave the same way.
void TasksScreenState::selectTask(const QString &taskID)
{
    if (const std::optional<QUuid> id = parsedID(taskID))
        m_tasks.selectTask(*id);
}

void TasksScreenState::presentProjectManagementSheet()
{
    m_tasks.presentProjectManagementSheet();
}

void TasksScreenState::presentNewTaskEditorSheet()
{
    m_tasks.presentNewTaskEditorSheet();
}

void TasksScreenState::retryLiveUpdates()
{
    m_context.retryTaskLiveUpdates();
}

void TasksScreenState::beginInspectorTaskEditor(const QString &taskID)
{
    if (const std::optional<QUuid> id = parsedID(taskID))
        m_tasks.beginInspectorTaskEditor(*id);
}

void TasksScreenState::presentTaskEditorSheet(const QString &taskID)
{
    if (const std::optional<QUuid> id = parsedID(taskID))
        m_tasks.presentTaskEditorSheet(*id);
}

void TasksScreenState::advanceTask(const QString &taskID)
{
    if (const std::optional<QUuid> id = parsedID(taskID))
        m_tasks.advanceTask(*id);
}

void TasksScreenState::deleteTask(const QString &taskID)
{
    if (const std::optional<QUuid> id = parsedID(taskID))
        m_tasks.deleteTask(*id);
}

void TasksScreenState::openTaskSource(const QString &taskID)
{
    if (const std::optional<QUuid> id = parsedID(taskID))
        m_context.openTaskSource(*id);
}

void TasksScreenState::importTaskAttachments(const QList<QUrl> &urls, const QString &taskID)
{
    if (const std::optional<QUuid> id = parsedID(taskID))
        m_tasks.importTaskAttachments(urls, *id);
}

void TasksScreenState::reportAttachmentImportFailure(const QString &description)
{
    m_context.showToast(ToastState::after(
        QStringLiteral("Attachment import failed"), description, QStringLiteral("paperclip"), std::chrono::seconds(6)));
}

// Looks only among the attachments of the selected task, so an id left over from an earlier
// selection finds nothing, and the download or open that asked for it does nothing.
std::optional<TaskAttachment> TasksScreenState::attachment(const QString &attachmentID) const
{
    const std::optional<QUuid> id = parsedID(attachmentID);
    if (!id)
        return std::nullopt;
    for (const TaskRenderedAttachment &row : m_tasks.selectedTaskRenderedAttachments()) {
        // A file that has not finished syncing has nothing to fetch; its row is disabled anyway.
        if (row.id == *id && row.canOpen)
            return row.attachment;
    }
    return std::nullopt;
}

void TasksScreenState::downloadAttachment(const QString &attachmentID)
{
    if (const std::optional<TaskAttachment> found = attachment(attachmentID))
        m_context.downloadAttachment(*found);
}

void TasksScreenState::openAttachment(const QString &attachmentID)
{
    if (const std::optional<TaskAttachment> found = attachment(attachmentID))
        m_context.openAttachment(*found);
}

void TasksScreenState::cancelTaskEditor()
{
    m_tasks.cancelTaskEditor();
}

void TasksScreenState::saveTaskEditorChanges()
{
    // Return reaches here too; it does nothing while Save is disabled.
    if (m_tasks.canSaveTaskEditorChanges())
        m_tasks.saveTaskEditorChanges();
}

// The edited id is looked up in the current tasks first, so nothing is deleted for a new task or
// for one that left the list while its editor was open.
void TasksScreenState::deleteEditingTask()
{
    const std::optional<TaskEditorContext> &context = m_tasks.taskEditorContext();
    const std::optional<Task> task
        = TaskEditorPresenter::editingTask(context ? context->editedID() : std::nullopt, m_tasks.tasks());
    if (task)
        m_tasks.deleteTask(task->id());
}

// Text equal to the draft's is dropped, so a field that echoes the title it was just given by
// refreshEditor() does not set the draft again.
void TasksScreenState::setDraftTitle(const QString &title)
{
    if (title != m_tasks.taskEditorDraft().title)
        m_tasks.setTaskEditorTitle(title);
}

void TasksScreenState::setDraftDetail(const QString &detail)
{
    if (detail != m_tasks.taskEditorDraft().detail)
        m_tasks.setTaskEditorDetail(detail);
}

// The rows are rebuilt from the current draft and projects so that the row number means what
// refreshEditor() published. With projects A and B and an unlisted draft project, row 2 picks A;
// "Unknown Project" then drops out and A becomes row 1. Row 0 has no id and clears the project.
void TasksScreenState::chooseDraftProject(int row)
{
    const QList<TaskEditorPresenter::PickerRow> rows
        = TaskEditorPresenter::projectRows(m_tasks.taskEditorDraft().projectID, m_tasks.projects());
    if (row < 0 || row >= rows.size())
        return;
    // The draft is copied, changed in one field and set as a whole, which leaves the user's other
    // entries as they were.
    TaskEditorDraft draft = m_tasks.taskEditorDraft();
    draft.projectID = rows.at(row).tag;
    m_tasks.setTaskEditorDraft(std::move(draft));
}

void TasksScreenState::chooseDraftAssignee(int row)
{
    const QList<TaskEditorPresenter::PickerRow> rows = TaskEditorPresenter::assigneeRows(m_context.members());
    if (row < 0 || row >= rows.size())
        return;
    TaskEditorDraft draft = m_tasks.taskEditorDraft();
    draft.assigneeID = rows.at(row).tag;
    m_tasks.setTaskEditorDraft(std::move(draft));
}

// A row outside the list of cases, such as the -1 of a combo box with no selection, leaves the
// draft alone.
void TasksScreenState::chooseDraftStatus(int row)
{
    if (const std::optional<TaskStatus> status = caseAt<TaskStatus>(row)) {
        TaskEditorDraft draft = m_tasks.taskEditorDraft();
        draft.status = *status;
        m_tasks.setTaskEditorDraft(std::move(draft));
    }
}

void TasksScreenState::chooseDraftPriority(int row)
{
    if (const std::optional<TaskPriority> priority = caseAt<TaskPriority>(row)) {
        TaskEditorDraft draft = m_tasks.taskEditorDraft();
        draft.priority = *priority;
        m_tasks.setTaskEditorDraft(std::move(draft));
    }
}

// Today is taken from the context's clock and begins in m_zone; a time of day the draft already
// had is replaced by that start of day.
void TasksScreenState::setDueDateToday()
{
    TaskEditorDraft draft = m_tasks.taskEditorDraft();
    draft.dueDate = TaskDateText::startOfToday(m_context.now(), m_zone);
    m_tasks.setTaskEditorDraft(std::move(draft));
}

// QDate rejects days the calendar lacks, so 31 April leaves the draft unchanged. For a due time of
// 3 May 14:30 in m_zone, picking the 9th gives 9 May 14:30.
void TasksScreenState::setDueDay(int year, int month, int day)
{
    const QDate date(year, month, day);
    if (!date.isValid())
        return;
    TaskEditorDraft draft = m_tasks.taskEditorDraft();
    // Without a due date the picker shows today at the current time; a pick keeps that time.
    draft.dueDate = TaskDateText::replacingDay(draft.dueDate.value_or(m_context.now()), date, m_zone);
    m_tasks.setTaskEditorDraft(std::move(draft));
}

void TasksScreenState::clearDueDate()
{
    TaskEditorDraft draft = m_tasks.taskEditorDraft();
    draft.dueDate.reset();
    m_tasks.setTaskEditorDraft(std::move(draft));
}

void TasksScreenState::addSubtask()
{
    m_tasks.addTaskEditorSubtask();
}

void TasksScreenState::toggleSubtask(const QString &subtaskID)
{
    if (const std::optional<QUuid> id = parsedID(subtaskID))
        m_tasks.toggleTaskEditorSubtask(*id);
}

void TasksScreenState::deleteSubtask(const QString &subtaskID)
{
    if (const std::optional<QUuid> id = parsedID(subtaskID))
        m_tasks.deleteTaskEditorSubtask(*id);
}

void TasksScreenState::setSubtaskTitle(const QString &subtaskID, const QString &title)
{
    if (const std::optional<QUuid> id = parsedID(subtaskID))
        m_tasks.updateTaskEditorSubtaskTitle(title, *id);
}

// A new task has no id to attach files to, so the files are ignored unless a stored task is being
// edited.
void TasksScreenState::importEditorAttachments(const QList<QUrl> &urls)
{
    const std::optional<TaskEditorContext> &context = m_tasks.taskEditorContext();
    if (context && context->editedID())
        m_tasks.importTaskAttachments(urls, *context->editedID());
}

} // namespace kavlo
