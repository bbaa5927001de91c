#include "KavloCore/Async/GuardedMutation.h"

#include "KavloCore/Async/ManualClock.h"
#include "tests/KavloCore/Async/OneTurn.h"
#include "tests/support/KavloTest.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace GuardedMutationSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

// An owner as the model's parts are: a busy flag behind a setter, a notion of which state is
// current, and the scope its tasks run in. What happens to it is written to a log that outlives it.
class Part final : public QObject {
public:
    explicit Part(std::shared_ptr<QStringList> log)
        : events(std::move(log))
    {
    }

    void setBusy(bool on)
    {
        busy = on;
        events->append(on ? QStringLiteral("busy") : QStringLiteral("idle"));
    }

    bool busy = false;
    bool current = true;
    std::shared_ptr<QStringList> events;
    TaskScope tasks;
};

MutationGuard<Part> busyAndCurrent()
{
    return { &Part::setBusy, [](const Part &part) { return part.current; } };
}

// A call that answers `value` once the clock has moved a second on.
auto delayedValue(ManualClock &clock, int value)
{
    return [clock = &clock, value]() -> QCoro::Task<int> {
        co_await clock->sleep(1s);
        co_return value;
    };
}

auto recordValue()
{
    return [](Part &part, int value) { part.events->append(QStringLiteral("value %1").arg(value)); };
}

auto recordFailure()
{
    return [](Part &part, const QString &failure) { part.events->append(QStringLiteral("failed: ") + failure); };
}

enum Thrown { kavloError, standardError, somethingElse };

} // namespace

class GuardedMutationTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSuccessDeliversTheValueBetweenSettingAndClearingTheBusyFlag()
    {
        ManualClock clock;
        auto log = std::make_shared<QStringList>();
        Part part(log);

        startGuardedMutation(
            part.tasks, part, busyAndCurrent(), delayedValue(clock, 7), recordValue(), recordFailure());
        // Set at once, before the call has even started.
        QVERIFY(part.busy);
        runOneTurn();
        QCOMPARE(*log, QStringList { QStringLiteral("busy") });

        clock.advance(1s);

        QCOMPARE(*log, (QStringList { QStringLiteral("busy"), QStringLiteral("value 7"), QStringLiteral("idle") }));
        QVERIFY(!part.busy);
    }

    void aFailureIsDescribedToTheFailureStepAndClearsTheBusyFlag_data()
    {
        QTest::addColumn<int>("thrown");
        QTest::addColumn<QString>("description");
        QTest::newRow("the system's own error") << int(Thrown::kavloError) << QStringLiteral("Workspace not found.");
        QTest::newRow("another standard error") << int(Thrown::standardError) << QStringLiteral("disk full");
        QTest::newRow("anything else") << int(Thrown::somethingElse)
                                       << QStringLiteral("The operation could not be completed.");
    }

    void aFailureIsDescribedToTheFailureStepAndClearsTheBusyFlag()
    {
        QFETCH(int, thrown);
        QFETCH(QString, description);
        auto log = std::make_shared<QStringList>();
        Part part(log);

        startGuardedMutation(
            part.tasks, part, busyAndCurrent(),
            [thrown]() -> QCoro::Task<int> {
                switch (thrown) {
                case Thrown::kavloError:
                    throw KavloError(QStringLiteral("Workspace not found."));
                case Thrown::standardError:
                    throw std::runtime_error("disk full");
                case Thrown::somethingElse:
                    throw 42;
                }
                co_return 0;
            },
            recordValue(), recordFailure());
        runOneTurn();

        QCOMPARE(*log,
            (QStringList { QStringLiteral("busy"), QStringLiteral("failed: ") + description, QStringLiteral("idle") }));
    }

    // The owner went away while the call was out: its answer reaches nobody, and nothing crashes.
    void anOwnerGoneAfterTheCallIsNotTouched()
    {
        ManualClock clock;
        auto log = std::make_shared<QStringList>();
        TaskScope tasks; // outlives the owner here, so the task is not cancelled with it
        auto part = std::make_unique<Part>(log);
        startGuardedMutation(tasks, *part, busyAndCurrent(), delayedValue(clock, 7), recordValue(), recordFailure());
        runOneTurn();

        part.reset();
        clock.advance(1s);

        QCOMPARE(*log, QStringList { QStringLiteral("busy") });
        QCOMPARE(tasks.activeTaskCount(), 0);
    }

    // Another workspace was opened meanwhile: the outcome is dropped and the busy flag is left to
    // the reset of the state now shown.
    void aStaleOutcomeTouchesNothing_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("success") << false;
        QTest::newRow("failure") << true;
    }

    void aStaleOutcomeTouchesNothing()
    {
        QFETCH(bool, fails);
        ManualClock clock;
        auto log = std::make_shared<QStringList>();
        Part part(log);
        startGuardedMutation(
            part.tasks, part, busyAndCurrent(),
            [clock = &clock, fails]() -> QCoro::Task<int> {
                co_await clock->sleep(1s);
                if (fails)
                    throw KavloError(QStringLiteral("Offline."));
                co_return 7;
            },
            recordValue(), recordFailure());
        runOneTurn();

        part.current = false;
        clock.advance(1s);

        QCOMPARE(*log, QStringList { QStringLiteral("busy") });
        QVERIFY(part.busy);
    }

    // A step that waits itself: the flag is cleared only once it is done, and only while the owner
    // is still there and current.
    void anAwaitingStepKeepsTheFlagUntilItEnds_data()
    {
        QTest::addColumn<int>("change"); // 0: none, 1: owner destroyed, 2: owner no longer current
        QTest::newRow("owner stays") << 0;
        QTest::newRow("owner destroyed during the step") << 1;
        QTest::newRow("owner stale during the step") << 2;
    }

    void anAwaitingStepKeepsTheFlagUntilItEnds()
    {
        QFETCH(int, change);
        ManualClock clock;
        auto log = std::make_shared<QStringList>();
        TaskScope tasks;
        auto part = std::make_unique<Part>(log);
        startGuardedMutation(
            tasks, *part, busyAndCurrent(), []() -> QCoro::Task<void> { co_return; },
            [clock = &clock](QPointer<Part> self) -> QCoro::Task<void> {
                self->events->append(QStringLiteral("reloading"));
                co_await clock->sleep(1s);
                if (self)
                    self->events->append(QStringLiteral("reloaded"));
            },
            recordFailure());
        runOneTurn();
        QCOMPARE(*log, (QStringList { QStringLiteral("busy"), QStringLiteral("reloading") }));
        QVERIFY(part->busy);

        if (change == 1)
            part.reset();
        if (change == 2)
            part->current = false;
        clock.advance(1s);

        switch (change) {
        case 0:
            QCOMPARE(*log,
                (QStringList { QStringLiteral("busy"), QStringLiteral("reloading"), QStringLiteral("reloaded"),
                    QStringLiteral("idle") }));
            break;
        case 1:
            QCOMPARE(*log, (QStringList { QStringLiteral("busy"), QStringLiteral("reloading") }));
            break;
        case 2:
            QCOMPARE(*log,
                (QStringList { QStringLiteral("busy"), QStringLiteral("reloading"), QStringLiteral("reloaded") }));
            QVERIFY(part->busy);
            break;
        }
    }

    // A cancelled call is not a failure to show, but it must not leave the owner busy for ever.
    void aCancelledCallClearsTheFlagWithoutReportingAFailure()
    {
        auto log = std::make_shared<QStringList>();
        Part part(log);
        const TaskHandle handle = startGuardedMutation(
            part.tasks, part, busyAndCurrent(),
            []() -> QCoro::Task<int> {
                throw CancellationError();
                co_return 0;
            },
            recordValue(), recordFailure());
        runOneTurn();

        QCOMPARE(*log, (QStringList { QStringLiteral("busy"), QStringLiteral("idle") }));
        QVERIFY(handle.isFinished());
    }

    // Without a busy flag or a notion of current state only the owner's life is checked.
    void aMutationWithoutGuardsRunsTheSuccessStep()
    {
        ManualClock clock;
        auto log = std::make_shared<QStringList>();
        Part part(log);

        startGuardedMutation(part.tasks, part, {}, delayedValue(clock, 3), recordValue(), recordFailure());
        runOneTurn();
        clock.advance(1s);

        QCOMPARE(*log, QStringList { QStringLiteral("value 3") });
    }
};

KAVLO_TEST(GuardedMutationTest)

} // namespace GuardedMutationSuite

#include "GuardedMutationTest.moc"
