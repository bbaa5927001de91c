// The live task change stream: its producer, the three side tasks that post into it, and the
// steps it takes on its state (row changes, batch flushes, whole-list polls).

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Async/TaskHandle.h"
#include "KavloCore/Foundation/ListChanges.h"
#include "KavloData/Supabase/Support/RealtimeRecordDecoding.h"
#include "KavloData/Supabase/Support/SupabaseOrderings.h"
#include "KavloData/Supabase/Tasks/SupabaseTaskClient.h"
#include "KavloData/Supabase/Tasks/SupabaseTaskRepository.h"

#include <QSet>

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>
#include <optional>
#include <utility>

namespace kavlo {

namespace {

using detail::decodeRealtimeRecord;
using detail::isCancellation;

using RealtimeEvent = SupabaseConversationRealtimeStreamEvent;
using EventType = SupabaseRealtimePostgresChangeEventType;

// What the producer takes from its control stream, one at a time.
struct TaskRealtimeControlEvent {
    enum class Kind { realtime, fallbackPollTick, flushPendingTaskRefreshes };

    Kind kind;
    //! `realtime` only.
    std::optional<RealtimeEvent> realtime;
};

using ControlContinuation = AsyncStream<TaskRealtimeControlEvent>::Continuation;

// The parts of the repository a producer works with. It holds its own copies, so the repository
// may go while its streams run.
struct TaskStreamInputs {
    std::shared_ptr<SupabaseTaskClient> client;
    SupabaseRealtimeEventStream realtimeEventStream;
    TaskFallbackPollingPolicy policy;
    std::shared_ptr<Clock> clock;
};

//! A wait of whole seconds, at least one (a zero interval would poll in a busy loop) and never
//! beyond what the clock can count.
std::chrono::microseconds pollingWait(quint64 seconds)
{
    constexpr quint64 largest = quint64(std::numeric_limits<std::chrono::microseconds::rep>::max() / 1'000'000);
    return std::chrono::seconds(std::clamp<quint64>(seconds, 1, largest));
}

QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const KavloError &e) {
        return e.description();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("The realtime feed failed.");
    }
}

// Reads the realtime feed and posts each element; a failure of the feed becomes one
// `disconnected`, after which fallback polling carries the stream.
QCoro::Task<void> forwardRealtimeEvents(
    SupabaseRealtimeEventStream open, QUuid workspaceID, ControlContinuation control, std::stop_token stopToken)
{
    AsyncStream<RealtimeEvent> feed = open(workspaceID);
    for (;;) {
        std::optional<RealtimeEvent> event;
        std::exception_ptr failure;
        try {
            event = co_await feed.next(stopToken);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            if (!isCancellation(failure) && !stopToken.stop_requested())
                control.yield(
                    { TaskRealtimeControlEvent::Kind::realtime, RealtimeEvent::disconnected(describe(failure)) });
            co_return;
        }
        if (!event || stopToken.stop_requested())
            co_return;
        control.yield({ TaskRealtimeControlEvent::Kind::realtime, std::move(*event) });
    }
}

// Ticks one initial interval after it starts, then at growing intervals up to the maximum. A
// cancelled poller never posts again.
QCoro::Task<void> runFallbackPolling(TaskFallbackPollingPolicy policy, std::shared_ptr<Clock> clock,
    ControlContinuation control, std::stop_token stopToken)
{
    quint64 wait = policy.initialIntervalSeconds;
    if (stopToken.stop_requested())
        co_return;
    for (;;) {
        co_await clock->sleep(pollingWait(wait), stopToken);
        if (stopToken.stop_requested())
            co_return;
        control.yield({ TaskRealtimeControlEvent::Kind::fallbackPollTick, std::nullopt });
        wait = policy.nextIntervalSeconds(wait);
        if (stopToken.stop_requested())
            co_return;
    }
}

QCoro::Task<void> runRefreshFlushTimer(
    std::shared_ptr<Clock> clock, ControlContinuation control, std::stop_token stopToken)
{
    co_await clock->sleep(SupabaseTaskRepository::refreshWindow, stopToken);
    if (stopToken.stop_requested())
        co_return;
    control.yield({ TaskRealtimeControlEvent::Kind::flushPendingTaskRefreshes, std::nullopt });
}

// The one owner of a stream's state. Its side tasks only post into the control stream; every
// backend call and every yield happens here, one control event after another.
QCoro::Task<void> runTaskEventProducer(TaskStreamInputs inputs, QUuid workspaceID,
    std::optional<QList<Task>> knownTasks, SupabaseTaskRepository::TaskEventContinuation output,
    std::stop_token stopToken)
{
    TaskEventStreamState state;

    // Priming: the only failure the consumer ever sees.
    std::exception_ptr primingFailure;
    QList<Task> snapshot;
    try {
        snapshot = co_await SupabaseTaskRepository::resolvedTaskSnapshot(inputs.client, workspaceID);
    } catch (...) {
        primingFailure = std::current_exception();
    }
    if (stopToken.stop_requested() || (primingFailure && isCancellation(primingFailure))) {
        output.finish();
        co_return;
    }
    if (primingFailure) {
        output.finish(primingFailure);
        co_return;
    }
    // With the consumer's tasks, what changed since it read them (before this stream began) is
    // announced now; without, the tasks read here are what it knows.
    if (knownTasks) {
        for (const Task &task : std::as_const(*knownTasks))
            state.knownTasks.insert(task.id(), task);
    }
    SupabaseTaskRepository::applyTaskList(snapshot, &state, output, knownTasks.has_value());

    // (No structured bindings: lambdas below capture these, which clang 14 refuses for bindings.)
    auto controlStreams = AsyncStream<TaskRealtimeControlEvent>::makeStream();
    AsyncStream<TaskRealtimeControlEvent> control = std::move(controlStreams.first);
    const ControlContinuation controlContinuation = controlStreams.second;
    const TaskHandle realtimeForwardingTask = TaskHandle::start(
        [open = inputs.realtimeEventStream, workspaceID, controlContinuation](
            std::stop_token token) { return forwardRealtimeEvents(open, workspaceID, controlContinuation, token); });
    std::optional<TaskHandle> fallbackPollingTask;
    std::optional<TaskHandle> refreshFlushTask;

    const auto startFallbackPolling = [&] {
        if (fallbackPollingTask)
            return;
        fallbackPollingTask = TaskHandle::start(
            [policy = inputs.policy, clock = inputs.clock, controlContinuation](
                std::stop_token token) { return runFallbackPolling(policy, clock, controlContinuation, token); });
    };
    const auto scheduleTaskRefreshFlush = [&] {
        refreshFlushTask = TaskHandle::start([clock = inputs.clock, controlContinuation](std::stop_token token) {
            return runRefreshFlushTimer(clock, controlContinuation, token);
        });
    };
    const auto cancelAndClear = [](std::optional<TaskHandle> &task) {
        if (task)
            task->cancel();
        task.reset();
    };

    for (;;) {
        std::optional<TaskRealtimeControlEvent> event;
        try {
            event = co_await control.next(stopToken);
        } catch (const CancellationError &) {
            break;
        }
        if (!event || stopToken.stop_requested())
            break;

        std::exception_ptr failure;
        try {
            switch (event->kind) {
            case TaskRealtimeControlEvent::Kind::flushPendingTaskRefreshes:
                cancelAndClear(refreshFlushTask);
                co_await SupabaseTaskRepository::flushPendingTaskRefreshes(inputs.client, workspaceID, &state, output);
                break;
            case TaskRealtimeControlEvent::Kind::fallbackPollTick:
                co_await SupabaseTaskRepository::flushPendingTaskRefreshes(inputs.client, workspaceID, &state, output);
                co_await SupabaseTaskRepository::pollForTaskChanges(inputs.client, workspaceID, &state, output, true);
                break;
            case TaskRealtimeControlEvent::Kind::realtime:
                switch (event->realtime->kind()) {
                case RealtimeEvent::Kind::disconnected:
                    startFallbackPolling();
                    break;
                case RealtimeEvent::Kind::postgresChange:
                    if (SupabaseTaskRepository::handleRealtimePostgresChange(
                            event->realtime->change(), workspaceID, state, output)
                        && !refreshFlushTask)
                        scheduleTaskRefreshFlush();
                    break;
                case RealtimeEvent::Kind::connected:
                    // Realtime is trusted again: catch up on everything missed meanwhile.
                    cancelAndClear(fallbackPollingTask);
                    cancelAndClear(refreshFlushTask);
                    co_await SupabaseTaskRepository::flushPendingTaskRefreshes(
                        inputs.client, workspaceID, &state, output);
                    co_await SupabaseTaskRepository::pollForTaskChanges(
                        inputs.client, workspaceID, &state, output, true);
                    break;
                }
                break;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (stopToken.stop_requested() || (failure && isCancellation(failure)))
            break;
        // Any other failure is not the consumer's business: polling keeps the stream current.
        if (failure)
            startFallbackPolling();
    }

    // Shutdown. Cancelling the forwarder ends its read of the feed, which closes the connection.
    output.finish();
    realtimeForwardingTask.cancel();
    cancelAndClear(fallbackPollingTask);
    cancelAndClear(refreshFlushTask);
    controlContinuation.finish();
}

} // namespace

AsyncStream<TaskEvent> SupabaseTaskRepository::taskEvents(QUuid workspaceID, std::optional<QList<Task>> knownTasks)
{
    auto streams = AsyncStream<TaskEvent>::makeStream();
    const TaskEventContinuation continuation = streams.second;
    TaskStreamInputs inputs { m_client, m_realtimeEventStream, m_policy, m_clock };
    const TaskHandle producer
        = TaskHandle::start([inputs = std::move(inputs), workspaceID, knownTasks = std::move(knownTasks), continuation](
                                std::stop_token token) {
              return runTaskEventProducer(inputs, workspaceID, knownTasks, continuation, token);
          });
    // The consumer dropping the stream stops the producer, and with it everything it started.
    continuation.setOnTermination([producer] { producer.cancel(); });
    return std::move(streams.first);
}

bool SupabaseTaskRepository::handleRealtimePostgresChange(const SupabaseRealtimePostgresChange &change,
    const QUuid &workspaceID, TaskEventStreamState &state, const TaskEventContinuation &continuation)
{
    const bool isDelete = change.eventType == EventType::del;
    const std::optional<QByteArray> &newRecord = change.newRecordData;
    const std::optional<QByteArray> &oldRecord = change.oldRecordData;

    if (change.table == u"tasks") {
        const std::optional<TaskRow> row
            = isDelete ? decodeRealtimeRecord<TaskRow>(oldRecord) : decodeRealtimeRecord<TaskRow>(newRecord, oldRecord);
        if (!row || row->workspaceID != workspaceID)
            return false;
        if (!isDelete) {
            state.pendingTaskRefreshIDs.insert(row->id);
            return true;
        }
        // A delete needs no re-read: it is reported at once, ahead of refreshes still waiting.
        state.pendingTaskRefreshIDs.remove(row->id);
        if (state.knownTasks.remove(row->id) > 0)
            continuation.yield(TaskEvent::taskRemoved(row->id));
        return false;
    }

    // A change to a task's subtasks, attachments or activity is a re-read of the task.
    std::optional<QUuid> taskID;
    std::optional<QUuid> rowWorkspaceID;
    if (change.table == u"task_subtasks") {
        const std::optional<TaskSubtaskRow> row
            = decodeRealtimeRecord<TaskSubtaskRow>(isDelete ? oldRecord : newRecord);
        if (row) {
            taskID = row->taskID;
            rowWorkspaceID = row->workspaceID;
        }
    } else if (change.table == u"task_attachments") {
        const std::optional<TaskAttachmentRow> row = isDelete
            ? decodeRealtimeRecord<TaskAttachmentRow>(oldRecord, newRecord)
            : decodeRealtimeRecord<TaskAttachmentRow>(newRecord, oldRecord);
        if (row) {
            taskID = row->taskID;
            rowWorkspaceID = row->workspaceID;
        }
    } else if (change.table == u"task_activity_events") {
        const std::optional<TaskActivityEventRow> row = isDelete
            ? decodeRealtimeRecord<TaskActivityEventRow>(oldRecord, newRecord)
            : decodeRealtimeRecord<TaskActivityEventRow>(newRecord, oldRecord);
        if (row) {
            taskID = row->taskID;
            rowWorkspaceID = row->workspaceID;
        }
    }
    if (!taskID || rowWorkspaceID != workspaceID)
        return false;
    state.pendingTaskRefreshIDs.insert(*taskID);
    return true;
}

QCoro::Task<void> SupabaseTaskRepository::flushPendingTaskRefreshes(std::shared_ptr<SupabaseTaskClient> client,
    QUuid workspaceID, TaskEventStreamState *state, TaskEventContinuation continuation)
{
    const QList<QUuid> taskIDs = state->drainPendingTaskRefreshIDs();
    for (const QUuid &taskID : taskIDs) {
        const std::optional<Task> task = co_await resolveTask(client, taskID, workspaceID);
        if (!task) {
            if (state->knownTasks.remove(taskID) > 0)
                continuation.yield(TaskEvent::taskRemoved(taskID));
            continue;
        }
        const auto known = state->knownTasks.constFind(taskID);
        if (known == state->knownTasks.cend() || *known != *task)
            continuation.yield(TaskEvent::taskUpserted(*task));
        state->knownTasks.insert(taskID, *task);
    }
}

QCoro::Task<void> SupabaseTaskRepository::pollForTaskChanges(std::shared_ptr<SupabaseTaskClient> client,
    QUuid workspaceID, TaskEventStreamState *state, TaskEventContinuation continuation, bool emitChanges)
{
    const QList<Task> tasks = co_await resolvedTaskSnapshot(client, workspaceID);
    applyTaskList(tasks, state, continuation, emitChanges);
}

void SupabaseTaskRepository::applyTaskList(
    const QList<Task> &tasks, TaskEventStreamState *state, const TaskEventContinuation &continuation, bool emitChanges)
{
    if (emitChanges) {
        ListChanges<Task> changes = listChanges(state->knownTasks, tasks);
        sortIDs(changes.removed);
        for (const QUuid &taskID : std::as_const(changes.removed))
            continuation.yield(TaskEvent::taskRemoved(taskID));
        for (const ListChanges<Task>::Upsert &change : std::as_const(changes.upserted))
            continuation.yield(TaskEvent::taskUpserted(change.current));
    }
    QHash<QUuid, Task> current;
    for (const Task &task : tasks) {
        // Ids are the table's key; should one repeat, its first entry counts.
        if (!current.contains(task.id()))
            current.insert(task.id(), task);
    }
    state->knownTasks = std::move(current);
}

} // namespace kavlo
