#pragma once
//! Awaits a group of started tasks together: Kavlo's task group / `async let`.

#include <QCoro/QCoroTask>

#include <exception>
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

} // namespace kavlo
