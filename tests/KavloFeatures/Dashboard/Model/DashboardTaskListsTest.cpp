/*
 * Checks the task lists and counts the dashboard takes from TasksController, the shortcut
 * TaskRules::firstUpcomingTasks against the full sorted list, and the model that filters unread
 * notifications. Tasks are made at offsets from the fixture's clock and handed to the controller,
 * whose answers are then reduced to titles, so one comparison covers both membership and order.
 * The slots share no state: each builds its own fixture or models.
 */
#include "KavloCore/Domain/NotificationItem.h"
#include "KavloFeatures/Notifications/Model/UnreadNotificationsModel.h"
#include "KavloFeatures/Tasks/Model/TaskRules.h"
#include "tests/KavloFeatures/Tasks/Model/TaskFakes.h"
#include "tests/support/KavloTest.h"

#include <QAbstractItemModelTester>
#include <QTest>
#include <QTimeZone>

namespace DashboardTaskListsSuite {

using namespace kavlo;
using namespace kavlo::tasktest;
using namespace Qt::StringLiterals;

namespace {

// A notification list as the chat side shows it: the view reads its "isUnread" role.
class NotificationRows final : public ValueListModel<NotificationItem> {
public:
    // The role number must be the one value() answers for; the name is how a reader finds it.
    QHash<int, QByteArray> roleNames() const override { return { { Qt::UserRole + 1, "isUnread" } }; }

protected:
    QUuid rowID(const NotificationItem &item) const override { return item.id(); }
    QVariant value(const NotificationItem &item, int role) const override
    {
        if (role == Qt::UserRole + 1)
            return item.isUnread;
        return role == Qt::DisplayRole ? QVariant(item.title) : QVariant();
    }
};

// A fresh ID is made per call, so a row that is to stay the same notification must reuse the item,
// not call this again.
NotificationItem notification(const QString &title, bool unread)
{
    return NotificationItem(QUuid::createUuid(), QUuid(), title, {}, NotificationType::mention, unread, Timestamp(),
        SearchResultDestination::dashboard());
}

QStringList titles(const QList<Task> &tasks)
{
    QStringList list;
    for (const Task &task : tasks)
        list.append(task.title);
    return list;
}

// Reads through the model interface, so it works alike on the source rows and on a filter over
// them.
QStringList titles(const QAbstractItemModel *model)
{
    QStringList list;
    for (int row = 0; row < model->rowCount(); ++row)
        list.append(model->index(row, 0).data(Qt::DisplayRole).toString());
    return list;
}

// One hour is 3'600'000'000 microseconds; negative hours give a moment before the start.
Timestamp hoursFrom(const Timestamp &start, qint64 hours)
{
    return Timestamp::fromMicrosecondsSinceEpoch(start.microsecondsSinceEpoch() + hours * 3'600'000'000);
}

} // namespace

class DashboardTaskListsTest : public QObject {
    Q_OBJECT

private slots:
    void withoutTasksEverythingIsEmpty()
    {
        TaskFixture f;
        // An empty list does not count as all done, although it has no open task either.
        QVERIFY(!f.controller.allTasksDone());
        QVERIFY(f.controller.activeTasks().isEmpty());
        QVERIFY(f.controller.upcomingTasks().isEmpty());
        QVERIFY(!f.controller.earliestDueTaskDate());
        QCOMPARE(f.controller.openTaskCount(), 0);
        QCOMPARE(f.controller.dueSoonTaskCount(), 0);
    }

    // The controller's lists and counts follow its task list and its clock. (The rules themselves,
    // as both screens show them, are WorkspaceFiguresTest's tables.)
    void listsFollowTheTaskList()
    {
        TaskFixture f;
        const Timestamp now = f.clock.now();
        // Thirty days late and in review: the due-soon count has no lower bound, and a status
        // other than done keeps the task open.
        const Task overdue = f.makeTask(QStringLiteral("overdue"), hoursFrom(now, -24 * 30), TaskStatus::review);
        const Task soonFirst = f.makeTask(QStringLiteral("soon 1"), hoursFrom(now, 48));
        const Task soonSecond = f.makeTask(QStringLiteral("soon 2"), hoursFrom(now, 48));
        const Task later = f.makeTask(QStringLiteral("later"), hoursFrom(now, 49));
        const Task undated = f.makeTask(QStringLiteral("undated"));
        const Task finished = f.makeTask(QStringLiteral("finished"), hoursFrom(now, 1), TaskStatus::done);
        // Installed out of due order, so the active list, which keeps this order, can be told from
        // the sorted upcoming list.
        f.controller.installTasks({ later, soonFirst, undated, finished, soonSecond, overdue });

        QCOMPARE(titles(f.controller.activeTasks()),
            (QStringList { QStringLiteral("later"), QStringLiteral("soon 1"), QStringLiteral("undated"),
                QStringLiteral("soon 2"), QStringLiteral("overdue") }));
        // Earliest due first; equal due dates in the task list's order.
        QCOMPARE(titles(f.controller.upcomingTasks()),
            (QStringList { QStringLiteral("overdue"), QStringLiteral("soon 1"), QStringLiteral("soon 2"),
                QStringLiteral("later") }));
        QCOMPARE(f.controller.earliestDueTaskDate(), overdue.dueDate);
        QCOMPARE(f.controller.openTaskCount(), 5);
        // The limit of 48 hours is inclusive: both "soon" tasks sit exactly on it and count,
        // "later" at 49 hours does not, and "finished" is due in one hour but is done.
        QCOMPARE(f.controller.dueSoonTaskCount(), 3); // overdue, soon 1, soon 2
        QVERIFY(!f.controller.allTasksDone());

        // Time moves on: the limit moves with the clock.
        f.clock.advance(std::chrono::hours(1));
        // An hour on, the limit stands 49 hours after the original now, exactly where "later" is
        // due, so the count goes from 3 to 4 with no new task list installed.
        QCOMPARE(f.controller.dueSoonTaskCount(), 4);

        // Finishing a task takes it out of both lists.
        Task done = overdue;
        // The copy keeps the task's ID, so the upsert replaces the overdue task instead of adding
        // one: upcoming goes from 4 to 3 and open from 5 to 4.
        done.status = TaskStatus::done;
        f.controller.upsertTaskLocally(done);
        QCOMPARE(f.controller.upcomingTasks().size(), 3);
        QCOMPARE(f.controller.openTaskCount(), 4);
    }

    // The first upcoming tasks, as the rail shows them, are the first of the whole sorted list,
    // found without sorting it: equal due dates in the list's order, done and undated ones left out.
    void theFirstUpcomingTasksAreTheFirstOfAllOfThem_data()
    {
        QTest::addColumn<QList<int>>("dueHours"); // -1: undated; -2: done
        QTest::addColumn<int>("limit");
        // Sorted by hours, the titles run 5, 1, 2, 4, 7, 0, 3. The limit of 4 falls inside the run
        // of threes, so 5, 1, 2, 4 must come back and the last tie, 7, must be left out.
        QTest::newRow("ties in list order") << QList<int> { 5, 3, 3, 9, 3, 1, -1, 3 } << 4;
        QTest::newRow("fewer than the limit") << QList<int> { 7, -1, 2 } << 4;
        // The dated open tasks sort as 7, 5, 1, 4; a limit of 3 keeps 7, 5, 1 and cuts between the
        // two tasks due in four hours.
        QTest::newRow("done and undated left out") << QList<int> { -2, 4, -1, -2, 4, 1, -2, 0 } << 3;
        QTest::newRow("descending") << QList<int> { 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 } << 4;
        QTest::newRow("all equal") << QList<int> { 2, 2, 2, 2, 2, 2 } << 4;
        QTest::newRow("no room") << QList<int> { 1, 2 } << 0;
    }
    void theFirstUpcomingTasksAreTheFirstOfAllOfThem()
    {
        QFETCH(QList<int>, dueHours);
        QFETCH(int, limit);
        TaskFixture f;
        QList<Task> tasks;
        for (int i = 0; i < dueHours.size(); ++i) {
            const int hours = dueHours.at(i);
            // The title is the position in the input, which makes the order of equal due dates
            // visible in the comparison.
            tasks.append(f.makeTask(QString::number(i),
                hours >= 0 ? std::optional<Timestamp>(hoursFrom(f.clock.now(), hours))
                           : std::optional<Timestamp>(hoursFrom(f.clock.now(), 1)),
                hours == -2 ? TaskStatus::done : TaskStatus::todo));
            // Undated rows lose the date they were made with. Done rows keep theirs, one hour from
            // now, so their status alone must exclude them.
            if (hours == -1)
                tasks.last().dueDate.reset();
        }
        const QList<Task> all = TaskRules::upcomingTasks(tasks);
        // QList::first(n) requires n to be no more than the size, hence the minimum: "fewer than
        // the limit" has two upcoming tasks for a limit of 4.
        QCOMPARE(titles(TaskRules::firstUpcomingTasks(tasks, limit)),
            titles(all.first(std::min<qsizetype>(limit, all.size()))));
    }

    // A zone the controller is handed that the system cannot read counts as UTC, so the count
    // never collapses to the tasks due by now.
    void anInvalidZoneCountsAsUtc()
    {
        TaskFixture f;
        // The zone is given at construction, so this case builds its own controller and borrows
        // just the host and clock from the fixture.
        TasksController controller { f.host, f.clock, QLocale(QLocale::English, QLocale::UnitedStates),
            QTimeZone("Nowhere/Unknown") };
        controller.installTasks({ f.makeTask(u"tomorrow"_s, hoursFrom(f.clock.now(), 24)),
            f.makeTask(u"at the limit"_s, hoursFrom(f.clock.now(), 48)),
            f.makeTask(u"after it"_s, hoursFrom(f.clock.now(), 49)) });
        QCOMPARE(controller.dueSoonTaskCount(), 2);
    }

    void allDoneNeedsTasks()
    {
        TaskFixture f;
        // The one task is done and undated, so it is neither open nor upcoming.
        f.controller.installTasks({ f.makeTask(QStringLiteral("a"), std::nullopt, TaskStatus::done) });
        QVERIFY(f.controller.allTasksDone());
        QCOMPARE(f.controller.openTaskCount(), 0);
        QVERIFY(f.controller.upcomingTasks().isEmpty());
    }

    void unreadNotificationsAreAViewOfTheList()
    {
        NotificationRows rows;
        UnreadNotificationsModel unread;
        unread.setSourceModel(&rows);
        // Attached before the rows arrive, so it checks the filter's signals and indexes through
        // both replacements and reports a breach as a test failure.
        QAbstractItemModelTester tester(&unread, QAbstractItemModelTester::FailureReportingMode::QtTest);
        NotificationItem first = notification(QStringLiteral("first"), true);
        rows.replaceAll(
            { first, notification(QStringLiteral("read"), false), notification(QStringLiteral("last"), true) });
        QCOMPARE(titles(&unread), (QStringList { QStringLiteral("first"), QStringLiteral("last") }));
        first.isUnread = false;
        // All three rows keep their IDs and just the first one's unread flag differs, so the
        // filter has to drop a row because its data changed, not because it left the source.
        rows.replaceAll({ first, rows.at(1), rows.at(2) });
        QCOMPARE(titles(&unread), QStringList { QStringLiteral("last") });
    }
};

KAVLO_TEST(DashboardTaskListsTest)

} // namespace DashboardTaskListsSuite
#include "DashboardTaskListsTest.moc"
