/*
 * Starts coroutine bodies through TaskHandle and checks when they run, how they are cancelled and
 * when their captures are released. A started body waits for a turn of the event loop, which
 * runOneTurn delivers; a body that sleeps then needs the ManualClock to advance, a cancel or the
 * clock's destruction to go on. The tests therefore keep the order start, turn, then clock or
 * cancel. Results come back through shared pointers captured by the bodies, whose use counts also
 * tell whether a body has been released.
 */
#include "KavloCore/Async/TaskHandle.h"

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Async/ManualClock.h"
#include "tests/KavloCore/Async/OneTurn.h"
#include "tests/support/KavloTest.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace TaskHandleSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

class TaskHandleTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bodyRunsOnTheNextTurnNotInsideStart()
    {
        auto ran = std::make_shared<bool>(false);
        const auto handle = TaskHandle::start([ran](std::stop_token) -> QCoro::Task<void> {
            *ran = true;
            // Makes the lambda a coroutine; without it the lambda would be a plain function that
            // ends without returning its Task.
            co_return;
        });
        QVERIFY(!*ran);
        QVERIFY(!handle.isFinished());

        runOneTurn();

        QVERIFY(*ran);
        QVERIFY(handle.isFinished());
        QVERIFY(!handle.isCancelled());
    }

    void tasksStartInTheOrderTheyWereStarted()
    {
        auto order = std::make_shared<QList<int>>();
        // The returned handles are dropped at once, so the order must hold without anyone keeping
        // them.
        for (int i = 0; i < 3; ++i) {
            (void)TaskHandle::start([order, i](std::stop_token) -> QCoro::Task<void> {
                order->append(i);
                co_return;
            });
        }
        runOneTurn();
        QCOMPARE(*order, (QList<int> { 0, 1, 2 }));
    }

    void cancelBeforeTheTurnMeansTheBodyNeverRuns()
    {
        // The owner-destructor case: the body captures the owner, which is gone by the next turn.
        auto captured = std::make_shared<int>(0);
        const auto handle = TaskHandle::start([captured](std::stop_token) -> QCoro::Task<void> {
            ++*captured;
            co_return;
        });
        // One owner is the test and the other is the capture in the waiting body, so a fall to 1
        // after the cancel means that the body is gone.
        QCOMPARE(captured.use_count(), 2);

        handle.cancel();

        QCOMPARE(captured.use_count(), 1); // the body and its captures are released at once
        QVERIFY(handle.isCancelled());
        QVERIFY(handle.isFinished());
        // Gives the event loop the turn on which the body would have run; without it the count of
        // 0 would prove nothing.
        runOneTurn();
        QCOMPARE(*captured, 0);
    }

    void cancelWakesASleepingBodyInsideTheCancelCall()
    {
        ManualClock clock;
        auto reached = std::make_shared<QString>();
        // The init-capture holds a pointer to the test's clock, so the clock must outlive the
        // sleeping body.
        const auto handle = TaskHandle::start([clock = &clock, reached](std::stop_token token) -> QCoro::Task<void> {
            try {
                co_await clock->sleep(1h, token);
                *reached = QStringLiteral("woke normally");
            } catch (const CancellationError &) {
                *reached = QStringLiteral("cancelled");
                throw;
            }
        });
        // The body must reach its sleep first. Cancelled before this turn, it would never run and
        // there would be no sleeper to wake.
        runOneTurn();
        QCOMPARE(clock.pendingSleeperCount(), 1);

        handle.cancel();

        QCOMPARE(*reached, QStringLiteral("cancelled"));
        QVERIFY(handle.isFinished());
        QCOMPARE(clock.pendingSleeperCount(), 0);
        handle.cancel(); // idempotent
    }

    void droppingEveryHandleDoesNotCancel()
    {
        ManualClock clock;
        auto done = std::make_shared<bool>(false);
        (void)TaskHandle::start([clock = &clock, done](std::stop_token token) -> QCoro::Task<void> {
            co_await clock->sleep(1s, token);
            *done = true;
        });
        // The sleep is entered on this turn, so its 1 s counts from here; an advance made before
        // it would not end the wait.
        runOneTurn();
        clock.advance(1s);
        QVERIFY(*done);
    }

    void capturesOfACoroutineLambdaOutliveItsWaits()
    {
        // A coroutine lambda's captures live in the function object, not in the frame: the handle
        // must keep it alive until the coroutine ends (ASan reports the mistake otherwise).
        ManualClock clock;
        auto out = std::make_shared<QString>();
        const auto handle = TaskHandle::start(
            [clock = &clock, out, text = QStringLiteral("captured text")](std::stop_token token) -> QCoro::Task<void> {
                co_await clock->sleep(1s, token);
                *out = text;
            });
        runOneTurn();
        clock.advance(1s);
        QCOMPARE(*out, QStringLiteral("captured text"));
        QVERIFY(handle.isFinished());
    }

    void anEscapingErrorEndsTheTaskAndIsLogged()
    {
        ManualClock clock;
        const auto handle = TaskHandle::start([clock = &clock](std::stop_token token) -> QCoro::Task<void> {
            co_await clock->sleep(1s, token);
            throw std::runtime_error("private detail that must not reach the log");
        });
        runOneTurn();
        // Must come before the advance, which ends the sleep and so brings on the throw and the
        // warning. The test fails if no matching message arrives, and the closing $ rejects a
        // message that goes on with the exception's own text after its type.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^A task ended with an uncaught \\S*runtime_error$")));
        clock.advance(1s);
        QVERIFY(handle.isFinished());
        // An error of the body's own ends the task but does not count as a cancellation, even
        // though no result came of it.
        QVERIFY(!handle.isCancelled());
    }

    void tearingDownAroundASuspendedBodyIsClean()
    {
        // The handle is dropped and the clock destroyed while the body waits: the body unwinds
        // with CancellationError and releases what it captured.
        auto clock = std::make_unique<ManualClock>();
        auto captured = std::make_shared<int>(0);
        auto unwound = std::make_shared<bool>(false);
        {
            // The handle lives only in this block, so after the closing brace the suspended body
            // goes on without one.
            const auto handle = TaskHandle::start(
                [clock = clock.get(), captured, unwound](std::stop_token token) -> QCoro::Task<void> {
                    try {
                        co_await clock->sleep(1h, token);
                    } catch (const CancellationError &) {
                        *unwound = true;
                        throw;
                    }
                });
            runOneTurn();
        }
        // The test and the sleeping body still own a share each: dropping the handle neither
        // cancelled the body nor released its captures.
        QCOMPARE(captured.use_count(), 2);

        clock.reset();

        QVERIFY(*unwound);
        QCOMPARE(captured.use_count(), 1);
    }

    void aDefaultHandleRefersToNoTask()
    {
        const TaskHandle handle;
        // Must do nothing, as there is no task behind the handle; the handle counts as finished
        // but not as cancelled, even after this call.
        handle.cancel();
        QVERIFY(handle.isFinished());
        QVERIFY(!handle.isCancelled());
    }
};

KAVLO_TEST(TaskHandleTest)

} // namespace TaskHandleSuite
#include "TaskHandleTest.moc"
