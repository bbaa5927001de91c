/*
 * Counts two posted turns before a chat list stops settling, with a generation number that makes
 * turns from an earlier positioning void.
 */
#include "KavloFeatures/Chat/Screen/ChatScrollSettling.h"

namespace kavlo {

ChatScrollSettling::ChatScrollSettling(ChatScrollScheduler &scheduler)
    : m_scheduler(scheduler)
    , m_alive(std::make_shared<ChatScrollSettling *>(this))
{
}

ChatScrollSettling::~ChatScrollSettling() = default;

void ChatScrollSettling::restart()
{
    ++m_generation;
    m_settling = true;
}

void ChatScrollSettling::settleAfterLayout()
{
    const std::weak_ptr<ChatScrollSettling *> alive = m_alive;
    const quint64 generation = m_generation;
    m_scheduler.post([this, alive, generation] {
        if (alive.expired())
            return;
        // The first turn needs no generation check, since only the inner one changes the state.
        m_scheduler.post([this, alive, generation] {
            if (alive.expired() || generation != m_generation)
                return;
            m_settling = false;
        });
    });
}

} // namespace kavlo
