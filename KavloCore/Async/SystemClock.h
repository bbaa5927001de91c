#pragma once
//! The production `Clock`: wall time for `now()`, a steady clock that counts time asleep for
//! `steadyNow()`, and waits on that same clock for `sleep`, on the current thread's loop.

#include "KavloCore/Async/Clock.h"

namespace kavlo {

// `now()` reads the system's wall clock (UTC, microseconds). `steadyNow()` reads a clock that a step
// of the wall clock leaves alone and that counts a suspend: on Linux `CLOCK_BOOTTIME`. The monotonic
// clock (`std::chrono::steady_clock`, `CLOCK_MONOTONIC`) stands still while the computer sleeps, so
// after an hour asleep everything timed on it would be an hour short. Elsewhere `steadyNow()` falls
// back on `std::chrono::steady_clock`; a port gives it the platform's suspend-counting clock.
//
// `sleep` waits until the steady clock reaches the call's time plus `duration`. On Linux the wait is
// a `CLOCK_BOOTTIME` timer (`timerfd`) watched through a `QSocketNotifier`: a wait that fell due while
// the computer slept ends as soon as it wakes, not `duration` of awake time after it began (Qt's
// timers run on the monotonic clock). Where no such timer can be made, a precise single-shot Qt timer
// waits, armed again for what is left until the deadline is reached on the steady clock, rounded up
// to whole milliseconds so it never wakes early (a coarse timer may fire up to 5% early).
//
// A pending sleep holds no reference to the clock: destroying the clock lets its sleepers finish
// on time. Cancellation follows `Clock`'s contract (inline wake-up with `CancellationError`).
class SystemClock final : public Clock {
public:
    SystemClock() = default;

    [[nodiscard]] Timestamp now() const override;
    [[nodiscard]] SteadyTime steadyNow() const override;
    QCoro::Task<void> sleep(std::chrono::microseconds duration, std::stop_token stopToken = {}) override;
};

} // namespace kavlo
