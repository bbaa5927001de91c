// Saving, deleting and advancing tasks, and the local changes of the task list.

#include "KavloCore/Async/GuardedMutation.h"
#include "KavloCore/Services/TaskRepository.h"
#include "KavloFeatures/Tasks/Model/TaskRules.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "KavloFeatures/Tasks/Model/TasksHost.h"

#include <QPointer>

#include <algorithm>

namespace kavlo {

using namespace std::chrono_literals;

// Saves, deletes and advances tasks through the repository and applies answers and incoming task
// events to the local list. The requests run as guarded mutations, and their own changes to the
// list happen in the success handlers, not when the request starts. Both paths meet in
// upsertTaskLocally and removeTaskLocally, which change the list and report the values before and
// after through taskDidChange. The test built here holds its workspace id by value, so it can
// outlive the call that made it; saves and project deletion hand it to their mutation.
std::function<bool(const TasksController &)> TasksController::isOpen(QUuid workspaceID)
{
    return [workspaceID](const TasksController &tasks) { return tasks.m_host.selectedWorkspaceID() == workspaceID; };
}

void TasksController::upsertTaskLocally(const Task &task)
{
    // A task answered or announced after the user opened another workspace belongs to that other
    // workspace; putting it here would show it in the wrong list.
    if (m_host.selectedWorkspaceID() != task.workspaceID())
        return;
    // Read before the upsert, since afterwards the lookup would return the new value. It is empty
    // for a task not yet listed, which tells taskDidChange that the task was added. The this-> is
    // needed because the parameter hides the method of the same name.
    const std::optional<Task> before = this->task(task.id());
    m_tasks.upsert(task);
    taskDidChange(before, task);
}

void TasksController::removeTaskLocally(const QUuid &taskID)
{
    const std::optional<Task> before = task(taskID);
    m_tasks.remove(taskID);
    // Runs after the removal, so row 0 is a remaining task: deleting the selected B from [A, B, C]
    // selects A, and deleting the last task clears the selection.
    if (m_selectedTaskID == taskID)
        setSelectedTaskID(m_tasks.size() > 0 ? std::optional<QUuid>(m_tasks.at(0).id()) : std::nullopt);
    if (m_taskEditorContext && m_taskEditorContext->editedID() == taskID)
        cancelTaskEditor();
    // taskDidChange needs a previous value to report a removal. When the id was not in the list
    // there is none, so only the plain signal is sent.
    if (before)
        taskDidChange(before, std::nullopt);
    else
        emit tasksChanged();
}

void TasksController::applyTaskEvent(const TaskEvent &event)
{
    switch (event.kind()) {
    case TaskEvent::Kind::taskUpserted: {
        const Task &task = event.task();
        // upsertTaskLocally makes the same check, but returning there would not stop the steps
        // below from reloading the catalog or the selected task's details for a task of another
        // workspace.
        if (task.workspaceID() != m_host.selectedWorkspaceID())
            return;
        upsertTaskLocally(task);
        // A task filed under a project this list has never seen (made on another device): the
        // catalog is reloaded so the task's project can be shown and chosen.
        const QList<Project> &known = projects();
        if (std::none_of(known.cbegin(), known.cend(), [&](const Project &p) { return p.id() == task.projectID; }))
            refreshProjectsForCurrentWorkspaceIfPossible(task.projectID);
        // The open task changed elsewhere: its attachments and activity may have too. The panel
        // keeps what it shows until the new lists arrive.
        if (m_selectedTaskID == task.id())
            refreshSelectedTaskSupplementalData(false);
        return;
    }
    case TaskEvent::Kind::taskRemoved:
        // Events for tasks not held here are ignored, which also avoids the tasksChanged signal
        // that removeTaskLocally sends for an unknown id. That covers an echo of a deletion
        // already applied locally.
        if (task(event.taskID()))
            removeTaskLocally(event.taskID());
        return;
    }
}

// Meant to run after the catalog reload: it passes the project now in the draft, which normalizing
// may have changed, along with the one the failed save used and the current catalog.
void TasksController::applyTaskProjectSelectionRecoveryMessage(
    const TaskEditorContext &context, const QUuid &attemptedProjectID)
{
    setTaskEditorErrorMessage(TaskRules::projectSelectionRecoveryMessage(
        context, m_taskEditorDraft.projectID, attemptedProjectID, m_projects.values()));
}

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
    // Blank lines are dropped and the others keep their id and done state: "Buy", "  " and " Ship
    // " are sent as "Buy" and "Ship". The draft itself is not changed.
    for (const TaskEditorSubtaskDraft &line : std::as_const(m_taskEditorDraft.subtasks)) {
        const QString lineTitle = line.title.trimmed();
        if (!lineTitle.isEmpty())
            subtasks.append(TaskSubtask(line.id, lineTitle, line.isDone));
    }
    QPointer<TasksController> self(this);
    const std::shared_ptr<TaskRepository> repository = m_host.taskRepository();
    const TaskEditorContext context = *m_taskEditorContext;
    const QUuid projectID = *m_taskEditorDraft.projectID;
    // A copy, so edits typed while the request runs are not mixed into it. The project id was
    // checked above, which makes reading the optional on the previous line valid.
    const TaskEditorDraft draft = m_taskEditorDraft;
    startGuardedMutation(
        m_jobs, *this, { &TasksController::setSavingTaskEditor, isOpen(*workspaceID) },
        [self, repository, workspaceID = *workspaceID, context, projectID, title, draft,
            subtasks]() -> QCoro::Task<Task> {
            if (context.isCreate()) {
                const TaskDraft newTask(workspaceID, projectID, title, draft.detail.trimmed(), draft.assigneeID,
                    draft.dueDate, draft.priority, draft.status, subtasks, draft.sourceConversationID,
                    draft.sourceMessageID);
                co_return co_await repository->createTask(newTask);
            }
            // The edited task is looked up when the request runs, not when save was called. An
            // update announced in between is therefore the starting point, and the lookup is empty
            // if the controller is gone or the task was removed.
            const std::optional<Task> local = self ? self->task(*context.editedID()) : std::nullopt;
            if (!local)
                throw TaskEditorMutationError(TaskEditorMutationError::Kind::taskNotFound);
            // The change starts from the whole local task, so its id and whatever the editor does
            // not assign below are sent back as they were.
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
            co_return co_await repository->update(changed);
        },
        [made = context.isCreate()](TasksController &tasks, const Task &stored) {
            // The task goes into the list before it is selected, so the selection refers to an
            // entry that is already there. The repository's returned task is stored, not the
            // draft.
            tasks.upsertTaskLocally(stored);
            tasks.m_host.showTasksScreen();
            tasks.setSelectedTaskID(stored.id());
            // A task just made is opened where it now stands, whatever page the editor was opened over:
            // its card takes the keys as the editor closes. An edit leaves them to what opened the editor.
            if (made)
                tasks.m_host.announceTaskOpened();
            tasks.setTaskEditorContext(std::nullopt);
            tasks.setTaskEditorPresentation(false, false);
            tasks.setTaskEditorErrorMessage(std::nullopt);
            tasks.m_host.showToast(
                ToastState::after(QStringLiteral("Task saved"), stored.title, QStringLiteral("checkmark.circle"), 3s));
        },
        [workspaceID = *workspaceID, context, projectID](
            QPointer<TasksController> tasks, QString message) -> QCoro::Task<void> {
            // Only an out-of-date project selection is worth a catalog reload. For other failures
            // the message is shown as it came, and the editor stays open with its draft.
            if (!TaskRules::isTaskProjectSelectionOutOfDateError(message)) {
                tasks->setTaskEditorErrorMessage(message);
                co_return;
            }
            QCoro::Task<void> refreshing = tasks->refreshProjectsForCurrentWorkspace(projectID);
            co_await std::move(refreshing);
            // During the reload the controller may have been destroyed or another workspace
            // opened. The recovery message compares the draft with the catalog, so it is set only
            // while both still belong to the workspace of the save.
            if (tasks && tasks->m_host.selectedWorkspaceID() == workspaceID)
                tasks->applyTaskProjectSelectionRecoveryMessage(context, projectID);
        });
    setTaskEditorErrorMessage(std::nullopt);
}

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
    // Checked before the request starts, so a refusal appears in the editor at once and the
    // repository is not called.
    if (!canDeleteTask(*found)) {
        setTaskEditorErrorMessage(QStringLiteral("Only the task creator or workspace owners/admins can delete tasks."));
        return;
    }
    const std::shared_ptr<TaskRepository> repository = m_host.taskRepository();
    startGuardedMutation(
        m_jobs, *this, { &TasksController::setDeletingTask },
        [repository, workspaceID = *workspaceID, taskID = found->id()] {
            return repository->deleteTask(taskID, workspaceID);
        },
        [deleted = *found](TasksController &tasks) {
            tasks.removeTaskLocally(deleted.id());
            tasks.m_host.showToast(
                ToastState::after(QStringLiteral("Task deleted"), deleted.title, QStringLiteral("trash"), 3s));
        },
        [](TasksController &tasks, const QString &message) {
            tasks.setTaskEditorErrorMessage(message);
            tasks.m_host.showToast(
                ToastState::after(QStringLiteral("Task delete failed"), message, QStringLiteral("trash"), 8s));
        });
    setTaskEditorErrorMessage(std::nullopt);
}

// Sends the whole task with only its status moved on. The request does not alter the local task,
// which keeps its old status until an answer or an event arrives. An unknown id is ignored without
// a message.
void TasksController::advanceTask(const QUuid &taskID)
{
    if (m_host.appPhase() != KavloAppPhase::ready || !m_host.supportsTaskMutation())
        return;
    const std::optional<Task> found = task(taskID);
    if (!found)
        return;
    Task advanced = *found;
    advanced.status = TaskRules::nextStatus(found->status);
    const std::shared_ptr<TaskRepository> repository = m_host.taskRepository();
    startGuardedMutation(
        m_jobs, *this, {}, [repository, advanced] { return repository->update(advanced); },
        [](TasksController &tasks, const Task &stored) {
            tasks.upsertTaskLocally(stored); // applied only while its workspace is open
            tasks.m_host.showToast(ToastState::after(QStringLiteral("Task updated"),
                stored.title + QStringLiteral(" moved to ") + title(stored.status) + QStringLiteral("."),
                symbol(stored.status), 3s));
        },
        [](TasksController &tasks, const QString &message) {
            tasks.m_host.showToast(
                ToastState::after(QStringLiteral("Task update failed"), message, QStringLiteral("checklist"), 8s));
        });
}

void TasksController::advanceSelectedTask()
{
    // Without a selection this does nothing; the phase and permission checks are left to
    // advanceTask.
    if (m_selectedTaskID)
        advanceTask(*m_selectedTaskID);
}

} // namespace kavlo
