/*
 * Starts tasks in a TaskScope and checks that the scope cancels them when it is destroyed or told
 * to, and forgets them once they end. Bodies start on runOneTurn and then sleep on a ManualClock,
 * so a test chooses whether a task is waiting, not yet begun or finished when the scope acts. What
 * the bodies did is read from shared pointers that outlive the scope.
 */
#include "KavloCore/Async/TaskScope.h"

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Async/ManualClock.h"
#include "tests/KavloCore/Async/OneTurn.h"
#include "tests/support/KavloTest.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <optional>

namespace TaskScopeSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

class TaskScopeTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The owner's destructor case: a waiting task unwinds inside the scope's destruction, and one
    // whose turn has not come never runs and lets its captures go at once.
    void destroyingTheScopeCancelsEveryTask()
    {
        ManualClock clock;
        auto events = std::make_shared<QStringList>();
        auto captured = std::make_shared<int>(0);
        auto scope = std::make_unique<TaskScope>();
        (void)scope->start([clock = &clock, events](std::stop_token token) -> QCoro::Task<void> {
            try {
                co_await clock->sleep(1h, token);
                events->append(QStringLiteral("woke"));
            } catch (const CancellationError &) {
                events->append(QStringLiteral("unwound"));
                throw;
            }
        });
        // Delivers the first task's start only. The second task is started after this turn, so the
        // scope is destroyed with one body asleep and one that has not begun.
        runOneTurn();
        const TaskHandle late = scope->start([events, captured](std::stop_token) -> QCoro::Task<void> {
            events->append(QStringLiteral("late body ran"));
            co_return;
        });
        QCOMPARE(scope->activeTaskCount(), 2);

        scope.reset();

        QCOMPARE(*events, QStringList { QStringLiteral("unwound") });
        QCOMPARE(captured.use_count(), 1);
        QVERIFY(late.isCancelled());
        runOneTurn();
        // Goes past the 1 h sleep, so a sleeper left behind by the scope would wake and add a
        // second event.
        clock.advance(2h);
        QCOMPARE(*events, QStringList { QStringLiteral("unwound") });
        QCOMPARE(clock.pendingSleeperCount(), 0);
    }

    // A task that starts follow-up work while it unwinds must not outlive the scope through it.
    void aTaskStartedWhileTheScopeCancelsNeverRuns()
    {
        ManualClock clock;
        auto followUpRan = std::make_shared<bool>(false);
        auto scope = std::make_unique<TaskScope>();
        // The body needs the scope while it is being destroyed, and unique_ptr::reset clears its
        // own pointer before it deletes the object, so scope.get() would give null by then.
        TaskScope *const raw = scope.get();
        (void)scope->start([clock = &clock, raw, followUpRan](std::stop_token token) -> QCoro::Task<void> {
            try {
                co_await clock->sleep(1h, token);
            } catch (const CancellationError &) {
                (void)raw->start([followUpRan](std::stop_token) -> QCoro::Task<void> {
                    *followUpRan = true;
                    co_return;
                });
                throw;
            }
        });
        runOneTurn();

        scope.reset();
        // Offers the follow-up a turn to run on; without it, the flag would stay false even if the
        // task had been left posted.
        runOneTurn();

        QVERIFY(!*followUpRan);
    }

    void finishedTasksAreForgottenAndTheScopeOutlivesCancelAll()
    {
        ManualClock clock;
        TaskScope scope;
        auto done = std::make_shared<int>(0);
        // Kept as a named lambda so that the same body can be started four times; the starts share
        // the done count through its captured pointer.
        const auto sleeper = [clock = &clock, done](std::stop_token token) -> QCoro::Task<void> {
            co_await clock->sleep(1s, token);
            ++*done;
        };
        (void)scope.start(sleeper);
        (void)scope.start(sleeper);
        runOneTurn();
        clock.advance(1s);
        QCOMPARE(*done, 2);
        QCOMPARE(scope.activeTaskCount(), 0);

        const TaskHandle cancelled = scope.start(sleeper);
        // Puts the task to sleep before cancelAll, so it is cancelled in mid-wait and never
        // reaches the line that adds to the count.
        runOneTurn();
        scope.cancelAll();
        QVERIFY(cancelled.isFinished());
        QCOMPARE(scope.activeTaskCount(), 0);

        (void)scope.start(sleeper);
        runOneTurn();
        QCOMPARE(scope.activeTaskCount(), 1);
        clock.advance(1s);
        // Two from the first pair and one from the last task; the cancelled one added nothing.
        QCOMPARE(*done, 3);
    }
};

KAVLO_TEST(TaskScopeTest)

} // namespace TaskScopeSuite
#include "TaskScopeTest.moc"
