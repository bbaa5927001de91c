/*
 * Checks the flat task list model, used either for all tasks or as a lane that keeps only one
 * status. Every test feeds whole lists through setTasks() and then looks at what the model
 * announced: changed rows, insertions, removals, moves, one new layout or a reset. Tasks are
 * matched by id, which the fixture derives from the title, so lists built separately still share
 * tasks. Other tests cover the texts behind the roles, which also depend on the members, time
 * zone, locale and projects given, and the lookup of a row from an id.
 */
#include "KavloFeatures/Tasks/View/TaskLayoutRowModel.h"

#include "KavloCore/Foundation/Uuid.h"
#include "tests/support/KavloTest.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace TaskLayoutRowModelSuite {

using namespace kavlo;

namespace {

const QUuid workspaceID = QUuid::fromString(QStringLiteral("{5e2f0c11-0000-4000-8000-000000000001}"));

// The same title always gives the same id, so two calls with "A" stand for one task and "X" for
// another. The workspace id doubles as the project id. The urgent priority and the 2 attachments
// are read back in the test of the delegates' roles.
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
        // Set up after the first fill, so that filling the model is not counted.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

        // Only the title field changes. The id was fixed when the task was made, so the model
        // meets the same task with new text and not a replacement.
        tasks[1].title = QStringLiteral("B, renamed");
        model.setTasks(tasks);

        QCOMPARE(resets.size(), 0);
        QCOMPARE(changes.size(), 1);
        // Arguments 0 and 1 are the first and last index of the changed range. Both being row 1
        // means that A and C were left out.
        QCOMPARE(changes.front().at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(changes.front().at(1).value<QModelIndex>().row(), 1);
        QCOMPARE(
            titles(model), (QStringList { QStringLiteral("A"), QStringLiteral("B, renamed"), QStringLiteral("C") }));

        model.setTasks(tasks); // nothing changed: nothing is announced
        // The spy still holds the change from the rename, so a count of 1 means that the second
        // call added none.
        QCOMPARE(changes.size(), 1);
    }

    void anotherList_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("next");
        // These five columns are the expected signal counts, and each data row ends with them in
        // this order: resets, insertions, removals, moves, layouts.
        QTest::addColumn<int>("resets");
        QTest::addColumn<int>("insertions");
        QTest::addColumn<int>("removals");
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("layouts");

        // names(3) gives N0, N1 and N2, none of which is a title in abc, so these lists share
        // tasks only where a row adds one on purpose.
        const auto names = [](int count) {
            QStringList titles;
            for (int number = 0; number < count; ++number)
                titles.append(QStringLiteral("N%1").arg(number));
            return titles;
        };
        const QStringList abc { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") };
        // One row out of place moves alone; the rows around it stay.
        QTest::newRow("reordered") << abc
                                   << QStringList { QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B") } << 0
                                   << 0 << 0 << 1 << 0;
        // A goes from the top to the bottom while B and C keep their order, so one move is enough,
        // just as when C goes up.
        QTest::newRow("one moved down") << abc
                                        << QStringList { QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A") }
                                        << 0 << 0 << 0 << 1 << 0;
        // X and Y stand apart, so they are two runs of new rows and two insertions, with no
        // removal.
        QTest::newRow("added in the middle and at the end")
            << abc
            << QStringList { QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("B"), QStringLiteral("C"),
                   QStringLiteral("Y") }
            << 0 << 2 << 0 << 0 << 0;
        QTest::newRow("removed") << abc << QStringList { QStringLiteral("A"), QStringLiteral("C") } << 0 << 0 << 1 << 0
                                 << 0;
        // X has another id than B, so this is one row removed and one inserted, not a changed row.
        QTest::newRow("one replaced by another")
            << abc << QStringList { QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("C") } << 0 << 1 << 1 << 0
            << 0;
        // Emptying the list is announced as a reset, not as the removal of three rows.
        QTest::newRow("emptied") << abc << QStringList() << 1 << 0 << 0 << 0 << 0;
        // Forty new rows in one run, two gone in another: two row changes, not a new list.
        QTest::newRow("mostly new") << abc << (QStringList { QStringLiteral("A") } + names(40)) << 0 << 1 << 1 << 0
                                    << 0;
        // No task is in both lists, so there is no row to keep and the model resets.
        QTest::newRow("nothing in common") << abc << names(3) << 1 << 0 << 0 << 0 << 0;
        // Every row out of place: one reordering that keeps the delegates.
        QStringList reversed = names(40);
        std::reverse(reversed.begin(), reversed.end());
        // In a reversed list no two rows keep their order, so moving rows singly would take 39
        // moves for 40 rows. One layout change is expected instead.
        QTest::newRow("reversed") << names(40) << reversed << 0 << 0 << 0 << 0 << 1;
        // A new row after every other one: another list rather than an edit of this one.
        QStringList scattered;
        // Gives N0, N0x, N1, N1x and so on, 160 rows with 80 separate runs of one new row. All the
        // old tasks are still there in order, yet so many runs are expected to end in one reset.
        for (const QString &name : names(80))
            scattered << name << name + QStringLiteral("x");
        QTest::newRow("scattered through the list") << names(80) << scattered << 1 << 0 << 0 << 0 << 0;
    }

    void anotherList()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, next);
        QFETCH(int, resets);
        QFETCH(int, insertions);
        QFETCH(int, removals);
        QFETCH(int, moves);
        QFETCH(int, layouts);
        TaskLayoutRowModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The old and the new list are built by separate calls. They share tasks only through the
        // ids that equal titles give.
        QList<Task> shown;
        for (const QString &title : before)
            shown.append(makeTask(title));
        model.setTasks(shown);
        QSignalSpy resetSpy(&model, &QAbstractItemModel::modelReset);
        QSignalSpy insertSpy(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removeSpy(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moveSpy(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy layoutSpy(&model, &QAbstractItemModel::layoutChanged);

        QList<Task> tasks;
        for (const QString &title : next)
            tasks.append(makeTask(title));
        model.setTasks(tasks);

        // All five counts are checked in each case, so a change announced in the right way plus
        // one signal too many also fails.
        QCOMPARE(resetSpy.size(), resets);
        QCOMPARE(insertSpy.size(), insertions);
        QCOMPARE(removeSpy.size(), removals);
        QCOMPARE(moveSpy.size(), moves);
        QCOMPARE(layoutSpy.size(), layouts);
        QCOMPARE(titles(model), next);
        // Looks up each task's row after the change, since an insertion, move or removal shifts
        // the rows below it and a stale lookup would show here. An id that was never given answers
        // -1.
        for (int row = 0; row < next.size(); ++row)
            QCOMPARE(model.rowOf(tasks.at(row).id()), row);
        QCOMPARE(model.rowOf(QUuid::createUuidV5(workspaceID, QStringLiteral("gone"))), -1);
    }

    // A row redraws what changed of what it shows, and nothing for a change it does not show.
    void aRowRedrawsOnlyWhatItShows_data()
    {
        QTest::addColumn<QString>("field");
        // The roles are compared as a list, so their order matters too. An empty list means that
        // no dataChanged is expected at all.
        QTest::addColumn<QList<int>>("roles");
        using M = TaskLayoutRowModel;
        // The title is also the display text, so both roles are announced together.
        QTest::newRow("title") << QStringLiteral("title") << QList<int> { Qt::DisplayRole, M::titleRole };
        QTest::newRow("detail") << QStringLiteral("detail") << QList<int> { M::detailRole, M::spokenDescriptionRole };
        QTest::newRow("priority") << QStringLiteral("priority")
                                  << QList<int> { M::priorityTitleRole, M::spokenDescriptionRole };
        QTest::newRow("attachments") << QStringLiteral("attachments")
                                     << QList<int> { M::attachmentCountRole, M::spokenDescriptionRole };
        // The due date feeds three texts: its own, the spoken description and the trailing one.
        // Moving it by 24 hours changes the day and so all three.
        QTest::newRow("due on another day")
            << QStringLiteral("due day") << QList<int> { M::dueTextRole, M::spokenDescriptionRole, M::trailingRole };
        // The texts show the day without the hour, so a later hour on the same day leaves them
        // equal and announces nothing.
        QTest::newRow("due later the same day") << QStringLiteral("due hour") << QList<int>();
        QTest::newRow("assigned to another member")
            << QStringLiteral("assignee") << QList<int> { M::assigneeNameRole, M::spokenDescriptionRole };
        QTest::newRow("assigned to someone not listed") << QStringLiteral("stranger") << QList<int>();
        // Only the meta text names the project; the spoken description is not expected to change
        // with it.
        QTest::newRow("another project") << QStringLiteral("project") << QList<int> { M::metaRole };
        QTest::newRow("a project not loaded") << QStringLiteral("unknown project") << QList<int>();
        QTest::newRow("a subtask") << QStringLiteral("subtask") << QList<int>();
        QTest::newRow("the update time") << QStringLiteral("updated") << QList<int>();
        QTest::newRow("the source") << QStringLiteral("source") << QList<int>();
    }
    void aRowRedrawsOnlyWhatItShows()
    {
        QFETCH(QString, field);
        QFETCH(QList<int>, roles);
        const QUuid ada = QUuid::createUuidV5(workspaceID, QStringLiteral("ada"));
        const QUuid ben = QUuid::createUuidV5(workspaceID, QStringLiteral("ben"));
        const QUuid other = QUuid::createUuidV5(workspaceID, QStringLiteral("other project"));
        const auto member = [](const QUuid &id, const QString &name) {
            return UserProfile(id, name, QString(), {}, {}, QStringLiteral("person"), {}, true);
        };
        TaskLayoutRowModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Both members are listed so that going from Ada to Ben changes the name shown. The UTC
        // zone keeps the day the row shows equal to the day the due date is written in.
        model.setPresentation(
            { { ada, member(ada, QStringLiteral("Ada")) }, { ben, member(ben, QStringLiteral("Ben")) } },
            QTimeZone::utc(), QLocale(QStringLiteral("en_US")));
        // makeTask() uses the workspace id as project id, so every task starts out in Launch, and
        // other is a second listed project to move to.
        model.setProjects({ Project(workspaceID, workspaceID, QStringLiteral("Launch"), {}, {}),
            Project(other, workspaceID, QStringLiteral("Research"), {}, {}) });
        QList<Task> tasks { makeTask(QStringLiteral("A")), makeTask(QStringLiteral("B")) };
        // Written through the list each time: it is shared with the model's once given.
        tasks[1].assigneeID = ada;
        // Starting at 9:00 leaves room for the cases below: 8 hours more is 17:00 on the same day,
        // while 24 hours more is the 11th.
        tasks[1].dueDate = Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 10), QTime(9, 0), QTimeZone::utc()));
        model.setTasks(tasks);
        // Created once the members, projects and tasks are in place, so that only the edit of the
        // chosen field is counted.
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

        if (field == QStringLiteral("title"))
            tasks[1].title = QStringLiteral("B, renamed");
        else if (field == QStringLiteral("detail"))
            tasks[1].detail = QStringLiteral("More to say");
        else if (field == QStringLiteral("priority"))
            tasks[1].priority = TaskPriority::low;
        else if (field == QStringLiteral("attachments"))
            tasks[1].attachmentCount = 3;
        else if (field == QStringLiteral("due day"))
            tasks[1].dueDate = *tasks[1].dueDate + std::chrono::hours(24);
        else if (field == QStringLiteral("due hour"))
            tasks[1].dueDate = *tasks[1].dueDate + std::chrono::hours(8);
        else if (field == QStringLiteral("assignee"))
            tasks[1].assigneeID = ben;
        else if (field == QStringLiteral("stranger")) {
            // Goes from Ada to no assignee first. That step changes the name shown and so
            // announces a change, which is cleared. What is left to check is the step from nobody
            // to an unlisted member.
            tasks[1].assigneeID.reset();
            model.setTasks(tasks); // "Unassigned" either way
            changes.clear();
            tasks[1].assigneeID = QUuid::createUuidV5(workspaceID, QStringLiteral("stranger"));
        } else if (field == QStringLiteral("project"))
            tasks[1].projectID = other;
        else if (field == QStringLiteral("unknown project")) {
            // Leaves Launch for an unknown project first and clears the change this announces, so
            // that only the step between two unknown projects is counted.
            tasks[1].projectID = QUuid::createUuidV5(workspaceID, QStringLiteral("gone"));
            model.setTasks(tasks); // "Project" either way
            changes.clear();
            tasks[1].projectID = QUuid::createUuidV5(workspaceID, QStringLiteral("also gone"));
        } else if (field == QStringLiteral("subtask"))
            tasks[1].subtasks.append(TaskSubtask(QUuid::createUuid(), QStringLiteral("Step"), false));
        else if (field == QStringLiteral("updated"))
            tasks[1].updatedAt = tasks[1].updatedAt + std::chrono::hours(1);
        else
            tasks[1].sourceConversationID = QUuid::createUuid();
        // The one update that counts in every case. Each branch above has changed row 1 only, so
        // row 0 must not appear in the announced range.
        model.setTasks(tasks);

        if (roles.isEmpty()) {
            QCOMPARE(changes.size(), 0);
        } else {
            QCOMPARE(changes.size(), 1);
            QCOMPARE(changes.front().at(0).value<QModelIndex>().row(), 1);
            QCOMPARE(changes.front().at(1).value<QModelIndex>().row(), 1);
            // Argument 2 is the list of changed roles. In Qt an empty list there means that every
            // role may have changed, so comparing the exact list also rules out an announcement
            // that redraws everything.
            QCOMPARE(changes.front().at(2).value<QList<int>>(), roles);
        }
        // Whatever was redrawn, every row reads the task as it is now.
        QCOMPARE(model.data(model.index(1), TaskLayoutRowModel::titleRole).toString(), tasks.at(1).title);
        // Compares the whole task, so a change that was not announced, such as a new subtask or
        // update time, must still have been stored.
        QCOMPARE(model.tasks().at(1), tasks.at(1));
    }

    void aLaneHoldsItsStatusInModelOrder()
    {
        // Given a status, the model takes the full task list but shows only the tasks with that
        // status.
        TaskLayoutRowModel lane(TaskStatus::review);
        QAbstractItemModelTester tester(&lane, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<Task> tasks { makeTask(QStringLiteral("A"), TaskStatus::review), makeTask(QStringLiteral("B")),
            makeTask(QStringLiteral("C"), TaskStatus::review) };
        lane.setTasks(tasks);
        QCOMPARE(titles(lane), (QStringList { QStringLiteral("A"), QStringLiteral("C") }));

        // A change to a task of another lane announces nothing here.
        QSignalSpy changes(&lane, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&lane, &QAbstractItemModel::modelReset);
        // B is given to the lane with each update but has no row there, so its new title must stay
        // silent.
        tasks[1].title = QStringLiteral("B, renamed");
        lane.setTasks(tasks);
        QCOMPARE(changes.size() + resets.size(), 0);

        // A task that moves into the lane is inserted as one row, in model order.
        QSignalSpy insertions(&lane, &QAbstractItemModel::rowsInserted);
        // B now passes the filter and belongs between A and C, because its place follows the list
        // given and not the time of arrival.
        tasks[1].status = TaskStatus::review;
        lane.setTasks(tasks);
        // The insertion spy was created just before this step, while the reset spy has been
        // counting since the earlier rename.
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
        // C is third in the list given but row 1 in the lane, because B is left out. A result of 2
        // would be a place in the full list.
        const QUuid c = makeTask(QStringLiteral("C")).id();
        QTest::newRow("upper-case") << uppercaseUUIDString(c) << 1;
        QTest::newRow("lower-case") << lowercaseUUIDString(c) << 1;
        QTest::newRow("the first row") << uppercaseUUIDString(makeTask(QStringLiteral("A")).id()) << 0;
        QTest::newRow("a task of another lane") << uppercaseUUIDString(makeTask(QStringLiteral("B")).id()) << -1;
        QTest::newRow("a task the model does not hold")
            << uppercaseUUIDString(makeTask(QStringLiteral("gone")).id()) << -1;
        // QUuid::toString() puts braces around the id by default. Only the bare form is accepted,
        // so the right id in braces still finds no row.
        QTest::newRow("braces") << c.toString() << -1;
        QTest::newRow("not an id") << QStringLiteral("C") << -1;
        QTest::newRow("empty") << QString() << -1;
    }
    void theRowOfATaskFromItsIdText()
    {
        QFETCH(QString, taskID);
        QFETCH(int, row);
        // Built after the data rows were made, from new tasks. The ids match because they come
        // from the titles.
        TaskLayoutRowModel lane(TaskStatus::review);
        lane.setTasks({ makeTask(QStringLiteral("A"), TaskStatus::review), makeTask(QStringLiteral("B")),
            makeTask(QStringLiteral("C"), TaskStatus::review) });
        QCOMPARE(lane.rowOfTask(taskID), row);
    }

    void rolesForTheDelegates()
    {
        // No presentation or projects are set here, so the texts come from the model's state as
        // constructed.
        TaskLayoutRowModel model;
        Task task = makeTask(QStringLiteral("Ship"), TaskStatus::inProgress);
        task.detail = QStringLiteral("<b>not markup</b>");
        model.setTasks({ task });
        const QModelIndex index = model.index(0);
        // The roles are looked up by name, so renaming one that delegates bind to makes this test
        // fail.
        const QHash<int, QByteArray> names = model.roleNames();

        // The id is given as lower-case text without braces, one of the forms rowOfTask() accepts.
        QCOMPARE(model.data(index, names.key("taskId")).toString(), task.id().toString(QUuid::WithoutBraces));
        // The markup in the detail comes back character for character; the model neither strips
        // nor escapes it.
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
        // 23:30 UTC on March 10 is 8:30 on March 11 in Tokyo, nine hours ahead, so the day shown
        // depends on the time zone given below.
        task.dueDate = Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 10), QTime(23, 30), QTimeZone::utc()));
        model.setTasks({ task });
        // The task is already in the model, so what is counted is the effect of the presentation
        // alone.
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

        model.setPresentation({ { adaID,
                                  UserProfile(adaID, QStringLiteral("Ada"), QStringLiteral("@ada"), {}, {},
                                      QStringLiteral("person"), {}, true) } },
            QTimeZone("Asia/Tokyo"), QLocale(QStringLiteral("en_US")));

        // The new name and the new day arrive in one announcement, although members, zone and
        // locale are all set in that call and setTasks() is not called again.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(model.data(model.index(0), TaskLayoutRowModel::assigneeNameRole).toString(), QStringLiteral("Ada"));
        QCOMPARE(
            model.data(model.index(0), TaskLayoutRowModel::dueTextRole).toString(), QStringLiteral("Mar 11, 2026"));
    }
};

KAVLO_TEST(TaskLayoutRowModelTest)

} // namespace TaskLayoutRowModelSuite
#include "TaskLayoutRowModelTest.moc"
