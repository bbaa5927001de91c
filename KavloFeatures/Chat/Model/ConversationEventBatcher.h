#pragma once
//! Queues chat events and hands them over in batches: the events of one window, or at once when
//! the queue is full.

#include "KavloCore/Async/Clock.h"
#include "KavloCore/Async/TaskHandle.h"
#include "KavloCore/Domain/ConversationEvent.h"

#include <QList>

#include <chrono>
#include <functional>

namespace kavlo {

// The window opens with the first queued event and is not extended by later ones; the 64th queued
// event flushes at once and closes the window. A batch is applied in one pass, so a burst of
// realtime changes costs the model (and the views) one update instead of one per event.
class ConversationEventBatcher final {
public:
    using Sink = std::function<void(QList<ConversationEvent>)>;

    static constexpr std::chrono::milliseconds conversationEventBatchDelay { 80 };
    static constexpr qsizetype maximumBatchSize = 64;

    ConversationEventBatcher(Clock &clock, Sink sink);
    ConversationEventBatcher(const ConversationEventBatcher &) = delete;
    ConversationEventBatcher &operator=(const ConversationEventBatcher &) = delete;
    ~ConversationEventBatcher();

    void enqueueConversationEvent(ConversationEvent event);
    //! Applies the queue now (nothing when it is empty) and disarms the timer.
    void flushPendingConversationEvents();
    //! Drops the queue and the timer without applying anything.
    void clear();

    [[nodiscard]] const QList<ConversationEvent> &pendingConversationEvents() const noexcept { return m_pending; }
    [[nodiscard]] qint64 stateApplyBatchCount() const noexcept { return m_stateApplyBatchCount; }

private:
    Clock &m_clock;
    Sink m_sink;
    QList<ConversationEvent> m_pending;
    TaskHandle m_conversationEventFlushTask;
    qint64 m_stateApplyBatchCount = 0;
};

} // namespace kavlo
