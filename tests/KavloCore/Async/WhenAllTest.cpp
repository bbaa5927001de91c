/*
 * Checks that whenAll waits for its whole group and reports results and errors by position in the
 * group, not by moment of completion. Apart from the empty groups, the tests start jobs that sleep
 * on a ManualClock, hand them to whenAll and watch the combined task through observe. Time moves
 * when a test calls clock.advance, so a check between two advances sees a half-finished group. The
 * jobs of a test append to one shared list, which records the real order of completion for
 * comparison with the results.
 */
#include "KavloCore/Async/WhenAll.h"

#include "KavloCore/Async/ManualClock.h"
#include "KavloCore/Foundation/KavloError.h"
#include "tests/KavloCore/Async/Observed.h"
#include "tests/support/KavloTest.h"

#include <QTest>

#include <memory>
#include <tuple>
#include <vector>

namespace WhenAllSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

// Waits `seconds`, then returns `value`, or fails with `error` when it is not empty.
QCoro::Task<int> job(ManualClock *clock, int seconds, int value, QString error, std::shared_ptr<QList<int>> done)
{
    co_await clock->sleep(std::chrono::seconds(seconds));
    // Recorded before the error check, so a failing job appears in the list too; the error test
    // relies on this to show that no task was skipped.
    done->append(value);
    if (!error.isEmpty())
        throw KavloError(error);
    co_return value;
}

QCoro::Task<void> voidJob(ManualClock *clock, int seconds, int value, QString error, std::shared_ptr<QList<int>> done)
{
    // An error of the inner job passes through this co_await, so a task without a value fails with
    // the same KavloError.
    co_await job(clock, seconds, value, std::move(error), std::move(done));
}

// The same job with a value of another type, for groups of mixed tasks.
QCoro::Task<QString> textJob(
    ManualClock *clock, int seconds, int value, QString error, std::shared_ptr<QList<int>> done)
{
    const int number = co_await job(clock, seconds, value, std::move(error), std::move(done));
    co_return QString::number(number);
}

enum Group { values, voids, mixed };

} // namespace

class WhenAllTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void valuesComeInTheOrderOfTheTasksNotOfCompletion()
    {
        ManualClock clock;
        auto done = std::make_shared<QList<int>>();
        std::vector<QCoro::Task<int>> tasks;
        tasks.push_back(job(&clock, 3, 10, {}, done));
        tasks.push_back(job(&clock, 1, 20, {}, done));
        tasks.push_back(job(&clock, 2, 30, {}, done));
        const auto all = observe(whenAll(std::move(tasks)));

        // After 2 s the jobs of 1 s and 2 s are done and the one of 3 s is not, so the group must
        // still wait.
        clock.advance(2s);
        QVERIFY(!all->finished);
        clock.advance(1s);

        QCOMPARE(*done, (QList<int> { 20, 30, 10 }));
        QVERIFY(all->finished && !all->error);
        QCOMPARE(*all->value, (std::vector<int> { 10, 20, 30 }));
    }

    void tasksOfDifferentTypesComeBackAsATupleInArgumentOrder()
    {
        ManualClock clock;
        auto done = std::make_shared<QList<int>>();
        // The second task finishes first. Its number 20 comes back as the text "20", so each place
        // in the tuple keeps the type of its own task.
        auto group = whenAll(job(&clock, 3, 10, {}, done), textJob(&clock, 1, 20, {}, done));
        const auto all = observe(std::move(group));

        clock.advance(1s);
        QVERIFY(!all->finished);
        clock.advance(2s);

        QCOMPARE(*done, (QList<int> { 20, 10 }));
        QVERIFY(all->finished && !all->error);
        QCOMPARE(*all->value, std::make_tuple(10, QStringLiteral("20")));
    }

    void theFirstErrorIsRethrownOnlyAfterEveryTaskCompleted_data()
    {
        QTest::addColumn<int>("group");
        QTest::newRow("values") << int(Group::values);
        QTest::newRow("void") << int(Group::voids);
        QTest::newRow("mixed types") << int(Group::mixed);
    }
    void theFirstErrorIsRethrownOnlyAfterEveryTaskCompleted()
    {
        QFETCH(int, group);
        ManualClock clock;
        auto done = std::make_shared<QList<int>>();
        // (seconds, value, error): the first failure in the vector's order finishes last of the two.
        const QList<std::tuple<int, int, QString>> jobs { { 3, 1, QStringLiteral("first") },
            { 1, 2, QStringLiteral("second") }, { 5, 3, QString() } };
        // The groups have different result types, so each has its own pointer. The branches below
        // fill exactly one of them, and the lambdas use whichever is not null.
        std::shared_ptr<Observed<void>> voidAll;
        std::shared_ptr<Observed<std::vector<int>>> valueAll;
        std::shared_ptr<Observed<std::tuple<int, QString, int>>> mixedAll;
        if (group == Group::voids) {
            std::vector<QCoro::Task<void>> tasks;
            for (const auto &[seconds, value, error] : jobs)
                tasks.push_back(voidJob(&clock, seconds, value, error, done));
            voidAll = observe(whenAll(std::move(tasks)));
        } else if (group == Group::values) {
            std::vector<QCoro::Task<int>> tasks;
            for (const auto &[seconds, value, error] : jobs)
                tasks.push_back(job(&clock, seconds, value, error, done));
            valueAll = observe(whenAll(std::move(tasks)));
        } else {
            const auto &[s0, v0, e0] = jobs.at(0);
            const auto &[s1, v1, e1] = jobs.at(1);
            const auto &[s2, v2, e2] = jobs.at(2);
            auto tasks = whenAll(
                job(&clock, s0, v0, e0, done), textJob(&clock, s1, v1, e1, done), job(&clock, s2, v2, e2, done));
            mixedAll = observe(std::move(tasks));
        }
        const auto finished = [&] {
            return voidAll ? voidAll->finished : valueAll ? valueAll->finished : mixedAll->finished;
        };
        const auto errorText = [&] {
            return voidAll ? voidAll->errorText() : valueAll ? valueAll->errorText() : mixedAll->errorText();
        };

        clock.advance(3s); // both failures have happened
        // The third job, which has no error, needs 2 s more. A group that gave up at its first
        // failure would already be finished here.
        QVERIFY(!finished());
        clock.advance(2s);

        QCOMPARE(*done, (QList<int> { 2, 1, 3 }));
        QVERIFY(finished());
        // "second" was thrown at 1 s and "first" at 3 s, so the group has to choose by position,
        // not by time.
        QCOMPARE(errorText(), QStringLiteral("first"));
    }

    void anEmptyGroupCompletesAtOnce()
    {
        // No clock takes part, so the value must exist as soon as observe returns, or there would
        // be nothing to dereference.
        QVERIFY(observe(whenAll(std::vector<QCoro::Task<int>> {}))->value->empty());
        QVERIFY(observe(whenAll(std::vector<QCoro::Task<void>> {}))->finished);
    }
};

KAVLO_TEST(WhenAllTest)

} // namespace WhenAllSuite
#include "WhenAllTest.moc"
