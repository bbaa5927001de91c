/*
 * Reads and writes projects, tasks, attachments and activity through the task client and turns the
 * stored rows into domain objects. A task is put together from two requests, its row and then its
 * subtask rows, which meet in `normalizeTaskRows`; the plain list, the re-read after a save and
 * the live stream all take that path. The shared read helpers are static and are handed the
 * client, so a running stream can use them without a repository. Statuses and priorities that
 * cannot be mapped fail the read, while activity of an unresolved kind is left out.
 */
#include "KavloData/Supabase/Tasks/SupabaseTaskRepository.h"

#include "KavloCore/Async/SystemClock.h"
#include "KavloCore/Foundation/NonEmptyText.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/Supabase/Client/SupabaseLiveError.h"
#include "KavloData/Supabase/Realtime/SupabaseRealtimeSubscriptionTableSet.h"
#include "KavloData/Supabase/Realtime/SupabaseRealtimeWebSocketTransport.h"
#include "KavloData/Supabase/Storage/AttachmentKindResolution.h"
#include "KavloData/Supabase/Support/RepositoryText.h"
#include "KavloData/Supabase/Support/SupabaseOrderings.h"
#include "KavloData/Supabase/Tasks/SupabaseTaskClient.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace kavlo {

using detail::trimmedOr;

// Each operation holds the client in its own frame, so a repository dropped while a call runs
// cannot take the client with it.

SupabaseTaskRepository::SupabaseTaskRepository(std::shared_ptr<SupabaseTaskClient> client,
    SupabaseRealtimeEventStream realtimeEventStream, TaskFallbackPollingPolicy fallbackPollingPolicy,
    std::shared_ptr<Clock> clock)
    : m_client(std::move(client))
    , m_realtimeEventStream(std::move(realtimeEventStream))
    , m_policy(fallbackPollingPolicy)
    , m_clock(clock ? std::move(clock) : std::make_shared<SystemClock>())
{
    // This has to run after the member initialisers: the default feed gets `m_clock`, which by
    // then is the system clock if the caller passed none. A null client is tolerated here and
    // hands the feed a null core.
    if (!m_realtimeEventStream) {
        m_realtimeEventStream = SupabaseRealtimeWebSocketTransport::eventStream(
            m_client ? m_client->core() : nullptr, SupabaseRealtimeSubscriptionTableSet::tasks(), m_clock);
    }
}

SupabaseTaskRepository::~SupabaseTaskRepository() = default;

QCoro::Task<QList<Project>> SupabaseTaskRepository::projects(QUuid workspaceID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseTaskClient> client = m_client;
    QCoro::Task<QList<ProjectRow>> reading = client->projectRows(workspaceID, std::move(stopToken));
    const QList<ProjectRow> rows = co_await std::move(reading);
    QList<Project> projects;
    projects.reserve(rows.size());
    for (const ProjectRow &row : rows)
        projects.append(makeProject(row));
    // Stable: names that compare equal keep the backend's (name ascending) order.
    sortProjectsByName(projects);
    co_return projects;
}

QCoro::Task<Project> SupabaseTaskRepository::createProject(QUuid workspaceID, ProjectDraft draft)
{
    const std::shared_ptr<SupabaseTaskClient> client = m_client;
    const ProjectRow row = co_await client->createProject(workspaceID, std::move(draft));
    // The stored row carries all that `makeProject` needs, so projects skip the second read that a
    // saved task goes through.
    co_return makeProject(row);
}

QCoro::Task<Project> SupabaseTaskRepository::updateProject(QUuid projectID, QUuid workspaceID, ProjectDraft draft)
{
    const std::shared_ptr<SupabaseTaskClient> client = m_client;
    const ProjectRow row = co_await client->updateProject(projectID, workspaceID, std::move(draft));
    co_return makeProject(row);
}

QCoro::Task<> SupabaseTaskRepository::deleteProject(QUuid projectID, QUuid workspaceID)
{
    const std::shared_ptr<SupabaseTaskClient> client = m_client;
    co_await client->deleteProject(projectID, workspaceID);
}

QCoro::Task<QList<Task>> SupabaseTaskRepository::tasks(QUuid workspaceID, std::stop_token stopToken)
{
    // The helper takes the client by value, so its own frame keeps the client alive for the length
    // of the read.
    QCoro::Task<QList<Task>> reading = resolvedTaskSnapshot(m_client, workspaceID, std::move(stopToken));
    co_return co_await std::move(reading);
}

// A save is answered with the stored row, but the row carries no subtasks: the task is read again,
// so the caller gets what a later read would give.
QCoro::Task<Task> SupabaseTaskRepository::update(Task task)
{
    const std::shared_ptr<SupabaseTaskClient> client = m_client;
    const TaskRow stored = co_await client->updateTask(std::move(task));
    // The ids come from the stored row because `task` was moved into the call above. The save is
    // already done at this point: if the task was deleted in between, or this read fails, the
    // caller gets an error although the change went through.
    const std::optional<Task> reread = co_await resolveTask(client, stored.id, stored.workspaceID);
    if (!reread)
        throw SupabaseLiveError::invalidResponse();
    co_return Task(*reread);
}

QCoro::Task<Task> SupabaseTaskRepository::createTask(TaskDraft draft)
{
    const std::shared_ptr<SupabaseTaskClient> client = m_client;
    const TaskRow stored = co_await client->createTask(std::move(draft));
    // The new task exists before this read starts, so an exception from here on does not mean that
    // nothing was created.
    const std::optional<Task> reread = co_await resolveTask(client, stored.id, stored.workspaceID);
    if (!reread)
        throw SupabaseLiveError::invalidResponse();
    co_return Task(*reread);
}

QCoro::Task<> SupabaseTaskRepository::deleteTask(QUuid taskID, QUuid workspaceID)
{
    const std::shared_ptr<SupabaseTaskClient> client = m_client;
    co_await client->deleteTask(taskID, workspaceID);
}

QCoro::Task<QList<TaskAttachment>> SupabaseTaskRepository::taskAttachments(QUuid taskID, QUuid workspaceID)
{
    const std::shared_ptr<SupabaseTaskClient> client = m_client;
    const QList<TaskAttachmentRow> rows = co_await client->taskAttachmentRows(taskID, workspaceID);
    QList<TaskAttachment> attachments;
    attachments.reserve(rows.size());
    for (const TaskAttachmentRow &row : rows)
        attachments.append(makeTaskAttachment(row));
    // The backend breaks ties by id descending; ours go ascending.
    sortTaskAttachments(attachments);
    co_return attachments;
}

QCoro::Task<TaskAttachment> SupabaseTaskRepository::persistTaskAttachment(
    TaskAttachment attachment, QUuid taskID, QUuid workspaceID)
{
    const std::shared_ptr<SupabaseTaskClient> client = m_client;
    const TaskAttachmentRow row = co_await client->insertTaskAttachment(std::move(attachment), taskID, workspaceID);
    co_return makeTaskAttachment(row);
}

QCoro::Task<QList<TaskActivityEntry>> SupabaseTaskRepository::taskActivityEntries(
    QUuid taskID, QUuid workspaceID, int limit)
{
    const std::shared_ptr<SupabaseTaskClient> client = m_client;
    // The limit is raised to at least one: 0 or -5 asks for a single entry, 20 stays 20.
    const QList<TaskActivityEventRow> rows
        = co_await client->taskActivityRows(taskID, workspaceID, std::max<qint64>(limit, 1));
    // Entries are dropped after the limit was applied, so the result can be shorter than asked
    // for: 20 rows with 3 of an unresolved kind give 17.
    co_return makeTaskActivityEntries(rows);
}

// Reads the whole list in two steps, rows first and then the subtasks of all of them in one client
// call, with the same stop token for both. The live stream uses it for its first snapshot and for
// every poll.
QCoro::Task<QList<Task>> SupabaseTaskRepository::resolvedTaskSnapshot(
    std::shared_ptr<SupabaseTaskClient> client, QUuid workspaceID, std::stop_token stopToken)
{
    QCoro::Task<QList<TaskRow>> reading = client->taskRows(workspaceID, stopToken);
    const QList<TaskRow> rows = co_await std::move(reading);
    QList<QUuid> ids;
    QSet<QUuid> seen;
    for (const TaskRow &row : rows) {
        // Only the ids are made unique. Rows A, B, A ask for the subtasks of A and B, but `rows`
        // is passed on whole and still gives three tasks.
        if (!seen.contains(row.id)) {
            seen.insert(row.id);
            ids.append(row.id);
        }
    }
    QHash<QUuid, QList<TaskSubtaskRow>> subtaskRowsByTaskID;
    // An empty workspace needs no subtask read; the map then stays empty.
    if (!ids.isEmpty()) {
        QCoro::Task<QList<TaskSubtaskRow>> subtaskReading = client->taskSubtaskRows(std::move(ids), stopToken);
        const QList<TaskSubtaskRow> subtaskRows = co_await std::move(subtaskReading);
        for (const TaskSubtaskRow &subtask : subtaskRows)
            subtaskRowsByTaskID[subtask.taskID].append(subtask);
    }
    co_return normalizeTaskRows(rows, subtaskRowsByTaskID);
}

// Gives no task when the workspace has no such row, and then skips the subtask read. The live
// stream takes that answer as a removal, while a save turns it into an error.
QCoro::Task<std::optional<Task>> SupabaseTaskRepository::resolveTask(
    std::shared_ptr<SupabaseTaskClient> client, QUuid taskID, QUuid workspaceID)
{
    const std::optional<TaskRow> row = co_await client->taskRow(workspaceID, taskID);
    if (!row)
        co_return std::nullopt;
    // Named first: g++ 12 mishandles braced temporaries inside a co_await expression.
    QList<QUuid> taskIDs;
    taskIDs.append(taskID);
    const QList<TaskSubtaskRow> subtaskRows = co_await client->taskSubtaskRows(std::move(taskIDs));
    QHash<QUuid, QList<TaskSubtaskRow>> subtaskRowsByTaskID;
    for (const TaskSubtaskRow &subtask : subtaskRows)
        subtaskRowsByTaskID[subtask.taskID].append(subtask);
    // A single task goes through the same conversion as a full list. The stream compares the two
    // results to decide whether a task changed, so a difference in trimming or subtask order here
    // would announce changes that never happened.
    QList<TaskRow> rows;
    rows.append(*row);
    const QList<Task> tasks = normalizeTaskRows(rows, subtaskRowsByTaskID);
    // One row in gives one task out, so `first()` has an element; a status that cannot be mapped
    // has thrown before this.
    co_return std::optional<Task>(tasks.first());
}

// Builds one task per row and sorts the result. A single row with an unknown status or priority
// throws and the whole list is lost, not just that task.
QList<Task> SupabaseTaskRepository::normalizeTaskRows(
    const QList<TaskRow> &rows, const QHash<QUuid, QList<TaskSubtaskRow>> &subtaskRowsByTaskID)
{
    QList<Task> tasks;
    tasks.reserve(rows.size());
    for (const TaskRow &row : rows) {
        // `value` returns a copy, and an empty list for a task without subtasks, so the sort below
        // leaves the caller's map as it was.
        QList<TaskSubtaskRow> subtaskRows = subtaskRowsByTaskID.value(row.id);
        sortTaskSubtaskRows(subtaskRows);
        QList<TaskSubtask> subtasks;
        subtasks.reserve(subtaskRows.size());
        for (const TaskSubtaskRow &subtask : subtaskRows)
            subtasks.append(TaskSubtask(subtask.id, subtask.title.trimmed(), subtask.isDone));
        // The fallback title is derived from the row's id, so it is the same on each read and does
        // not look like a change to the stream.
        tasks.append(Task(row.id, row.workspaceID, row.projectID, row.createdBy,
            trimmedOr(row.title, QStringLiteral("Task ") + shortUUIDString(row.id)), row.detail.trimmed(),
            resolvedTaskStatus(row.status), resolvedTaskPriority(row.priority), row.assigneeID, row.dueDate,
            row.attachmentCount, row.updatedAt, row.sourceConversationID, row.sourceMessageID, std::move(subtasks)));
    }
    sortTasks(tasks);
    return tasks;
}

// There is no default for unknown text. In a stream, the exception ends it with an error if it
// comes from the first snapshot; later it only starts fallback polling.
TaskStatus SupabaseTaskRepository::resolvedTaskStatus(const QString &text)
{
    if (const std::optional<TaskStatus> status = taskStatusFromWire(text))
        return *status;
    throw SupabaseLiveError::invalidResponse();
}

// Follows the status rule: unknown text throws, so it never passes for a real priority.
TaskPriority SupabaseTaskRepository::resolvedTaskPriority(const QString &text)
{
    if (const std::optional<TaskPriority> priority = taskPriorityFromWire(text))
        return *priority;
    throw SupabaseLiveError::invalidResponse();
}

// A missing summary and a blank one both become an empty string, so callers cannot tell them
// apart.
Project SupabaseTaskRepository::makeProject(const ProjectRow &row)
{
    return Project(row.id, row.workspaceID, trimmedOr(row.name, QStringLiteral("Project ") + shortUUIDString(row.id)),
        row.summary ? row.summary->trimmed() : QString(), trimmedOr(row.paletteKey, QStringLiteral("ocean")));
}

TaskAttachment SupabaseTaskRepository::makeTaskAttachment(const TaskAttachmentRow &row)
{
    // The kind reads the MIME type as sent; the name rule gets "" for a missing name.
    const AttachmentKind kind = resolveAttachmentKind(row.mimeType, row.fileName.value_or(QString()));
    // The storage path is passed on exactly as stored, unlike the trimmed texts around it. The
    // fallback name plays no part in the kind, which was resolved above from the row's own file
    // name.
    return TaskAttachment(row.id, row.workspaceID, row.taskID, kind,
        trimmedOr(row.fileName, QStringLiteral("Attachment ") + shortUUIDString(row.id)),
        row.caption ? row.caption->trimmed() : QString(), row.byteSize,
        trimmedOr(row.storageBucket, QStringLiteral("task-attachments")), row.storageObjectPath, nonEmpty(row.mimeType),
        row.uploadedBy, row.createdAt);
}

// Keeps the order of the rows and adds no sorting of its own.
QList<TaskActivityEntry> SupabaseTaskRepository::makeTaskActivityEntries(const QList<TaskActivityEventRow> &rows)
{
    QList<TaskActivityEntry> entries;
    entries.reserve(rows.size());
    for (const TaskActivityEventRow &row : rows) {
        // A row whose kind does not resolve is skipped, so one unfamiliar event does not cost the
        // caller the rest of the history.
        const std::optional<TaskActivityKind> kind = row.resolvedKind();
        if (!kind)
            continue;
        entries.append(TaskActivityEntry(row.id, row.workspaceID, row.taskID, row.actorID, *kind, row.subtaskID,
            nonEmpty(row.subtaskTitle), row.attachmentID, nonEmpty(row.attachmentName), row.createdAt));
    }
    return entries;
}

} // namespace kavlo
