/*
 * Checks ManualClock, whose time moves only when a test tells it to: advance() and suspend() move
 * wall and steady time together, while stepWallClock() shifts the wall clock alone. Sleepers are
 * coroutines that suspend in sleep() and resume inside advance() or suspend(), so no event loop is
 * needed. They append their wake times to shared vectors, measured on the wall clock from the
 * start, and the tests compare those vectors. The later tests cover the other ways a sleep can
 * end: a stop request, or the destruction of the clock, even by one of its own sleepers.
 */
#include "KavloCore/Async/ManualClock.h"

#include "KavloCore/Async/CancellationError.h"
#include "tests/KavloCore/Async/Observed.h"
#include "tests/support/KavloTest.h"

#include <QTest>

#include <memory>
#include <vector>

namespace ManualClockSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

using Micros = std::chrono::microseconds;

namespace {

// The defaulted equality lets QCOMPARE check whole vectors of wakes, so both the order and the
// times have to match.
struct Wake {
    int sleeper;
    Micros at; // since the clock's start
    friend bool operator==(const Wake &, const Wake &) = default;
};

//! Beats `count` times, `period` apart, recording when each beat came (since `start`, on the wall clock).
QCoro::Task<void> heartbeat(
    ManualClock &clock, Timestamp start, Micros period, int count, std::shared_ptr<std::vector<Micros>> beats)
{
    // Each sleep begins when the previous one has ended, so a late wake moves the later beats
    // along instead of making them catch up.
    for (int beat = 0; beat < count; ++beat) {
        co_await clock.sleep(period);
        beats->push_back(clock.now() - start);
    }
}

// The clock is taken by reference and read again after the wait, so it has to be alive when the
// sleeper resumes normally. On cancellation the exception leaves before anything is recorded.
QCoro::Task<void> sleepAndRecord(
    ManualClock &clock, Timestamp start, Micros duration, int sleeper, std::shared_ptr<std::vector<Wake>> wakes)
{
    co_await clock.sleep(duration);
    wakes->push_back({ sleeper, clock.now() - start });
}

} // namespace

} // namespace ManualClockSuite

// Needed for these vectors to serve as test data columns. The macro has to stand at global scope,
// which is why the suite's namespace is closed above and opened again below.
Q_DECLARE_METATYPE(std::vector<ManualClockSuite::Micros>)
Q_DECLARE_METATYPE(std::vector<ManualClockSuite::Wake>)

namespace QTest {
// Makes a failed comparison readable: sleeper 1 waking after 3 s prints as "1@3000000us". QTest
// releases the returned text with delete[], so it has to come from qstrdup().
template <> char *toString(const std::vector<ManualClockSuite::Wake> &wakes)
{
    QByteArray text;
    for (const auto &wake : wakes)
        text += QByteArray::number(wake.sleeper) + '@' + QByteArray::number(qint64(wake.at.count())) + "us ";
    return qstrdup(text.constData());
}
} // namespace QTest

namespace ManualClockSuite {

class ManualClockTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsAtTheGivenInstantAndMovesOnlyWhenAdvanced()
    {
        QCOMPARE(ManualClock().now(), Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'000'000));
        ManualClock clock(Timestamp::fromMicrosecondsSinceEpoch(42));
        QCOMPARE(clock.now(), Timestamp::fromMicrosecondsSinceEpoch(42));
        // 1500 ms are 1,500,000 microseconds, which added to the 42 at the start give 1,500,042.
        clock.advance(1500ms);
        QCOMPARE(clock.now(), Timestamp::fromMicrosecondsSinceEpoch(1'500'042));
    }

    // A step of the wall clock, either way, moves `now()` alone: the steady time stands, a sleeper
    // neither wakes early nor waits longer, and the next wake is read on the stepped wall clock.
    void aWallClockStepLeavesSteadyTimeAndSleepersAlone_data()
    {
        QTest::addColumn<Micros>("step");
        QTest::newRow("2 h forward") << Micros(2h);
        QTest::newRow("5 s back") << Micros(-5s);
        QTest::newRow("2 h back") << Micros(-2h);
    }
    void aWallClockStepLeavesSteadyTimeAndSleepersAlone()
    {
        QFETCH(Micros, step);
        const Timestamp start = Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);
        ManualClock clock(start);
        const Clock::SteadyTime steadyStart = clock.steadyNow();
        auto wakes = std::make_shared<std::vector<Wake>>();
        // The sleep is due 10 s of steady time from here, whatever the wall clock does meanwhile.
        observe(sleepAndRecord(clock, start, 10s, 1, wakes));

        clock.advance(4s);
        clock.stepWallClock(step);
        QCOMPARE(clock.now(), start + 4s + step);
        QCOMPARE(clock.steadyNow() - steadyStart, std::chrono::steady_clock::duration(4s));
        // After 4 s there are 6 s left to sleep, and the stepped wall clock reads start + 4 s +
        // step, so the wake is expected at start + 10 s + step. With the 2 h step back that lies
        // 7190 s before the start.
        QCOMPARE(clock.nextWakeTime(), std::optional(start + 10s + step));
        // Brings steady time to 9 s, one short of the due time. Even the 2 h forward step must not
        // have woken the sleeper by now.
        clock.advance(5s);
        QVERIFY(wakes->empty());
        clock.advance(1s);
        QCOMPARE(*wakes, (std::vector<Wake> { { 1, Micros(10s) + step } }));
        QCOMPARE(clock.steadyNow() - steadyStart, std::chrono::steady_clock::duration(10s));
    }

    // The computer asleep: wall and steady time jump together, then what fell due in the jump wakes,
    // in due order, at the time of waking. A heartbeat beats once on waking, not once per beat slept
    // through, and its next beat is a beat after waking; a sleeper due after waking waits on.
    void aSuspendJumpsBothTimesAndWakesWhatFellDueOnWaking()
    {
        const Timestamp start = Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);
        ManualClock clock(start);
        const Clock::SteadyTime steadyStart = clock.steadyNow();
        auto wakes = std::make_shared<std::vector<Wake>>();
        // The later sleeper is started first, so the order of the recorded wakes cannot simply
        // follow the order of the calls.
        observe(sleepAndRecord(clock, start, 50min, 2, wakes));
        observe(sleepAndRecord(clock, start, 20min, 1, wakes));
        auto beats = std::make_shared<std::vector<Micros>>();
        observe(heartbeat(clock, start, 10min, 3, beats));
        clock.advance(1min);
        // Puts the wall clock 5 s behind the steady one. From here each expected wall time is the
        // steady time minus 5 s.
        clock.stepWallClock(-5s);

        // Steady time goes from 1 min to 45 min. The beat due at 10 min and the sleeper due at 20
        // min both wake at 45 min, and the sleeper due at 50 min stays pending.
        clock.suspend(44min);

        QCOMPARE(clock.now(), start + 45min - 5s);
        QCOMPARE(clock.steadyNow() - steadyStart, std::chrono::steady_clock::duration(45min));
        QCOMPARE(*wakes, (std::vector<Wake> { { 1, Micros(45min - 5s) } }));
        QCOMPARE(*beats, (std::vector<Micros> { 45min - 5s }));
        QCOMPARE(clock.nextWakeTime(), std::optional(start + 50min - 5s));
        clock.advance(5min);
        QCOMPARE(*wakes, (std::vector<Wake> { { 1, Micros(45min - 5s) }, { 2, Micros(50min - 5s) } }));
        // Steady time is now 55 min, ten minutes after the late first beat. The beats that would
        // have fallen at 20, 30 and 40 min are not made up for.
        clock.advance(5min);
        QCOMPARE(*beats, (std::vector<Micros> { 45min - 5s, 55min - 5s }));
    }

    // In each expected entry the first number is the sleeper's index in the sleeps column and the
    // second is its wake time.
    void advanceWakesDueSleepersInOrder_data()
    {
        QTest::addColumn<std::vector<Micros>>("sleeps");
        QTest::addColumn<Micros>("advance");
        QTest::addColumn<std::vector<Wake>>("expected");
        QTest::addColumn<int>("stillPending");

        // Sleepers 1 and 3 are due at 3 s, 0 and 2 at 5 s. Within each pair the one that called
        // first wakes first.
        QTest::newRow("by due time, ties in call order")
            << std::vector<Micros> { 5s, 3s, 5s, 3s } << Micros(5s)
            << std::vector<Wake> { { 1, 3s }, { 3, 3s }, { 0, 5s }, { 2, 5s } } << 0;
        QTest::newRow("due exactly at the new time is included")
            << std::vector<Micros> { 2s } << Micros(2s) << std::vector<Wake> { { 0, 2s } } << 0;
        QTest::newRow("one microsecond short wakes nobody")
            << std::vector<Micros> { 2s } << Micros(2s - 1us) << std::vector<Wake> {} << 1;
        QTest::newRow("later sleepers stay pending")
            << std::vector<Micros> { 1s, 10s, 4s } << Micros(4s) << std::vector<Wake> { { 0, 1s }, { 2, 4s } } << 1;
        QTest::newRow("advancing by zero wakes nobody")
            << std::vector<Micros> { 1us } << Micros(0) << std::vector<Wake> {} << 1;
    }
    void advanceWakesDueSleepersInOrder()
    {
        QFETCH(std::vector<Micros>, sleeps);
        QFETCH(Micros, advance);
        QFETCH(std::vector<Wake>, expected);
        QFETCH(int, stillPending);

        ManualClock clock;
        const auto start = clock.now();
        auto wakes = std::make_shared<std::vector<Wake>>();
        // Each coroutine runs up to its sleep within the call, so all sleepers are registered in
        // index order before time moves. That order is what decides ties.
        for (int i = 0; i < int(sleeps.size()); ++i)
            sleepAndRecord(clock, start, sleeps[size_t(i)], i, wakes);
        QCOMPARE(clock.pendingSleeperCount(), int(sleeps.size()));

        clock.advance(advance);

        QCOMPARE(*wakes, expected);
        QCOMPARE(clock.pendingSleeperCount(), stillPending);
        // The clock ends at the full target, even when the last wake came earlier or there was
        // none.
        QCOMPARE(clock.now(), start + advance);
    }

    void aSleeperThatSleepsAgainWakesAgainWithinOneAdvance()
    {
        // A heartbeat: the realistic outcome of 35 s passing is three beats at 10, 20 and 30 s.
        ManualClock clock;
        const auto start = clock.now();
        auto beats = std::make_shared<std::vector<Micros>>();
        const auto done = observe(heartbeat(clock, start, 10s, 5, beats));

        // Each wake registers the next sleep while advance() is still running, and a sleep that
        // falls due before the target is served in the same call. The one pending afterwards is
        // the fourth beat, due at 40 s.
        clock.advance(35s);
        QCOMPARE(*beats, (std::vector<Micros> { 10s, 20s, 30s }));
        QCOMPARE(clock.now(), start + 35s);
        QCOMPARE(clock.pendingSleeperCount(), 1);

        // Moves to 50 s, which covers the beats at 40 s and 50 s and so completes all five.
        clock.advance(15s);
        QVERIFY(done->finished);
        QCOMPARE(beats->size(), size_t(5));
    }

    // Neither duration may register a sleeper: the coroutine finishes without the clock being
    // advanced.
    void nonPositiveSleepReturnsAtOnce_data()
    {
        QTest::addColumn<Micros>("duration");
        QTest::newRow("zero") << Micros(0);
        QTest::newRow("negative") << Micros(-3s);
    }
    void nonPositiveSleepReturnsAtOnce()
    {
        QFETCH(Micros, duration);
        ManualClock clock;
        const auto sleep = observe(clock.sleep(duration));
        QVERIFY(sleep->finished);
        QVERIFY(!sleep->error);
        QCOMPARE(clock.pendingSleeperCount(), 0);
    }

    void cancellingMidWaitWakesAtOnceWithCancellationError()
    {
        ManualClock clock;
        std::stop_source stop;
        const auto cancelled = observe(clock.sleep(10s, stop.get_token()));
        // Due at the same instant as the first sleeper but without its token, so it shows that a
        // stop request removes only the sleeper it belongs to.
        const auto other = observe(clock.sleep(10s));
        QCOMPARE(clock.pendingSleeperCount(), 2);

        stop.request_stop();

        // Inline, without any advance or event-loop turn.
        QVERIFY(cancelled->finished);
        QVERIFY(cancelled->threw<CancellationError>());
        QCOMPARE(cancelled->errorText(), QStringLiteral("The operation was cancelled."));
        QCOMPARE(clock.pendingSleeperCount(), 1);
        // Cancelling must not move time; the clock still reads its default start.
        QCOMPARE(clock.now(), Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'000'000));

        clock.advance(10s);
        QVERIFY(other->finished);
        QVERIFY(!other->error);
    }

    // The token is looked at before anything is registered, so the sleep fails at once and leaves
    // no pending sleeper behind.
    void anAlreadyStoppedTokenThrowsWithoutWaiting()
    {
        ManualClock clock;
        std::stop_source stop;
        stop.request_stop();
        const auto sleep = observe(clock.sleep(10s, stop.get_token()));
        QVERIFY(sleep->finished);
        QVERIFY(sleep->threw<CancellationError>());
        QCOMPARE(clock.pendingSleeperCount(), 0);
    }

    // Once the sleep has completed normally, a later stop request must not turn its result into a
    // cancellation.
    void stoppingAfterTheWakeChangesNothing()
    {
        ManualClock clock;
        std::stop_source stop;
        const auto sleep = observe(clock.sleep(1s, stop.get_token()));
        clock.advance(1s);
        stop.request_stop();
        QVERIFY(sleep->finished);
        QVERIFY(!sleep->error);
    }

    void destroyingTheClockCancelsPendingSleepersInDueOrder()
    {
        auto clock = std::make_unique<ManualClock>();
        std::stop_source stop;
        auto order = std::make_shared<std::vector<int>>();
        // The lambda captures nothing and takes everything as parameters, which are copied into
        // the coroutine's frame. Captures would live in the lambda object instead and would not be
        // kept alive by a suspended coroutine.
        auto sleeper = [](ManualClock *clock, Micros duration, int id, std::stop_token token,
                           std::shared_ptr<std::vector<int>> order) -> QCoro::Task<void> {
            // Carries the outcome out of the handler, because co_await is not allowed inside a
            // catch block.
            bool cancelled = false;
            try {
                co_await clock->sleep(duration, token);
            } catch (const CancellationError &) {
                cancelled = true;
                order->push_back(id);
            }
            // The clock is going away: a new sleep must not hang or reach into it.
            if (cancelled)
                co_await clock->sleep(1s);
        };
        // Started first but due last. The expected order of 0 and then 1 therefore shows that
        // cancellation goes by due time and not by call order.
        const auto late = observe(sleeper(clock.get(), 9s, 1, stop.get_token(), order));
        const auto early = observe(sleeper(clock.get(), 2s, 0, {}, order));

        clock.reset();

        QCOMPARE(*order, (std::vector<int> { 0, 1 }));
        // The first CancellationError was caught inside the sleeper, so the one observed here
        // comes from its second sleep, begun while the clock was being destroyed.
        QVERIFY(early->threw<CancellationError>());
        QVERIFY(late->threw<CancellationError>());
        stop.request_stop(); // the woken sleeper's stop callback is gone; nothing may run now
    }

    void aWokenSleeperMayDestroyTheClock()
    {
        auto clock = std::make_unique<ManualClock>();
        // Takes the pointer by reference so that reset() destroys the test's own clock, from
        // inside the advance() that woke this coroutine.
        auto destroyer = [](std::unique_ptr<ManualClock> &clock) -> QCoro::Task<void> {
            co_await clock->sleep(1s);
            clock.reset();
        };
        const auto first = observe(destroyer(clock));
        const auto second = observe(clock->sleep(2s));
        // The owning pointer becomes null during the call, so advance() is started through a plain
        // pointer that is not used again afterwards.
        ManualClock *const raw = clock.get();

        raw->advance(5s); // returns cleanly although the clock died in the middle

        QVERIFY(first->finished && !first->error);
        // This sleep was due at 2 s, within the 5 s advance, but the clock was destroyed at 1 s,
        // so it ends as cancelled rather than woken.
        QVERIFY(second->threw<CancellationError>());
        QVERIFY(!clock);
    }
};

KAVLO_TEST(ManualClockTest)

} // namespace ManualClockSuite
#include "ManualClockTest.moc"
