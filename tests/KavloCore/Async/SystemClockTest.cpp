#include "KavloCore/Async/SystemClock.h"

#include "KavloCore/Async/CancellationError.h"
#include "tests/KavloCore/Async/Observed.h"
#include "tests/support/KavloTest.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <memory>

namespace SystemClockSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

using Micros = std::chrono::microseconds;

// SystemClock is the one place real time is used: these tests check its contract with short real
// timers and assert on outcomes and lower bounds, never on how fast anything is.
class SystemClockTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nowIsTheWallClockInMicroseconds()
    {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const auto now = SystemClock().now();
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(now.microsecondsSinceEpoch() >= before * 1000);
        QVERIFY(now.microsecondsSinceEpoch() < (after + 1) * 1000);
    }

    // The steady time is the system's monotonic clock: it never goes back, and a sleep of a
    // duration lasts at least that long on it.
    void steadyTimeIsMonotonicAndMeasuresSleeps()
    {
        SystemClock clock;
        const Clock::SteadyTime before = clock.steadyNow();
        const auto systemBefore = std::chrono::steady_clock::now();
        QVERIFY(systemBefore >= before);
        run(clock.sleep(Micros(5000)));
        const Clock::SteadyTime after = clock.steadyNow();
        QVERIFY(after - before >= std::chrono::milliseconds(5));
        QVERIFY(std::chrono::steady_clock::now() >= after);
    }

    void aSleepNeverEndsEarly()
    {
        // 20.5 ms: a timer of 20 ms (rounding down) would end early.
        SystemClock clock;
        QElapsedTimer elapsed;
        elapsed.start();
        const auto sleep = observe(clock.sleep(20'500us));
        QVERIFY(!sleep->finished);
        QTRY_VERIFY(sleep->finished);
        QVERIFY(!sleep->error);
        QVERIFY2(elapsed.nsecsElapsed() >= 20'500'000, qPrintable(QString::number(elapsed.nsecsElapsed())));
    }

    void nonPositiveSleepReturnsAtOnce_data()
    {
        QTest::addColumn<Micros>("duration");
        QTest::newRow("zero") << Micros(0);
        QTest::newRow("negative") << Micros(-1s);
    }
    void nonPositiveSleepReturnsAtOnce()
    {
        QFETCH(Micros, duration);
        SystemClock clock;
        const auto sleep = observe(clock.sleep(duration));
        QVERIFY(sleep->finished && !sleep->error);
    }

    void cancellingMidWaitWakesAtOnceAndTheTimerNeverFires()
    {
        SystemClock clock;
        std::stop_source stop;
        const auto sleep = observe(clock.sleep(15ms, stop.get_token()));
        QVERIFY(!sleep->finished);

        stop.request_stop();

        QVERIFY(sleep->finished);
        QVERIFY(sleep->threw<CancellationError>());
        // Past the timer's time: a precise timer of ours, started after it for longer, fires after it
        // would have. By then it must not have reached the finished wait (ASan).
        bool past = false;
        QTimer::singleShot(20ms, Qt::PreciseTimer, [&] { past = true; });
        QTRY_VERIFY(past);
    }

    void anAlreadyStoppedTokenThrowsWithoutWaiting()
    {
        SystemClock clock;
        std::stop_source stop;
        stop.request_stop();
        const auto sleep = observe(clock.sleep(1h, stop.get_token()));
        QVERIFY(sleep->finished);
        QVERIFY(sleep->threw<CancellationError>());
    }

    void aSleepOutlivesItsClock()
    {
        auto clock = std::make_unique<SystemClock>();
        const auto sleep = observe(clock->sleep(5ms));
        clock.reset();
        QTRY_VERIFY(sleep->finished);
        QVERIFY(!sleep->error);
    }
};

KAVLO_TEST(SystemClockTest)

} // namespace SystemClockSuite
#include "SystemClockTest.moc"
