// The figures the sidebar and the dashboard show about the open workspace, each by one rule: every
// table sets up the model's tasks or conversations and reads the figure on both screens.

#include "KavloFeatures/Dashboard/Screen/DashboardScreenModel.h"
#include "KavloFeatures/Shell/Screen/ShellModel.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/support/KavloTest.h"
#include "tests/support/ScopedTimeZone.h"

#include <QTest>
#include <QTimeZone>

#include <ctime>

namespace WorkspaceFiguresSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace Qt::StringLiterals;

namespace {

//! `local` (ISO, no offset) as a wall-clock time in `zone`.
Timestamp localTime(const QString &local, const QTimeZone &zone)
{
    const QDateTime parsed = QDateTime::fromString(local, Qt::ISODate);
    return Timestamp::fromDateTime(QDateTime(parsed.date(), parsed.time(), zone));
}

// A preview workspace, loaded, whose clock reads `now`.
struct LoadedWorkspace {
    explicit LoadedWorkspace(std::optional<Timestamp> now = std::nullopt)
    {
        harness.make();
        harness.bootstrap();
        if (now)
            harness.clock->advance(std::chrono::microseconds(
                now->microsecondsSinceEpoch() - harness.clock->now().microsecondsSinceEpoch()));
    }

    [[nodiscard]] KavloAppModel &model() const { return *harness.model; }

    [[nodiscard]] Task task(
        const QString &title, std::optional<Timestamp> due = std::nullopt, TaskStatus status = TaskStatus::todo) const
    {
        const Task seeded = model().tasksController()->tasks().constFirst();
        return Task(QUuid::createUuid(), seeded.workspaceID(), seeded.projectID, std::nullopt, title, {}, status,
            TaskPriority::medium, std::nullopt, due, 0, harness.clock->now(), std::nullopt, std::nullopt, {});
    }

    //! The sidebar's value under `key`, read by a shell made now.
    [[nodiscard]] QVariant sidebar(const QString &key) const
    {
        ShellModel shell;
        shell.setContext(model().shellContext());
        return shell.sidebar().value(key);
    }

    //! The dashboard's snapshot, made now.
    [[nodiscard]] QVariantMap dashboard() const
    {
        DashboardScreenModel screen;
        screen.setContext(model().dashboardScreenContext());
        return screen.snapshot();
    }

    //! The value of the dashboard's tile titled `title`.
    [[nodiscard]] QString tile(const QString &title) const
    {
        for (const QVariant &metric : dashboard().value(u"metrics"_s).toList()) {
            if (metric.toMap().value(u"title"_s) == title)
                return metric.toMap().value(u"value"_s).toString();
        }
        return u"no tile"_s;
    }

    ModelHarness harness;
};

QStringList titlesOf(const QVariantList &rows)
{
    QStringList titles;
    for (const QVariant &row : rows)
        titles.append(row.toMap().value(u"title"_s).toString());
    return titles;
}

} // namespace

class WorkspaceFiguresTest final : public QObject {
    Q_OBJECT

private slots:
    // Open tasks: the sidebar's "Tasks" badge and subtitle, the dashboard's tile and its empty queue.
    void openTasks_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<int>("open");
        QTest::addColumn<QString>("emptyQueue");

        QTest::newRow("no tasks") << QList<int> {} << 0 << u"No active tasks"_s;
        QTest::newRow("all done") << QList<int> { int(TaskStatus::done), int(TaskStatus::done) } << 0
                                  << u"All tasks completed"_s;
        QTest::newRow("every status but done is open") << QList<int> { int(TaskStatus::todo),
            int(TaskStatus::inProgress), int(TaskStatus::review), int(TaskStatus::done) }
                                                       << 3 << QString();
    }

    void openTasks()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(int, open);
        QFETCH(QString, emptyQueue);
        LoadedWorkspace w;
        QList<Task> tasks;
        for (const int status : std::as_const(statuses))
            tasks.append(w.task(u"task %1"_s.arg(tasks.size()), std::nullopt, TaskStatus(status)));
        w.model().tasksController()->installTasks(tasks);

        QCOMPARE(w.sidebar(u"tasksBadge"_s), QVariant(open > 0 ? qint64(open) : qint64(-1)));
        QCOMPARE(w.sidebar(u"tasksSubtitle"_s).toString(), u"%1 open items"_s.arg(open));
        QCOMPARE(w.tile(u"Open Tasks"_s), QString::number(open));
        const QVariantMap dashboard = w.dashboard();
        QCOMPARE(dashboard.contains(u"featuredTask"_s), open > 0);
        if (open == 0)
            QCOMPARE(dashboard.value(u"emptyQueue"_s).toMap().value(u"title"_s).toString(), emptyQueue);
    }

    // Upcoming work: the open tasks with a due date, earliest first, ties in the task list's order.
    void upcomingTasks()
    {
        LoadedWorkspace w;
        const Timestamp now = w.harness.clock->now();
        const auto hoursOn = [now](qint64 hours) {
            return Timestamp::fromMicrosecondsSinceEpoch(now.microsecondsSinceEpoch() + hours * 3'600'000'000);
        };
        w.model().tasksController()->installTasks({ w.task(u"later"_s, hoursOn(49)), w.task(u"tie 1"_s, hoursOn(48)),
            w.task(u"undated"_s), w.task(u"finished"_s, hoursOn(1), TaskStatus::done), w.task(u"tie 2"_s, hoursOn(48)),
            w.task(u"overdue"_s, hoursOn(-24 * 30), TaskStatus::review) });

        const QStringList expected { u"overdue"_s, u"tie 1"_s, u"tie 2"_s, u"later"_s };
        QCOMPARE(titlesOf(w.dashboard().value(u"upcomingTasks"_s).toList()), expected);
        const TasksController &controller = *w.model().tasksController();
        QStringList upcoming;
        for (const Task &task : controller.upcomingTasks())
            upcoming.append(task.title);
        QCOMPARE(upcoming, expected);
        QCOMPARE(controller.earliestDueTaskDate(), std::optional(hoursOn(-24 * 30)));
    }

    // Due soon: open tasks due at or before two calendar days from now, overdue ones included. The
    // limit is counted in the zone the task screens write dates in: two days on from local
    // midnight end at local midnight, whatever the offset from UTC and across a change of the
    // clocks, where two days are 47 or 49 hours rather than 48. A zone the system cannot read
    // counts as UTC, as the C library takes it.
    void dueSoon_data()
    {
        QTest::addColumn<QByteArray>("zone"); // TZ as the process is given it
        QTest::addColumn<QByteArray>("wallClock"); // the zone the row's times are written in
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("due");
        QTest::addColumn<bool>("dueSoon");

        QTest::newRow("UTC+14, a second before midnight")
            << "Pacific/Kiritimati"_ba
            << "Pacific/Kiritimati"_ba << u"2026-12-15T00:00:00"_s << u"2026-12-16T23:59:59"_s << true;
        QTest::newRow("UTC+14, at midnight")
            << "Pacific/Kiritimati"_ba
            << "Pacific/Kiritimati"_ba << u"2026-12-15T00:00:00"_s << u"2026-12-17T00:00:00"_s << true;
        QTest::newRow("UTC+14, a second after midnight")
            << "Pacific/Kiritimati"_ba
            << "Pacific/Kiritimati"_ba << u"2026-12-15T00:00:00"_s << u"2026-12-17T00:00:01"_s << false;
        QTest::newRow("UTC-11, a second before midnight")
            << "Pacific/Pago_Pago"_ba
            << "Pacific/Pago_Pago"_ba << u"2026-12-15T00:00:00"_s << u"2026-12-16T23:59:59"_s << true;
        QTest::newRow("UTC-11, a second after midnight")
            << "Pacific/Pago_Pago"_ba
            << "Pacific/Pago_Pago"_ba << u"2026-12-15T00:00:00"_s << u"2026-12-17T00:00:01"_s << false;
        // Auckland's clocks go forward on 27 September 2026 (UTC+12 to +13): two days are 47 hours.
        QTest::newRow("clocks forward, a second before midnight")
            << "Pacific/Auckland"_ba
            << "Pacific/Auckland"_ba << u"2026-09-26T00:00:00"_s << u"2026-09-27T23:59:59"_s << true;
        QTest::newRow("clocks forward, a second after midnight, within 48 hours")
            << "Pacific/Auckland"_ba
            << "Pacific/Auckland"_ba << u"2026-09-26T00:00:00"_s << u"2026-09-28T00:00:01"_s << false;
        // They go back on 5 April 2026 (UTC+13 to +12): two days are 49 hours.
        QTest::newRow("clocks back, a second before midnight, past 48 hours")
            << "Pacific/Auckland"_ba
            << "Pacific/Auckland"_ba << u"2026-04-04T00:00:00"_s << u"2026-04-05T23:59:59"_s << true;
        QTest::newRow("clocks back, a second after midnight")
            << "Pacific/Auckland"_ba
            << "Pacific/Auckland"_ba << u"2026-04-04T00:00:00"_s << u"2026-04-06T00:00:01"_s << false;
        QTest::newRow("overdue since the day before")
            << "Pacific/Auckland"_ba
            << "Pacific/Auckland"_ba << u"2026-04-04T00:00:00"_s << u"2026-04-03T23:59:59"_s << true;
        // A zone Qt cannot read (a name no zone database has): two days on in UTC.
        QTest::newRow("unknown zone, due tomorrow")
            << "Nowhere/Unknown"_ba
            << "UTC"_ba << u"2026-12-15T09:30:00"_s << u"2026-12-16T09:30:00"_s << true;
        QTest::newRow("unknown zone, at the limit")
            << "Nowhere/Unknown"_ba
            << "UTC"_ba << u"2026-12-15T09:30:00"_s << u"2026-12-17T09:30:00"_s << true;
        QTest::newRow("unknown zone, a second after the limit")
            << "Nowhere/Unknown"_ba
            << "UTC"_ba << u"2026-12-15T09:30:00"_s << u"2026-12-17T09:30:01"_s << false;
    }

    void dueSoon()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QByteArray, wallClock);
        QFETCH(QString, now);
        QFETCH(QString, due);
        QFETCH(bool, dueSoon);
        const QTimeZone written(wallClock);
        QVERIFY2(written.isValid(), wallClock.constData());
        const test::ScopedTimeZone timeZone(zone);
        QCOMPARE(QTimeZone::systemTimeZone().isValid(), zone == wallClock);

        LoadedWorkspace w(localTime(now, written));
        const Timestamp dueAt = localTime(due, written);
        w.model().tasksController()->installTasks({ w.task(u"due"_s, dueAt, TaskStatus::review),
            w.task(u"done"_s, dueAt, TaskStatus::done), w.task(u"undated"_s) });

        const QString expected = QString::number(dueSoon ? 1 : 0);
        QCOMPARE(w.sidebar(u"dueSoonTaskCount"_s).toString(), expected);
        QCOMPARE(w.tile(u"Due Soon"_s), expected);

        // The limit moves with the model's clock.
        w.harness.clock->advance(std::chrono::hours(24 * 3));
        QCOMPARE(w.sidebar(u"dueSoonTaskCount"_s).toString(), u"1"_s);
        QCOMPARE(w.tile(u"Due Soon"_s), u"1"_s);
    }

    // Unread: the unread messages of every conversation, channels and direct messages alike (not
    // the number of conversations with unread messages).
    void unreadMessages_data()
    {
        QTest::addColumn<QList<qint64>>("unreadCounts");
        QTest::addColumn<qint64>("unread");
        QTest::newRow("none unread") << QList<qint64> { 0, 0, 0 } << qint64(0);
        QTest::newRow("three conversations") << QList<qint64> { 3, 0, 2 } << qint64(5);
        QTest::newRow("one conversation") << QList<qint64> { 0, 7, 0 } << qint64(7);
    }

    void unreadMessages()
    {
        QFETCH(QList<qint64>, unreadCounts);
        QFETCH(qint64, unread);
        LoadedWorkspace w;
        ConversationListModel &list = *w.model().chat().conversations();
        // The counts go to a direct message first, then to the channels.
        QList<Conversation> conversations;
        for (const ConversationKind kind : { ConversationKind::directMessage, ConversationKind::channel }) {
            for (const Conversation &conversation : list.conversations()) {
                if (conversation.kind == kind)
                    conversations.append(conversation);
            }
        }
        QVERIFY(conversations.size() >= unreadCounts.size());
        QCOMPARE(conversations.constFirst().kind, ConversationKind::directMessage);
        for (qsizetype i = 0; i < conversations.size(); ++i)
            conversations[i].unreadCount = i < unreadCounts.size() ? unreadCounts.at(i) : 0;
        list.replaceAll(conversations);

        QCOMPARE(w.sidebar(u"unreadConversationCount"_s).toString(), QString::number(unread));
        QCOMPARE(w.tile(u"Unread Threads"_s), QString::number(unread));
    }
};

KAVLO_TEST(WorkspaceFiguresTest)

} // namespace WorkspaceFiguresSuite
#include "WorkspaceFiguresTest.moc"
