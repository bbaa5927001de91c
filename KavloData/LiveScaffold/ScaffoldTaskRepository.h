#pragma once
//! The live scaffold's projects and tasks: the project list from the scaffold store, no tasks,
//! and every change refused as not connected yet.

#include "KavloCore/Services/TaskRepository.h"
#include "KavloData/LiveScaffold/LiveScaffoldWorkspaceStore.h"

#include <memory>

namespace kavlo {

// The refusals are LiveScaffoldError, thrown before anything is looked at or changed.
class ScaffoldTaskRepository final : public TaskRepository {
public:
    using TaskRepository::taskActivityEntries;

    explicit ScaffoldTaskRepository(std::shared_ptr<LiveScaffoldWorkspaceStore> store);

    //! The store's project list (and its refusal of a workspace the user does not belong to).
    QCoro::Task<QList<Project>> projects(QUuid workspaceID, std::stop_token stopToken = {}) override;
    //! "Project management is not connected in the live scaffold yet." (all three)
    QCoro::Task<Project> createProject(QUuid workspaceID, ProjectDraft draft) override;
    QCoro::Task<Project> updateProject(QUuid projectID, QUuid workspaceID, ProjectDraft draft) override;
    QCoro::Task<> deleteProject(QUuid projectID, QUuid workspaceID) override;
    //! Empty for any workspace, without an access check.
    QCoro::Task<QList<Task>> tasks(QUuid workspaceID, std::stop_token stopToken = {}) override;
    //! "Task persistence is not connected in the live scaffold yet."
    QCoro::Task<Task> update(Task task) override;
    //! "Task creation is not connected in the live scaffold yet."
    QCoro::Task<Task> createTask(TaskDraft draft) override;
    //! "Task deletion is not connected in the live scaffold yet."
    QCoro::Task<> deleteTask(QUuid taskID, QUuid workspaceID) override;
    //! "Task attachments are not connected in the live scaffold yet." (both)
    QCoro::Task<QList<TaskAttachment>> taskAttachments(QUuid taskID, QUuid workspaceID) override;
    QCoro::Task<TaskAttachment> persistTaskAttachment(
        TaskAttachment attachment, QUuid taskID, QUuid workspaceID) override;
    //! "Task activity is not connected in the live scaffold yet."
    QCoro::Task<QList<TaskActivityEntry>> taskActivityEntries(QUuid taskID, QUuid workspaceID, int limit) override;
    //! A stream that reports nothing and stays open until its consumer drops it: the scaffold's
    //! tasks change only through this client, so there is nothing beyond what it holds to tell.
    AsyncStream<TaskEvent> taskEvents(QUuid workspaceID, std::optional<QList<Task>> knownTasks = std::nullopt) override;

private:
    std::shared_ptr<LiveScaffoldWorkspaceStore> m_store;
};

} // namespace kavlo
