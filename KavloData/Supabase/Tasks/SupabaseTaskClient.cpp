// Project and task calls of the live client: table reads of projects, tasks, subtasks, task
// attachments and activity; every change through the backend's procedures; the record of a task
// attachment whose file is already stored.

#include "KavloData/Supabase/Tasks/SupabaseTaskClient.h"

#include "KavloCore/Domain/ProjectDraft.h"
#include "KavloCore/Domain/Task.h"
#include "KavloCore/Domain/TaskAttachment.h"
#include "KavloCore/Domain/TaskDraft.h"
#include "KavloCore/Foundation/NonEmptyText.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/Supabase/Client/DataCallConventions.h"
#include "KavloData/Supabase/Client/SupabaseDataCall.h"
#include "KavloData/Supabase/Support/IDChunkedReads.h"

#include <algorithm>
#include <utility>

namespace kavlo {

namespace {

using QueryItems = SupabaseLiveClient::QueryItems;

SupabaseQueryItem item(const QString &name, const QString &value)
{
    return { name, value };
}

SupabaseQueryItem equalTo(const QString &column, const QUuid &id)
{
    return { column, QStringLiteral("eq.") + lowercaseUUIDString(id) };
}

const SupabaseQueryItem selectAll { QStringLiteral("select"), QStringLiteral("*") };

SupabaseDataCall read(const QString &table, QueryItems queryItems)
{
    SupabaseDataCall call;
    call.path = QStringLiteral("rest/v1/") + table;
    call.queryItems = std::move(queryItems);
    return call;
}

//! The "limit" of a read the caller sized: at least one row.
QString limitText(qint64 limit)
{
    return QString::number(std::max<qint64>(limit, 1));
}

} // namespace

std::shared_ptr<SupabaseTaskClient> SupabaseTaskClient::create(std::shared_ptr<SupabaseLiveClient> core)
{
    return std::shared_ptr<SupabaseTaskClient>(new SupabaseTaskClient(std::move(core)));
}

SupabaseTaskClient::SupabaseTaskClient(std::shared_ptr<SupabaseLiveClient> core)
    : m_core(std::move(core))
{
}

// --- Reads ----------------------------------------------------------------------------------------

QCoro::Task<QList<ProjectRow>> SupabaseTaskClient::projectRows(QUuid workspaceID, std::stop_token stopToken)
{
    SupabaseDataCall call = read(QStringLiteral("projects"),
        { selectAll, equalTo(QStringLiteral("workspace_id"), workspaceID),
            item(QStringLiteral("order"), QStringLiteral("name.asc")) });
    co_return co_await SupabaseDataCall::decoded<QList<ProjectRow>>(m_core, std::move(call), stopToken);
}

QCoro::Task<QList<TaskRow>> SupabaseTaskClient::taskRows(QUuid workspaceID, std::stop_token stopToken)
{
    // A page at a time, in id order, each page going on after the last id of the one before: a
    // server may cap the rows of one answer, and a list cut short would make a poll report the
    // tasks past the cut as removed. (The repository sorts the whole list itself.)
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    QList<TaskRow> rows;
    std::optional<QUuid> after;
    for (;;) {
        QueryItems queryItems { selectAll, equalTo(QStringLiteral("workspace_id"), workspaceID),
            item(QStringLiteral("order"), QStringLiteral("id.asc")),
            item(QStringLiteral("limit"), QString::number(catchUpPageSize)) };
        if (after)
            queryItems.append(item(QStringLiteral("id"), QStringLiteral("gt.") + lowercaseUUIDString(*after)));
        SupabaseDataCall call = read(QStringLiteral("tasks"), std::move(queryItems));
        const QList<TaskRow> page
            = co_await SupabaseDataCall::decoded<QList<TaskRow>>(self, std::move(call), stopToken);
        rows.append(page);
        if (page.size() < catchUpPageSize || page.isEmpty())
            co_return rows;
        after = page.constLast().id;
    }
}

QCoro::Task<std::optional<TaskRow>> SupabaseTaskClient::taskRow(
    QUuid workspaceID, QUuid taskID, std::stop_token stopToken)
{
    SupabaseDataCall call = read(QStringLiteral("tasks"),
        { selectAll, equalTo(QStringLiteral("workspace_id"), workspaceID), equalTo(QStringLiteral("id"), taskID),
            item(QStringLiteral("limit"), QStringLiteral("1")) });
    const QList<TaskRow> rows = co_await SupabaseDataCall::decoded<QList<TaskRow>>(m_core, std::move(call), stopToken);
    co_return firstRow(rows);
}

QCoro::Task<QList<TaskSubtaskRow>> SupabaseTaskClient::taskSubtaskRows(QList<QUuid> taskIDs, std::stop_token stopToken)
{
    // A workspace's whole task list asks for the subtasks of every task: a bounded number of ids
    // per request. The repository groups the rows by task and sorts each group itself.
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    const auto callFor = [](const QList<QUuid> &chunk) {
        return read(QStringLiteral("task_subtasks"),
            { selectAll, item(QStringLiteral("task_id"), inFilter(chunk)),
                item(QStringLiteral("order"), QStringLiteral("position.asc")),
                item(QStringLiteral("order"), QStringLiteral("created_at.asc")),
                item(QStringLiteral("order"), QStringLiteral("id.asc")) });
    };
    co_return co_await decodedInIDChunks<TaskSubtaskRow>(self, std::move(taskIDs), callFor, stopToken);
}

QCoro::Task<QList<TaskAttachmentRow>> SupabaseTaskClient::taskAttachmentRows(
    QUuid taskID, QUuid workspaceID, std::stop_token stopToken)
{
    SupabaseDataCall call = read(QStringLiteral("task_attachments"),
        { selectAll, equalTo(QStringLiteral("workspace_id"), workspaceID), equalTo(QStringLiteral("task_id"), taskID),
            item(QStringLiteral("order"), QStringLiteral("created_at.desc,id.desc")) });
    co_return co_await SupabaseDataCall::decoded<QList<TaskAttachmentRow>>(m_core, std::move(call), stopToken);
}

QCoro::Task<QList<TaskActivityEventRow>> SupabaseTaskClient::taskActivityRows(
    QUuid taskID, QUuid workspaceID, qint64 limit, std::stop_token stopToken)
{
    SupabaseDataCall call = read(QStringLiteral("task_activity_events"),
        { selectAll, equalTo(QStringLiteral("workspace_id"), workspaceID), equalTo(QStringLiteral("task_id"), taskID),
            item(QStringLiteral("order"), QStringLiteral("created_at.desc,id.desc")),
            item(QStringLiteral("limit"), limitText(limit)) });
    co_return co_await SupabaseDataCall::decoded<QList<TaskActivityEventRow>>(m_core, std::move(call), stopToken);
}

// --- Changes --------------------------------------------------------------------------------------

QCoro::Task<ProjectRow> SupabaseTaskClient::createProject(
    QUuid workspaceID, ProjectDraft draft, std::stop_token stopToken)
{
    SupabaseDataCall call = SupabaseDataCall::procedure(
        QStringLiteral("create_project"), encodeWireBody(CreateProjectRPCRequest::make(workspaceID, draft)));
    const QList<ProjectRow> rows
        = co_await SupabaseDataCall::decoded<QList<ProjectRow>>(m_core, std::move(call), stopToken);
    co_return firstRowRequired(rows);
}

QCoro::Task<ProjectRow> SupabaseTaskClient::updateProject(
    QUuid projectID, QUuid workspaceID, ProjectDraft draft, std::stop_token stopToken)
{
    SupabaseDataCall call = SupabaseDataCall::procedure(
        QStringLiteral("update_project"), encodeWireBody(UpdateProjectRPCRequest::make(projectID, workspaceID, draft)));
    const QList<ProjectRow> rows
        = co_await SupabaseDataCall::decoded<QList<ProjectRow>>(m_core, std::move(call), stopToken);
    co_return firstRowRequired(rows);
}

QCoro::Task<void> SupabaseTaskClient::deleteProject(QUuid projectID, QUuid workspaceID, std::stop_token stopToken)
{
    SupabaseDataCall call = SupabaseDataCall::procedure(
        QStringLiteral("delete_project"), encodeWireBody(DeleteProjectRPCRequest { projectID, workspaceID }));
    // Any successful answer, an empty one included, is success.
    co_await SupabaseDataCall::send(m_core, std::move(call), stopToken);
}

QCoro::Task<TaskRow> SupabaseTaskClient::createTask(TaskDraft draft, std::stop_token stopToken)
{
    SupabaseDataCall call
        = SupabaseDataCall::procedure(QStringLiteral("create_task"), encodeWireBody(CreateTaskRPCRequest::make(draft)));
    const QList<TaskRow> rows = co_await SupabaseDataCall::decoded<QList<TaskRow>>(m_core, std::move(call), stopToken);
    co_return firstRowRequired(rows);
}

QCoro::Task<TaskRow> SupabaseTaskClient::updateTask(Task task, std::stop_token stopToken)
{
    // The whole subtask list goes with the task, so the two are saved in one step.
    SupabaseDataCall call
        = SupabaseDataCall::procedure(QStringLiteral("update_task"), encodeWireBody(UpdateTaskRPCRequest::make(task)));
    const QList<TaskRow> rows = co_await SupabaseDataCall::decoded<QList<TaskRow>>(m_core, std::move(call), stopToken);
    co_return firstRowRequired(rows);
}

QCoro::Task<void> SupabaseTaskClient::deleteTask(QUuid taskID, QUuid workspaceID, std::stop_token stopToken)
{
    SupabaseDataCall call = SupabaseDataCall::procedure(
        QStringLiteral("delete_task"), encodeWireBody(DeleteTaskRPCRequest { taskID, workspaceID }));
    co_await SupabaseDataCall::send(m_core, std::move(call), stopToken);
}

QCoro::Task<TaskAttachmentRow> SupabaseTaskClient::insertTaskAttachment(
    TaskAttachment attachment, QUuid taskID, QUuid workspaceID, std::stop_token stopToken)
{
    // A record without its stored file would list an attachment nobody can open.
    if (!nonEmpty(attachment.storageObjectPath))
        throw SupabaseLiveError::requestFailed(400, QStringLiteral("Attachment storage metadata is missing."));
    SupabaseDataCall call;
    call.path = QStringLiteral("rest/v1/task_attachments");
    call.method = QStringLiteral("POST");
    call.body = encodeWireBody(TaskAttachmentInsertRequest::make(workspaceID, taskID, attachment));
    call.headers = { { "Prefer", "return=representation" } };
    const QList<TaskAttachmentRow> rows
        = co_await SupabaseDataCall::decoded<QList<TaskAttachmentRow>>(m_core, std::move(call), stopToken);
    co_return firstRowRequired(rows);
}

} // namespace kavlo
