#pragma once
//! A `Clock` for tests: time stands still until the test advances it, and sleepers wake in order.

#include "KavloCore/Async/Clock.h"

#include <memory>
#include <optional>

namespace kavlo {

// Virtual time. `now()` starts at the given instant and moves in `advance` and `suspend`, and in
// `stepWallClock`, which sets the wall clock forward or back as a time service would, leaving the
// steady time and every sleeper as they were. `steadyNow()` moves only in `advance` and `suspend`,
// from an origin of its own; its readings are told apart only by their differences.
//
// `suspend(by)` is the computer asleep for `by`: the wall and steady times jump together, as the
// system's wall clock and its boot-counting clock do, with nothing running meanwhile; then every
// sleeper that fell due in the jump wakes, in due order, each reading the time of waking (not its
// due time, as `advance` would have it). A heartbeat asleep through five beats beats once on waking.
//
// `advance(by)` walks time forward to `now() + by` and, before it returns, resumes every sleeper
// whose due time is reached, one at a time, in order of due time (ties in the order `sleep` was
// called). While a sleeper runs, `now()` reads its due time, as a real clock would, so a loop that
// sleeps again inside the window (a heartbeat, a backoff) wakes again in the same `advance` call;
// a sleep that ends exactly at the new time is included. Sleepers run inline, on the test's stack,
// so a test observes their effects right after `advance` returns. `by` must not be negative.
//
// Sleeps follow `Clock`'s contract: zero or negative durations return at once; a stop request
// wakes the sleeper immediately with `CancellationError`.
//
// Destroying the clock wakes every pending sleeper with `CancellationError`, in due order, inside
// the destructor: nobody could ever advance time for them again, and unwinding them lets their
// frames (and whatever they hold) go instead of hanging forever. A sleep started while the clock
// is being destroyed throws `CancellationError` at once.
class ManualClock final : public Clock {
public:
    explicit ManualClock(Timestamp start = Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'000'000));
    ~ManualClock() override;

    [[nodiscard]] Timestamp now() const override;
    [[nodiscard]] SteadyTime steadyNow() const override;
    QCoro::Task<void> sleep(std::chrono::microseconds duration, std::stop_token stopToken = {}) override;

    //! Moves time forward by `by` (not negative), resuming due sleepers in order before returning.
    void advance(std::chrono::microseconds by);
    //! Steps the wall clock by `by`, forward or (negative) back; the steady time stands, and no
    //! sleeper wakes or waits longer.
    void stepWallClock(std::chrono::microseconds by);
    //! The computer sleeps for `by` (not negative): wall and steady time jump together, then the
    //! sleepers that fell due meanwhile wake, in order, at the time of waking.
    void suspend(std::chrono::microseconds by);

    //! Sleepers waiting for a later time (cancelled and woken ones are not counted).
    [[nodiscard]] int pendingSleeperCount() const;

    //! When the next pending sleeper is due, as the wall clock will read then (unless it steps
    //! meanwhile); absent when none is pending. Lets a test wait for a particular timer to start,
    //! whatever other sleepers come and go meanwhile.
    [[nodiscard]] std::optional<Timestamp> nextWakeTime() const;

    // Defined in the .cpp; public only so the helpers there can name it.
    struct State;

private:
    // Shared with pending sleeps, so a sleeper woken after (or while) the clock goes away never
    // reaches into a destroyed clock.
    std::shared_ptr<State> m_state;
};

} // namespace kavlo
