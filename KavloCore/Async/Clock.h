#pragma once
//! The injected source of "now" and of timed waits, so tests run durations in virtual time.

#include "KavloCore/Foundation/Timestamp.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <stop_token>

namespace kavlo {

// Every duration Kavlo waits for (batch windows, heartbeats, timeouts, backoff) goes through a
// `Clock` that its owner was given, never through QTimer directly: production passes a
// `SystemClock`, tests a `ManualClock` they advance by hand.
//
// A clock reads two times. `now()` is the wall clock: a date, which a time service, the user or a
// resumed machine may step forward or back at any moment. `steadyNow()` never steps: it moves on at
// the rate time passes, from an origin of its own, and says nothing about the date. It counts the
// time the computer spends asleep (suspended) as time that passed: a write out for an hour of sleep
// has been out for an hour, and the backend's clock ran on meanwhile. What measures how long
// something took, or when a wait is over, reads the steady time; a wait (`sleep`) runs on it too, so
// a step of the wall clock neither ends one early nor draws one out, and a wait that fell due while
// the computer slept ends as it wakes.
//
// `sleep` contract, shared by every implementation:
// - it resumes the caller once `duration` has passed on this clock;
// - a duration of zero or less returns at once, without suspending;
// - if `stopToken` is already stop-requested it throws `CancellationError` without waiting; if a
//   stop is requested while it waits, the caller wakes at once, inside the `request_stop()` call,
//   with `CancellationError`. Waking inline is deliberate: an owner that cancels its task in its
//   destructor sees the coroutine unwind while the owner's members are still alive.
class Clock {
public:
    Clock() = default;
    Clock(const Clock &) = delete;
    Clock &operator=(const Clock &) = delete;
    virtual ~Clock();

    //! A reading of the steady clock: comparable and subtractable with any other of this clock (and
    //! of no other: on Linux it is not `std::chrono::steady_clock`'s reading, see `SystemClock`).
    using SteadyTime = std::chrono::steady_clock::time_point;

    //! The wall clock's time (UTC).
    [[nodiscard]] virtual Timestamp now() const = 0;
    //! The steady clock's time, time asleep included.
    [[nodiscard]] virtual SteadyTime steadyNow() const = 0;

    //! Resumes after `duration`; throws `CancellationError` if `stopToken` is, or becomes,
    //! stop-requested (waking at once).
    virtual QCoro::Task<void> sleep(std::chrono::microseconds duration, std::stop_token stopToken = {}) = 0;
};

} // namespace kavlo
