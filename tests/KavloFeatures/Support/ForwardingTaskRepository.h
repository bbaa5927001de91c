/*
 * Task, project, attachment and activity calls go straight to the wrapped repository, and its
 * tasks and event stream are returned as they are. Because no method awaits anything, a derived
 * double that overrides one call leaves the timing and the errors of the others untouched. Such an
 * override reaches the real operation through the protected inner pointer, which the constructor
 * takes over and which must not be null.
 */
#pragma once
//! A task repository that passes every call on to another one: the base of the test doubles that
//! change one or two calls of a real repository.

#include "KavloCore/Services/TaskRepository.h"

#include <memory>

namespace kavlo::test {

// Meant as a base: a double overrides only what it changes and inherits the rest.
class ForwardingTaskRepository : public TaskRepository {
public:
    explicit ForwardingTaskRepository(std::shared_ptr<TaskRepository> inner)
        : m_inner(std::move(inner))
    {
    }

    using TaskRepository::taskActivityEntries;

    // The token is passed on, so a stop requested by the caller reaches the wrapped read.
    QCoro::Task<QList<Project>> projects(QUuid workspaceID, std::stop_token stopToken = {}) override
    {
        return m_inner->projects(workspaceID, std::move(stopToken));
    }
    QCoro::Task<Project> createProject(QUuid workspaceID, ProjectDraft draft) override
    {
        return m_inner->createProject(workspaceID, std::move(draft));
    }
    QCoro::Task<Project> updateProject(QUuid projectID, QUuid workspaceID, ProjectDraft draft) override
    {
        return m_inner->updateProject(projectID, workspaceID, std::move(draft));
    }
    QCoro::Task<> deleteProject(QUuid projectID, QUuid workspaceID) override
    {
        return m_inner->deleteProject(projectID, workspaceID);
    }
    QCoro::Task<QList<Task>> tasks(QUuid workspaceID, std::stop_token stopToken = {}) override
    {
        return m_inner->tasks(workspaceID, std::move(stopToken));
    }
    QCoro::Task<Task> update(Task task) override { return m_inner->update(std::move(task)); }
    QCoro::Task<Task> createTask(TaskDraft draft) override { return m_inner->createTask(std::move(draft)); }
    QCoro::Task<> deleteTask(QUuid taskID, QUuid workspaceID) override
    {
        return m_inner->deleteTask(taskID, workspaceID);
    }
    QCoro::Task<QList<TaskAttachment>> taskAttachments(QUuid taskID, QUuid workspaceID) override
    {
        return m_inner->taskAttachments(taskID, workspaceID);
    }
    QCoro::Task<TaskAttachment> persistTaskAttachment(
        TaskAttachment attachment, QUuid taskID, QUuid workspaceID) override
    {
        return m_inner->persistTaskAttachment(std::move(attachment), taskID, workspaceID);
    }
    // Declaring this overload would hide any others of the same name in TaskRepository; the
    // using-declaration above keeps them callable on this type.
    QCoro::Task<QList<TaskActivityEntry>> taskActivityEntries(QUuid taskID, QUuid workspaceID, int limit) override
    {
        return m_inner->taskActivityEntries(taskID, workspaceID, limit);
    }
    // An unset `knownTasks` and an empty list stay distinct on the way through.
    AsyncStream<TaskEvent> taskEvents(QUuid workspaceID, std::optional<QList<Task>> knownTasks = std::nullopt) override
    {
        return m_inner->taskEvents(workspaceID, std::move(knownTasks));
    }

protected:
    // Shared with the test, which may go on changing or reading the same repository directly.
    std::shared_ptr<TaskRepository> m_inner;
};

} // namespace kavlo::test
