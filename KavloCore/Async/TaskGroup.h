#pragma once
//! A bounded group of child tasks that fails as one: the first failure cancels and awaits the rest.

#include "KavloCore/Async/CancellationError.h"

#include <QCoro/QCoroTask>

#include <algorithm>
#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace kavlo {

//! One child of a `runTaskGroup`: started when a slot is free, with the group's stop token.
template <typename T> using TaskGroupChild = std::function<QCoro::Task<T>(std::stop_token)>;

namespace detail {

template <typename T> struct TaskGroupState {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    explicit TaskGroupState(std::vector<TaskGroupChild<T>> children)
        : children(std::move(children))
        , results(this->children.size())
    {
    }

    // The function objects stay here until the group ends: a coroutine lambda's captures live in
    // them, not in the coroutine's frame.
    std::vector<TaskGroupChild<T>> children;
    std::vector<std::optional<Stored>> results;
    std::stop_source stop;
    std::exception_ptr firstError;
    std::size_t running = 0;
    // Bumped by every child that ends; the group body compares it with what it last saw.
    std::size_t completions = 0;
    std::coroutine_handle<> waiter;
};

template <typename T> class TaskGroupWait {
public:
    TaskGroupWait(TaskGroupState<T> &state, std::size_t seen)
        : m_state(state)
        , m_seen(seen)
    {
    }
    bool await_ready() const noexcept { return m_state.completions != m_seen; }
    void await_suspend(std::coroutine_handle<> handle) { m_state.waiter = handle; }
    void await_resume() const noexcept { }

private:
    TaskGroupState<T> &m_state;
    std::size_t m_seen;
};

// Detached on purpose: the frame keeps the state alive until the child ends.
template <typename T> QCoro::Task<void> runTaskGroupChild(std::shared_ptr<TaskGroupState<T>> state, std::size_t index)
{
    try {
        QCoro::Task<T> child = state->children[index](state->stop.get_token());
        if constexpr (std::is_void_v<T>) {
            co_await std::move(child);
            state->results[index].emplace();
        } else {
            state->results[index].emplace(co_await std::move(child));
        }
    } catch (...) {
        if (!state->firstError)
            state->firstError = std::current_exception();
    }
    --state->running;
    ++state->completions;
    // Stopping may end siblings inline (the kit's waits wake inside the stop request), and each of
    // them may resume the group body; the counts above are already right for it.
    if (state->firstError)
        state->stop.request_stop();
    if (auto waiter = std::exchange(state->waiter, {}))
        waiter.resume();
}

} // namespace detail

// Runs `children` with at most `maxConcurrent` of them at once (at least one), starting them in
// the vector's order: the first `maxConcurrent` at once, then the next each time one ends. The
// values come back in the vector's order, whatever the order of completion.
//
// - The first child to fail (in time, not in the vector's order) ends the group: stop is requested
//   on the token every child was given, no further child starts, and the group waits until every
//   running child has ended before it rethrows that first error. Later errors, including the
//   `CancellationError`s of the siblings it stopped, are dropped. A child that ignores its token
//   is simply waited for: the group never leaves a child running unobserved.
// - A stop request on `stopToken` (the caller's own cancellation) stops the group the same way;
//   once the running children have ended it throws the first error (usually a child's
//   `CancellationError`), or `CancellationError` itself when children were left unstarted. A
//   group whose children had all ended before the stop returns its values.
// - An empty vector returns an empty result at once, without suspending.
//
// Children are started by calling their function, so a `QCoro::Task` runs eagerly up to its first
// wait inside the group; the group itself runs on the caller's thread between its waits.
template <typename T>
QCoro::Task<std::conditional_t<std::is_void_v<T>, void, std::vector<T>>> runTaskGroup(
    std::size_t maxConcurrent, std::vector<TaskGroupChild<T>> children, std::stop_token stopToken = {})
{
    const auto state = std::make_shared<detail::TaskGroupState<T>>(std::move(children));
    const std::size_t limit = std::max<std::size_t>(1, maxConcurrent);
    const std::size_t count = state->children.size();
    std::size_t next = 0;
    {
        // The caller's stop stops the children. Declared in a scope that ends before the group
        // returns, so a late stop request never reaches a finished group.
        std::stop_callback onCallerStop(stopToken, [state] { state->stop.request_stop(); });
        while (true) {
            while (!state->stop.stop_requested() && next < count && state->running < limit) {
                ++state->running;
                detail::runTaskGroupChild(state, next++);
            }
            if (state->running == 0)
                break;
            const std::size_t seen = state->completions;
            co_await detail::TaskGroupWait<T>(*state, seen);
        }
    }
    if (state->firstError)
        std::rethrow_exception(state->firstError);
    // Stopped from outside before every child could start (the started ones all succeeded).
    if (next < count)
        throw CancellationError();
    if constexpr (!std::is_void_v<T>) {
        std::vector<T> values;
        values.reserve(count);
        for (auto &result : state->results)
            values.push_back(std::move(*result));
        co_return values;
    }
}

// Runs every child at once. (The count is read here, before the vector is handed on: in a call
// that passes both, the arguments may be evaluated in any order, and a moved-from size of 0 would
// run the children one after another.)
template <typename T>
QCoro::Task<std::conditional_t<std::is_void_v<T>, void, std::vector<T>>> runTaskGroup(
    std::vector<TaskGroupChild<T>> children, std::stop_token stopToken = {})
{
    const std::size_t count = children.size();
    return runTaskGroup<T>(count, std::move(children), std::move(stopToken));
}

} // namespace kavlo
