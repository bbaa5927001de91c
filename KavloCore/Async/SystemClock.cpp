#include "KavloCore/Async/SystemClock.h"

#include "KavloCore/Async/CancellationError.h"

#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <limits>
#include <memory>
#include <optional>

namespace kavlo {

namespace {

// One wait on a single-shot timer. It lives in the sleeping coroutine's frame and owns its timer,
// so a pending sleep depends on nothing else staying alive.
class TimerWait {
public:
    TimerWait(std::chrono::milliseconds interval, std::stop_token stopToken)
        : m_interval(interval)
        , m_stopToken(std::move(stopToken))
    {
    }
    // g++ 12 moves the operand of co_await into the frame; that happens before await_suspend, while
    // nothing refers to this object yet.
    TimerWait(TimerWait &&other) noexcept
        : TimerWait(other.m_interval, std::move(other.m_stopToken))
    {
        Q_ASSERT(!other.m_handle);
    }
    TimerWait &operator=(TimerWait &&) = delete;

    bool await_ready() const noexcept { return m_stopToken.stop_requested(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_handle = handle;
        m_timer.reset(new QTimer);
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { wake(false); });
        m_timer->start(m_interval);
        // Not yet stop-requested (await_ready said so, and nothing else runs on this thread in
        // between), so registering cannot run the callback inside await_suspend.
        if (m_stopToken.stop_possible())
            m_stopCallback.emplace(m_stopToken, OnStop { this });
    }

    //! True when the wait ended because a stop was requested.
    bool await_resume() const noexcept { return m_cancelled || m_stopToken.stop_requested(); }

private:
    struct OnStop {
        TimerWait *wait;
        void operator()() const noexcept { wait->wake(true); }
    };

    // A timer deleted inside its own timeout emission is tolerated by Qt, but deferring the delete
    // keeps us out of that corner entirely; disconnecting first guarantees the lambda never runs
    // against a finished wait.
    struct DeleteTimerLater {
        void operator()(QTimer *timer) const
        {
            timer->stop();
            QObject::disconnect(timer, nullptr, nullptr, nullptr);
            timer->deleteLater();
        }
    };

    void wake(bool cancelled)
    {
        if (!m_handle)
            return;
        m_cancelled = cancelled;
        m_timer.reset();
        // Resuming may finish the coroutine and destroy this object: touch nothing afterwards.
        std::exchange(m_handle, {}).resume();
    }

    std::chrono::milliseconds m_interval;
    std::stop_token m_stopToken;
    std::coroutine_handle<> m_handle;
    std::unique_ptr<QTimer, DeleteTimerLater> m_timer;
    std::optional<std::stop_callback<OnStop>> m_stopCallback;
    bool m_cancelled = false;
};

} // namespace

Timestamp SystemClock::now() const
{
    using namespace std::chrono;
    return Timestamp::fromMicrosecondsSinceEpoch(
        duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

Clock::SteadyTime SystemClock::steadyNow() const
{
    return std::chrono::steady_clock::now();
}

QCoro::Task<void> SystemClock::sleep(std::chrono::microseconds duration, std::stop_token stopToken)
{
    using namespace std::chrono;
    // Nothing below touches `this`: the clock may be destroyed while we wait.
    if (stopToken.stop_requested())
        throw CancellationError();
    auto remaining = std::chrono::ceil<milliseconds>(duration);
    constexpr milliseconds longestTimer { std::numeric_limits<int>::max() };
    while (remaining > milliseconds::zero()) {
        const auto piece = std::min(remaining, longestTimer);
        remaining -= piece;
        if (co_await TimerWait(piece, stopToken))
            throw CancellationError();
    }
}

} // namespace kavlo
