#pragma once
//! Waiting in a benchmark the way a running program waits: in a real turn of the event loop.
//!
//! A benchmark's main runs no event loop. Turning one with a bare `processEvents` of its own never runs
//! a deletion asked for with `deleteLater()` at that level (Qt runs a deferred deletion once the loop
//! that asked for it has returned, or when asked to explicitly), so what a screen replaces stays
//! alive, its deletion is never paid and its memory never comes back. These waits run a `QEventLoop`
//! instead, in which deletions run as in the program's own loop, timers fire when due and nothing
//! spins while there is nothing to do; what was deleted later in their last turn goes as they return.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace kavlo::bench {

//! How long a wait may take before the benchmark reports it as an error rather than waiting for ever.
inline constexpr std::chrono::milliseconds defaultWaitLimit { std::chrono::minutes(10) };

//! Runs the event loop until `done` holds; false when `limit` passed first. `done` is asked before
//! each pass of the loop (after what the last one handled) and every millisecond besides, for a
//! condition that another thread changes without posting anything here; keep it cheap. Returns at
//! once when `done` already holds.
template <typename Done>
[[nodiscard]] bool waitUntil(const Done &done, std::chrono::milliseconds limit = defaultWaitLimit)
{
    if (done())
        return true;
    bool held = false;
    {
        const QDeadlineTimer deadline(limit);
        QEventLoop loop;
        const auto look = [&] {
            if (!held)
                held = done();
            if (held || deadline.hasExpired())
                loop.quit();
        };
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, look);
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, look);
        tick.start(std::chrono::milliseconds(1));
        loop.exec();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return held || done();
}

//! One pass of the event loop over what is pending now (posted events, the deletions asked for, the
//! timers due), as a running program's loop makes it.
inline void runPendingEvents()
{
    {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace kavlo::bench
