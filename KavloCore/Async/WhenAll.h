#pragma once
//! Awaits a group of started tasks together: Kavlo's task group / `async let`.

#include <QCoro/QCoroTask>

#include <array>
#include <exception>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace kavlo {

// `QCoro::Task`s start running as soon as they are created, so the tasks in the vector already run
// side by side; `whenAll` waits until every one has completed, whatever the others do. The values
// come back in the order of the vector. If any task failed, the error of the first failed task in
// the vector's order is rethrown, once all have completed (the other errors are dropped), so no
// task is left running unobserved when the caller moves on.

template <typename T>
requires(!std::is_void_v<T>) QCoro::Task<std::vector<T>> whenAll(std::vector<QCoro::Task<T>> tasks)
{
    std::vector<T> values;
    values.reserve(tasks.size());
    std::exception_ptr firstError;
    for (auto &task : tasks) {
        try {
            values.push_back(co_await task);
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    if (firstError)
        std::rethrow_exception(firstError);
    co_return values;
}

inline QCoro::Task<void> whenAll(std::vector<QCoro::Task<void>> tasks)
{
    std::exception_ptr firstError;
    for (auto &task : tasks) {
        try {
            co_await task;
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    if (firstError)
        std::rethrow_exception(firstError);
}

namespace detail {

template <typename T>
QCoro::Task<void> settleInto(QCoro::Task<T> &task, std::optional<T> &value, std::exception_ptr &error)
{
    try {
        value.emplace(co_await task);
    } catch (...) {
        error = std::current_exception();
    }
}

} // namespace detail

// The same for a few tasks of different types: their values come back as a tuple in argument
// order, and the error of the first failed argument is rethrown once all have completed. Start the
// tasks in statements of their own where the order they start in matters (the order in which a
// call's arguments are evaluated is unspecified), and await the group after its own statement:
//
//     auto rowsTask = client->rows(id);
//     auto membershipsTask = client->memberships(id);
//     auto both = whenAll(std::move(rowsTask), std::move(membershipsTask));
//     const auto [rows, memberships] = co_await std::move(both);
template <typename... T>
requires(sizeof...(T) > 1 && (!std::is_void_v<T> && ...)) QCoro::Task<std::tuple<T...>> whenAll(QCoro::Task<T>... tasks)
{
    std::tuple<QCoro::Task<T>...> running(std::move(tasks)...);
    std::tuple<std::optional<T>...> values;
    std::array<std::exception_ptr, sizeof...(T)> errors;
    std::vector<QCoro::Task<void>> settling;
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        (settling.push_back(detail::settleInto(std::get<I>(running), std::get<I>(values), errors[I])), ...);
    }
    (std::index_sequence_for<T...> {});
    QCoro::Task<void> all = whenAll(std::move(settling));
    co_await std::move(all);
    for (const std::exception_ptr &error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
    co_return std::apply([](std::optional<T> &...value) { return std::tuple<T...>(std::move(*value)...); }, values);
}

} // namespace kavlo
