#pragma once
//! Projects, tasks, task attachments and the activity log: the service interface every backend
//! implements.

#include "KavloCore/Async/AsyncStream.h"
#include "KavloCore/Domain/Project.h"
#include "KavloCore/Domain/ProjectDraft.h"
#include "KavloCore/Domain/Task.h"
#include "KavloCore/Domain/TaskActivityEntry.h"
#include "KavloCore/Domain/TaskAttachment.h"
#include "KavloCore/Domain/TaskDraft.h"
#include "KavloCore/Domain/TaskEvent.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QUuid>
#include <QtGlobal>

#include <optional>
#include <stop_token>

namespace kavlo {

// Operations with a body here may be left out by an implementation.
//
// taskActivityEntries() has two forms: the virtual one with a limit, and a non-virtual one that
// asks for `defaultActivityLimit` entries. An implementation that overrides the first hides the
// second in its own scope; add `using TaskRepository::taskActivityEntries;` to call both on it.
class TaskRepository {
public:
    //! The number of activity entries the form without a limit asks for.
    static constexpr int defaultActivityLimit = 50;

    TaskRepository() = default;
    virtual ~TaskRepository() = default;
    Q_DISABLE_COPY_MOVE(TaskRepository)

    virtual QCoro::Task<QList<Project>> projects(QUuid workspaceID, std::stop_token stopToken = {}) = 0;
    //! The new project. Default: "Project creation" is unsupported.
    virtual QCoro::Task<Project> createProject(QUuid workspaceID, ProjectDraft draft);
    //! The project as changed. Default: "Project updates" is unsupported.
    virtual QCoro::Task<Project> updateProject(QUuid projectID, QUuid workspaceID, ProjectDraft draft);
    //! Default: "Project deletion" is unsupported.
    virtual QCoro::Task<> deleteProject(QUuid projectID, QUuid workspaceID);
    //! The workspace's tasks, each with its subtasks.
    virtual QCoro::Task<QList<Task>> tasks(QUuid workspaceID, std::stop_token stopToken = {}) = 0;
    //! Stores the changed task, whole; returns it as stored.
    virtual QCoro::Task<Task> update(Task task) = 0;
    //! The new task.
    virtual QCoro::Task<Task> createTask(TaskDraft draft) = 0;
    virtual QCoro::Task<> deleteTask(QUuid taskID, QUuid workspaceID) = 0;
    virtual QCoro::Task<QList<TaskAttachment>> taskAttachments(QUuid taskID, QUuid workspaceID) = 0;
    //! Records an attachment returned by UploadService::uploadTaskAttachment on the task; returns
    //! it as recorded.
    virtual QCoro::Task<TaskAttachment> persistTaskAttachment(
        TaskAttachment attachment, QUuid taskID, QUuid workspaceID)
        = 0;
    //! The task's activity log, at most `limit` entries.
    virtual QCoro::Task<QList<TaskActivityEntry>> taskActivityEntries(QUuid taskID, QUuid workspaceID, int limit) = 0;
    //! The workspace's task changes in the order the backend emits them. Returns at once and never
    //! fails; the producer stops when the consumer drops the stream. Without `knownTasks`, the tasks
    //! stored when the stream starts count as known to the consumer; with them, only those do, and
    //! the stream first announces every task that differs from them (a snapshot read before the
    //! stream started misses nothing changed in between).
    virtual AsyncStream<TaskEvent> taskEvents(QUuid workspaceID, std::optional<QList<Task>> knownTasks = std::nullopt)
        = 0;

    //! The activity log with the limit `defaultActivityLimit`; its result or failure unchanged.
    QCoro::Task<QList<TaskActivityEntry>> taskActivityEntries(QUuid taskID, QUuid workspaceID)
    {
        return taskActivityEntries(taskID, workspaceID, defaultActivityLimit);
    }
};

} // namespace kavlo
