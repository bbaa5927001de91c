#pragma once
//! The live backend's project and task calls: table reads, every change through the backend's procedures, and task
//! attachment records.

#include "KavloCore/Domain/ProjectDraft.h"
#include "KavloCore/Domain/Task.h"
#include "KavloCore/Domain/TaskAttachment.h"
#include "KavloCore/Domain/TaskDraft.h"
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "KavloData/Supabase/Wire/TaskRecords.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <stop_token>

namespace kavlo {

// Like every area client, it holds nothing but the core: each call goes through the core's
// authenticated wrapper (one shared token refresh, the same answer limits and error mapping), and
// every coroutine keeps the core alive for as long as it runs.
class SupabaseTaskClient final : public std::enable_shared_from_this<SupabaseTaskClient> {
public:
    //! The calls over `core`, which holds the session and sends every request.
    [[nodiscard]] static std::shared_ptr<SupabaseTaskClient> create(std::shared_ptr<SupabaseLiveClient> core);

    [[nodiscard]] const std::shared_ptr<SupabaseLiveClient> &core() const noexcept { return m_core; }

    //! The workspace's projects by name.
    QCoro::Task<QList<ProjectRow>> projectRows(QUuid workspaceID, std::stop_token stopToken = {});
    QCoro::Task<ProjectRow> createProject(QUuid workspaceID, ProjectDraft draft, std::stop_token stopToken = {});
    QCoro::Task<ProjectRow> updateProject(
        QUuid projectID, QUuid workspaceID, ProjectDraft draft, std::stop_token stopToken = {});
    QCoro::Task<void> deleteProject(QUuid projectID, QUuid workspaceID, std::stop_token stopToken = {});
    //! The workspace's tasks: by due date (undated last), most recently updated, then id.
    QCoro::Task<QList<TaskRow>> taskRows(QUuid workspaceID, std::stop_token stopToken = {});
    //! One task of the workspace, or none.
    QCoro::Task<std::optional<TaskRow>> taskRow(QUuid workspaceID, QUuid taskID, std::stop_token stopToken = {});
    //! The subtasks of the tasks (de-duplicated) by position, creation, id; no request for none.
    QCoro::Task<QList<TaskSubtaskRow>> taskSubtaskRows(QList<QUuid> taskIDs, std::stop_token stopToken = {});
    //! The task's attachment records, newest first.
    QCoro::Task<QList<TaskAttachmentRow>> taskAttachmentRows(
        QUuid taskID, QUuid workspaceID, std::stop_token stopToken = {});
    //! The task's newest activity, at most `limit` entries (at least one is asked for).
    QCoro::Task<QList<TaskActivityEventRow>> taskActivityRows(
        QUuid taskID, QUuid workspaceID, qint64 limit, std::stop_token stopToken = {});
    //! The task as stored, its subtasks saved with it.
    QCoro::Task<TaskRow> createTask(TaskDraft draft, std::stop_token stopToken = {});
    QCoro::Task<TaskRow> updateTask(kavlo::Task task, std::stop_token stopToken = {});
    QCoro::Task<void> deleteTask(QUuid taskID, QUuid workspaceID, std::stop_token stopToken = {});
    //! Records an uploaded file for the task. Without a storage object path it fails with
    //! `requestFailed` 400 before any request.
    QCoro::Task<TaskAttachmentRow> insertTaskAttachment(
        TaskAttachment attachment, QUuid taskID, QUuid workspaceID, std::stop_token stopToken = {});

private:
    explicit SupabaseTaskClient(std::shared_ptr<SupabaseLiveClient> core);

    std::shared_ptr<SupabaseLiveClient> m_core;
};

} // namespace kavlo
