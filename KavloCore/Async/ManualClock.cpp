#include "KavloCore/Async/ManualClock.h"

#include "KavloCore/Async/CancellationError.h"

#include <algorithm>
#include <coroutine>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace kavlo {

namespace {
class SleepWait;
} // namespace

struct ManualClock::State {
    //! The steady time, on the wall clock's scale as it started: sleepers are due on it.
    Timestamp now;
    //! Where the clock started: the steady time counts from there.
    Timestamp start;
    //! How far the wall clock has been stepped away from `now`.
    std::chrono::microseconds wallOffset { 0 };
    std::uint64_t nextSequence = 0;
    bool closing = false;
    // Keyed by (due time, order of the sleep call): begin() is always the next sleeper to wake.
    std::map<std::pair<std::int64_t, std::uint64_t>, SleepWait *> pending;

    //! Removes and returns the first sleeper due at or before `limit`, or null.
    SleepWait *takeFirstDue(Timestamp limit, Timestamp &due)
    {
        const auto first = pending.begin();
        if (first == pending.end() || first->first.first > limit.microsecondsSinceEpoch())
            return nullptr;
        due = Timestamp::fromMicrosecondsSinceEpoch(first->first.first);
        SleepWait *const wait = first->second;
        pending.erase(first);
        return wait;
    }
};

namespace {

// One pending sleep, living in the sleeping coroutine's frame and listed in the clock's state
// while it waits.
class SleepWait {
public:
    SleepWait(std::shared_ptr<ManualClock::State> state, Timestamp due, std::stop_token stopToken)
        : m_state(std::move(state))
        , m_due(due)
        , m_stopToken(std::move(stopToken))
    {
    }
    // g++ 12 moves the operand of co_await into the frame; that happens before await_suspend, while
    // nothing refers to this object yet.
    SleepWait(SleepWait &&other) noexcept
        : SleepWait(std::move(other.m_state), other.m_due, std::move(other.m_stopToken))
    {
        Q_ASSERT(!other.m_handle);
    }
    SleepWait &operator=(SleepWait &&) = delete;

    bool await_ready() const noexcept { return m_stopToken.stop_requested(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_handle = handle;
        m_key = { m_due.microsecondsSinceEpoch(), m_state->nextSequence++ };
        m_state->pending.emplace(m_key, this);
        // Not stop-requested yet (see await_ready), so this cannot run the callback right here.
        if (m_stopToken.stop_possible())
            m_stopCallback.emplace(m_stopToken, OnStop { this });
    }

    //! True when the sleep ended by cancellation rather than by reaching its due time.
    bool await_resume() const noexcept { return m_cancelled || m_stopToken.stop_requested(); }

    //! Resumes the sleeper; the caller has already taken it off the pending list.
    void wake(bool cancelled)
    {
        if (!m_handle)
            return;
        m_cancelled = cancelled;
        // Resuming may finish the coroutine and destroy this object: touch nothing afterwards.
        std::exchange(m_handle, {}).resume();
    }

private:
    struct OnStop {
        SleepWait *wait;
        void operator()() const noexcept
        {
            wait->m_state->pending.erase(wait->m_key);
            wait->wake(true);
        }
    };

    std::shared_ptr<ManualClock::State> m_state;
    Timestamp m_due;
    std::stop_token m_stopToken;
    std::pair<std::int64_t, std::uint64_t> m_key;
    std::coroutine_handle<> m_handle;
    std::optional<std::stop_callback<OnStop>> m_stopCallback;
    bool m_cancelled = false;
};

} // namespace

ManualClock::ManualClock(Timestamp start)
    : m_state(std::make_shared<State>())
{
    m_state->now = start;
    m_state->start = start;
}

ManualClock::~ManualClock()
{
    const auto state = m_state;
    state->closing = true;
    Timestamp due;
    while (SleepWait *const wait = state->takeFirstDue(Timestamp::fromMicrosecondsSinceEpoch(INT64_MAX), due))
        wait->wake(true);
}

Timestamp ManualClock::now() const
{
    return m_state->now + m_state->wallOffset;
}

Clock::SteadyTime ManualClock::steadyNow() const
{
    return SteadyTime(std::chrono::duration_cast<SteadyTime::duration>(m_state->now - m_state->start));
}

QCoro::Task<void> ManualClock::sleep(std::chrono::microseconds duration, std::stop_token stopToken)
{
    // Only the shared state from here on: the clock may be destroyed while we wait.
    auto state = m_state;
    if (stopToken.stop_requested() || state->closing)
        throw CancellationError();
    if (duration <= std::chrono::microseconds::zero())
        co_return;
    if (co_await SleepWait(state, state->now + duration, std::move(stopToken)))
        throw CancellationError();
}

void ManualClock::advance(std::chrono::microseconds by)
{
    Q_ASSERT_X(by >= std::chrono::microseconds::zero(), "ManualClock::advance", "time only moves forward");
    by = std::max(by, std::chrono::microseconds::zero());
    // A woken sleeper may destroy the clock (or advance it again): hold the state, not `this`.
    const auto state = m_state;
    const Timestamp target = state->now + by;
    Timestamp due;
    while (SleepWait *const wait = state->takeFirstDue(target, due)) {
        state->now = std::max(state->now, due);
        wait->wake(false);
    }
    state->now = std::max(state->now, target);
}

void ManualClock::suspend(std::chrono::microseconds by)
{
    Q_ASSERT_X(by >= std::chrono::microseconds::zero(), "ManualClock::suspend", "time only moves forward");
    // A woken sleeper may destroy the clock (or move it on): hold the state, not `this`.
    const auto state = m_state;
    state->now = state->now + std::max(by, std::chrono::microseconds::zero());
    const Timestamp woke = state->now;
    Timestamp due;
    while (SleepWait *const wait = state->takeFirstDue(woke, due))
        wait->wake(false);
}

void ManualClock::stepWallClock(std::chrono::microseconds by)
{
    m_state->wallOffset += by;
}

int ManualClock::pendingSleeperCount() const
{
    return int(m_state->pending.size());
}

std::optional<Timestamp> ManualClock::nextWakeTime() const
{
    if (m_state->pending.empty())
        return std::nullopt;
    return Timestamp::fromMicrosecondsSinceEpoch(m_state->pending.begin()->first.first) + m_state->wallOffset;
}

} // namespace kavlo
