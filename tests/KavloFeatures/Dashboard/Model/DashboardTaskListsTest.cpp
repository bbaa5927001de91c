#include "KavloCore/Domain/NotificationItem.h"
#include "tests/KavloFeatures/Tasks/Model/TaskFakes.h"
#include "tests/support/KavloTest.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace DashboardTaskListsSuite {

using namespace kavlo;
using namespace kavlo::tasktest;

namespace {

// A notification list as the chat side shows it: the view reads its "isUnread" role.
class NotificationRows final : public ValueListModel<NotificationItem> {
public:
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

NotificationItem notification(const QString &title, bool unread)
{
    return NotificationItem(QUuid::createUuid(), QUuid(), title, {}, NotificationType::mention, unread, Timestamp(),
        SearchResultDestination::dashboard());
}

QStringList titles(const QAbstractItemModel *model)
{
    QStringList list;
    for (int row = 0; row < model->rowCount(); ++row)
        list.append(model->index(row, 0).data(Qt::DisplayRole).toString());
    return list;
}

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
        QVERIFY(!f.controller.allTasksDone());
        QVERIFY(f.controller.activeTasks().isEmpty());
        QVERIFY(f.controller.upcomingTasks().isEmpty());
        QVERIFY(!f.controller.earliestDueTaskDate());
        QCOMPARE(f.controller.openTaskCount(), 0);
        QCOMPARE(f.controller.dueSoonTaskCount(), 0);
    }

    void viewsFollowTheTaskList()
    {
        TaskFixture f;
        QAbstractItemModelTester active(
            f.controller.activeTasksModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester upcoming(
            f.controller.upcomingTasksModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const Timestamp now = f.clock.now();
        const Task overdue = f.makeTask(QStringLiteral("overdue"), hoursFrom(now, -24 * 30), TaskStatus::review);
        const Task soonFirst = f.makeTask(QStringLiteral("soon 1"), hoursFrom(now, 48));
        const Task soonSecond = f.makeTask(QStringLiteral("soon 2"), hoursFrom(now, 48));
        const Task later = f.makeTask(QStringLiteral("later"), hoursFrom(now, 49));
        const Task undated = f.makeTask(QStringLiteral("undated"));
        const Task finished = f.makeTask(QStringLiteral("finished"), hoursFrom(now, 1), TaskStatus::done);
        f.controller.installTasks({ later, soonFirst, undated, finished, soonSecond, overdue });

        QCOMPARE(titles(f.controller.activeTasksModel()),
            (QStringList { QStringLiteral("later"), QStringLiteral("soon 1"), QStringLiteral("undated"),
                QStringLiteral("soon 2"), QStringLiteral("overdue") }));
        // Earliest due first; equal due dates in the task list's order.
        QCOMPARE(titles(f.controller.upcomingTasksModel()),
            (QStringList { QStringLiteral("overdue"), QStringLiteral("soon 1"), QStringLiteral("soon 2"),
                QStringLiteral("later") }));
        QCOMPARE(f.controller.upcomingTasks().size(), 4);
        QCOMPARE(f.controller.upcomingTasks().at(1).title, QStringLiteral("soon 1"));
        QCOMPARE(f.controller.earliestDueTaskDate(), overdue.dueDate);
        QCOMPARE(f.controller.openTaskCount(), 5);
        QCOMPARE(f.controller.dueSoonTaskCount(), 3); // overdue, soon 1, soon 2
        QVERIFY(!f.controller.allTasksDone());

        // Time moves on: the limit moves with the clock.
        f.clock.advance(std::chrono::hours(1));
        QCOMPARE(f.controller.dueSoonTaskCount(), 4);

        // Finishing a task takes it out of both views without rebuilding them.
        Task done = overdue;
        done.status = TaskStatus::done;
        f.controller.upsertTaskLocally(done);
        QCOMPARE(f.controller.upcomingTasksModel()->rowCount(), 3);
        QCOMPARE(f.controller.openTaskCount(), 4);
    }

    void allDoneNeedsTasks()
    {
        TaskFixture f;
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
        QAbstractItemModelTester tester(&unread, QAbstractItemModelTester::FailureReportingMode::QtTest);
        NotificationItem first = notification(QStringLiteral("first"), true);
        rows.replaceAll(
            { first, notification(QStringLiteral("read"), false), notification(QStringLiteral("last"), true) });
        QCOMPARE(titles(&unread), (QStringList { QStringLiteral("first"), QStringLiteral("last") }));
        first.isUnread = false;
        rows.replaceAll({ first, rows.at(1), rows.at(2) });
        QCOMPARE(titles(&unread), QStringList { QStringLiteral("last") });
    }
};

KAVLO_TEST(DashboardTaskListsTest)

} // namespace DashboardTaskListsSuite
#include "DashboardTaskListsTest.moc"
