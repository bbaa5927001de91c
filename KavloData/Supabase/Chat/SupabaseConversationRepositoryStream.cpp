// The workspace's conversation change stream: one producer that starts from a priming pass and then
// takes one control event at a time from its side tasks (realtime forwarding, reconciliation
// timer, fallback polling timer, batch timer).

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Async/TaskHandle.h"
#include "KavloCore/Foundation/KavloError.h"
#include "KavloCore/Foundation/Logging.h"
#include "KavloData/Supabase/Chat/CapturedFailure.h"
#include "KavloData/Supabase/Chat/ConversationRealtimeControlEvent.h"
#include "KavloData/Supabase/Chat/SupabaseChatClient.h"
#include "KavloData/Supabase/Chat/SupabaseConversationRepository.h"
#include "KavloData/Supabase/Diagnostics/KavloRuntimeLog.h"
#include "KavloData/Supabase/Wire/AuthRecords.h"

#include <exception>
#include <utility>

namespace kavlo {

namespace {

using ControlStream = AsyncStream<ConversationRealtimeControlEvent>;
using Control = ConversationRealtimeControlEvent;

QString describe(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const KavloError &error) {
        return error.description();
    } catch (const std::exception &) {
        return QStringLiteral("An unexpected error occurred.");
    } catch (...) {
        return QStringLiteral("An unexpected error occurred.");
    }
}

std::chrono::microseconds seconds(quint64 value)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::seconds(qint64(value)));
}

// The producer's side tasks; whatever way the producer ends, they end with it.
struct SideTasks {
    TaskHandle forwarding;
    TaskHandle reconciliation;
    TaskHandle fallbackPolling;
    TaskHandle batchFlush;
    TaskHandle catchUpRetry;
    bool hasFallbackPolling = false;
    bool hasBatchFlush = false;
    bool hasCatchUpRetry = false;

    SideTasks() = default;
    SideTasks(const SideTasks &) = delete;
    SideTasks &operator=(const SideTasks &) = delete;
    ~SideTasks()
    {
        forwarding.cancel();
        reconciliation.cancel();
        fallbackPolling.cancel();
        batchFlush.cancel();
        catchUpRetry.cancel();
    }
};

class Producer final {
public:
    using Context = SupabaseConversationRepository::StreamContext;
    using Repository = SupabaseConversationRepository;

    Producer(std::shared_ptr<const Context> context, QUuid workspaceID,
        AsyncStream<ConversationEvent>::Continuation output, QUuid currentUserID,
        std::optional<ConversationStreamBaseline> baseline)
        : m_context(std::move(context))
        , m_workspaceID(workspaceID)
        , m_output(std::move(output))
        , m_state(currentUserID)
        , m_baseline(std::move(baseline))
    {
    }

    QCoro::Task<void> run(std::stop_token stopToken);

private:
    QCoro::Task<void> startUp();
    void startFallbackPolling();
    void scheduleRealtimeMessageBatchFlush();
    //! Tries the owed catch-up again soon: 1 s after the first failure, then twice as long each
    //! time, up to the first fallback interval.
    void scheduleCatchUpRetry();
    void cancelCatchUpRetry()
    {
        m_tasks.catchUpRetry.cancel();
        m_tasks.hasCatchUpRetry = false;
        m_catchUpRetryDelaySeconds = 0;
    }
    //! After a failure that may have left rows unread: while the socket is up, a prompt retry
    //! catches up (fallback polling does while it is down).
    void oweCatchUp()
    {
        m_state.catchUpOwed = true;
        if (m_connected)
            scheduleCatchUpRetry();
    }
    //! After an event was handled: while something is owed (missed rows, or decorations that
    //! could not be read) and the socket is up, a retry comes with the catch-up backoff; while it
    //! is down, fallback polling reads them. With nothing owed the backoff starts over.
    void followUpOwedReads()
    {
        if (!m_state.hasOwedReads()) {
            m_catchUpRetryDelaySeconds = 0;
            return;
        }
        if (m_connected)
            scheduleCatchUpRetry();
    }
    void cancelBatchFlush()
    {
        m_tasks.batchFlush.cancel();
        m_tasks.hasBatchFlush = false;
    }
    //! A change or a batch that could not be read (`failure`, never a cancellation): the link is
    //! reported broken, and no boundary moves past what it would have told until a catch-up pass
    //! (a prompt retry while the socket is up, fallback polling while it is down) has read it.
    void recordUnreadChanges(const QString &prefix, const std::exception_ptr &failure)
    {
        loseTouch();
        m_telemetry.recordWebSocketDisconnected(prefix + describe(failure));
        if (m_connected)
            oweCatchUp();
        else
            startFallbackPolling();
        m_state.catchUpOwed = true;
    }
    //! A version check, or the poll it called for, failed (`failure`, never a cancellation):
    //! reconciliation polls on its interval without gating on the version from now on.
    void stopVersionGating(const QString &prefix, const std::exception_ptr &failure)
    {
        m_telemetry.recordConnectedReconciliationVersionFallback(prefix + describe(failure));
        m_versionGating = false;
    }
    //! A catch-up pass read the backend. The first one since the stream began, the socket dropped or
    //! joined again, or a read failed tells the consumer that the stream is in touch (`caughtUp`),
    //! after the changes it read, and how far it has delivered everything: a consumer waiting for the
    //! backend to be reached goes on then, also where nothing was missed. The priming pass says
    //! nothing: the stream's first word comes with its first catch-up.
    void noteInTouch()
    {
        if (!std::exchange(m_outOfTouch, false))
            return;
        m_saidOutOfTouch = false;
        m_output.yield(ConversationEvent::caughtUp(m_state.messagesDeliveredThrough()));
    }
    //! Rows may be missed from now until a catch-up pass reads them. The consumer hears it before
    //! anything delivered meanwhile: a realtime row then may be newer than rows not yet read, so it
    //! says nothing of how far the consumer holds everything.
    void loseTouch()
    {
        m_outOfTouch = true;
        if (!std::exchange(m_saidOutOfTouch, true))
            m_output.yield(ConversationEvent::outOfTouch());
    }
    //! Flushes the batch, then one catching-up pass; the failure, if any, described with `prefix`.
    QCoro::Task<bool> flushAndPoll(QString prefix);
    QCoro::Task<void> handle(Control event);
    QCoro::Task<void> reconcile();

    std::shared_ptr<const Context> m_context;
    QUuid m_workspaceID;
    AsyncStream<ConversationEvent>::Continuation m_output;
    ConversationEventStreamState m_state;
    ConversationRealtimeTelemetry m_telemetry;
    ControlStream::Continuation m_control;
    SideTasks m_tasks;
    bool m_connected = false;
    //! Since the stream began (the priming pass aside), or since the socket dropped or joined or a
    //! read failed, no catch-up pass has read the backend.
    bool m_outOfTouch = true;
    //! The consumer was told `outOfTouch` since the last `caughtUp`. A stream begins out of touch
    //! without a word: its first pass (a baseline's, or the first join's catch-up) delivers what it
    //! read and then says it is in touch, or fails and says it is not.
    bool m_saidOutOfTouch = false;
    bool m_versionGating = true;
    quint64 m_catchUpRetryDelaySeconds = 0;
    std::optional<qint64> m_checkpoint;
    std::optional<ConversationStreamBaseline> m_baseline;
};

QCoro::Task<void> Producer::startUp()
{
    const std::shared_ptr<SupabaseChatClient> client = m_context->client;
    const ConversationFallbackPollingPolicy &policy = m_context->policy;
    std::optional<qint64> initialVersion;
    if (policy.connectedReconciliationIntervalSeconds != 0) {
        const CapturedOutcome<qint64> initial = co_await capturingFailure(client->workspaceChatVersion(m_workspaceID));
        if (initial.failure) {
            stopVersionGating(QStringLiteral("initial workspace_chat_version check failed: "), initial.failure);
        } else {
            initialVersion = initial.value;
            m_telemetry.recordConnectedReconciliationVersionCheck(*initialVersion);
        }
    }

    // A failed priming pass ends the stream with its error. Begun from a consumer's baseline, the
    // first pass announces what the backend holds beyond it instead: what was stored while the
    // consumer read it and before this stream began is never taken as delivered.
    if (m_baseline) {
        m_state.beginFrom(*m_baseline);
        co_await Repository::pollForConversationChanges(client, m_workspaceID, m_state, m_output, true, m_telemetry);
        noteInTouch();
    } else {
        co_await Repository::pollForConversationChanges(client, m_workspaceID, m_state, m_output, false, m_telemetry);
    }

    if (policy.connectedReconciliationIntervalSeconds != 0 && m_versionGating) {
        const QString prefix = QStringLiteral("post-initial workspace_chat_version check failed: ");
        const CapturedOutcome<qint64> check = co_await capturingFailure(client->workspaceChatVersion(m_workspaceID));
        if (check.failure) {
            stopVersionGating(prefix, check.failure);
        } else {
            const std::optional<qint64> version = check.value;
            m_telemetry.recordConnectedReconciliationVersionCheck(*version);
            m_telemetry.recordConnectedReconciliationVersionCheckpoint(*version);
            m_checkpoint = version;
            if (version != initialVersion) {
                // Something changed while priming: report it now.
                m_telemetry.recordConnectedReconciliationPoll();
                const CapturedFailure poll = co_await capturingFailure(Repository::pollForConversationChanges(
                    client, m_workspaceID, m_state, m_output, true, m_telemetry));
                if (poll.failure)
                    stopVersionGating(prefix, poll.failure);
            }
        }
    }
}

void Producer::startFallbackPolling()
{
    if (m_tasks.hasFallbackPolling)
        return;
    m_telemetry.recordFallbackActivation();
    const std::shared_ptr<Clock> clock = m_context->clock;
    const ConversationFallbackPollingPolicy policy = m_context->policy;
    const ControlStream::Continuation control = m_control;
    auto body = [clock, policy, control](std::stop_token token) -> QCoro::Task<void> {
        quint64 interval = policy.initialIntervalSeconds;
        while (!token.stop_requested()) {
            co_await clock->sleep(seconds(interval), token);
            if (token.stop_requested())
                break;
            control.yield({ Control::Kind::fallbackPollTick, std::nullopt });
            interval = std::min(policy.maxIntervalSeconds, interval * std::max<quint64>(policy.multiplier, 1));
        }
    };
    m_tasks.fallbackPolling = TaskHandle::start(std::move(body));
    m_tasks.hasFallbackPolling = true;
}

void Producer::scheduleRealtimeMessageBatchFlush()
{
    const std::shared_ptr<Clock> clock = m_context->clock;
    const ControlStream::Continuation control = m_control;
    auto body = [clock, control](std::stop_token token) -> QCoro::Task<void> {
        co_await clock->sleep(
            std::chrono::duration_cast<std::chrono::microseconds>(Repository::realtimeMessageBatchWindow), token);
        if (!token.stop_requested())
            control.yield({ Control::Kind::realtimeMessageBatchFlush, std::nullopt });
    };
    m_tasks.batchFlush = TaskHandle::start(std::move(body));
    m_tasks.hasBatchFlush = true;
}

void Producer::scheduleCatchUpRetry()
{
    if (m_tasks.hasCatchUpRetry)
        return;
    const quint64 longest = std::max<quint64>(m_context->policy.initialIntervalSeconds, 1);
    m_catchUpRetryDelaySeconds
        = m_catchUpRetryDelaySeconds == 0 ? 1 : std::min(longest, m_catchUpRetryDelaySeconds * 2);
    const std::shared_ptr<Clock> clock = m_context->clock;
    const ControlStream::Continuation control = m_control;
    const quint64 delay = std::min(longest, m_catchUpRetryDelaySeconds);
    auto body = [clock, control, delay](std::stop_token token) -> QCoro::Task<void> {
        co_await clock->sleep(seconds(delay), token);
        if (!token.stop_requested())
            control.yield({ Control::Kind::catchUpRetryTick, std::nullopt });
    };
    m_tasks.catchUpRetry = TaskHandle::start(std::move(body));
    m_tasks.hasCatchUpRetry = true;
}

QCoro::Task<bool> Producer::flushAndPoll(QString prefix)
{
    const std::shared_ptr<SupabaseChatClient> client = m_context->client;
    cancelBatchFlush();
    CapturedFailure pass = co_await capturingFailure(
        Repository::flushPendingRealtimeMessageChanges(client, m_state, m_output, m_telemetry));
    if (!pass.failure)
        pass = co_await capturingFailure(
            Repository::pollForConversationChanges(client, m_workspaceID, m_state, m_output, true, m_telemetry));
    if (!pass.failure) {
        noteInTouch();
        co_return true;
    }
    loseTouch();
    m_telemetry.recordWebSocketDisconnected(prefix + describe(pass.failure));
    oweCatchUp();
    co_return false;
}

QCoro::Task<void> Producer::reconcile()
{
    if (!m_connected)
        co_return;
    const ConversationFallbackPollingPolicy &policy = m_context->policy;
    if (policy.skipConnectedReconciliationWhenApplicationInactive && !isRunningKavloUnitTests()
        && !m_context->isApplicationActive()) {
        m_telemetry.recordConnectedReconciliationInactiveSkip();
        co_return;
    }
    std::optional<qint64> version;
    if (m_versionGating) {
        const CapturedOutcome<qint64> check
            = co_await capturingFailure(m_context->client->workspaceChatVersion(m_workspaceID));
        if (check.failure) {
            stopVersionGating(QStringLiteral("workspace_chat_version check failed: "), check.failure);
        } else {
            version = check.value;
            m_telemetry.recordConnectedReconciliationVersionCheck(*version);
            if (version == m_checkpoint) {
                m_telemetry.recordConnectedReconciliationSkip(*version);
                co_return;
            }
        }
    }
    m_telemetry.recordConnectedReconciliationPoll();
    const bool succeeded = co_await flushAndPoll(QStringLiteral("Connected reconciliation failed: "));
    if (succeeded && version)
        m_checkpoint = version;
}

QCoro::Task<void> Producer::handle(Control event)
{
    const std::shared_ptr<SupabaseChatClient> client = m_context->client;
    switch (event.kind) {
    case Control::Kind::realtime: {
        const SupabaseConversationRealtimeStreamEvent &realtime = *event.realtime;
        switch (realtime.kind()) {
        case SupabaseConversationRealtimeStreamEvent::Kind::connected: {
            m_telemetry.recordWebSocketConnected();
            m_tasks.fallbackPolling.cancel();
            m_tasks.hasFallbackPolling = false;
            m_connected = true;
            // Whatever was stored while the socket was down (or before it first joined) is read
            // now, and the pass that reads it says the stream is in touch again. Until a pass has
            // read it, realtime inserts move no boundary past it; a failed pass is tried again soon
            // (flushAndPoll schedules the retry). Nothing is delivered before that pass, which says
            // either way, so the consumer needs no word of its own here.
            m_state.catchUpOwed = true;
            m_outOfTouch = true;
            cancelCatchUpRetry();
            co_await flushAndPoll(QStringLiteral("Reconnect catch-up failed: "));
            co_return;
        }
        case SupabaseConversationRealtimeStreamEvent::Kind::disconnected:
            m_telemetry.recordWebSocketDisconnected(realtime.reason());
            startFallbackPolling();
            m_connected = false;
            loseTouch();
            // Fallback polling catches up from here on.
            m_state.catchUpOwed = true;
            cancelCatchUpRetry();
            co_return;
        case SupabaseConversationRealtimeStreamEvent::Kind::postgresChange: {
            const CapturedOutcome<bool> queued = co_await capturingFailure(Repository::handleRealtimePostgresChange(
                client, realtime.change(), m_workspaceID, m_state, m_output, m_telemetry, m_context->clock));
            if (queued.failure) {
                // The change was not read (a conversation or a message could not be).
                recordUnreadChanges(QStringLiteral("Realtime event processing failed: "), queued.failure);
            } else if (*queued.value && !m_tasks.hasBatchFlush) {
                scheduleRealtimeMessageBatchFlush();
            }
            co_return;
        }
        }
        co_return;
    }
    case Control::Kind::realtimeMessageBatchFlush: {
        cancelBatchFlush();
        const CapturedFailure flush = co_await capturingFailure(
            Repository::flushPendingRealtimeMessageChanges(client, m_state, m_output, m_telemetry));
        if (flush.failure)
            recordUnreadChanges(QStringLiteral("Realtime message batch flush failed: "), flush.failure);
        co_return;
    }
    case Control::Kind::fallbackPollTick:
        m_telemetry.recordFallbackPollRequest();
        // With the socket down, rows (and deletions) go by unannounced between two polls.
        if (!m_connected)
            m_state.catchUpOwed = true;
        co_await flushAndPoll(QStringLiteral("Fallback polling failed: "));
        co_return;
    case Control::Kind::connectedReconciliationTick:
        co_await reconcile();
        co_return;
    case Control::Kind::catchUpRetryTick:
        m_tasks.hasCatchUpRetry = false;
        if (!m_state.hasOwedReads() || !m_connected)
            co_return;
        co_await flushAndPoll(QStringLiteral("Catch-up retry failed: "));
        co_return;
    }
}

QCoro::Task<void> Producer::run(std::stop_token stopToken)
{
    co_await startUp();
    if (stopToken.stop_requested())
        throw CancellationError();

    auto made = ControlStream::makeStream();
    ControlStream control = std::move(made.first);
    m_control = made.second;

    // Forwarding: the transport's events, in order; its stream ends only with this task.
    {
        const std::shared_ptr<const Context> context = m_context;
        const QUuid workspaceID = m_workspaceID;
        const ControlStream::Continuation sink = m_control;
        auto body = [context, workspaceID, sink](std::stop_token token) -> QCoro::Task<void> {
            AsyncStream<SupabaseConversationRealtimeStreamEvent> events = context->realtimeEventStream(workspaceID);
            std::exception_ptr failure;
            try {
                while (true) {
                    std::optional<SupabaseConversationRealtimeStreamEvent> event = co_await events.next(token);
                    if (!event)
                        break;
                    sink.yield({ Control::Kind::realtime, std::move(*event) });
                }
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure && !isCancellation(failure)) {
                sink.yield({ Control::Kind::realtime,
                    SupabaseConversationRealtimeStreamEvent::disconnected(describe(failure)) });
            }
        };
        m_tasks.forwarding = TaskHandle::start(std::move(body));
    }
    if (const quint64 interval = m_context->policy.connectedReconciliationIntervalSeconds; interval != 0) {
        const std::shared_ptr<Clock> clock = m_context->clock;
        const ControlStream::Continuation sink = m_control;
        auto body = [clock, interval, sink](std::stop_token token) -> QCoro::Task<void> {
            while (!token.stop_requested()) {
                co_await clock->sleep(seconds(interval), token);
                sink.yield({ Control::Kind::connectedReconciliationTick, std::nullopt });
            }
        };
        m_tasks.reconciliation = TaskHandle::start(std::move(body));
    }

    while (true) {
        std::optional<Control> event = co_await control.next(stopToken);
        if (!event || stopToken.stop_requested())
            break;
        // Most row changes (a message of a known conversation above all) need no read: handled
        // here without a coroutine of their own, which is what keeps a burst of messages cheap.
        if (event->kind == Control::Kind::realtime
            && event->realtime->kind() == SupabaseConversationRealtimeStreamEvent::Kind::postgresChange) {
            const std::optional<bool> queued = Repository::handleRealtimePostgresChangeWithoutReads(
                event->realtime->change(), m_workspaceID, m_state, m_output, m_telemetry, *m_context->clock);
            if (queued) {
                if (*queued && !m_tasks.hasBatchFlush)
                    scheduleRealtimeMessageBatchFlush();
                continue;
            }
        }
        co_await handle(std::move(*event));
        followUpOwedReads();
    }
}

} // namespace

AsyncStream<ConversationEvent> SupabaseConversationRepository::conversationEvents(
    QUuid workspaceID, std::optional<ConversationStreamBaseline> baseline)
{
    auto made = AsyncStream<ConversationEvent>::makeStream();
    AsyncStream<ConversationEvent> stream = std::move(made.first);
    const EventContinuation output = made.second;
    const auto context = std::make_shared<const StreamContext>(
        StreamContext { m_client, m_realtimeEventStream, m_fallbackPollingPolicy, m_clock, m_isApplicationActive });
    auto body = [context, workspaceID, output, baseline = std::move(baseline)](
                    std::stop_token stopToken) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            const SupabaseAuthUser me = co_await context->client->core()->currentAuthUser();
            if (stopToken.stop_requested())
                throw CancellationError();
            Producer producer(context, workspaceID, output, me.id, baseline);
            co_await producer.run(stopToken);
        } catch (...) {
            failure = std::current_exception();
        }
        // After the start-up nothing but the consumer's going ends the stream; before it, a
        // failure ends it with that error.
        if (failure && !isCancellation(failure)) {
            qCWarning(lcRealtime).noquote()
                << "[KavloRealtime] conversation stream start-up failed:" << describe(failure);
            output.finish(failure);
        } else {
            output.finish();
        }
    };
    const TaskHandle producer = TaskHandle::start(std::move(body));
    output.setOnTermination([producer] { producer.cancel(); });
    return stream;
}

} // namespace kavlo
