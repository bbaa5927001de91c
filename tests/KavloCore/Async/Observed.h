#pragma once
// Lets a synchronous Qt Test slot drive coroutines: observe(task) starts awaiting `task` in a
// detached coroutine and records how it ended, so the test can advance clocks, let event-loop
// turns run and assert on the record afterwards.

#include "KavloCore/Foundation/KavloError.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace kavlo::test {

template <typename T> struct Observed {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    bool finished = false;
    std::optional<Value> value;
    std::exception_ptr error;

    template <typename E> [[nodiscard]] bool threw() const
    {
        if (!error)
            return false;
        try {
            std::rethrow_exception(error);
        } catch (const E &) {
            return true;
        } catch (...) {
            return false;
        }
    }

    //! The description of a KavloError (or what() of another exception); empty when none.
    [[nodiscard]] QString errorText() const
    {
        if (!error)
            return {};
        try {
            std::rethrow_exception(error);
        } catch (const KavloError &e) {
            return e.description();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
            return QStringLiteral("non-standard exception");
        }
    }
};

namespace detail {

template <typename T> QCoro::Task<void> observeInto(QCoro::Task<T> task, std::shared_ptr<Observed<T>> observed)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            observed->value.emplace();
        } else {
            observed->value.emplace(co_await task);
        }
    } catch (...) {
        observed->error = std::current_exception();
    }
    observed->finished = true;
}

} // namespace detail

template <typename T> std::shared_ptr<Observed<T>> observe(QCoro::Task<T> task)
{
    auto observed = std::make_shared<Observed<T>>();
    detail::observeInto(std::move(task), observed);
    return observed;
}

} // namespace kavlo::test
