/*
 * Runs groups of children on a ManualClock and checks how runTaskGroup bounds, orders, stops and
 * collects them. A Job describes a child, childrenOf turns jobs into the callables a group takes,
 * and child records its start and its end in a Log shared with the test. The tests advance the
 * clock by hand and compare the log and the group's observed outcome at chosen moments. Because
 * children are told apart by their values, the lists in the log also show the order in which
 * things happened.
 */
#include "KavloCore/Async/TaskGroup.h"

#include "KavloCore/Async/ManualClock.h"
#include "KavloCore/Foundation/KavloError.h"
#include "tests/KavloCore/Async/Observed.h"
#include "tests/support/KavloTest.h"

#include <QTest>

#include <memory>
#include <vector>

namespace TaskGroupSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

// What the children of one group did, by their value.
struct Log {
    QList<int> started;
    QList<int> completed;
    QList<int> cancelled;
    int running = 0;
    int mostRunning = 0;
};

// One child's script: how long it sleeps, the value it returns and is logged under, the error it
// throws after the sleep (empty for none), and whether it heeds a stop.
struct Job {
    Job(int seconds, int value, QString error = {}, bool honoursStop = true)
        : seconds(seconds)
        , value(value)
        , error(std::move(error))
        , honoursStop(honoursStop)
    {
    }
    int seconds;
    int value;
    QString error;
    // A child that ignores its token runs to its end even when the group stops.
    bool honoursStop;
};

QCoro::Task<int> child(ManualClock *clock, Job job, std::stop_token stop, std::shared_ptr<Log> log)
{
    log->started.append(job.value);
    // The running count goes up before the sleep and the peak is taken at once, so children that
    // overlap are counted together: a third start while two sleep records 3.
    log->mostRunning = std::max(log->mostRunning, ++log->running);
    // Named first: g++ 12 destroys a temporary made inside a co_await expression twice.
    const std::stop_token sleepToken = job.honoursStop ? stop : std::stop_token();
    // The try covers the sleep alone, so a job's own error, thrown further down, is not logged as
    // a cancellation.
    try {
        co_await clock->sleep(std::chrono::seconds(job.seconds), sleepToken);
    } catch (const CancellationError &) {
        --log->running;
        log->cancelled.append(job.value);
        // Rethrown so that the group sees this child end in cancellation and not with a value.
        throw;
    }
    --log->running;
    // Logged before the error check, so a child that fails by its own script counts as completed
    // too; only one woken by a stop goes to the cancelled list.
    log->completed.append(job.value);
    if (!job.error.isEmpty())
        throw KavloError(job.error);
    co_return job.value;
}

QCoro::Task<void> voidChild(ManualClock *clock, Job job, std::stop_token stop, std::shared_ptr<Log> log)
{
    co_await child(clock, std::move(job), std::move(stop), std::move(log));
}

std::vector<TaskGroupChild<int>> childrenOf(ManualClock &clock, const QList<Job> &jobs, std::shared_ptr<Log> log)
{
    std::vector<TaskGroupChild<int>> result;
    // The callable is a plain lambda that copies the job and the log and passes them to child,
    // whose frame keeps its own copies. The clock is held by reference, so it must outlive the
    // group's children.
    for (const Job &job : jobs)
        result.push_back([&clock, job, log](std::stop_token stop) { return child(&clock, job, stop, log); });
    return result;
}

} // namespace

class TaskGroupTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void atMostTheBoundRunAndEachEndStartsTheNextInOrder()
    {
        ManualClock clock;
        auto log = std::make_shared<Log>();
        // Seven children, three slots: 1 s, 4 s, 2 s, then four of 1 s.
        const QList<Job> jobs { { 1, 10 }, { 4, 20 }, { 2, 30 }, { 1, 40 }, { 1, 50 }, { 1, 60 }, { 1, 70 } };
        const auto group = observe(runTaskGroup<int>(3, childrenOf(clock, jobs, log)));

        QCOMPARE(log->started, (QList<int> { 10, 20, 30 }));
        clock.advance(1s); // 10 ends: 40 takes its slot
        QCOMPARE(log->started, (QList<int> { 10, 20, 30, 40 }));
        clock.advance(1s); // 30 and 40 end: 50 and 60 start
        QCOMPARE(log->started, (QList<int> { 10, 20, 30, 40, 50, 60 }));
        QVERIFY(!group->finished);
        // From 2 s to 4 s: 50 and 60 end at 3 s and 70 takes a slot, then 20 and 70 both end at 4
        // s. The clock has to wake sleepers at their own times, since a sleep of 70 counted from 4
        // s would end at 5 s.
        clock.advance(2s);

        QCOMPARE(log->mostRunning, 3);
        QVERIFY(group->finished && !group->error);
        // Values come in the order of the children, not of their ends: 20 is second here but ends
        // sixth.
        QCOMPARE(*group->value, (std::vector<int> { 10, 20, 30, 40, 50, 60, 70 }));
        QCOMPARE(log->completed, (QList<int> { 10, 30, 40, 50, 60, 20, 70 }));
    }

    void theFirstFailureStopsTheSiblingsAndAwaitsThemBeforeItIsRethrown()
    {
        ManualClock clock;
        auto log = std::make_shared<Log>();
        // 20 fails first (at 2 s), 40 fails later; 10 waits on its token, 30 ignores it; 50 and 60
        // have not started when 20 fails.
        const QList<Job> jobs { { 9, 10 }, { 2, 20, QStringLiteral("first") }, { 5, 30, QString(), false },
            { 3, 40, QStringLiteral("second"), false }, { 1, 50 }, { 1, 60 } };
        // With four slots, 10, 20, 30 and 40 start at once, and 50 and 60 wait for a slot that the
        // failure at 2 s must keep from them.
        const auto group = observe(runTaskGroup<int>(4, childrenOf(clock, jobs, log)));

        clock.advance(2s);
        QCOMPARE(log->cancelled, QList<int> { 10 }); // woken by the stop request
        QVERIFY(!group->finished); // 30 and 40 still run
        clock.advance(1s);
        QVERIFY(!group->finished);
        // Reaches 5 s, when 30 ends as the last child still running. 40 failed at 3 s, but the
        // group reports the error that came first.
        clock.advance(2s);

        QVERIFY(group->finished);
        QCOMPARE(group->errorText(), QStringLiteral("first"));
        QCOMPARE(log->started, (QList<int> { 10, 20, 30, 40 }));
        QCOMPARE(log->completed, (QList<int> { 20, 40, 30 }));
        QCOMPARE(log->running, 0);
    }

    void aStopFromOutsideStopsTheChildrenAndEndsInCancellation_data()
    {
        QTest::addColumn<bool>("stopBeforeStart");
        QTest::newRow("while running") << false;
        QTest::newRow("before the group starts") << true;
    }
    void aStopFromOutsideStopsTheChildrenAndEndsInCancellation()
    {
        QFETCH(bool, stopBeforeStart);
        ManualClock clock;
        auto log = std::make_shared<Log>();
        std::stop_source caller;
        if (stopBeforeStart)
            caller.request_stop();
        const QList<Job> jobs { { 3, 10 }, { 1, 20, QString(), false }, { 1, 30 } };
        const auto group = observe(runTaskGroup<int>(2, childrenOf(clock, jobs, log), caller.get_token()));

        // In the "before the group starts" row the stop was already requested, and a second
        // request on the same source changes nothing.
        caller.request_stop();
        if (!stopBeforeStart) {
            QCOMPARE(log->cancelled, QList<int> { 10 });
            QVERIFY(!group->finished); // 20 ignores the stop and is waited for
            clock.advance(1s);
        }

        QVERIFY(group->finished);
        QVERIFY(group->threw<CancellationError>());
        QCOMPARE(log->started, stopBeforeStart ? QList<int>() : (QList<int> { 10, 20 }));
        // Goes well past the 1 s that 30 would need, so a child started late, after the group had
        // ended, would show in the log.
        clock.advance(5s);
        QCOMPARE(log->running, 0);
        QVERIFY(!log->started.contains(30));
    }

    void aGroupWhoseChildrenAllEndedIgnoresALateStop()
    {
        ManualClock clock;
        auto log = std::make_shared<Log>();
        std::stop_source caller;
        const auto group
            = observe(runTaskGroup<int>(2, childrenOf(clock, { { 1, 10 }, { 1, 20 } }, log), caller.get_token()));
        clock.advance(1s);
        caller.request_stop();
        QCOMPARE(*group->value, (std::vector<int> { 10, 20 }));
    }

    void anEmptyGroupEndsAtOnce()
    {
        // With no children there is no end of a child to finish the group, so it has to finish by
        // itself without the clock or the event loop moving.
        const auto values = observe(runTaskGroup<int>(6, {}));
        QVERIFY(values->finished);
        QVERIFY(values->value->empty());
        QVERIFY(observe(runTaskGroup<void>(6, {}))->finished);
    }

    void voidChildrenFailAsOne()
    {
        ManualClock clock;
        auto log = std::make_shared<Log>();
        std::vector<TaskGroupChild<void>> jobs;
        for (const Job &job : QList<Job> { { 2, 10 }, { 1, 20, QStringLiteral("broken") } }) {
            jobs.push_back([&clock, job, log](std::stop_token stop) { return voidChild(&clock, job, stop, log); });
        }
        const auto group = observe(runTaskGroup<void>(2, std::move(jobs)));
        // At 1 s, 20 fails while 10 still has a second to sleep; 10 is cancelled and the group
        // ends within this call.
        clock.advance(1s);
        QVERIFY(group->finished);
        QCOMPARE(group->errorText(), QStringLiteral("broken"));
        QCOMPARE(log->cancelled, QList<int> { 10 });
    }
};

KAVLO_TEST(TaskGroupTest)

} // namespace TaskGroupSuite
#include "TaskGroupTest.moc"
