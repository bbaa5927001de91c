#pragma once
//! Lets a synchronous Qt Test slot drive coroutines, in every test executable.
//!
//!     const auto outcome = run(client->signIn(email, password)); // fails the test on time-out
//!     QCOMPARE(outcome->errorKind<SupabaseLiveError>(), SupabaseLiveError::Kind::unauthorized);
//!
//!     const auto pending = observe(clock->sleep(1s)); // started, not waited for
//!     clock->advance(1s);
//!     QVERIFY(pending->finished);
//!
//! `observe(task)` starts awaiting `task` in a detached coroutine and records how it ended, so the
//! test can advance clocks, let event-loop turns run and assert on the record afterwards. `run`
//! also spins the event loop until the task ends; a task still running when the bound is reached
//! fails the test at the caller's line (a hang is a fault, not a warning).

#include "KavloCore/Foundation/FailureDescription.h"
#include "KavloCore/Foundation/KavloError.h"
#include "tests/support/LoopbackBackend.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QString>
#include <QTest>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <type_traits>
#include <utility>
#include <variant>

namespace kavlo::test {

//! How a coroutine started by `observe` ended.
template <typename T> struct Observed {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    bool finished = false;
    std::optional<Value> value;
    std::exception_ptr error;

    template <typename E> [[nodiscard]] bool threw() const { return errorAs<E>().has_value(); }

    //! The error as `E`, or none when there is no error or it is of another type.
    template <typename E> [[nodiscard]] std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E &e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }

    //! The `kind()` of an error of type `E`, or none.
    template <typename E>
    [[nodiscard]] auto errorKind() const -> std::optional<std::decay_t<decltype(std::declval<const E &>().kind())>>
    {
        const std::optional<E> e = errorAs<E>();
        if (!e)
            return std::nullopt;
        return e->kind();
    }

    //! The description of a KavloError, the what() of another exception, or a generic line for
    //! anything else; empty when none.
    [[nodiscard]] QString errorText() const { return failureDescription(error); }
};

namespace detail {

// A free coroutine, not a lambda: its parameters live in its own frame for as long as it runs.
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

//! Starts awaiting `task` without blocking; the record tells how it ended.
template <typename T> std::shared_ptr<Observed<T>> observe(QCoro::Task<T> task)
{
    auto observed = std::make_shared<Observed<T>>();
    detail::observeInto(std::move(task), observed);
    return observed;
}

//! Spins the event loop until `done()` or the time is up; false on time-out.
inline bool spinUntil(const std::function<bool()> &done, int timeoutMs = kDefaultWaitMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

//! Runs `task` to its end on the event loop; the record tells how it ended. A task that has not
//! ended within `timeoutMs` fails the running test (reported at the caller's line); the record
//! then shows `finished == false`.
template <typename T>
std::shared_ptr<Observed<T>> run(
    QCoro::Task<T> task, int timeoutMs = kDefaultWaitMs, std::source_location caller = std::source_location::current())
{
    auto observed = observe(std::move(task));
    if (!spinUntil([&] { return observed->finished; }, timeoutMs))
        QTest::qFail("The coroutine did not finish in time.", caller.file_name(), int(caller.line()));
    return observed;
}

} // namespace kavlo::test
