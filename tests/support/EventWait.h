#pragma once
//! Waiting for a condition in a test by running the event loop, never by sleeping.
//!
//! Qt Test's own waits (`QTest::qWaitFor`, `QTest::qWait` and with them the `QTRY_*` macros) turn the
//! event loop once and then sleep for 10 ms before they look again. While a test sleeps, its process
//! answers nothing: a screen reader's every call into the window, a loopback backend's every reply on
//! the same thread waits out the rest of that sleep, and a read of the window's accessibility tree,
//! thousands of calls, spent most of its time asleep. These waits block in the event loop instead and
//! wake as soon as anything arrives.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace kavlo::test {

//! Runs the event loop until `condition` holds or `milliseconds` have passed; whether it held.
//! `waited` is how many milliseconds that took. Returns at once, without turning the loop, when
//! `condition` already holds, and, as Qt Test's waits do, asks `condition` once more only when the
//! time ran out.
template <typename Condition> bool waitUntilHolds(const Condition &condition, int milliseconds, int &waited)
{
    waited = 0;
    if (condition())
        return true;
    const QDeadlineTimer deadline(milliseconds, Qt::PreciseTimer);
    // Some conditions change on another thread without posting anything to this one (a count kept by
    // a worker): the tick wakes the loop to look again when nothing else does.
    QTimer tick;
    tick.start(10);
    bool held = false;
    do {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Objects deleted later go now, as the loop of a running program would delete them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        held = condition();
    } while (!held && !deadline.hasExpired());
    if (!held)
        held = condition();
    waited = milliseconds - int(deadline.remainingTime());
    return held;
}

//! Runs the event loop until `condition` holds or `milliseconds` have passed; how many milliseconds
//! it waited (the QTRY_* loop in KavloTest.h reports it).
template <typename Condition> int waitWhileNot(const Condition &condition, int milliseconds)
{
    int waited = 0;
    waitUntilHolds(condition, milliseconds, waited);
    return waited;
}

//! Whether `condition` holds by the time `milliseconds` have passed, the event loop running
//! meanwhile (what `QTest::qWaitFor` answers, without its sleeps).
template <typename Condition> [[nodiscard]] bool waitFor(const Condition &condition, int milliseconds = 5000)
{
    int waited = 0;
    return waitUntilHolds(condition, milliseconds, waited);
}

} // namespace kavlo::test
