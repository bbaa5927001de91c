#pragma once
//! The model's task side: the task and project editors, the task and project lists, saving,
//! deleting and advancing tasks, the selected task with its attachments and activity, attachment
//! uploads, the inspector's rows and the dashboard's task lists.

#include "KavloCore/Async/Clock.h"
#include "KavloCore/Async/TaskScope.h"
#include "KavloCore/Domain/Message.h"
#include "KavloCore/Domain/Project.h"
#include "KavloCore/Domain/Task.h"
#include "KavloCore/Domain/TaskActivityEntry.h"
#include "KavloCore/Domain/TaskAttachment.h"
#include "KavloCore/Domain/TaskEvent.h"
#include "KavloCore/Foundation/KavloError.h"
#include "KavloFeatures/Tasks/Model/ProjectListModel.h"
#include "KavloFeatures/Tasks/Model/TaskDetailRowModels.h"
#include "KavloFeatures/Tasks/Model/TaskEditorErrors.h"
#include "KavloFeatures/Tasks/Model/TaskEditorTypes.h"
#include "KavloFeatures/Tasks/Model/TaskListModel.h"
#include "KavloFeatures/Tasks/Model/TaskRenderedRows.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QLocale>
#include <QObject>
#include <QSet>
#include <QTimeZone>
#include <QUrl>

#include <functional>
#include <optional>

namespace kavlo {

class TasksHost;

// Late answers: the task and project editor saves and the project catalog remember the workspace
// they started for and apply an answer only while it is still selected; the selected task's
// attachments and activity carry a generation. A task returned by the backend is applied only while
// its own workspace is the selected one, so a late answer never puts another workspace's task here.
class TasksController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *tasks READ tasksModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel *projects READ projectsModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel *taskEditorSubtasks READ taskEditorSubtasksModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel *selectedTaskRenderedAttachments READ selectedTaskAttachmentRowsModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel *selectedTaskRenderedActivityEntries READ selectedTaskActivityRowsModel CONSTANT)
    Q_PROPERTY(QString taskViewMode READ taskViewModeRawValue WRITE setTaskViewModeRawValue NOTIFY taskViewModeChanged)
    Q_PROPERTY(bool isTaskEditorSheetPresented READ isTaskEditorSheetPresented NOTIFY taskEditorStateChanged)
    Q_PROPERTY(bool isInspectorTaskEditorPresented READ isInspectorTaskEditorPresented NOTIFY taskEditorStateChanged)
    Q_PROPERTY(bool isTaskEditorCreateMode READ isTaskEditorCreateMode NOTIFY taskEditorStateChanged)
    Q_PROPERTY(QString taskEditorErrorMessage READ taskEditorErrorMessageText NOTIFY taskEditorStateChanged)
    Q_PROPERTY(bool isSavingTaskEditor READ isSavingTaskEditor NOTIFY taskEditorStateChanged)
    Q_PROPERTY(bool isDeletingTask READ isDeletingTask NOTIFY taskEditorStateChanged)
    Q_PROPERTY(bool canSaveTaskEditorChanges READ canSaveTaskEditorChanges NOTIFY taskEditorDraftChanged)
    Q_PROPERTY(
        bool isProjectManagementSheetPresented READ isProjectManagementSheetPresented NOTIFY projectEditorStateChanged)
    Q_PROPERTY(bool isProjectEditorCreateMode READ isProjectEditorCreateMode NOTIFY projectEditorStateChanged)
    Q_PROPERTY(QString projectEditorErrorMessage READ projectEditorErrorMessageText NOTIFY projectEditorStateChanged)
    Q_PROPERTY(bool isSavingProjectEditor READ isSavingProjectEditor NOTIFY projectEditorStateChanged)
    Q_PROPERTY(bool isDeletingProject READ isDeletingProject NOTIFY projectEditorStateChanged)
    Q_PROPERTY(bool canSubmitProjectEditorChanges READ canSubmitProjectEditorChanges NOTIFY projectEditorDraftChanged)
    Q_PROPERTY(bool isLoadingSelectedTaskAttachments READ isLoadingSelectedTaskAttachments NOTIFY
            selectedTaskSupplementalStateChanged)
    Q_PROPERTY(bool isLoadingSelectedTaskActivity READ isLoadingSelectedTaskActivity NOTIFY
            selectedTaskSupplementalStateChanged)
    Q_PROPERTY(bool isUploadingSelectedTaskAttachments READ isUploadingSelectedTaskAttachments NOTIFY
            selectedTaskSupplementalStateChanged)
    Q_PROPERTY(QString selectedTaskAttachmentsErrorMessage READ selectedTaskAttachmentsErrorMessageText NOTIFY
            selectedTaskSupplementalStateChanged)
    Q_PROPERTY(QString selectedTaskActivityErrorMessage READ selectedTaskActivityErrorMessageText NOTIFY
            selectedTaskSupplementalStateChanged)
    Q_PROPERTY(int openTaskCount READ openTaskCount NOTIFY tasksChanged)
    Q_PROPERTY(int dueSoonTaskCount READ dueSoonTaskCount NOTIFY tasksChanged)
    Q_PROPERTY(bool allTasksDone READ allTasksDone NOTIFY tasksChanged)

public:
    //! The activity log asks for at most this many entries.
    static constexpr int taskActivityLimit = 50;

    TasksController(TasksHost &host, const Clock &clock, QObject *parent = nullptr);
    //! With the locale and time zone the activity times and the due-soon limit use.
    TasksController(TasksHost &host, const Clock &clock, QLocale locale, QTimeZone timeZone, QObject *parent = nullptr);
    ~TasksController() override;

    // ---- Lists
    [[nodiscard]] const QList<Task> &tasks() const { return m_tasks.values(); }
    [[nodiscard]] const QList<Project> &projects() const { return m_projects.values(); }
    [[nodiscard]] QAbstractItemModel *tasksModel() { return &m_tasks; }
    [[nodiscard]] QAbstractItemModel *projectsModel() { return &m_projects; }
    [[nodiscard]] std::optional<Task> task(const QUuid &taskID) const;
    //! Every task of the list by id, rebuilt after each change.
    [[nodiscard]] const QHash<QUuid, Task> &tasksByID() const { return m_tasksByID; }
    //! The task a message links to: its linked task id first, then a task made from the message.
    [[nodiscard]] std::optional<Task> linkedTask(const Message &message) const;
    //! The task that represents a message several tasks may have been made from: an open one
    //! before a done one, then the latest update, then the smaller id (`TaskRules::linksBefore`).
    [[nodiscard]] std::optional<Task> taskBySourceMessageID(const QUuid &messageID) const;
    //! That task for every message a task was made from, kept with `tasksByID`.
    [[nodiscard]] const QHash<QUuid, Task> &taskBySourceMessageIndex() const { return m_taskBySourceMessageID; }
    //! What the list changed since the last call: the tasks put, replaced or removed, and the
    //! messages those were made from, before and after; `everything` after a list was installed or
    //! emptied (and at first), when any task may have.
    struct TaskListChanges {
        bool everything = false;
        QSet<QUuid> taskIDs;
        QSet<QUuid> sourceMessageIDs;
    };
    [[nodiscard]] TaskListChanges takeTaskListChanges();

    // Snapshot installation and resets run by the model's workspace loading.
    //! Installs a workspace's tasks in the backend's order, repairs the selection (kept when listed,
    //! else the first task) and reloads the selected task's attachments and activity. `isFetched`:
    //! they are the workspace's tasks as fetched from the backend, not an empty list standing in for
    //! tasks still to come.
    void installTasks(QList<Task> tasks, bool isFetched = true);
    //! The tasks as the list shows them, for the task stream to begin from; none while the list
    //! does not hold the workspace's tasks as read.
    [[nodiscard]] std::optional<QList<Task>> streamBaseline() const;
    //! Installs a workspace's projects in presentation order and repairs both editors.
    void installProjects(QList<Project> projects);
    //! Closes and empties both editors and the project sheet (the view mode stays).
    void resetEditors();
    //! Empties every list, the selection and the editors.
    void clearWorkspaceCollections();

    // ---- Task editor
    [[nodiscard]] TaskViewMode taskViewMode() const { return m_viewMode; }
    void setTaskViewMode(TaskViewMode mode);
    [[nodiscard]] QString taskViewModeRawValue() const { return toRawValue(m_viewMode); }
    void setTaskViewModeRawValue(const QString &rawValue);
    [[nodiscard]] bool isTaskEditorSheetPresented() const { return m_isTaskEditorSheetPresented; }
    [[nodiscard]] bool isInspectorTaskEditorPresented() const { return m_isInspectorTaskEditorPresented; }
    [[nodiscard]] const std::optional<TaskEditorContext> &taskEditorContext() const { return m_taskEditorContext; }
    [[nodiscard]] const TaskEditorDraft &taskEditorDraft() const { return m_taskEditorDraft; }
    //! The screens write the draft's fields; subtask lines go through the subtask operations. Each is
    //! the user's edit: a draft that changes takes the editor's error line with it, as the line spoke
    //! of the draft as it was.
    void setTaskEditorDraft(TaskEditorDraft draft);
    Q_INVOKABLE void setTaskEditorTitle(const QString &title);
    Q_INVOKABLE void setTaskEditorDetail(const QString &detail);
    [[nodiscard]] QAbstractItemModel *taskEditorSubtasksModel() { return &m_subtaskLines; }
    [[nodiscard]] const std::optional<QString> &taskEditorErrorMessage() const { return m_taskEditorErrorMessage; }
    [[nodiscard]] QString taskEditorErrorMessageText() const { return m_taskEditorErrorMessage.value_or(QString()); }
    [[nodiscard]] bool isSavingTaskEditor() const { return m_isSavingTaskEditor; }
    [[nodiscard]] bool isDeletingTask() const { return m_isDeletingTask; }
    [[nodiscard]] bool isTaskEditorCreateMode() const;
    [[nodiscard]] bool canSaveTaskEditorChanges() const;
    [[nodiscard]] bool canDeleteTask(const Task &task) const;
    [[nodiscard]] bool canCreateTaskFromMessage() const;

    Q_INVOKABLE void triggerNewTaskShortcut();
    Q_INVOKABLE void navigateToTasks();
    Q_INVOKABLE void presentNewTaskEditorSheet();
    void presentTaskEditorFromMessage(const QUuid &messageID);
    void presentTaskEditorSheet(const QUuid &taskID);
    void beginInspectorTaskEditor(const QUuid &taskID);
    Q_INVOKABLE void cancelTaskEditor();
    //! Adds an empty subtask line at the end of the draft; its id, for the view to put the keys in it.
    Q_INVOKABLE QUuid addTaskEditorSubtask();
    void updateTaskEditorSubtaskTitle(const QString &title, const QUuid &subtaskID);
    void toggleTaskEditorSubtask(const QUuid &subtaskID);
    void deleteTaskEditorSubtask(const QUuid &subtaskID);
    [[nodiscard]] static TaskEditorDraft makeTaskEditorDraft(const Task &task);
    void normalizeTaskEditorProjectSelection(const std::optional<QUuid> &preferredProjectID);

    // ---- Projects
    [[nodiscard]] bool isProjectManagementSheetPresented() const { return m_isProjectManagementSheetPresented; }
    [[nodiscard]] const std::optional<ProjectEditorContext> &projectEditorContext() const
    {
        return m_projectEditorContext;
    }
    [[nodiscard]] const ProjectEditorDraft &projectEditorDraft() const { return m_projectEditorDraft; }
    //! The sheet's edit of the draft: a change takes the editor's error line with it.
    void setProjectEditorDraft(ProjectEditorDraft draft);
    [[nodiscard]] const std::optional<QString> &projectEditorErrorMessage() const
    {
        return m_projectEditorErrorMessage;
    }
    [[nodiscard]] QString projectEditorErrorMessageText() const
    {
        return m_projectEditorErrorMessage.value_or(QString());
    }
    [[nodiscard]] bool isSavingProjectEditor() const { return m_isSavingProjectEditor; }
    [[nodiscard]] bool isDeletingProject() const { return m_isDeletingProject; }
    [[nodiscard]] bool isProjectEditorCreateMode() const;
    [[nodiscard]] bool canSubmitProjectEditorChanges() const;

    Q_INVOKABLE void presentProjectManagementSheet();
    Q_INVOKABLE void dismissProjectManagementSheet();
    Q_INVOKABLE void cancelProjectEditor();
    Q_INVOKABLE void refreshTaskProjectCatalog();
    Q_INVOKABLE void beginCreatingProject();
    void beginEditingProject(const QUuid &projectID);
    Q_INVOKABLE void saveProjectEditorChanges();
    void deleteProject(const QUuid &projectID);
    void refreshProjectsForCurrentWorkspaceIfPossible(const std::optional<QUuid> &preferredProjectID);
    //! Reloads the open workspace's projects; a failure changes nothing.
    QCoro::Task<void> refreshProjectsForCurrentWorkspace(std::optional<QUuid> preferredProjectID);
    void upsertProjectLocally(const Project &project);
    void removeProjectLocally(const QUuid &projectID);
    void sortProjectsForPresentation();
    void normalizeProjectEditorSelection(const std::optional<QUuid> &preferredProjectID);

    // ---- Saving, deleting, advancing
    Q_INVOKABLE void saveTaskEditorChanges();
    void deleteTask(const QUuid &taskID);
    void advanceTask(const QUuid &taskID);
    Q_INVOKABLE void advanceSelectedTask();
    //! Puts a task into the list (replacing or adding), in presentation order. A task of another
    //! workspace than the selected one is not applied.
    void upsertTaskLocally(const Task &task);
    void removeTaskLocally(const QUuid &taskID);
    //! One event of the open workspace's task stream: an upsert puts its task in the list (a task
    //! of another workspace is dropped), reloads the project catalog for a project it has never
    //! seen and refreshes the selected task's attachments and activity when it is that task; a
    //! removal removes a listed task.
    void applyTaskEvent(const TaskEvent &event);
    void applyTaskProjectSelectionRecoveryMessage(const TaskEditorContext &context, const QUuid &attemptedProjectID);
    //! Rebuilds both indexes from the whole list.
    void rebuildTaskIndex();
    //! Puts the list in presentation order: due date (dated first), latest update, id text.
    void sortTasksForPresentation();

    // ---- Selection
    [[nodiscard]] const std::optional<QUuid> &selectedTaskID() const { return m_selectedTaskID; }
    //! Every change of the value reloads the selected task's attachments and activity.
    void setSelectedTaskID(std::optional<QUuid> taskID);
    void selectTask(const QUuid &taskID);
    void handleSelectedTaskIDChange(const std::optional<QUuid> &previousTaskID, const std::optional<QUuid> &nextTaskID);
    void refreshSelectedTaskSupplementalData(bool clearExisting);
    void clearSelectedTaskSupplementalData();
    [[nodiscard]] bool isSelectedTaskSupplementalRequestCurrent(
        int generation, const QUuid &taskID, const QUuid &workspaceID) const;
    [[nodiscard]] int selectedTaskSupplementalLoadGeneration() const { return m_supplementalGeneration; }
    [[nodiscard]] const QList<TaskAttachment> &selectedTaskAttachments() const { return m_selectedTaskAttachments; }
    [[nodiscard]] const QList<TaskActivityEntry> &selectedTaskActivityEntries() const
    {
        return m_selectedTaskActivityEntries;
    }
    [[nodiscard]] bool isLoadingSelectedTaskAttachments() const { return m_isLoadingAttachments; }
    [[nodiscard]] bool isLoadingSelectedTaskActivity() const { return m_isLoadingActivity; }
    [[nodiscard]] const std::optional<QString> &selectedTaskAttachmentsErrorMessage() const
    {
        return m_attachmentsErrorMessage;
    }
    [[nodiscard]] QString selectedTaskAttachmentsErrorMessageText() const
    {
        return m_attachmentsErrorMessage.value_or(QString());
    }
    [[nodiscard]] const std::optional<QString> &selectedTaskActivityErrorMessage() const
    {
        return m_activityErrorMessage;
    }
    [[nodiscard]] QString selectedTaskActivityErrorMessageText() const
    {
        return m_activityErrorMessage.value_or(QString());
    }

    // ---- Attachments
    //! An import started while its task was selected is still running for the task selected now.
    [[nodiscard]] bool isUploadingSelectedTaskAttachments() const;
    void importSelectedTaskAttachments(const QList<QUrl> &urls);
    void importTaskAttachments(const QList<QUrl> &urls, const QUuid &taskID);

    // ---- Detail rows
    [[nodiscard]] std::optional<Task> selectedTask() const;
    [[nodiscard]] const QList<TaskRenderedAttachment> &selectedTaskRenderedAttachments() const
    {
        return m_attachmentRows.values();
    }
    [[nodiscard]] const QList<TaskRenderedActivityEntry> &selectedTaskRenderedActivityEntries() const
    {
        return m_activityRows.values();
    }
    [[nodiscard]] QAbstractItemModel *selectedTaskAttachmentRowsModel() { return &m_attachmentRows; }
    [[nodiscard]] QAbstractItemModel *selectedTaskActivityRowsModel() { return &m_activityRows; }
    //! Member names changed: the activity rows name their actors again.
    void memberDirectoryChanged();

    // ---- The figures the sidebar and the dashboard show (TaskRules' rules over `tasks`), read
    // on each call
    [[nodiscard]] QList<Task> activeTasks() const;
    [[nodiscard]] QList<Task> upcomingTasks() const;
    [[nodiscard]] bool allTasksDone() const;
    [[nodiscard]] std::optional<Timestamp> earliestDueTaskDate() const;
    [[nodiscard]] int openTaskCount() const;
    //! Open tasks due within two calendar days from now, overdue ones included; read on each call.
    [[nodiscard]] int dueSoonTaskCount() const;

signals:
    void tasksChanged();
    void projectsChanged();
    void taskViewModeChanged();
    void taskEditorStateChanged();
    void taskEditorDraftChanged();
    void projectEditorStateChanged();
    void projectEditorDraftChanged();
    void selectedTaskIDChanged();
    void selectedTaskSupplementalStateChanged();

private:
    void openTaskEditor(TaskEditorContext context, TaskEditorDraft draft, bool asSheet);
    //! Opens the editor on a listed task, in the sheet or in the inspector, and selects the task.
    void editTask(const QUuid &taskID, bool asSheet);
    void setTaskEditorPresentation(bool sheet, bool inspector);
    void setTaskEditorContext(std::optional<TaskEditorContext> context);
    //! The draft as the editor opens or the projects change it (no edit of the user's): the error
    //! line stays. Returns whether the draft changed.
    bool replaceTaskEditorDraft(TaskEditorDraft draft);
    bool replaceProjectEditorDraft(ProjectEditorDraft draft);
    void setTaskEditorErrorMessage(std::optional<QString> message);
    void setSavingTaskEditor(bool value);
    void setDeletingTask(bool value);
    void setProjectEditorContext(std::optional<ProjectEditorContext> context);
    void fillProjectEditorDraft(const Project &project);
    void setProjectEditorErrorMessage(std::optional<QString> message);
    void setSavingProjectEditor(bool value);
    void setDeletingProject(bool value);
    void setProjectManagementSheetPresented(bool value);
    void setProjects(QList<Project> projects);
    //! One task was put, replaced or removed (`before` is what the list held, `after` what it holds
    //! now): the indexes and the change log follow, then the change is announced.
    void taskDidChange(const std::optional<Task> &before, const std::optional<Task> &after);
    //! The task the index names for a source message, found again among the tasks made from it.
    void reindexSourceMessage(const QUuid &messageID);
    void setSelectedTaskAttachments(QList<TaskAttachment> attachments);
    void setSelectedTaskActivityEntries(QList<TaskActivityEntry> entries);
    void setSupplementalFlags(bool loadingAttachments, bool loadingActivity);
    void setAttachmentsErrorMessage(std::optional<QString> message);
    void setActivityErrorMessage(std::optional<QString> message);
    //! Records an import that raises the upload flag of its task; ended by endAttachmentImport.
    [[nodiscard]] quint64 beginAttachmentImport(const QUuid &taskID);
    void endAttachmentImport(const QUuid &taskID, quint64 importID);
    //! Runs `change`, then tells observers when the upload flag read differently before it.
    template <typename Change> void updatingUploadFlag(Change change);
    void rebuildActivityRows();
    void repairSelectionAfterInstall();
    [[nodiscard]] const Project *project(const QUuid &projectID) const;
    //! For a mutation started while `workspaceID` was open: whether it still is. An answer for a
    //! workspace the user has left is dropped, and its busy flag is left to the workspace reset.
    [[nodiscard]] static std::function<bool(const TasksController &)> isOpen(QUuid workspaceID);

    TasksHost &m_host;
    const Clock &m_clock;
    QLocale m_locale;
    QTimeZone m_timeZone;

    TaskListModel m_tasks;
    QHash<QUuid, Task> m_tasksByID;
    QHash<QUuid, Task> m_taskBySourceMessageID;
    TaskListChanges m_changes { true, {}, {} };
    ProjectListModel m_projects;

    TaskViewMode m_viewMode = TaskViewMode::board;
    bool m_isTaskEditorSheetPresented = false;
    //! The list holds the workspace's tasks as fetched (and what the stream told since).
    bool m_tasksAreFetched = false;
    bool m_isInspectorTaskEditorPresented = false;
    std::optional<TaskEditorContext> m_taskEditorContext;
    TaskEditorDraft m_taskEditorDraft;
    SubtaskLinesModel m_subtaskLines;
    std::optional<QString> m_taskEditorErrorMessage;
    bool m_isSavingTaskEditor = false;
    bool m_isDeletingTask = false;

    bool m_isProjectManagementSheetPresented = false;
    std::optional<ProjectEditorContext> m_projectEditorContext;
    ProjectEditorDraft m_projectEditorDraft = ProjectEditorDraft::empty();
    // The draft as it was last filled from a stored project: a catalog reload refills only a draft
    // the user has not edited since.
    std::optional<ProjectEditorDraft> m_projectEditorDraftAsFilled;
    std::optional<QString> m_projectEditorErrorMessage;
    bool m_isSavingProjectEditor = false;
    bool m_isDeletingProject = false;

    std::optional<QUuid> m_selectedTaskID;
    QList<TaskAttachment> m_selectedTaskAttachments;
    QList<TaskActivityEntry> m_selectedTaskActivityEntries;
    bool m_isLoadingAttachments = false;
    bool m_isLoadingActivity = false;
    std::optional<QString> m_attachmentsErrorMessage;
    std::optional<QString> m_activityErrorMessage;
    int m_supplementalGeneration = 0;
    // The imports that raise the upload flag, per task: the flag belongs to the task being
    // imported into, so it shows only while that task is the selected one.
    QHash<QUuid, QSet<quint64>> m_attachmentImportsByTaskID;
    quint64 m_lastAttachmentImportID = 0;
    TaskAttachmentRowsModel m_attachmentRows;
    TaskActivityRowsModel m_activityRows;

    TaskScope m_jobs; // last: cancelled before the members its jobs use
};

} // namespace kavlo
