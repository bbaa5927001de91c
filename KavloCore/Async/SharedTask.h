#pragma once
//! One run of a task that any number of coroutines await (single flight); each gets its outcome.

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace kavlo {

namespace detail {

template <typename T> struct SharedTaskState {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    // Set once, when the run completes: the value, or the error it threw.
    std::optional<Stored> value;
    std::exception_ptr error;
    bool finished = false;
    std::vector<std::coroutine_handle<>> awaiters;
};

template <typename T> class SharedTaskWait {
public:
    explicit SharedTaskWait(SharedTaskState<T> &state)
        : m_state(state)
    {
    }
    bool await_ready() const noexcept { return m_state.finished; }
    void await_suspend(std::coroutine_handle<> handle) { m_state.awaiters.push_back(handle); }
    void await_resume() const noexcept { }

private:
    SharedTaskState<T> &m_state;
};

} // namespace detail

// Wraps a started `QCoro::Task<T>` (which can be awaited only once) so that any number of
// coroutines can await its single run, e.g. one token refresh shared by every request that found
// the token stale.
//
// - `result()` returns a fresh task per awaiter. Each receives its own copy of the value (so `T`
//   must be copyable), or has the run's error rethrown (every awaiter sees the same exception
//   object). Awaiting after completion returns at once, without suspending.
// - When the run completes, the coroutines awaiting it resume inline, in the order they began
//   awaiting, just as a `QCoro::Task` resumes its awaiter.
// - The handle is copyable; copies share the run. Dropping every copy neither cancels nor stops
//   the run: it finishes on its own and its outcome is discarded. The run is not cancellable
//   through this class; give the task its own stop token if it must be.
template <typename T> class SharedTask {
public:
    //! Takes over `task`, which must be a real (not default-constructed) task.
    explicit SharedTask(QCoro::Task<T> task)
        : m_state(std::make_shared<detail::SharedTaskState<T>>())
    {
        drive(m_state, std::move(task));
    }

    //! The run's value (a copy) or its error; may be awaited by any number of coroutines.
    QCoro::Task<T> result() const
    {
        // The state, not `this`: the handle may be gone by the time the run completes.
        const auto state = m_state;
        co_await detail::SharedTaskWait<T>(*state);
        if (state->error)
            std::rethrow_exception(state->error);
        // WORKAROUND: QCoro 0.8's promise takes `co_return lvalue;` through a forwarding
        // `return_value(U &&)` that std::move()s its argument, which would empty the shared value
        // for every later awaiter. Return a copy (a prvalue) instead; remove once QCoro forwards.
        if constexpr (!std::is_void_v<T>)
            co_return T(*state->value);
    }

    [[nodiscard]] bool isFinished() const { return m_state->finished; }

private:
    // Detached on purpose: the frame keeps the state alive until the run completes, whoever still
    // holds a handle.
    static QCoro::Task<void> drive(std::shared_ptr<detail::SharedTaskState<T>> state, QCoro::Task<T> task)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                state->value.emplace();
            } else {
                state->value.emplace(co_await task);
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        state->finished = true;
        // An awaiter resumed here may await again (it finds the run finished and does not
        // suspend), so walk a list nobody else can touch.
        const auto awaiters = std::exchange(state->awaiters, {});
        for (const auto awaiter : awaiters)
            awaiter.resume();
    }

    std::shared_ptr<detail::SharedTaskState<T>> m_state;
};

} // namespace kavlo
