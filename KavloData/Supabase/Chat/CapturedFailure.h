#pragma once
//! Awaiting a step whose failure the caller handles itself, while a cancellation goes on
//! unwinding: the conversation stream's reads and passes that may fail without ending the stream.

#include "KavloCore/Async/CancellationError.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace kavlo {

//! What a step came to: its value, or the failure it ended with (never a cancellation).
template <typename T> struct CapturedOutcome {
    std::optional<T> value;
    std::exception_ptr failure;
};

// No co_await may sit in a handler, so the failure is carried out of it; the cancellation check
// comes after the handler for the same reason.

//! Awaits `step` and returns its value, or the failure it ended with. A cancellation is rethrown.
template <typename T> [[nodiscard]] QCoro::Task<CapturedOutcome<T>> capturingFailure(QCoro::Task<T> step)
{
    CapturedOutcome<T> outcome;
    try {
        outcome.value = co_await std::move(step);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    if (outcome.failure && isCancellation(outcome.failure))
        std::rethrow_exception(outcome.failure);
    co_return outcome;
}

//! What a step without a value came to: the failure it ended with (never a cancellation), or
//! none when it succeeded.
struct CapturedFailure {
    std::exception_ptr failure;
};

//! Awaits `step` and returns the failure it ended with, if any. A cancellation is rethrown.
[[nodiscard]] inline QCoro::Task<CapturedFailure> capturingFailure(QCoro::Task<void> step)
{
    CapturedFailure outcome;
    try {
        co_await std::move(step);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    if (outcome.failure && isCancellation(outcome.failure))
        std::rethrow_exception(outcome.failure);
    co_return outcome;
}

} // namespace kavlo
