/*
 * Shares one coroutine run among several awaiters and checks that they see the same single
 * outcome. A test builds a SharedTask around work that sleeps on a ManualClock, attaches observers
 * with observe, moves the clock by hand and then reads what the observers recorded. The run and
 * the test share a Runs count, which shows whether the work began more than once. Time stands
 * still until advance is called, so the order of attaching, advancing and checking decides what a
 * test sees. Errors, resume order, dropped handles and a clock destroyed in mid-sleep are covered
 * too.
 */
#include "KavloCore/Async/SharedTask.h"

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Async/ManualClock.h"
#include "KavloCore/Foundation/KavloError.h"
#include "tests/KavloCore/Async/Observed.h"
#include "tests/support/KavloTest.h"

#include <QTest>

#include <memory>

namespace SharedTaskSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

// Held by shared_ptr in both the test and the coroutine's frame, so the count stays valid
// whichever of them ends first.
struct Runs {
    int started = 0;
};

// The shared work: waits on the clock, then returns a value or fails.
QCoro::Task<QString> refresh(ManualClock *clock, std::shared_ptr<Runs> runs, bool fail)
{
    ++runs->started;
    co_await clock->sleep(1s);
    if (fail)
        throw KavloError(QStringLiteral("The refresh failed."));
    // The count is read after the sleep, so a second run begun meanwhile would give "token-2";
    // "token-1" stands for exactly one start.
    co_return QStringLiteral("token-%1").arg(runs->started);
}

QCoro::Task<void> refreshVoid(ManualClock *clock, std::shared_ptr<Runs> runs, bool fail)
{
    ++runs->started;
    co_await clock->sleep(1s);
    if (fail)
        throw KavloError(QStringLiteral("The refresh failed."));
}

} // namespace

class SharedTaskTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyAwaiterGetsTheOutcomeOfOneRun_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("value") << false;
        QTest::newRow("error") << true;
    }
    void everyAwaiterGetsTheOutcomeOfOneRun()
    {
        QFETCH(bool, fail);
        ManualClock clock;
        auto runs = std::make_shared<Runs>();
        const SharedTask<QString> shared(refresh(&clock, runs, fail));
        const auto first = observe(shared.result());
        const auto second = observe(SharedTask<QString>(shared).result()); // through a copy
        // The clock has not moved and the sleep is due at 1 s, so both observers must still be
        // waiting here.
        QVERIFY(!first->finished && !shared.isFinished());

        clock.advance(1s);

        QVERIFY(shared.isFinished());
        const auto late = observe(shared.result()); // after completion: at once
        QCOMPARE(runs->started, 1);
        for (const auto &observed : { first, second, late }) {
            QVERIFY(observed->finished);
            if (fail) {
                QCOMPARE(observed->errorText(), QStringLiteral("The refresh failed."));
                QVERIFY(!observed->value);
            } else {
                QVERIFY(!observed->error);
                QCOMPARE(*observed->value, QStringLiteral("token-1"));
            }
        }
    }

    void voidTasksShareTheirOutcomeToo_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("success") << false;
        QTest::newRow("error") << true;
    }
    void voidTasksShareTheirOutcomeToo()
    {
        QFETCH(bool, fail);
        ManualClock clock;
        auto runs = std::make_shared<Runs>();
        const SharedTask<void> shared(refreshVoid(&clock, runs, fail));
        const auto first = observe(shared.result());
        const auto second = observe(shared.result());
        clock.advance(1s);
        const auto late = observe(shared.result());
        QCOMPARE(runs->started, 1);
        for (const auto &observed : { first, second, late }) {
            QVERIFY(observed->finished);
            // A void task has no value to compare, so the presence of an error alone must match
            // the row: set for "error", null for "success".
            QCOMPARE(observed->error != nullptr, fail);
        }
    }

    void awaitersResumeInTheOrderTheyBeganAwaiting()
    {
        ManualClock clock;
        auto runs = std::make_shared<Runs>();
        const SharedTask<QString> shared(refresh(&clock, runs, false));
        auto order = std::make_shared<QList<int>>();
        // Captures nothing and takes what it needs as parameters, which the coroutine frame keeps,
        // so a suspended awaiter does not depend on the lambda object.
        auto awaiter = [](SharedTask<QString> shared, int id, std::shared_ptr<QList<int>> order) -> QCoro::Task<void> {
            co_await shared.result();
            order->append(id);
        };
        // The ids begin awaiting in the order 0 to 3 while the run still sleeps, so the one
        // advance below has to resume four waiters.
        for (int id = 0; id < 4; ++id)
            observe(awaiter(shared, id, order));
        clock.advance(1s);
        QCOMPARE(*order, (QList<int> { 0, 1, 2, 3 }));
    }

    void droppingEveryHandleLetsTheRunFinish()
    {
        ManualClock clock;
        auto runs = std::make_shared<Runs>();
        // Declared outside the block so that the observer outlives the last named handle, which is
        // destroyed at the closing brace while the run still sleeps.
        std::shared_ptr<Observed<QString>> pending;
        {
            const SharedTask<QString> shared(refresh(&clock, runs, false));
            pending = observe(shared.result());
        }
        clock.advance(1s);
        QVERIFY(pending->finished);
        QCOMPARE(*pending->value, QStringLiteral("token-1"));
    }

    void aRunCancelledByTeardownReachesItsAwaitersAsCancellation()
    {
        // On the heap so that the test can destroy the clock while the shared task and its two
        // observers are still alive.
        auto clock = std::make_unique<ManualClock>();
        auto runs = std::make_shared<Runs>();
        const SharedTask<QString> shared(refresh(clock.get(), runs, false));
        const auto first = observe(shared.result());
        const auto second = observe(shared.result());

        clock.reset(); // wakes the run's sleep with CancellationError

        QVERIFY(first->threw<CancellationError>());
        QVERIFY(second->threw<CancellationError>());
        QVERIFY(shared.isFinished());
    }
};

KAVLO_TEST(SharedTaskTest)

} // namespace SharedTaskSuite
#include "SharedTaskTest.moc"
