#pragma once
//! The settling of a chat list after it was first positioned: the timeline and the thread list
//! both hold off paging until the list has laid out the jump.

#include "KavloFeatures/Chat/Screen/ChatScrollScheduler.h"

#include <QtGlobal>

#include <memory>

namespace kavlo {

// While a list settles, its oldest row may be in view only because the jump to the newest row is
// not laid out yet (a short first page shows its oldest row at once), and that must not page.
// Two turns of the event loop let the list lay the jump out; then paging may start. A restart (the
// list shows another conversation or thread) begins a new positioning: turns still pending from an
// earlier one do not end it. Turns pending when the owner goes do nothing.
class ChatScrollSettling {
public:
    explicit ChatScrollSettling(ChatScrollScheduler &scheduler);
    ChatScrollSettling(const ChatScrollSettling &) = delete;
    ChatScrollSettling &operator=(const ChatScrollSettling &) = delete;
    ~ChatScrollSettling();

    //! A new positioning starts: the list settles until it is ended.
    void restart();
    //! Ends this positioning two turns from now (unless it is restarted first).
    void settleAfterLayout();
    //! Ends the positioning now (a focus took over, or there is nothing to lay out).
    void end() { m_settling = false; }
    [[nodiscard]] bool isSettling() const { return m_settling; }

private:
    ChatScrollScheduler &m_scheduler;
    std::shared_ptr<ChatScrollSettling *> m_alive;
    quint64 m_generation = 0;
    bool m_settling = true;
};

} // namespace kavlo
