#pragma once
//! The production `Clock`: wall time for `now()`, the system's monotonic clock for `steadyNow()`,
//! Qt timers on the current thread's loop for `sleep`.

#include "KavloCore/Async/Clock.h"

namespace kavlo {

// `now()` reads the system's wall clock (UTC, microseconds); `steadyNow()` its monotonic clock
// (`std::chrono::steady_clock`), which a step of the wall clock leaves alone. `sleep` waits on a precise
// single-shot Qt timer of the calling thread's event loop, rounded up to whole milliseconds so it
// never wakes early (a coarse timer may fire up to 5% early, which would shorten a timeout).
// Durations longer than a Qt timer can hold are waited in pieces.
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
