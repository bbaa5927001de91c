#pragma once
//! Where the chat screen's scroll controllers schedule their later work: a next turn or a delay.

#include <chrono>
#include <functional>
#include <memory>

namespace kavlo {

// The scroll controllers never start timers themselves: the screen hands them a scheduler, so tests
// run the retries and the settling turns in virtual time, turn by turn. Work handed over here may
// outlive the controller that scheduled it; the controllers guard every piece with a liveness token,
// so a scheduler needs no cancellation of its own.
class ChatScrollScheduler {
public:
    ChatScrollScheduler() = default;
    ChatScrollScheduler(const ChatScrollScheduler &) = delete;
    ChatScrollScheduler &operator=(const ChatScrollScheduler &) = delete;
    virtual ~ChatScrollScheduler();

    //! Runs `work` on a later turn of the main thread's event loop, after what was posted before.
    virtual void post(std::function<void()> work) = 0;
    //! Runs `work` on the main thread once `delay` has passed.
    virtual void postAfter(std::chrono::milliseconds delay, std::function<void()> work) = 0;
};

//! The production scheduler: the application's event queue and single-shot timers.
class EventLoopChatScrollScheduler final : public ChatScrollScheduler {
public:
    void post(std::function<void()> work) override;
    void postAfter(std::chrono::milliseconds delay, std::function<void()> work) override;
};

} // namespace kavlo
