#include "KavloCore/Domain/NotificationItem.h"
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

//! `local` (ISO, no offset) as a wall-clock time in `zone`.
Timestamp localTime(const QString &local, const QTimeZone &zone)
{
    const QDateTime parsed = QDateTime::fromString(local, Qt::ISODate);
    return Timestamp::fromDateTime(QDateTime(parsed.date(), parsed.time(), zone));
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

    // The sidebar's counter, the dashboard's tile and the task side all read this count. It runs
    // on the model's clock, in the zone the task screens write dates in: two calendar days on from
    // local midnight end at local midnight, whatever the offset from UTC and across a change of the
    // clocks, where two days are 47 or 49 hours rather than 48.
    void dueSoonAcrossLocalMidnight_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("now"); // wall-clock times in the zone
        QTest::addColumn<QString>("due");
        QTest::addColumn<bool>("dueSoon");

        QTest::newRow("UTC+14, a second before midnight")
            << "Pacific/Kiritimati"_ba << u"2026-12-15T00:00:00"_s << u"2026-12-16T23:59:59"_s << true;
        QTest::newRow("UTC+14, at midnight")
            << "Pacific/Kiritimati"_ba << u"2026-12-15T00:00:00"_s << u"2026-12-17T00:00:00"_s << true;
        QTest::newRow("UTC+14, a second after midnight")
            << "Pacific/Kiritimati"_ba << u"2026-12-15T00:00:00"_s << u"2026-12-17T00:00:01"_s << false;
        QTest::newRow("UTC-11, a second before midnight")
            << "Pacific/Pago_Pago"_ba << u"2026-12-15T00:00:00"_s << u"2026-12-16T23:59:59"_s << true;
        QTest::newRow("UTC-11, a second after midnight")
            << "Pacific/Pago_Pago"_ba << u"2026-12-15T00:00:00"_s << u"2026-12-17T00:00:01"_s << false;
        // Auckland's clocks go forward on 27 September 2026 (UTC+12 to +13): two days are 47 hours.
        QTest::newRow("clocks forward, a second before midnight")
            << "Pacific/Auckland"_ba << u"2026-09-26T00:00:00"_s << u"2026-09-27T23:59:59"_s << true;
        QTest::newRow("clocks forward, a second after midnight, within 48 hours")
            << "Pacific/Auckland"_ba << u"2026-09-26T00:00:00"_s << u"2026-09-28T00:00:01"_s << false;
        // They go back on 5 April 2026 (UTC+13 to +12): two days are 49 hours.
        QTest::newRow("clocks back, a second before midnight, past 48 hours")
            << "Pacific/Auckland"_ba << u"2026-04-04T00:00:00"_s << u"2026-04-05T23:59:59"_s << true;
        QTest::newRow("clocks back, a second after midnight")
            << "Pacific/Auckland"_ba << u"2026-04-04T00:00:00"_s << u"2026-04-06T00:00:01"_s << false;
        QTest::newRow("overdue since the day before")
            << "Pacific/Auckland"_ba << u"2026-04-04T00:00:00"_s << u"2026-04-03T23:59:59"_s << true;
    }

    void dueSoonAcrossLocalMidnight()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, now);
        QFETCH(QString, due);
        QFETCH(bool, dueSoon);
        const QTimeZone timeZone(zone);
        QVERIFY2(timeZone.isValid(), zone.constData());

        TaskFixture f;
        ManualClock clock(localTime(now, timeZone));
        TasksController controller { f.host, clock, QLocale(QLocale::English, QLocale::UnitedStates), timeZone };
        controller.installTasks({ f.makeTask(u"due"_s, localTime(due, timeZone), TaskStatus::review),
            f.makeTask(u"done"_s, localTime(due, timeZone), TaskStatus::done), f.makeTask(u"undated"_s) });
        QCOMPARE(controller.dueSoonTaskCount(), dueSoon ? 1 : 0);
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
