// Saving, deleting and advancing tasks, and the local changes of the task list.

#include "KavloCore/Foundation/FailureDescription.h"
#include "KavloCore/Services/TaskRepository.h"
#include "KavloFeatures/AppModel/Tasks/TaskRules.h"
#include "KavloFeatures/AppModel/Tasks/TasksController.h"
#include "KavloFeatures/AppModel/Tasks/TasksHost.h"

#include <QPointer>

namespace kavlo {

using namespace std::chrono_literals;

void TasksController::upsertTaskLocally(const Task &task)
{
    // A task answered or announced after the user opened another workspace belongs to that other
    // workspace; putting it here would show it in the wrong list.
    if (m_host.selectedWorkspaceID() != task.workspaceID())
        return;
    m_tasks.upsert(task);
    tasksDidChange();
}

// Drops the task and repairs what pointed at it. If B is selected in A, B and B is removed, the
// selection moves to A, and with no task left it becomes empty. A selection on another task is
// untouched.
void TasksController::removeTaskLocally(const QUuid &taskID)
{
    // Must come before the selection is repaired, or the first task could be the one being
    // removed.
    m_tasks.remove(taskID);
    if (m_selectedTaskID == taskID)
        setSelectedTaskID(m_tasks.size() > 0 ? std::optional<QUuid>(m_tasks.at(0).id()) : std::nullopt);
    if (m_taskEditorContext && m_taskEditorContext->editedID() == taskID)
        cancelTaskEditor();
    // Called last, when the selection and the editor no longer refer to the removed task.
    tasksDidChange();
}

// Meant to run after the catalog has been reloaded. By then the draft's project may differ from
// the one that was attempted, so both are passed to choose the text.
void TasksController::applyTaskProjectSelectionRecoveryMessage(
    const TaskEditorContext &context, const QUuid &attemptedProjectID)
{
    setTaskEditorErrorMessage(TaskRules::projectSelectionRecoveryMessage(
        context, m_taskEditorDraft.projectID, attemptedProjectID, m_projects.values()));
}

// Checks the draft and then creates or updates the task in a job. The title is checked before the
// project, so with both missing only the title error appears. The editor closes on success, while
// a failure leaves it open with the draft intact.
void TasksController::saveTaskEditorChanges()
{
    if (m_host.appPhase() != KavloAppPhase::ready || !m_host.supportsTaskMutation())
        return;
    const std::optional<QUuid> workspaceID = m_host.selectedWorkspaceID();
    if (!workspaceID || !m_taskEditorContext)
        return;
    const QString title = m_taskEditorDraft.title.trimmed();
    if (title.isEmpty()) {
        setTaskEditorErrorMessage(TaskEditorMutationError(TaskEditorMutationError::Kind::titleRequired).description());
        return;
    }
    if (!m_taskEditorDraft.projectID) {
        setTaskEditorErrorMessage(
            TaskEditorMutationError(TaskEditorMutationError::Kind::projectRequired).description());
        return;
    }
    QList<TaskSubtask> subtasks;
    // Blank lines are dropped and the others trimmed: "Buy", " " and "Ship " give the two subtasks
    // "Buy" and "Ship". Each keeps its ID and done state. The const view keeps the loop from
    // detaching the shared list.
    for (const TaskEditorSubtaskDraft &line : std::as_const(m_taskEditorDraft.subtasks)) {
        const QString lineTitle = line.title.trimmed();
        if (!lineTitle.isEmpty())
            subtasks.append(TaskSubtask(line.id, lineTitle, line.isDone));
    }
    setSavingTaskEditor(true);
    setTaskEditorErrorMessage(std::nullopt);

    QPointer<TasksController> self(this);
    const std::shared_ptr<TaskRepository> repository = m_host.taskRepository();
    // Context, project and draft are copied so that the request and the later messages refer to
    // what was submitted, even if the editor changes meanwhile.
    const TaskEditorContext context = *m_taskEditorContext;
    const QUuid projectID = *m_taskEditorDraft.projectID;
    const TaskEditorDraft draft = m_taskEditorDraft;
    m_jobs.start([self, repository, workspaceID = *workspaceID, context, projectID, title, draft, subtasks](
                     std::stop_token) -> QCoro::Task<void> {
        std::optional<Task> stored;
        std::exception_ptr failure;
        try {
            if (context.isCreate()) {
                const TaskDraft newTask(workspaceID, projectID, title, draft.detail.trimmed(), draft.assigneeID,
                    draft.dueDate, draft.priority, draft.status, subtasks, draft.sourceConversationID,
                    draft.sourceMessageID);
                stored = co_await repository->createTask(newTask);
            } else {
                // Looked up when the job runs, since the task may have been removed from the list.
                // The error thrown here is handled below like a failed request.
                const std::optional<Task> local = self ? self->task(*context.editedID()) : std::nullopt;
                if (!local)
                    throw TaskEditorMutationError(TaskEditorMutationError::Kind::taskNotFound);
                // Starting from the local task keeps the fields that the editor does not set.
                Task changed = *local;
                changed.projectID = projectID;
                changed.title = title;
                changed.detail = draft.detail.trimmed();
                changed.status = draft.status;
                changed.priority = draft.priority;
                changed.assigneeID = draft.assigneeID;
                changed.dueDate = draft.dueDate;
                changed.sourceConversationID = draft.sourceConversationID;
                changed.sourceMessageID = draft.sourceMessageID;
                changed.subtasks = subtasks;
                stored = co_await repository->update(changed);
            }
        } catch (...) {
            // The exception is carried out of the handler because co_await is not allowed inside a
            // catch block, and one of the failure branches below has to wait for a reload.
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (self->m_host.selectedWorkspaceID() != workspaceID)
            co_return; // the busy flag is left to the reset of the workspace now open
        if (!failure) {
            // The task enters the list before it is selected, so the selected ID already refers to
            // a listed task.
            self->upsertTaskLocally(*stored);
            self->m_host.showTasksScreen();
            self->setSelectedTaskID(stored->id());
            self->setTaskEditorContext(std::nullopt);
            self->setTaskEditorPresentation(false, false);
            self->setTaskEditorErrorMessage(std::nullopt);
            self->m_host.showToast(
                ToastState::after(QStringLiteral("Task saved"), stored->title, QStringLiteral("checkmark.circle"), 3s));
        } else if (TaskRules::isTaskProjectSelectionOutOfDateError(failureDescription(failure))) {
            // The error text says that the chosen project is out of date. The catalog is reloaded
            // first so that the recovery message rests on the current projects. The saving flag
            // stays up meanwhile.
            co_await self->refreshProjectsForCurrentWorkspace(projectID);
            if (!self)
                co_return;
            // The reload is another wait during which the workspace may change, and the message
            // belongs only to the one that was saved in.
            if (self->m_host.selectedWorkspaceID() == workspaceID)
                self->applyTaskProjectSelectionRecoveryMessage(context, projectID);
        } else {
            self->setTaskEditorErrorMessage(failureDescription(failure));
        }
        if (self->m_host.selectedWorkspaceID() == workspaceID)
            self->setSavingTaskEditor(false);
    });
}

// Deletes a task by ID, whether or not the editor is open on it. An unknown task or a missing
// right is refused before the request, with the reason placed in the task editor's error text.
void TasksController::deleteTask(const QUuid &taskID)
{
    if (m_host.appPhase() != KavloAppPhase::ready || !m_host.supportsTaskMutation())
        return;
    const std::optional<QUuid> workspaceID = m_host.selectedWorkspaceID();
    if (!workspaceID)
        return;
    const std::optional<Task> found = task(taskID);
    if (!found) {
        setTaskEditorErrorMessage(TaskEditorMutationError(TaskEditorMutationError::Kind::taskNotFound).description());
        return;
    }
    if (!canDeleteTask(*found)) {
        setTaskEditorErrorMessage(QStringLiteral("Only the task creator or workspace owners/admins can delete tasks."));
        return;
    }
    setDeletingTask(true);
    setTaskEditorErrorMessage(std::nullopt);
    QPointer<TasksController> self(this);
    const std::shared_ptr<TaskRepository> repository = m_host.taskRepository();
    // The job keeps its own copy of the task, so the title is still at hand for the toast once the
    // task has left the list.
    m_jobs.start(
        [self, repository, workspaceID = *workspaceID, deleted = *found](std::stop_token) -> QCoro::Task<void> {
            std::exception_ptr failure;
            try {
                co_await repository->deleteTask(deleted.id(), workspaceID);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self)
                co_return;
            if (failure) {
                const QString message = failureDescription(failure);
                self->setTaskEditorErrorMessage(message);
                self->m_host.showToast(
                    ToastState::after(QStringLiteral("Task delete failed"), message, QStringLiteral("trash"), 8s));
            } else {
                // This also moves the selection and closes the editor if either was on the deleted
                // task.
                self->removeTaskLocally(deleted.id());
                self->m_host.showToast(
                    ToastState::after(QStringLiteral("Task deleted"), deleted.title, QStringLiteral("trash"), 3s));
            }
            self->setDeletingTask(false);
        });
}

// Moves a task to its next status. The list changes only once the repository has answered, so a
// failure needs no rollback. An unknown ID is ignored without a message.
void TasksController::advanceTask(const QUuid &taskID)
{
    if (m_host.appPhase() != KavloAppPhase::ready || !m_host.supportsTaskMutation())
        return;
    const std::optional<Task> found = task(taskID);
    if (!found)
        return;
    Task advanced = *found;
    // Only the status differs in this copy. The other fields are sent as the local list holds
    // them.
    advanced.status = TaskRules::nextStatus(found->status);
    QPointer<TasksController> self(this);
    const std::shared_ptr<TaskRepository> repository = m_host.taskRepository();
    m_jobs.start([self, repository, advanced](std::stop_token) -> QCoro::Task<void> {
        std::optional<Task> stored;
        std::exception_ptr failure;
        try {
            stored = co_await repository->update(advanced);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            // Failures go to a toast rather than the editor's error text, because a task can be
            // advanced with no editor open.
            self->m_host.showToast(ToastState::after(
                QStringLiteral("Task update failed"), failureDescription(failure), QStringLiteral("checklist"), 8s));
            co_return;
        }
        self->upsertTaskLocally(*stored); // applied only while its workspace is open
        // The toast names the status the repository returned, not the one that was requested.
        self->m_host.showToast(ToastState::after(QStringLiteral("Task updated"),
            stored->title + QStringLiteral(" moved to ") + title(stored->status) + QStringLiteral("."),
            symbol(stored->status), 3s));
    });
}

void TasksController::advanceSelectedTask()
{
    // With nothing selected this does nothing, and advanceTask makes the remaining checks.
    if (m_selectedTaskID)
        advanceTask(*m_selectedTaskID);
}

} // namespace kavlo
