#pragma once
//! Projects, tasks with their subtasks, task attachments and activity on the live backend, and the
//! workspace's task change stream.

#include "KavloCore/Async/Clock.h"
#include "KavloCore/Services/TaskRepository.h"
#include "KavloData/Supabase/Realtime/SupabaseConversationRealtimeStreamEvent.h"
#include "KavloData/Supabase/Tasks/TaskEventStreamState.h"
#include "KavloData/Supabase/Tasks/TaskFallbackPollingPolicy.h"
#include "KavloData/Supabase/Wire/TaskRecords.h"

#include <QHash>
#include <QList>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kavlo {

class SupabaseTaskClient;

// Every operation forwards to the one shared client and turns its rows into domain values; the
// repository keeps nothing between calls. Errors of the client pass through unchanged.
//
// What it adds to the rows: presentable defaults (fallback titles, palette key, storage bucket),
// strict status and priority texts (an unknown one fails the read with `invalidResponse`, since a
// task cannot be shown without them), tolerant activity kinds (an unknown one drops that entry),
// its own order for every list, and a re-read after every save so the caller gets the stored
// subtasks and normalized fields.
//
// The change stream (`taskEvents`) merges three sources into one feed of real differences against
// what its consumer was told: row changes of the four task tables from the realtime feed, re-reads
// of the tasks they touch (batched over `refreshWindow`, a window that later changes do not
// extend), and whole-list polls: one after every (re)connection, and fallback polls at the
// policy's intervals while the feed is down or after any failed read. A realtime delete of a known
// task is reported at once. After it has primed, the stream never fails: errors only start
// fallback polling. Each stream has one producer task that owns all its state and takes one
// control event at a time; the feed forwarder, the fallback poller and the flush timer only post
// into it.
class SupabaseTaskRepository final : public TaskRepository {
public:
    using TaskEventContinuation = AsyncStream<TaskEvent>::Continuation;

    //! How long changed tasks wait to be re-read together, from the first change of a batch.
    static constexpr std::chrono::milliseconds refreshWindow { 120 };

    //! Without `realtimeEventStream` the repository opens its own realtime transport over the
    //! task tables (the default heartbeat) on the same client. Timers run on `clock` (the system clock
    //! when none is given).
    SupabaseTaskRepository(std::shared_ptr<SupabaseTaskClient> client, SupabaseRealtimeEventStream realtimeEventStream,
        TaskFallbackPollingPolicy fallbackPollingPolicy, std::shared_ptr<Clock> clock = nullptr);
    ~SupabaseTaskRepository() override;

    [[nodiscard]] const std::shared_ptr<SupabaseTaskClient> &client() const noexcept { return m_client; }
    [[nodiscard]] const TaskFallbackPollingPolicy &fallbackPollingPolicy() const noexcept { return m_policy; }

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
    AsyncStream<TaskEvent> taskEvents(QUuid workspaceID, std::optional<QList<Task>> knownTasks = std::nullopt) override;

    // --- The change stream's steps, each on the stream's own state -------------------------------

    //! Applies one row change: queues the affected task for a re-read (true), or, for a deleted
    //! task the stream knew, forgets it and yields `taskRemoved` at once (false). Changes of other
    //! tables or workspaces, and records that are missing or do not decode, change nothing (false).
    static bool handleRealtimePostgresChange(const SupabaseRealtimePostgresChange &change, const QUuid &workspaceID,
        TaskEventStreamState &state, const TaskEventContinuation &continuation);
    //! Re-reads every pending task, one at a time in id order, yielding what changed. A failed
    //! read is rethrown at once; the ids already taken are not queued again.
    static QCoro::Task<void> flushPendingTaskRefreshes(std::shared_ptr<SupabaseTaskClient> client, QUuid workspaceID,
        TaskEventStreamState *state, TaskEventContinuation continuation);
    //! Reads the whole list and, with `emitChanges`, yields the removals (id order) and then the
    //! changed or new tasks (list order); then it is the known list. A failed read changes nothing.
    static QCoro::Task<void> pollForTaskChanges(std::shared_ptr<SupabaseTaskClient> client, QUuid workspaceID,
        TaskEventStreamState *state, TaskEventContinuation continuation, bool emitChanges);
    //! Takes `tasks` as the whole list read now: with `emitChanges`, yields the removals (id order)
    //! and then the changed or new tasks (list order) against the known list; then it is the known
    //! list.
    static void applyTaskList(const QList<Task> &tasks, TaskEventStreamState *state,
        const TaskEventContinuation &continuation, bool emitChanges);

    // --- The reads the change stream shares, and the row mapping ---------------------------------

    //! The workspace's tasks with their subtasks, in task list order: one read of the task rows,
    //! then (only when there are tasks) one read of all their subtask rows.
    static QCoro::Task<QList<Task>> resolvedTaskSnapshot(
        std::shared_ptr<SupabaseTaskClient> client, QUuid workspaceID, std::stop_token stopToken = {});
    //! One task of the workspace with its subtasks, or none when the workspace has no such task.
    static QCoro::Task<std::optional<Task>> resolveTask(
        std::shared_ptr<SupabaseTaskClient> client, QUuid taskID, QUuid workspaceID);

    //! One task per row, in task list order: due date (earliest first, dated before undated), then
    //! most recently updated, then id text order. A row whose status or priority is unknown fails
    //! the whole call with `invalidResponse`.
    [[nodiscard]] static QList<Task> normalizeTaskRows(
        const QList<TaskRow> &rows, const QHash<QUuid, QList<TaskSubtaskRow>> &subtaskRowsByTaskID);
    //! The row's status, trimmed and lower-cased: "todo", "in_progress" or "inprogress", "review",
    //! "done". Anything else throws `invalidResponse`.
    [[nodiscard]] static TaskStatus resolvedTaskStatus(const QString &text);
    //! "low", "medium", "high" or "urgent", trimmed and lower-cased; anything else throws
    //! `invalidResponse`.
    [[nodiscard]] static TaskPriority resolvedTaskPriority(const QString &text);
    //! Name "Project <short id>" and palette key "ocean" when blank; summary "" when absent.
    [[nodiscard]] static Project makeProject(const ProjectRow &row);
    //! Name "Attachment <short id>" and bucket "task-attachments" when blank; a blank MIME type is
    //! none.
    [[nodiscard]] static TaskAttachment makeTaskAttachment(const TaskAttachmentRow &row);
    //! The rows as entries in their order, leaving out rows whose kind is unknown.
    [[nodiscard]] static QList<TaskActivityEntry> makeTaskActivityEntries(const QList<TaskActivityEventRow> &rows);

private:
    std::shared_ptr<SupabaseTaskClient> m_client;
    SupabaseRealtimeEventStream m_realtimeEventStream;
    TaskFallbackPollingPolicy m_policy;
    std::shared_ptr<Clock> m_clock;
};

} // namespace kavlo
