/*
 * Checks the calendar model, which groups tasks by due day and gives each day a list model of its
 * own for that day's rows. Tasks go in through setTasks() with the projects, a time zone and a
 * locale, and the tests read the result back through roles. Later calls with an edited list must
 * be announced as the smallest change, either in the outer model of days or in the inner model of
 * one day. Signal spies on both levels tell these apart, and model testers check that the signals
 * agree with the contents.
 */
#include "KavloFeatures/Tasks/View/TaskCalendarModel.h"

#include "KavloCore/Foundation/Uuid.h"
#include "tests/support/KavloTest.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

namespace TaskCalendarModelSuite {

using namespace kavlo;

namespace {

const QUuid workspaceID = QUuid::fromString(QStringLiteral("{e4a1c0de-0000-4000-8000-000000000001}"));
const QUuid designID = QUuid::fromString(QStringLiteral("{e4a1c0de-0000-4000-8000-0000000000d1}"));
const QTimeZone berlin("Europe/Berlin");
const QLocale english(QStringLiteral("en_US"));

// The id is derived from the title alone, so the same title always gives the same task id,
// whatever the due date or project. Titles within one list must therefore differ.
Task makeTask(const QString &title, std::optional<QDateTime> due, QUuid projectID = designID)
{
    std::optional<Timestamp> dueDate;
    if (due)
        dueDate = Timestamp::fromDateTime(*due);
    return Task(QUuid::createUuidV5(workspaceID, title), workspaceID, projectID, std::nullopt, title, QString(),
        TaskStatus::todo, TaskPriority::low, std::nullopt, dueDate, 0, Timestamp(), std::nullopt, std::nullopt, {});
}

// A Berlin time in March 2026, the same zone the tests hand to the model, so the day passed here
// is the day the task is grouped under.
QDateTime at(int day, int hour)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0), berlin);
}

// A day's rows, the list model its entry gives.
QAbstractItemModel *dayRows(const TaskCalendarModel &model, int group)
{
    // The role carries the day's model as a QObject pointer. The cast gives null if the entry
    // holds no item model, and callers use the result without a check.
    return qobject_cast<QAbstractItemModel *>(
        model.data(model.index(group), TaskCalendarModel::rowsRole).value<QObject *>());
}

QStringList describe(const TaskCalendarModel &model)
{
    QStringList lines;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList entries;
        const QAbstractItemModel *rows = dayRows(model, row);
        const QHash<int, QByteArray> roles = rows->roleNames();
        for (int entry = 0; entry < rows->rowCount(); ++entry) {
            // Finds the role number from its name, the way delegates address it. QHash::key()
            // gives 0, which is Qt::DisplayRole, for a name that is not there, so a misspelt role
            // would read the display text instead of failing here.
            const auto text
                = [&](const char *role) { return rows->data(rows->index(entry, 0), roles.key(role)).toString(); };
            // One arg() call fills all three places in a single pass, so a percent sign in a title
            // is not taken for a placeholder.
            entries.append(QStringLiteral("%1/%2/%3").arg(text("title"), text("meta"), text("trailing")));
        }
        lines.append(model.data(model.index(row), TaskCalendarModel::keyRole).toString() + QStringLiteral(": ")
            + entries.join(QStringLiteral(", ")));
    }
    return lines;
}

} // namespace

class TaskCalendarModelTest : public QObject {
    Q_OBJECT

private slots:
    void groupsWithTheirRowTexts()
    {
        TaskCalendarModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QList<Project> projects { Project(designID, workspaceID, QStringLiteral("Design"), {}, {}) };

        // Late is due at 17:00 and Early at 9:00 on the same day, yet Late is expected first: rows
        // within a day keep the order of the list given. Early's random project is not among the
        // projects, so its text falls back to "Project". Loose stands between the two in the list
        // but ends in the undated group after the dated one.
        model.setTasks({ makeTask(QStringLiteral("Late"), at(12, 17)), makeTask(QStringLiteral("Loose"), std::nullopt),
                           makeTask(QStringLiteral("Early"), at(12, 9), QUuid::createUuid()) },
            projects, berlin, english);

        QCOMPARE(describe(model),
            (QStringList {
                QStringLiteral("Thursday, March 12, 2026: Late/Design/Mar 12, 2026, Early/Project/Mar 12, 2026"),
                QStringLiteral("No due date: Loose/Design/No date") }));
    }

    // The calendar finds where a task stands, its day's group and its row there, from its id as the
    // screens hand ids around; text that names no task of the calendar finds nothing.
    void thePlaceOfATaskFromItsIdText_data()
    {
        QTest::addColumn<QString>("taskID");
        QTest::addColumn<QVariantMap>("place");
        const auto place = [](int group, int row) {
            return QVariantMap { { QStringLiteral("group"), group }, { QStringLiteral("row"), row } };
        };
        // Built without a due date because only the id matters here, and the title alone decides
        // it. The model in the test holds Second as due on the 12th.
        const QUuid second = makeTask(QStringLiteral("Second"), std::nullopt).id();
        // First and Second share the 12th, so Second is row 1 of group 0. Next day is then row 0
        // of group 1, and Loose row 0 of group 2, although Loose comes second in the list given.
        QTest::newRow("the second of its day") << uppercaseUUIDString(second) << place(0, 1);
        QTest::newRow("lower-case") << lowercaseUUIDString(second) << place(0, 1);
        QTest::newRow("a later day") << uppercaseUUIDString(makeTask(QStringLiteral("Next day"), std::nullopt).id())
                                     << place(1, 0);
        QTest::newRow("undated") << uppercaseUUIDString(makeTask(QStringLiteral("Loose"), std::nullopt).id())
                                 << place(2, 0);
        // Both an unknown id and text that is no id give an empty map rather than a place with
        // special numbers.
        QTest::newRow("a task the calendar does not hold")
            << uppercaseUUIDString(makeTask(QStringLiteral("gone"), std::nullopt).id()) << QVariantMap();
        QTest::newRow("not an id") << QStringLiteral("Second") << QVariantMap();
    }
    void thePlaceOfATaskFromItsIdText()
    {
        QFETCH(QString, taskID);
        QFETCH(QVariantMap, place);
        TaskCalendarModel model;
        model.setTasks(
            { makeTask(QStringLiteral("First"), at(12, 9)), makeTask(QStringLiteral("Loose"), std::nullopt),
                makeTask(QStringLiteral("Second"), at(12, 17)), makeTask(QStringLiteral("Next day"), at(13, 9)) },
            {}, berlin, english);
        QCOMPARE(model.placeOfTask(taskID), place);
    }

    // A change within a day is its row's alone: the day's rows redraw that row, and the days stay as
    // they are. A day that comes or goes is one entry inserted or removed; the others stay.
    void aChangeTouchesOnlyTheRowsAndDaysItChanges()
    {
        TaskCalendarModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<Task> tasks { makeTask(QStringLiteral("A"), at(10, 9)), makeTask(QStringLiteral("B"), at(11, 9)),
            makeTask(QStringLiteral("C"), at(11, 12)) };
        model.setTasks(tasks, {}, berlin, english);
        // Group 0 is the 10th with A, and group 1 the 11th with B and C. This pointer and the
        // spies on it are used through the later updates, so the model must keep the same object
        // for the day.
        QAbstractItemModel *eleventh = dayRows(model, 1);
        QAbstractItemModelTester dayTester(eleventh, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The spies are set up after the first fill, so they count only what the updates below
        // announce.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy insertions(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy rowChanges(eleventh, &QAbstractItemModel::dataChanged);
        QSignalSpy rowResets(eleventh, &QAbstractItemModel::modelReset);

        tasks[2].title = QStringLiteral("C, renamed");
        model.setTasks(tasks, {}, berlin, english);
        // Counts cannot be negative, so a sum of 0 proves that each of the four is 0.
        QCOMPARE(resets.size() + changes.size() + insertions.size() + removals.size(), 0);
        QCOMPARE(rowResets.size(), 0);
        QCOMPARE(rowChanges.size(), 1);
        // C stands after B on the 11th, so its row inside the day is 1.
        QCOMPARE(rowChanges.front().at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(dayRows(model, 1), eleventh); // the day keeps its rows

        // B moves to a new day: it leaves the 11th's rows, and the 20th comes in after it.
        QSignalSpy rowRemovals(eleventh, &QAbstractItemModel::rowsRemoved);
        // The 20th has no group yet, so this one edit must both take a row from the 11th and add a
        // day.
        tasks[1].dueDate = Timestamp::fromDateTime(at(20, 9));
        model.setTasks(tasks, {}, berlin, english);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(insertions.size(), 1);
        // Argument 1 of rowsInserted is the first new row. With the 10th at 0 and the 11th at 1,
        // the 20th comes in at 2.
        QCOMPARE(insertions.front().at(1).toInt(), 2);
        QCOMPARE(removals.size(), 0);
        QCOMPARE(rowRemovals.size(), 1);
        QCOMPARE(model.data(model.index(2), TaskCalendarModel::keyRole).toString(),
            QStringLiteral("Friday, March 20, 2026"));

        // The 10th empties: its entry goes, the others stay.
        tasks.removeFirst();
        model.setTasks(tasks, {}, berlin, english);
        QCOMPARE(resets.size(), 0);
        // The spy counts from the start of the test and was at 0 after the previous step, so this
        // one removal is the 10th going.
        QCOMPARE(removals.size(), 1);
        QCOMPARE(removals.front().at(1).toInt(), 0);
        // No projects were given, so each row reads "Project". The inner rows are read again here
        // to show that the renamed C and the moved B ended up in the right days.
        QCOMPARE(describe(model),
            (QStringList { QStringLiteral("Wednesday, March 11, 2026: C, renamed/Project/Mar 11, 2026"),
                QStringLiteral("Friday, March 20, 2026: B/Project/Mar 20, 2026") }));
    }
};

KAVLO_TEST(TaskCalendarModelTest)

} // namespace TaskCalendarModelSuite
#include "TaskCalendarModelTest.moc"
