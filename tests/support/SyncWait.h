#pragma once
//! Runs a coroutine to its end from a synchronous test slot and hands back its value or rethrows
//! its error.
//!
//!     const auto credentials = syncWait(store->load());
//!
//! (QCoro 0.8's `QCoro::waitFor` never returns when the awaited task throws, so tests use this.)
//! Event-loop turns run while the task waits; a task that finishes without suspending returns at
//! once. For tests only: product code never blocks the loop.

#include <QCoro/QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <type_traits>
#include <variant>

namespace kavlo::test {

namespace detail {

template <typename T> struct SyncWaitState {
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr error;
    bool finished = false;
    QEventLoop *loop = nullptr;
};

// A free coroutine, not a lambda: its parameters live in its own frame for as long as it runs.
template <typename T> QCoro::Task<void> syncWaitRun(QCoro::Task<T> task, SyncWaitState<T> *state)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->value.emplace();
        } else {
            state->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->finished = true;
    if (state->loop)
        state->loop->quit();
}

} // namespace detail

template <typename T> T syncWait(QCoro::Task<T> task)
{
    detail::SyncWaitState<T> state;
    auto runner = detail::syncWaitRun(std::move(task), &state);
    if (!state.finished) {
        QEventLoop loop;
        state.loop = &loop;
        loop.exec();
        state.loop = nullptr;
    }
    if (state.error)
        std::rethrow_exception(state.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state.value);
}

} // namespace kavlo::test
