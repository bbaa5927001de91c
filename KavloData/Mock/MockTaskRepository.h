#pragma once
//! The preview projects, tasks, task attachments and activity, forwarded to the preview store.

#include "KavloCore/Services/TaskRepository.h"
#include "KavloData/Mock/KavloMockStore.h"

#include <memory>

namespace kavlo {

// Every operation is the store's, with the caller's arguments unchanged. Errors are the store's,
// unchanged (MockTaskRepositoryError, MockAccessError).
class MockTaskRepository final : public TaskRepository {
public:
    explicit MockTaskRepository(std::shared_ptr<KavloMockStore> store);

    using TaskRepository::taskActivityEntries;

    QCoro::Task<QList<Project>> projects(QUuid workspaceID, std::stop_token stopToken = {}) override;
    QCoro::Task<Project> createProject(QUuid workspaceID, ProjectDraft draft) override;
    QCoro::Task<Project> updateProject(QUuid projectID, QUuid workspaceID, ProjectDraft draft) override;
    QCoro::Task<> deleteProject(QUuid projectID, QUuid workspaceID) override;
    QCoro::Task<QList<Task>> tasks(QUuid workspaceID, std::stop_token stopToken = {}) override;
    QCoro::Task<Task> update(Task task) override;
    QCoro::Task<Task> createTask(TaskDraft draft) override;
    QCoro::Task<> deleteTask(QUuid taskID, QUuid workspaceID) override;
    QCoro::Task<QList<TaskAttachment>> taskAttachments(QUuid taskID, QUuid workspaceID) override;
    QCoro::Task<TaskAttachment> persistTaskAttachment(
        TaskAttachment attachment, QUuid taskID, QUuid workspaceID) override;
    QCoro::Task<QList<TaskActivityEntry>> taskActivityEntries(QUuid taskID, QUuid workspaceID, int limit) override;
    //! Subscribed to the store before it returns: every event from then on is delivered.
    AsyncStream<TaskEvent> taskEvents(QUuid workspaceID, std::optional<QList<Task>> knownTasks = std::nullopt) override;

private:
    std::shared_ptr<KavloMockStore> m_store;
};

} // namespace kavlo
