#include "KavloFeatures/Tasks/View/TaskLayoutRowModel.h"

#include "KavloCore/Foundation/Uuid.h"
#include "tests/support/KavloTest.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

namespace TaskLayoutRowModelSuite {

using namespace kavlo;

namespace {

const QUuid workspaceID = QUuid::fromString(QStringLiteral("{5e2f0c11-0000-4000-8000-000000000001}"));

Task makeTask(const QString &title, TaskStatus status = TaskStatus::todo)
{
    return Task(QUuid::createUuidV5(workspaceID, title), workspaceID, workspaceID, std::nullopt, title, QString(),
        status, TaskPriority::urgent, std::nullopt, std::nullopt, 2, Timestamp(), std::nullopt, std::nullopt, {});
}

QStringList titles(const TaskLayoutRowModel &model)
{
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown.append(model.data(model.index(row), TaskLayoutRowModel::titleRole).toString());
    return shown;
}

} // namespace

class TaskLayoutRowModelTest : public QObject {
    Q_OBJECT

private slots:
    void aChangedTaskUpdatesOnlyItsRow()
    {
        TaskLayoutRowModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<Task> tasks { makeTask(QStringLiteral("A")), makeTask(QStringLiteral("B")),
            makeTask(QStringLiteral("C")) };
        model.setTasks(tasks);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

        tasks[1].title = QStringLiteral("B, renamed");
        model.setTasks(tasks);

        QCOMPARE(resets.size(), 0);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.front().at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(changes.front().at(1).value<QModelIndex>().row(), 1);
        QCOMPARE(
            titles(model), (QStringList { QStringLiteral("A"), QStringLiteral("B, renamed"), QStringLiteral("C") }));

        model.setTasks(tasks); // nothing changed: nothing is announced
        QCOMPARE(changes.size(), 1);
    }

    void anotherList_data()
    {
        QTest::addColumn<QStringList>("next");
        QTest::addColumn<int>("resets");
        QTest::addColumn<int>("insertions");
        QTest::addColumn<int>("removals");

        const auto names = [](int count) {
            QStringList titles;
            for (int number = 0; number < count; ++number)
                titles.append(QStringLiteral("N%1").arg(number));
            return titles;
        };
        QTest::newRow("reordered") << QStringList { QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B") } << 1
                                   << 0 << 0;
        QTest::newRow("added in the middle and at the end") << QStringList { QStringLiteral("A"), QStringLiteral("X"),
            QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("Y") }
                                                            << 0 << 2 << 0;
        QTest::newRow("removed") << QStringList { QStringLiteral("A"), QStringLiteral("C") } << 0 << 0 << 1;
        QTest::newRow("one replaced by another")
            << QStringList { QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("C") } << 0 << 1 << 1;
        QTest::newRow("emptied") << QStringList() << 1 << 0 << 0;
        QTest::newRow("mostly new") << (QStringList { QStringLiteral("A") } + names(40)) << 1 << 0 << 0;
    }

    void anotherList()
    {
        QFETCH(QStringList, next);
        QFETCH(int, resets);
        QFETCH(int, insertions);
        QFETCH(int, removals);
        TaskLayoutRowModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setTasks({ makeTask(QStringLiteral("A")), makeTask(QStringLiteral("B")), makeTask(QStringLiteral("C")) });
        QSignalSpy resetSpy(&model, &QAbstractItemModel::modelReset);
        QSignalSpy insertSpy(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removeSpy(&model, &QAbstractItemModel::rowsRemoved);

        QList<Task> tasks;
        for (const QString &title : next)
            tasks.append(makeTask(title));
        model.setTasks(tasks);

        QCOMPARE(resetSpy.size(), resets);
        QCOMPARE(insertSpy.size(), insertions);
        QCOMPARE(removeSpy.size(), removals);
        QCOMPARE(titles(model), next);
        for (int row = 0; row < next.size(); ++row)
            QCOMPARE(model.rowOf(tasks.at(row).id()), row);
        QCOMPARE(model.rowOf(QUuid::createUuidV5(workspaceID, QStringLiteral("gone"))), -1);
    }

    void aLaneHoldsItsStatusInModelOrder()
    {
        TaskLayoutRowModel lane(TaskStatus::review);
        QAbstractItemModelTester tester(&lane, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<Task> tasks { makeTask(QStringLiteral("A"), TaskStatus::review), makeTask(QStringLiteral("B")),
            makeTask(QStringLiteral("C"), TaskStatus::review) };
        lane.setTasks(tasks);
        QCOMPARE(titles(lane), (QStringList { QStringLiteral("A"), QStringLiteral("C") }));

        // A change to a task of another lane announces nothing here.
        QSignalSpy changes(&lane, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&lane, &QAbstractItemModel::modelReset);
        tasks[1].title = QStringLiteral("B, renamed");
        lane.setTasks(tasks);
        QCOMPARE(changes.size() + resets.size(), 0);

        // A task that moves into the lane is inserted as one row, in model order.
        QSignalSpy insertions(&lane, &QAbstractItemModel::rowsInserted);
        tasks[1].status = TaskStatus::review;
        lane.setTasks(tasks);
        QCOMPARE(insertions.size(), 1);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(
            titles(lane), (QStringList { QStringLiteral("A"), QStringLiteral("B, renamed"), QStringLiteral("C") }));
    }

    // A lane finds a task's row from its id as the screens hand ids around (the selected task's
    // upper-case text, a row's lower-case one); text that names no task of the lane finds none.
    void theRowOfATaskFromItsIdText_data()
    {
        QTest::addColumn<QString>("taskID");
        QTest::addColumn<int>("row");
        const QUuid c = makeTask(QStringLiteral("C")).id();
        QTest::newRow("upper-case") << uppercaseUUIDString(c) << 1;
        QTest::newRow("lower-case") << lowercaseUUIDString(c) << 1;
        QTest::newRow("the first row") << uppercaseUUIDString(makeTask(QStringLiteral("A")).id()) << 0;
        QTest::newRow("a task of another lane") << uppercaseUUIDString(makeTask(QStringLiteral("B")).id()) << -1;
        QTest::newRow("a task the model does not hold")
            << uppercaseUUIDString(makeTask(QStringLiteral("gone")).id()) << -1;
        QTest::newRow("braces") << c.toString() << -1;
        QTest::newRow("not an id") << QStringLiteral("C") << -1;
        QTest::newRow("empty") << QString() << -1;
    }
    void theRowOfATaskFromItsIdText()
    {
        QFETCH(QString, taskID);
        QFETCH(int, row);
        TaskLayoutRowModel lane(TaskStatus::review);
        lane.setTasks({ makeTask(QStringLiteral("A"), TaskStatus::review), makeTask(QStringLiteral("B")),
            makeTask(QStringLiteral("C"), TaskStatus::review) });
        QCOMPARE(lane.rowOfTask(taskID), row);
    }

    void rolesForTheDelegates()
    {
        TaskLayoutRowModel model;
        Task task = makeTask(QStringLiteral("Ship"), TaskStatus::inProgress);
        task.detail = QStringLiteral("<b>not markup</b>");
        model.setTasks({ task });
        const QModelIndex index = model.index(0);
        const QHash<int, QByteArray> names = model.roleNames();

        QCOMPARE(model.data(index, names.key("taskId")).toString(), task.id().toString(QUuid::WithoutBraces));
        QCOMPARE(model.data(index, names.key("detail")).toString(), task.detail);
        QCOMPARE(model.data(index, names.key("statusTitle")).toString(), QStringLiteral("In Progress"));
        QCOMPARE(model.data(index, names.key("priorityTitle")).toString(), QStringLiteral("Urgent"));
        QCOMPARE(model.data(index, names.key("attachmentCount")).toLongLong(), 2);
        QVERIFY(!model.data(index, names.key("dueText")).isValid()); // undated: no due text at all
        QCOMPARE(model.data(index, names.key("assigneeName")).toString(), QStringLiteral("Unassigned"));
    }

    void presentationUpdatesTheDueAndAssigneeTexts()
    {
        TaskLayoutRowModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QUuid adaID = QUuid::createUuidV5(workspaceID, QStringLiteral("ada"));
        Task task = makeTask(QStringLiteral("Ship"));
        task.assigneeID = adaID;
        task.dueDate = Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 10), QTime(23, 30), QTimeZone::utc()));
        model.setTasks({ task });
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

        model.setPresentation({ { adaID,
                                  UserProfile(adaID, QStringLiteral("Ada"), QStringLiteral("@ada"), {}, {},
                                      QStringLiteral("person"), {}, true) } },
            QTimeZone("Asia/Tokyo"), QLocale(QStringLiteral("en_US")));

        QCOMPARE(changes.size(), 1);
        QCOMPARE(model.data(model.index(0), TaskLayoutRowModel::assigneeNameRole).toString(), QStringLiteral("Ada"));
        QCOMPARE(
            model.data(model.index(0), TaskLayoutRowModel::dueTextRole).toString(), QStringLiteral("Mar 11, 2026"));
    }
};

KAVLO_TEST(TaskLayoutRowModelTest)

} // namespace TaskLayoutRowModelSuite
#include "TaskLayoutRowModelTest.moc"
