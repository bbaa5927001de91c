/*
 * Drives a WorkspaceSearch with a clock moved by hand and a fake repository that records its
 * calls, so the typing delay and late answers can be played out step by step. init builds the
 * search on Host callbacks that read the fixture's members, which lets a test take away search
 * support or switch the workspace in the middle of a search. A test presents the search or
 * schedules a refresh, runs the pending turns so that the call reaches the repository, then opens
 * or fails the gate kept in that call. Rows are read from the search's list model, failures from
 * the collected toasts.
 */
#include "KavloFeatures/Search/Model/WorkspaceSearch.h"

#include "KavloCore/Async/ManualClock.h"
#include "KavloCore/Services/RepositoryOperationUnsupportedError.h"
#include "tests/KavloFeatures/Support/EventTurns.h"
#include "tests/KavloFeatures/Support/FakeSearchRepository.h"
#include "tests/support/KavloTest.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace WorkspaceSearchSuite {

using namespace kavlo;
using namespace std::chrono_literals;

class WorkspaceSearchTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        clock = std::make_unique<ManualClock>();
        repository = std::make_shared<test::FakeSearchRepository>();
        ready = true;
        supportsSearch = true;
        workspaceID = workspaceA;
        toasts.clear();
        // The callbacks capture this and read the members when they are called, so a value changed
        // after this point still reaches the search.
        search = std::make_unique<WorkspaceSearch>(*clock,
            WorkspaceSearch::Host {
                [this] { return ready; },
                [this] { return supportsSearch; },
                [this] { return workspaceID; },
                [this] { return std::static_pointer_cast<SearchRepository>(repository); },
                [this](ToastState toast) { toasts.append(toast); },
            });
        // Checks the model's signals and indexes while rows change and reports a breach as a test
        // failure, so it has to be attached before the first search.
        tester = std::make_unique<QAbstractItemModelTester>(
            search->searchResults(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    void cleanup()
    {
        // Torn down in reverse of the building order: the tester watches a model that belongs to
        // the search, and the search was built on the clock.
        tester.reset();
        search.reset();
        clock.reset();
    }

    void presentingAsksForTheRecentResults()
    {
        search->setSearchQuery(QStringLiteral("   "));
        search->presentSearch();
        test::runPendingTurns();
        QCOMPARE(repository->calls.size(), 1);
        QCOMPARE(repository->calls[0].query, QString()); // spaces only: the recent results
        // Opening the gate delivers the answer at once; the rows are read with no further turn.
        repository->calls[0].answer->open({ test::searchHit(workspaceA, QStringLiteral("recent")) });
        QCOMPARE(search->searchResults()->rowCount(), 1);
        QCOMPARE(search->searchResults()->results().first().title, QStringLiteral("recent"));
    }

    void keystrokesMakeOneSearchAfterTheLast()
    {
        search->presentSearch();
        test::runPendingTurns();
        // Presenting has already made a search of its own; the record is cleared so that what
        // follows counts the keystrokes' calls alone.
        repository->calls.clear();
        for (const QString &text : { QStringLiteral("d"), QStringLiteral("de"), QStringLiteral("des") }) {
            search->setSearchQuery(text);
            search->scheduleSearchRefresh();
            test::runPendingTurns();
            clock->advance(100ms);
        }
        // A keystroke starts the 250 ms delay over. The loop ends 100 ms after the third one, so
        // 149 ms more make 249 and the last millisecond completes the delay.
        QVERIFY(repository->calls.isEmpty());
        clock->advance(149ms);
        QVERIFY(repository->calls.isEmpty());
        clock->advance(1ms); // 250 ms after the third keystroke
        QCOMPARE(repository->calls.size(), 1);
        QCOMPARE(repository->calls[0].query, QStringLiteral("des"));
    }

    void staleAnswersAreDropped_data()
    {
        QTest::addColumn<int>("change"); // 0 none, 1 query edited, 2 dismissed, 3 workspace switched, 4 newer search
        QTest::addColumn<bool>("shown");
        QTest::newRow("still current") << 0 << true;
        QTest::newRow("query edited") << 1 << false;
        QTest::newRow("panel dismissed") << 2 << false;
        QTest::newRow("workspace switched") << 3 << false;
        QTest::newRow("newer search") << 4 << false;
    }

    void staleAnswersAreDropped()
    {
        QFETCH(int, change);
        QFETCH(bool, shown);
        // A stale failure has to stay as silent as a stale answer, so both endings are tried.
        for (const bool fails : { false, true }) {
            // QtTest runs init once for a data row; the second pass needs a fresh search,
            // repository and toast list too.
            init();
            search->setSearchQuery(QStringLiteral("design"));
            search->presentSearch();
            test::runPendingTurns();
            QCOMPARE(repository->calls.size(), 1);
            switch (change) {
            case 1:
                search->setSearchQuery(QStringLiteral("designs"));
                break;
            case 2:
                search->dismissSearch();
                break;
            case 3:
                // The search gets no notice of this, so the late answer can be dropped only by
                // asking the host for the workspace again.
                workspaceID = workspaceB;
                break;
            case 4:
                search->presentSearch();
                test::runPendingTurns();
                break;
            }
            // The first call's gate, also in the newer-search case, where the second search stays
            // unanswered.
            auto gate = repository->calls[0].answer;
            if (fails)
                gate->fail(RepositoryOperationUnsupportedError::unsupportedOperation(QStringLiteral("Search")));
            else
                gate->open({ test::searchHit(workspaceA, QStringLiteral("late")) });
            QCOMPARE(search->searchResults()->rowCount(), shown && !fails ? 1 : 0);
            QCOMPARE(toasts.size(), shown && fails ? 1 : 0);
            if (!toasts.isEmpty()) {
                QCOMPARE(toasts[0].title, QStringLiteral("Search failed"));
                QCOMPARE(toasts[0].dismissBehavior, ToastDismissBehavior::after(6s));
            }
        }
    }

    void dismissKeepsTheResults()
    {
        search->presentSearch();
        test::runPendingTurns();
        repository->calls[0].answer->open({ test::searchHit(workspaceA, QStringLiteral("kept")) });
        search->setSearchQuery(QStringLiteral("x"));
        search->dismissSearch();
        // Neither the edit nor the dismissal touches the rows; dismissing resets the query and the
        // presented flag.
        QCOMPARE(search->searchResults()->rowCount(), 1);
        QCOMPARE(search->searchQuery(), QString());
        QVERIFY(!search->isSearchPresented());
    }

    void nothingRunsWithoutSearchOrWorkspace()
    {
        supportsSearch = false;
        search->presentSearch();
        // With the panel marked as open, it is the lacking search support that has to stop the
        // scheduled refresh.
        search->setIsSearchPresented(true);
        search->scheduleSearchRefresh();
        test::runPendingTurns();
        // Well past the 250 ms delay, so a refresh that had been scheduled would have run by now.
        clock->advance(1s);
        QVERIFY(repository->calls.isEmpty());
        QVERIFY(search->isSearchPresented()); // set by hand above; presentSearch itself changed nothing

        supportsSearch = true;
        workspaceID.reset();
        // An unchanged generation shows that presentSearch turned back before it began a new
        // search.
        const int generation = search->searchGeneration();
        search->presentSearch();
        test::runPendingTurns();
        QVERIFY(repository->calls.isEmpty());
        QCOMPARE(search->searchGeneration(), generation);
    }

private:
    const QUuid workspaceA = QUuid::createUuid();
    const QUuid workspaceB = QUuid::createUuid();
    // Declared in the order they build on one another, so destruction in reverse also takes the
    // tester first and the clock last.
    std::unique_ptr<ManualClock> clock;
    std::shared_ptr<test::FakeSearchRepository> repository;
    std::unique_ptr<WorkspaceSearch> search;
    std::unique_ptr<QAbstractItemModelTester> tester;
    bool ready = true;
    bool supportsSearch = true;
    std::optional<QUuid> workspaceID;
    QList<ToastState> toasts;
};

KAVLO_TEST(WorkspaceSearchTest)

} // namespace WorkspaceSearchSuite
#include "WorkspaceSearchTest.moc"
