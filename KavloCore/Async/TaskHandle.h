#pragma once
//! A started coroutine with its own stop source: Kavlo's `Task { }` and its `cancel()`.

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <stop_token>

namespace kavlo {

// `start(body)` schedules `body(stopToken)` to run on the next turn of the event loop, not inside
// the caller: like a Swift `Task {}`, and unlike a bare `QCoro::Task`, which would run eagerly up to
// its first wait while the caller is still in the middle of its own work.
//
// - `cancel()` requests stop on the task's own `std::stop_source`. A body that has not started yet
//   never starts (and its function object, with everything it captured, is released at once), so
//   an owner that cancels in its destructor can never have its body run against a dead `this`. A
//   running body learns of the stop through its token: the kit's waits wake at once with
//   `CancellationError`, and bodies check the token after each other wait.
// - `isFinished()` becomes true when the body's coroutine completes (normally or by an error), or
//   when a cancelled task is dropped before starting. A `CancellationError` ending the body is the
//   normal outcome of a cancel and is swallowed; any other error escaping the body is logged (by
//   type only, since messages may carry user data) and dropped: a task has nobody to report to.
// - The handle is a cheap, copyable reference to the task. Dropping every copy does NOT cancel:
//   owners keep a handle and cancel it in their destructors. A default-constructed handle refers
//   to no task: `cancel()` does nothing, `isCancelled()` is false and `isFinished()` is true.
// - The body's function object stays alive until its coroutine completes, so a coroutine lambda's
//   captures remain valid across its waits. Capture by value, never by reference.
class TaskHandle {
public:
    using Body = std::function<QCoro::Task<void>(std::stop_token)>;

    TaskHandle() = default;

    //! Runs `body` with the task's stop token on the next event-loop turn (needs a QCoreApplication).
    [[nodiscard]] static TaskHandle start(Body body);

    //! Requests stop. Idempotent; does nothing on a default-constructed handle.
    void cancel() const;
    [[nodiscard]] bool isCancelled() const;
    [[nodiscard]] bool isFinished() const;

    // Defined in the .cpp; public only so the helpers there can name it.
    struct State;

private:
    explicit TaskHandle(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};

} // namespace kavlo
