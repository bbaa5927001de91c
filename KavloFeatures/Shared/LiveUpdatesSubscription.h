#pragma once
//! Follows one change stream of the open workspace: subscribes, hands each event on, notices a
//! stream that ends or fails, pauses and tells the user, and subscribes again after a delay.

#include "KavloCore/Async/AsyncStream.h"
#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Async/Clock.h"
#include "KavloCore/Async/TaskHandle.h"
#include "KavloCore/Foundation/FailureDescription.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/Telemetry/KavloErrorIdentity.h"
#include "KavloFeatures/Shared/LiveUpdatesHost.h"
#include "KavloFeatures/Shared/LiveUpdatesStream.h"

#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>

namespace kavlo {

// One per stream kind. A stream that throws pauses its kind (the banner's text), shows a toast
// and is subscribed again after the delay; one that finishes quietly is subscribed again after
// the delay without pause or toast. An event that arrives after the workspace changed stops the
// consumer; a resubscription that wakes for a workspace no longer open starts nothing.
template <typename Event> class LiveUpdatesSubscription final {
public:
    struct Hooks {
        //! Opens the stream of a workspace from the current container.
        std::function<AsyncStream<Event>(const QUuid &)> source;
        //! Takes one event.
        std::function<void(Event)> deliver;
        //! Runs when a subscription starts, before the consumer (the chat stream drops its queue).
        std::function<void()> onStart;
        //! Runs when the stream finished without error (the chat stream flushes its queue).
        std::function<void()> onFinished;
        //! The pause detail changed value.
        std::function<void()> onPauseDetailChanged;
        //! Whether the backend offers the stream at all (empty: always); while it does not, `start`
        //! and `retry` do nothing.
        std::function<bool()> isAvailable;
    };

    LiveUpdatesSubscription(LiveUpdatesStream stream, LiveUpdatesHost &host, Clock &clock,
        std::chrono::microseconds resubscribeDelay, QString toastTitle, QString toastSymbol, Hooks hooks)
        : m_stream(stream)
        , m_host(host)
        , m_clock(clock)
        , m_resubscribeDelay(resubscribeDelay)
        , m_toastTitle(std::move(toastTitle))
        , m_toastSymbol(std::move(toastSymbol))
        , m_hooks(std::move(hooks))
    {
    }
    LiveUpdatesSubscription(const LiveUpdatesSubscription &) = delete;
    LiveUpdatesSubscription &operator=(const LiveUpdatesSubscription &) = delete;
    ~LiveUpdatesSubscription() { stop(); }

    [[nodiscard]] LiveUpdatesStream stream() const noexcept { return m_stream; }
    [[nodiscard]] const std::optional<QString> &pauseDetail() const noexcept { return m_pauseDetail; }

    //! (Re)starts the consumer for `workspaceID`, cancelling a pending resubscription.
    void start(const QUuid &workspaceID)
    {
        if (isAvailable())
            begin(workspaceID);
    }

    //! Cancels the consumer and any pending resubscription.
    void stop()
    {
        std::exchange(m_consumerTask, {}).cancel();
        std::exchange(m_resubscribeTask, {}).cancel();
    }

    //! The banner's Retry: reports the manual retry and starts at once.
    void retry(const QUuid &workspaceID)
    {
        if (!isAvailable())
            return;
        m_host.telemetry().track(QStringLiteral("realtime_stream_manual_retry"), baseProperties(workspaceID));
        begin(workspaceID);
    }

    //! Retry for the open workspace; nothing outside the ready phase or without a workspace.
    void retryOpenWorkspace()
    {
        if (m_host.appPhase() != KavloAppPhase::ready)
            return;
        if (const std::optional<QUuid> workspaceID = m_host.selectedWorkspaceID())
            retry(*workspaceID);
    }

    //! Stops and forgets the pause: a new workspace (or none) starts with live updates running.
    void reset()
    {
        stop();
        setPauseDetail(std::nullopt);
    }

    void setPauseDetail(std::optional<QString> detail)
    {
        if (m_pauseDetail == detail)
            return;
        m_pauseDetail = std::move(detail);
        if (m_hooks.onPauseDetailChanged)
            m_hooks.onPauseDetailChanged();
    }

private:
    [[nodiscard]] bool isAvailable() const { return !m_hooks.isAvailable || m_hooks.isAvailable(); }

    void begin(const QUuid &workspaceID)
    {
        std::exchange(m_resubscribeTask, {}).cancel();
        m_consumerTask.cancel();
        if (m_hooks.onStart)
            m_hooks.onStart();
        m_consumerTask = TaskHandle::start([this, workspaceID](std::stop_token stop) -> QCoro::Task<void> {
            return consume(this, workspaceID, std::move(stop));
        });
    }

    void scheduleResubscribe(const QUuid &workspaceID, const std::exception_ptr &error, bool shouldNotifyUser)
    {
        if (shouldNotifyUser) {
            pause(workspaceID, error);
            m_host.showToast(ToastState::after(m_toastTitle,
                failureDescription(error, QString()) + QStringLiteral(" Reconnecting..."), m_toastSymbol,
                std::chrono::seconds(6)));
        }
        std::exchange(m_resubscribeTask, {}).cancel();
        const auto delay = m_resubscribeDelay;
        m_resubscribeTask = TaskHandle::start([this, workspaceID, delay](std::stop_token stop) -> QCoro::Task<void> {
            return resubscribe(this, workspaceID, delay, std::move(stop));
        });
    }

    void pause(const QUuid &workspaceID, const std::exception_ptr &error)
    {
        QString detail = failureDescription(error, QString()).trimmed();
        if (detail.isEmpty())
            detail = QStringLiteral("Connection interrupted.");
        const KavloErrorIdentity identity = errorIdentity(error);
        const QString reasonCode = liveUpdatesReasonCode(isCancellation(error), identity.domain, identity.code);
        const bool wasPaused = m_pauseDetail.has_value();
        setPauseDetail(detail);
        KavloTelemetryProperties properties = baseProperties(workspaceID);
        properties.insert(QStringLiteral("reason_code"), reasonCode);
        m_host.telemetry().track(QStringLiteral("realtime_stream_disconnected"), properties);
        m_host.telemetry().captureFailure(error,
            QStringLiteral("realtime_") + toRawValue(m_stream) + QStringLiteral("_stream_disconnected"), properties);
        if (!wasPaused)
            m_host.telemetry().track(QStringLiteral("realtime_fallback_started"), properties);
    }

    void resume(const QUuid &workspaceID)
    {
        if (!m_pauseDetail)
            return;
        setPauseDetail(std::nullopt);
        m_host.telemetry().track(QStringLiteral("realtime_stream_resubscribed"), baseProperties(workspaceID));
        m_host.telemetry().track(QStringLiteral("realtime_fallback_stopped"), baseProperties(workspaceID));
    }

    [[nodiscard]] KavloTelemetryProperties baseProperties(const QUuid &workspaceID) const
    {
        return { { QStringLiteral("stream"), toRawValue(m_stream) },
            { QStringLiteral("workspace_id"), lowercaseUUIDString(workspaceID) } };
    }

    [[nodiscard]] bool isOpen(const QUuid &workspaceID) const { return m_host.selectedWorkspaceID() == workspaceID; }

    // Static with the subscription as a parameter: the frame must not depend on a captured `this`
    // of a lambda that could go first. The owner cancels both tasks before it goes away, and every
    // wait here wakes at once on that cancellation.
    static QCoro::Task<void> consume(LiveUpdatesSubscription *self, QUuid workspaceID, std::stop_token stop)
    {
        self->resume(workspaceID);
        // Opening the stream is inside the same handling as reading it: a source that fails at
        // once is a lost stream like any other (paused, told, subscribed again), not the silent
        // end of live updates for this kind.
        std::optional<AsyncStream<Event>> events;
        std::exception_ptr failure;
        try {
            events.emplace(self->m_hooks.source(workspaceID));
            while (true) {
                std::optional<Event> event = co_await events->next(stop);
                if (!event)
                    break;
                if (!self->isOpen(workspaceID))
                    co_return; // the stream is released on the way out; nothing is scheduled
                self->m_hooks.deliver(std::move(*event));
            }
        } catch (const CancellationError &) {
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            if (self->isOpen(workspaceID))
                self->scheduleResubscribe(workspaceID, failure, true);
            co_return;
        }
        if (self->m_hooks.onFinished)
            self->m_hooks.onFinished();
        if (stop.stop_requested() || !self->isOpen(workspaceID))
            co_return;
        self->scheduleResubscribe(
            workspaceID, std::make_exception_ptr(LiveUpdatesStreamEndedError(self->m_stream)), false);
    }

    static QCoro::Task<void> resubscribe(
        LiveUpdatesSubscription *self, QUuid workspaceID, std::chrono::microseconds delay, std::stop_token stop)
    {
        co_await self->m_clock.sleep(delay, stop);
        if (!self->isOpen(workspaceID))
            co_return;
        self->m_host.telemetry().track(
            QStringLiteral("realtime_stream_resubscribe_attempt"), self->baseProperties(workspaceID));
        self->begin(workspaceID);
    }

    LiveUpdatesStream m_stream;
    LiveUpdatesHost &m_host;
    Clock &m_clock;
    std::chrono::microseconds m_resubscribeDelay;
    QString m_toastTitle;
    QString m_toastSymbol;
    Hooks m_hooks;
    TaskHandle m_consumerTask;
    TaskHandle m_resubscribeTask;
    std::optional<QString> m_pauseDetail;
};

} // namespace kavlo
