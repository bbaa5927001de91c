#include "KavloCore/Async/SystemClock.h"

#include "KavloCore/Async/CancellationError.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <limits>
#include <memory>
#include <optional>

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>
#endif

namespace kavlo {

namespace {

//! The steady clock's reading: time asleep counted where the platform can.
Clock::SteadyTime steadyTimeNow()
{
#ifdef Q_OS_LINUX
    timespec reading {};
    if (::clock_gettime(CLOCK_BOOTTIME, &reading) == 0) {
        return Clock::SteadyTime(std::chrono::duration_cast<Clock::SteadyTime::duration>(
            std::chrono::seconds(reading.tv_sec) + std::chrono::nanoseconds(reading.tv_nsec)));
    }
#endif
    return std::chrono::steady_clock::now();
}

// One wait until a deadline on the steady clock. It lives in the sleeping coroutine's frame and owns
// its timer, so a pending sleep depends on nothing else staying alive.
class DeadlineWait {
public:
    DeadlineWait(Clock::SteadyTime deadline, std::stop_token stopToken)
        : m_deadline(deadline)
        , m_stopToken(std::move(stopToken))
    {
    }
    // g++ 12 moves the operand of co_await into the frame; that happens before await_suspend, while
    // nothing refers to this object yet.
    DeadlineWait(DeadlineWait &&other) noexcept
        : DeadlineWait(other.m_deadline, std::move(other.m_stopToken))
    {
        Q_ASSERT(!other.m_handle);
    }
    DeadlineWait &operator=(DeadlineWait &&) = delete;

    bool await_ready() const noexcept { return m_stopToken.stop_requested(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_handle = handle;
        if (!armBootTimer())
            armQtTimer();
        // Not yet stop-requested (await_ready said so, and nothing else runs on this thread in
        // between), so registering cannot run the callback inside await_suspend.
        if (m_stopToken.stop_possible())
            m_stopCallback.emplace(m_stopToken, OnStop { this });
    }

    //! True when the wait ended because a stop was requested.
    bool await_resume() const noexcept { return m_cancelled || m_stopToken.stop_requested(); }

private:
    struct OnStop {
        DeadlineWait *wait;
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
    // The same for the notifier of a boot-clock timer; disabling it takes its descriptor off the
    // loop at once, so the descriptor can be closed right away.
    struct CloseBootTimer {
        void operator()(QSocketNotifier *notifier) const
        {
            notifier->setEnabled(false);
            QObject::disconnect(notifier, nullptr, nullptr, nullptr);
#ifdef Q_OS_LINUX
            ::close(int(notifier->socket()));
#endif
            notifier->deleteLater();
        }
    };

    //! Arms a timer of the boot-counting clock for the deadline; whether it could.
    bool armBootTimer()
    {
#ifdef Q_OS_LINUX
        const int timer = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (timer < 0)
            return false;
        const auto sinceBoot = std::chrono::duration_cast<std::chrono::nanoseconds>(m_deadline.time_since_epoch());
        itimerspec when {};
        when.it_value.tv_sec = time_t(std::chrono::duration_cast<std::chrono::seconds>(sinceBoot).count());
        when.it_value.tv_nsec = long((sinceBoot % std::chrono::seconds(1)).count());
        // A deadline of zero would disarm the timer rather than fire it; the boot clock is past it.
        if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0)
            when.it_value.tv_nsec = 1;
        if (::timerfd_settime(timer, TFD_TIMER_ABSTIME, &when, nullptr) != 0) {
            ::close(timer);
            return false;
        }
        m_bootTimer.reset(new QSocketNotifier(timer, QSocketNotifier::Read));
        QObject::connect(m_bootTimer.get(), &QSocketNotifier::activated, [this] { wake(false); });
        return true;
#else
        return false;
#endif
    }

    //! Arms a Qt timer for what is left until the deadline, and again when it fires early on the
    //! steady clock (it runs on a clock that may not count a suspend).
    void armQtTimer()
    {
        using namespace std::chrono;
        constexpr milliseconds longestTimer { std::numeric_limits<int>::max() };
        const auto left
            = std::clamp(ceil<milliseconds>(m_deadline - steadyTimeNow()), milliseconds::zero(), longestTimer);
        if (!m_qtTimer) {
            m_qtTimer.reset(new QTimer);
            m_qtTimer->setSingleShot(true);
            m_qtTimer->setTimerType(Qt::PreciseTimer);
            QObject::connect(m_qtTimer.get(), &QTimer::timeout, [this] {
                if (steadyTimeNow() < m_deadline)
                    armQtTimer();
                else
                    wake(false);
            });
        }
        m_qtTimer->start(left);
    }

    void wake(bool cancelled)
    {
        if (!m_handle)
            return;
        m_cancelled = cancelled;
        m_bootTimer.reset();
        m_qtTimer.reset();
        // Resuming may finish the coroutine and destroy this object: touch nothing afterwards.
        std::exchange(m_handle, {}).resume();
    }

    Clock::SteadyTime m_deadline;
    std::stop_token m_stopToken;
    std::coroutine_handle<> m_handle;
    std::unique_ptr<QSocketNotifier, CloseBootTimer> m_bootTimer;
    std::unique_ptr<QTimer, DeleteTimerLater> m_qtTimer;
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
    return steadyTimeNow();
}

QCoro::Task<void> SystemClock::sleep(std::chrono::microseconds duration, std::stop_token stopToken)
{
    // Nothing below touches `this`: the clock may be destroyed while we wait.
    if (stopToken.stop_requested())
        throw CancellationError();
    if (duration <= std::chrono::microseconds::zero())
        co_return;
    // A century is as good as forever here, and keeps the deadline within the clock's range.
    constexpr std::chrono::microseconds longestWait = std::chrono::hours(24 * 365 * 100);
    if (co_await DeadlineWait(steadyTimeNow() + std::min(duration, longestWait), std::move(stopToken)))
        throw CancellationError();
}

} // namespace kavlo
