/*
 * Checks when a toast disappears, by moving a manual clock instead of waiting. A test assigns a
 * toast, runs the pending turns so that its timer is waiting on the clock, then advances the clock
 * and looks at whether the toast is still there. Skipping those turns would move time before the
 * timer had started. The clock's count of pending sleepers tells a cancelled timer from one that
 * merely had no effect. The presenter works on a reference to the clock, so the clock is made
 * first and goes last.
 */
#include "KavloFeatures/Shared/ToastPresenter.h"

#include "KavloCore/Async/ManualClock.h"
#include "tests/KavloFeatures/Support/EventTurns.h"
#include "tests/support/KavloTest.h"

#include <QSignalSpy>
#include <QTest>

namespace ToastPresenterSuite {

using namespace kavlo;
using namespace std::chrono_literals;

namespace {

// With no behavior given, the toast follows the presenter's default, which init() sets to 4 s. Two
// calls with the same arguments give equal toasts, which the restart tests rely on.
ToastState toast(const QString &title, ToastDismissBehavior behavior = ToastDismissBehavior::appDefault())
{
    return ToastState { title, QStringLiteral("detail"), QStringLiteral("bell.slash"), behavior };
}

} // namespace

class ToastPresenterTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // QtTest calls this before each data row as well, so every row starts at time zero with no
        // toast.
        clock = std::make_unique<ManualClock>();
        presenter = std::make_unique<ToastPresenter>(*clock, 4s);
    }

    void cleanup()
    {
        // The presenter goes before the clock it refers to. The members are declared in the order
        // that gives the same result if the fixture is destroyed without cleanup().
        presenter.reset();
        clock.reset();
    }

    void dismissalDelays_data()
    {
        QTest::addColumn<int>("behaviour"); // 0 appDefault, 1 after 6 s, 2 persistent
        QTest::addColumn<int>("clearedAfterSeconds"); // -1: stays
        QTest::newRow("default") << 0 << 4;
        QTest::newRow("after 6 s") << 1 << 6;
        QTest::newRow("persistent") << 2 << -1;
    }

    void dismissalDelays()
    {
        QFETCH(int, behaviour);
        QFETCH(int, clearedAfterSeconds);
        const ToastDismissBehavior rule = behaviour == 0 ? ToastDismissBehavior::appDefault()
            : behaviour == 1                             ? ToastDismissBehavior::after(6s)
                                                         : ToastDismissBehavior::persistent();
        presenter->setToast(toast(QStringLiteral("A"), rule));
        test::runPendingTurns();
        // Looking after every second catches a toast that goes too early as well as one that stays
        // too long. For the 6 s row it must be present after seconds 1 to 5 and gone from 6 to 10.
        for (int second = 1; second <= 10; ++second) {
            clock->advance(1s);
            // A persistent toast has -1 here, so the first condition keeps it expected through all
            // ten seconds.
            const bool shouldBeGone = clearedAfterSeconds >= 0 && second >= clearedAfterSeconds;
            QCOMPARE(presenter->toast().has_value(), !shouldBeGone);
        }
    }

    void anEqualToastRestartsItsTimerWithoutNotifying()
    {
        QSignalSpy changes(presenter.get(), &ToastPresenter::toastChanged);
        presenter->setToast(toast(QStringLiteral("A")));
        test::runPendingTurns();
        clock->advance(3s);
        presenter->setToast(toast(QStringLiteral("A")));
        test::runPendingTurns();
        // The second assignment was equal to the first, so only the first one counts as a change.
        QCOMPARE(changes.count(), 1);
        clock->advance(3s); // 6 s after the first, 3 s after the second assignment
        QVERIFY(presenter->toast().has_value());
        // Now 7 s from the start, which is 4 s after the second assignment. Without a restart the
        // toast would have gone at 4 s.
        clock->advance(1s);
        QCOMPARE(presenter->toast(), std::nullopt);
        // The second change is the toast being cleared.
        QCOMPARE(changes.count(), 2);
    }

    void anOldTimerNeverClearsANewerToast()
    {
        presenter->setToast(toast(QStringLiteral("A"), ToastDismissBehavior::after(2s)));
        test::runPendingTurns();
        clock->advance(1s);
        // B is assigned at 1 s and is due at 6 s, while A was due at 2 s. The checks fall at 3 s
        // and at 6 s.
        presenter->setToast(toast(QStringLiteral("B"), ToastDismissBehavior::after(5s)));
        test::runPendingTurns();
        clock->advance(2s); // A's timer would have fired here
        QCOMPARE(presenter->toast()->title, QStringLiteral("B"));
        clock->advance(3s);
        QCOMPARE(presenter->toast(), std::nullopt);
    }

    void aTimerStartedBeforeTheToastReturnsDoesNotClearIt()
    {
        // A toast cleared and shown again equal within one turn: the first timer was cancelled, so
        // only the second decides, however equal the two toasts are.
        presenter->setToast(toast(QStringLiteral("A"), ToastDismissBehavior::after(2s)));
        test::runPendingTurns();
        clock->advance(1500ms);
        // No turn runs between the dismissal and the new toast, so the presenter can't count on a
        // turn in between to drop the first timer.
        presenter->dismissToast();
        presenter->setToast(toast(QStringLiteral("A"), ToastDismissBehavior::after(2s)));
        test::runPendingTurns();
        // This reaches 2.5 s, past the first timer's end at 2 s but short of the second's at 3.5
        // s, which the next advance reaches.
        clock->advance(1s);
        QVERIFY(presenter->toast().has_value());
        clock->advance(1s);
        QCOMPARE(presenter->toast(), std::nullopt);
    }

    void persistentAndNoneCancelTheTimer()
    {
        presenter->setToast(toast(QStringLiteral("A")));
        test::runPendingTurns();
        presenter->setToast(toast(QStringLiteral("A"), ToastDismissBehavior::persistent()));
        test::runPendingTurns();
        clock->advance(60s);
        QVERIFY(presenter->toast().has_value());
        // The toast staying would not prove this alone: a timer still asleep, or one that woke and
        // did nothing, would look the same from outside.
        QCOMPARE(clock->pendingSleeperCount(), 0);
        presenter->setToast(std::nullopt);
        QCOMPARE(clock->pendingSleeperCount(), 0);
    }

    // A card that holds the keys or the pointer keeps its toast: its time stands still from the moment
    // it is held, and runs on from there once it is let go, however long the hold lasted. A toast that
    // replaces it while held waits as well; a persistent one never had a time to run.
    void aHeldToastWaitsAndGoesOnItsTimeAfter_data()
    {
        QTest::addColumn<int>("heldAtMs"); // from the toast's start; its time is 4 s
        QTest::addColumn<int>("heldForMs");
        QTest::newRow("held at once, briefly") << 0 << 500;
        QTest::newRow("held half way, a minute") << 2000 << 60000;
        QTest::newRow("held just before its end") << 3900 << 10000;
    }
    void aHeldToastWaitsAndGoesOnItsTimeAfter()
    {
        QFETCH(int, heldAtMs);
        QFETCH(int, heldForMs);
        presenter->setToast(toast(QStringLiteral("A"), ToastDismissBehavior::after(4s)));
        test::runPendingTurns();
        clock->advance(std::chrono::milliseconds(heldAtMs));
        presenter->setToastHeld(true);
        test::runPendingTurns();
        // The minute-long hold is far beyond the toast's 4 s, so time that went on running during
        // the hold would clear it here.
        clock->advance(std::chrono::milliseconds(heldForMs));
        QVERIFY(presenter->toast().has_value());
        presenter->setToastHeld(false);
        test::runPendingTurns();
        // The length of the hold doesn't enter into it. Held at 2000 ms, the toast has 2000 ms
        // left: it must be there after 1999 and gone one millisecond later. The two steps would
        // also catch a timer that starts over with the full 4 s.
        const auto left = std::chrono::milliseconds(4000 - heldAtMs);
        clock->advance(left - 1ms);
        QVERIFY(presenter->toast().has_value());
        clock->advance(1ms);
        QCOMPARE(presenter->toast(), std::nullopt);
    }

    void aToastShownWhileTheCardIsHeldWaitsToo()
    {
        presenter->setToast(toast(QStringLiteral("A")));
        test::runPendingTurns();
        presenter->setToastHeld(true);
        // B arrives while the hold is on, so it must not start a timer, and A's must not be left
        // running for it.
        presenter->setToast(toast(QStringLiteral("B"), ToastDismissBehavior::after(2s)));
        test::runPendingTurns();
        clock->advance(30s);
        QCOMPARE(presenter->toast()->title, QStringLiteral("B"));
        QCOMPARE(clock->pendingSleeperCount(), 0);
        presenter->setToastHeld(false);
        test::runPendingTurns();
        // B had not used any of its time while held, so the full 2 s run from the release.
        clock->advance(2s);
        QCOMPARE(presenter->toast(), std::nullopt);
        // A persistent toast let go stays, with no timer.
        presenter->setToast(toast(QStringLiteral("C"), ToastDismissBehavior::persistent()));
        presenter->setToastHeld(true);
        // Letting go is what starts a waiting toast's timer again, and for a persistent toast that
        // step must start none.
        presenter->setToastHeld(false);
        test::runPendingTurns();
        clock->advance(60s);
        QVERIFY(presenter->toast().has_value());
        QCOMPARE(clock->pendingSleeperCount(), 0);
    }

    void destroyingThePresenterEndsItsTimer()
    {
        presenter->setToast(toast(QStringLiteral("A")));
        test::runPendingTurns();
        // Makes sure that a timer is really waiting, or the zero below would prove nothing.
        QCOMPARE(clock->pendingSleeperCount(), 1);
        presenter.reset();
        // No turn is run first, so the timer has to be cancelled by the time the destructor
        // returns.
        QCOMPARE(clock->pendingSleeperCount(), 0);
        // A sleeper left behind would wake here and reach for a presenter that no longer exists.
        clock->advance(10s);
    }

private:
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<ToastPresenter> presenter;
};

KAVLO_TEST(ToastPresenterTest)

} // namespace ToastPresenterSuite
#include "ToastPresenterTest.moc"
