#include "KavloFeatures/Chat/Model/ConversationEventBatcher.h"

#include "KavloCore/Foundation/Logging.h"

namespace kavlo {

ConversationEventBatcher::ConversationEventBatcher(Clock &clock, Sink sink)
    : m_clock(clock)
    , m_sink(std::move(sink))
{
}

ConversationEventBatcher::~ConversationEventBatcher()
{
    m_conversationEventFlushTask.cancel();
}

void ConversationEventBatcher::enqueueConversationEvent(ConversationEvent event)
{
    m_pending.append(std::move(event));
    if (m_pending.size() >= maximumBatchSize) {
        flushPendingConversationEvents();
        return;
    }
    if (!m_conversationEventFlushTask.isFinished())
        return;
    // The window is measured from now, although the timer task starts on the next loop turn. It is
    // measured on the steady clock: a wall clock set back between here and that turn would hold the
    // batch (a teammate's message, a send's copy, "in touch again") for as long as the step.
    const Clock::SteadyTime due = m_clock.steadyNow() + conversationEventBatchDelay;
    m_conversationEventFlushTask = TaskHandle::start([this, due](std::stop_token stop) -> QCoro::Task<void> {
        return [](ConversationEventBatcher *self, Clock::SteadyTime due, std::stop_token stop) -> QCoro::Task<void> {
            co_await self->m_clock.sleep(
                std::chrono::ceil<std::chrono::microseconds>(due - self->m_clock.steadyNow()), stop);
            // The sleep throws when cancelled, and only the batcher cancels, before it goes away.
            self->flushPendingConversationEvents();
        }(this, due, std::move(stop));
    });
}

void ConversationEventBatcher::flushPendingConversationEvents()
{
    std::exchange(m_conversationEventFlushTask, {}).cancel();
    if (m_pending.isEmpty())
        return;
    QList<ConversationEvent> batch = std::exchange(m_pending, {});
    ++m_stateApplyBatchCount;
    if (m_stateApplyBatchCount % 20 == 0)
        qCInfo(lcStore, "[KavloPerf] applied conversation event batches=%lld", m_stateApplyBatchCount);
    m_sink(std::move(batch));
}

void ConversationEventBatcher::clear()
{
    std::exchange(m_conversationEventFlushTask, {}).cancel();
    m_pending.clear();
}

} // namespace kavlo
