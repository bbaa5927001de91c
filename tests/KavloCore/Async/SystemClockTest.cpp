#include "KavloCore/Async/SystemClock.h"

#include "KavloCore/Async/CancellationError.h"
#include "tests/KavloCore/Async/Observed.h"
#include "tests/support/KavloTest.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <memory>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#ifndef CLONE_NEWTIME
#define CLONE_NEWTIME 0x00000080
#endif
#endif

namespace SystemClockSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

using Micros = std::chrono::microseconds;

#ifdef Q_OS_LINUX
std::chrono::nanoseconds bootClockNow()
{
    timespec reading {};
    ::clock_gettime(CLOCK_BOOTTIME, &reading);
    return std::chrono::seconds(reading.tv_sec) + std::chrono::nanoseconds(reading.tv_nsec);
}

//! The timers of the boot clock this process has open, as the kernel lists its descriptors.
int bootClockTimers()
{
    int timers = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : descriptors.entryList(QDir::Files | QDir::System)) {
        char target[64] = {};
        const ssize_t length
            = ::readlink(QFile::encodeName(descriptors.filePath(fd)).constData(), target, sizeof target - 1);
        if (length <= 0 || QByteArray(target, length) != "anon_inode:[timerfd]")
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (info.open(QIODevice::ReadOnly) && info.readAll().contains("clockid: 7\n"))
            ++timers;
    }
    return timers;
}
#endif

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

    // The steady time is the boot-counting clock (Linux's `CLOCK_BOOTTIME`, which goes on while the
    // computer is suspended): it never goes back, and a sleep of a duration lasts at least that long
    // on it.
    void steadyTimeIsTheBootClockAndMeasuresSleeps()
    {
        SystemClock clock;
        const Clock::SteadyTime before = clock.steadyNow();
        run(clock.sleep(Micros(5000)));
        const Clock::SteadyTime after = clock.steadyNow();
        QVERIFY(after - before >= std::chrono::milliseconds(5));
#ifdef Q_OS_LINUX
        const auto bootBefore = bootClockNow();
        const Clock::SteadyTime reading = clock.steadyNow();
        const auto bootAfter = bootClockNow();
        QVERIFY(bootBefore <= reading.time_since_epoch() && reading.time_since_epoch() <= bootAfter);
#endif
    }

#ifdef Q_OS_LINUX
    // Where the boot clock is an hour ahead of the monotonic one, as after an hour asleep, the steady
    // time is too. A child process in a time namespace of its own sees the two clocks that far apart
    // (this machine may never have slept, and then the two read alike).
    void theSteadyTimeCountsTimeAsleep()
    {
        if (::unshare(CLONE_NEWTIME) != 0)
            QSKIP(
                qPrintable(QStringLiteral("no time namespace to be had: ") + QString::fromLocal8Bit(strerror(errno))));
        QFile offsets(QStringLiteral("/proc/self/timens_offsets"));
        QVERIFY(offsets.open(QIODevice::WriteOnly));
        QVERIFY(offsets.write("boottime 3600 0\n") > 0);
        offsets.close();
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Only the clocks in here: the child must not touch anything the parent's threads hold.
            const auto ahead
                = SystemClock().steadyNow().time_since_epoch() - std::chrono::steady_clock::now().time_since_epoch();
            ::_exit(ahead >= std::chrono::minutes(59) && ahead <= std::chrono::minutes(61) ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // A sleep waits on a timer of the boot clock, which a suspend does not hold back (Qt's timers run
    // on the monotonic clock): one such timer is open while the sleep waits, and none once it ended
    // or was cancelled.
    void aSleepWaitsOnABootClockTimer_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("ended") << false;
        QTest::newRow("cancelled") << true;
    }
    void aSleepWaitsOnABootClockTimer()
    {
        QFETCH(bool, cancel);
        SystemClock clock;
        const int before = bootClockTimers();
        std::stop_source stop;
        const auto sleep = observe(clock.sleep(20ms, stop.get_token()));
        QCOMPARE(bootClockTimers(), before + 1);
        if (cancel)
            stop.request_stop();
        QTRY_VERIFY(sleep->finished);
        QCOMPARE(sleep->threw<CancellationError>(), cancel);
        QCOMPARE(bootClockTimers(), before);
    }
#endif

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
