/*
 * Qt Test cases that drive a TasksController through a fixture whose host and repository are
 * fakes. A typical case opens an editor or installs tasks, starts an action, runs the pending
 * turns so that the request reaches the fake repository, then answers or fails it by hand.
 * Afterwards it checks the list, selection, editor state and toast. The turns must run before a
 * test touches the pending request, because the controller sends it from a later turn. The last
 * cases leave requests aside and check the order of the list, its indexes and its change log after
 * local edits.
 */
#include "KavloData/Supabase/Support/SupabaseOrderings.h"
#include "KavloFeatures/Tasks/Model/TaskRules.h"
#include "tests/KavloFeatures/Tasks/Model/TaskFakes.h"
#include "tests/support/KavloTest.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace TaskSaveSuite {

using namespace kavlo;
using namespace kavlo::tasktest;
using namespace std::chrono_literals;

namespace {

// A fixed base plus n days of 86,400,000,000 microseconds, so times compare the same on each run.
// For example, day(2) is 172,800,000,000 microseconds after day(0), and a larger n is a later
// time.
Timestamp day(int n)
{
    return Timestamp::fromMicrosecondsSinceEpoch(1'750'000'000'000'000 + qint64(n) * 86'400'000'000);
}

// Stands in for the row the backend returns after a create: a new id, with the draft's fields
// copied over. The title is passed separately so that a test can make it differ from the one sent
// and see which of the two the controller shows.
Task stored(const TaskDraft &draft, const QString &title)
{
    return Task(QUuid::createUuid(), draft.workspaceID, draft.projectID, std::nullopt, title, draft.detail,
        draft.status, draft.priority, draft.assigneeID, draft.dueDate, 0, day(0), draft.sourceConversationID,
        draft.sourceMessageID, draft.subtasks);
}

} // namespace

// Qt Test runs the private slots, and a slot named with _data supplies the rows for the slot of
// the same name without it. Each test builds its own TaskFixture, so no state passes between tests
// or rows. Q_OBJECT in a .cpp file needs the generated .moc included below the class.
class TaskSaveTest : public QObject {
    Q_OBJECT

private slots:
    void savingANewTaskSelectsItOnTheTasksScreen()
    {
        TaskFixture f;
        f.controller.installProjects({ f.makeProject(QStringLiteral("Alpha"), f.projectID) });
        f.controller.presentNewTaskEditorSheet();
        f.settleCatalogReloads();
        // The test sets no project on this draft, so the save relies on the sheet having filled
        // one in from the installed list. Without a project the save would stop at "Select a
        // project to continue." and no draft would be recorded.
        TaskEditorDraft draft = f.controller.taskEditorDraft();
        draft.title = QStringLiteral("  Ship it \n");
        draft.detail = QStringLiteral(" details ");
        const QUuid kept = QUuid::createUuid();
        // One subtask is blank and must be dropped. The other must be trimmed to "QA" while
        // keeping its id and its done flag.
        draft.subtasks
            = { { QUuid::createUuid(), QStringLiteral("   "), false }, { kept, QStringLiteral(" QA "), true } };
        f.controller.setTaskEditorDraft(draft);
        f.controller.saveTaskEditorChanges();
        // The saving flag is up as soon as the call returns, before the request has gone out. The
        // next line runs the turn that sends it; createDrafts.front() needs that, as it may not be
        // called on an empty list.
        QVERIFY(f.controller.isSavingTaskEditor());
        runPendingTurns();
        const TaskDraft sent = f.host.repository->createDrafts.front();
        QCOMPARE(sent.title, QStringLiteral("Ship it"));
        QCOMPARE(sent.detail, QStringLiteral("details"));
        QCOMPARE(sent.subtasks, QList<TaskSubtask> { TaskSubtask(kept, QStringLiteral("QA"), true) });

        // The stored title differs from the sent one, so the checks below show that the list and
        // the toast use the backend's answer, not the draft.
        const Task created = stored(sent, QStringLiteral("Ship it (stored)"));
        // The spy has to exist before the answer, since it records just the signals emitted after
        // it is made.
        QSignalSpy listChanges(&f.controller, &TasksController::tasksChanged);
        // No turn is run after this, so the controller must have applied the result by the time
        // answer() returns.
        f.host.repository->created.next()->answer(created);
        QCOMPARE(f.controller.tasks(), QList<Task> { created });
        QVERIFY(f.host.onTasksScreen);
        QCOMPARE(f.controller.selectedTaskID(), created.id());
        QVERIFY(!f.controller.taskEditorContext());
        QVERIFY(!f.controller.isTaskEditorSheetPresented());
        QVERIFY(!f.controller.isSavingTaskEditor());
        QCOMPARE(f.host.currentToast,
            ToastState::after(QStringLiteral("Task saved"), QStringLiteral("Ship it (stored)"),
                QStringLiteral("checkmark.circle"), 3s));
        // The chat's rows that name a task learn of the stored one from the list's change.
        QVERIFY(!listChanges.isEmpty());
        // Made, it is opened there for the user, wherever the editor was opened over; an edit saved is not.
        QCOMPARE(f.host.tasksOpened, 1);
        f.controller.presentTaskEditorSheet(created.id());
        TaskEditorDraft edit = f.controller.taskEditorDraft();
        edit.title = QStringLiteral("Ship it again");
        f.controller.setTaskEditorDraft(edit);
        f.controller.saveTaskEditorChanges();
        runPendingTurns();
        // The fake sends back the very task the controller submitted, so the new title reaches the
        // list by way of the answer.
        f.host.repository->updated.next()->answer(f.host.repository->updates.back());
        QCOMPARE(f.controller.task(created.id())->title, QStringLiteral("Ship it again"));
        QCOMPARE(f.host.tasksOpened, 1);
    }

    // Each row breaks one rule and satisfies the other, so the message shows which check stopped
    // the save. The first title is only whitespace, which must count as empty.
    void validationBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("hasProject");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank title") << " \n " << true << "Enter a task title to continue.";
        QTest::newRow("no project") << "Ship" << false << "Select a project to continue.";
    }

    void validationBeforeAnyRequest()
    {
        QFETCH(QString, title);
        QFETCH(bool, hasProject);
        QFETCH(QString, message);
        TaskFixture f;
        f.controller.presentNewTaskEditorSheet();
        TaskEditorDraft draft = f.controller.taskEditorDraft();
        draft.title = title;
        // Without this the draft keeps the project it opened with. No projects are installed in
        // this test, so there is none to fill in.
        if (hasProject)
            draft.projectID = f.projectID;
        f.controller.setTaskEditorDraft(draft);
        f.controller.saveTaskEditorChanges();
        // A request would go out in a later turn. If the turns were not run, the empty
        // createDrafts below would prove nothing.
        runPendingTurns();
        QCOMPARE(f.controller.taskEditorErrorMessage(), message);
        QVERIFY(!f.controller.isSavingTaskEditor());
        QVERIFY(f.host.repository->createDrafts.isEmpty());
    }

    // The save looks the task up when its job runs, not when the button is pressed. A task that
    // has gone by then ends in a message and a lowered saving flag, with no update sent.
    void editingATaskRemovedMeanwhileSaysSo()
    {
        TaskFixture f;
        const Task task = f.makeTask(QStringLiteral("A"));
        f.controller.installTasks({ task });
        f.controller.presentTaskEditorSheet(task.id());
        f.controller.saveTaskEditorChanges();
        // A live event removes the task before the save's job runs.
        f.controller.removeTaskLocally(task.id());
        runPendingTurns();
        QCOMPARE(f.controller.taskEditorErrorMessage(), QStringLiteral("Select a task to continue."));
        QVERIFY(!f.controller.isSavingTaskEditor());
        QVERIFY(f.host.repository->updates.isEmpty());
    }

    // The outcome depends on the editor's mode and on what the reloaded catalog holds. A new task
    // moves to a remaining project, or is asked to pick one if none is left. An existing task is
    // not moved even though Beta is there; the user must choose.
    void refusedForADeletedProject_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<bool>("othersLeft");
        QTest::addColumn<QString>("message");
        QTest::newRow("new task, another project left")
            << true << true << "The selected project was deleted. Switched to Beta. Review and save again.";
        QTest::newRow("new task, none left")
            << true << false << "The selected project was deleted. Select a project from this workspace.";
        QTest::newRow("existing task")
            << false << true << "This task references a deleted project. Select a valid project, then save again.";
    }

    // The backend refuses the save, the controller reloads the projects, and only then does it
    // choose its message. The test therefore answers two requests in order: the save first, then
    // the project list.
    void refusedForADeletedProject()
    {
        QFETCH(bool, create);
        QFETCH(bool, othersLeft);
        QFETCH(QString, message);
        TaskFixture f;
        const Project gone = f.makeProject(QStringLiteral("Alpha"), f.projectID);
        const Project beta = f.makeProject(QStringLiteral("Beta"));
        const Task task = f.makeTask(QStringLiteral("A"));
        f.controller.installTasks({ task });
        f.controller.installProjects({ gone, beta });
        f.settleSupplementalLoad();
        if (create)
            f.controller.presentNewTaskEditorSheet();
        else
            f.controller.presentTaskEditorSheet(task.id());
        f.settleCatalogReloads();
        // The new task has no title yet, and a blank one would be stopped before any request is
        // made.
        f.controller.setTaskEditorTitle(QStringLiteral("Ship"));
        // Both modes must start out on the project that is about to vanish, or the refusal would
        // not concern a deleted project.
        QCOMPARE(f.controller.taskEditorDraft().projectID, gone.id());
        f.controller.saveTaskEditorChanges();
        runPendingTurns();
        // The refusal is recognised by its text. Odd case and outer spaces are used here to show
        // that the match ignores both.
        const auto refusal = failure(QStringLiteral("  SELECT A PROJECT TO CONTINUE. "));
        if (create)
            f.host.repository->created.next()->fail(refusal);
        else
            f.host.repository->updated.next()->fail(refusal);
        QVERIFY(!f.controller.taskEditorErrorMessage()); // the catalog reload comes first
        // Alpha is missing from either answer, which is how the controller learns that it was
        // deleted. With Beta listed, a new task's draft switches to it; with an empty list there
        // is nothing to switch to.
        f.host.repository->projectLists.next()->answer(othersLeft ? QList<Project> { beta } : QList<Project> {});
        QCOMPARE(f.controller.taskEditorErrorMessage(), message);
        QVERIFY(!f.controller.isSavingTaskEditor());
        QVERIFY(f.controller.taskEditorContext()); // the user reviews and saves again
    }

    // A failure that arrives for a workspace the user has left must not show its error in the one
    // now open, neither in the editor nor as a toast.
    void aSaveAnsweredAfterASwitchChangesNothing()
    {
        TaskFixture f;
        f.controller.presentNewTaskEditorSheet();
        TaskEditorDraft draft = f.controller.taskEditorDraft();
        draft.title = QStringLiteral("Ship");
        draft.projectID = f.projectID;
        f.controller.setTaskEditorDraft(draft);
        f.controller.saveTaskEditorChanges();
        runPendingTurns();
        // The switch comes after the request was sent and before it is answered. Made earlier, it
        // would test a different path.
        f.host.selectedWorkspace = QUuid::createUuid();
        f.host.repository->created.next()->fail(failure(QStringLiteral("late")));
        QVERIFY(!f.controller.taskEditorErrorMessage());
        QVERIFY(!f.host.currentToast);
        QVERIFY(f.controller.isSavingTaskEditor()); // left to the workspace reset
    }

    // The first row uses an owner, who may delete, so the refusal can only come from the task
    // being unknown. The second uses a loaded task, so it can only come from the permission rule.
    void deleteGuards_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("message");
        QTest::newRow("not loaded") << false << int(WorkspaceRole::owner) << "Select a task to continue.";
        QTest::newRow("member, someone else's task")
            << true << int(WorkspaceRole::member)
            << "Only the task creator or workspace owners/admins can delete tasks.";
    }

    void deleteGuards()
    {
        QFETCH(bool, known);
        QFETCH(int, role);
        QFETCH(QString, message);
        TaskFixture f;
        f.host.role = WorkspaceRole(role);
        // The last argument is a random id for the creator, so the current user is not the one who
        // made the task and a plain member has no right to delete it.
        const Task task = f.makeTask(QStringLiteral("A"), std::nullopt, TaskStatus::todo, QUuid::createUuid());
        f.controller.installTasks({ task });
        f.controller.deleteTask(known ? task.id() : QUuid::createUuid());
        runPendingTurns();
        QCOMPARE(f.controller.taskEditorErrorMessage(), message);
        QVERIFY(!f.controller.isDeletingTask());
        QVERIFY(f.host.repository->deletions.isEmpty());
    }

    // Three deletions in a row: one that leaves a neighbour to select, one the backend refuses,
    // and one that empties the list. They share a fixture because each starts from the state the
    // last one left.
    void deletingTheSelectedAndEditedTask()
    {
        TaskFixture f;
        const Task first = f.makeTask(QStringLiteral("First"), day(1));
        const Task second = f.makeTask(QStringLiteral("Second"), day(2));
        f.controller.installTasks({ first, second });
        f.settleSupplementalLoad();
        f.controller.beginInspectorTaskEditor(first.id());
        f.controller.deleteTask(first.id());
        QVERIFY(f.controller.isDeletingTask());
        runPendingTurns();
        f.host.repository->deleted.next()->answer(Done {});
        QCOMPARE(f.controller.tasks(), QList<Task> { second });
        // The selection moves to the remaining task instead of staying on an id that is no longer
        // listed. The editor was open on the deleted task, so it closes too.
        QCOMPARE(f.controller.selectedTaskID(), second.id());
        QVERIFY(!f.controller.taskEditorContext());
        QVERIFY(!f.controller.isDeletingTask());
        QCOMPARE(f.host.currentToast,
            ToastState::after(QStringLiteral("Task deleted"), QStringLiteral("First"), QStringLiteral("trash"), 3s));

        f.settleSupplementalLoad();
        f.controller.deleteTask(second.id());
        runPendingTurns();
        // A refused delete leaves the row in the list. The backend's text appears both as the
        // editor's error and in a toast, which stays for 8 seconds against 3 for a success.
        f.host.repository->deleted.next()->fail(failure(QStringLiteral("Not allowed.")));
        QCOMPARE(f.controller.tasks().size(), 1);
        QCOMPARE(f.controller.taskEditorErrorMessage(), QStringLiteral("Not allowed."));
        QCOMPARE(f.host.currentToast,
            ToastState::after(
                QStringLiteral("Task delete failed"), QStringLiteral("Not allowed."), QStringLiteral("trash"), 8s));

        f.controller.deleteTask(second.id());
        runPendingTurns();
        f.host.repository->deleted.next()->answer(Done {});
        QVERIFY(!f.controller.selectedTaskID()); // the last task went
    }

    // The rows cover the wrap-around as well as forward steps: review goes to done, and done goes
    // back to to do. The symbol belongs to the status reached, not the one left.
    void advancingCyclesThroughTheStatuses_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("to do") << int(TaskStatus::todo) << "A moved to In Progress."
                               << "arrow.trianglehead.2.clockwise.rotate.90";
        QTest::newRow("review") << int(TaskStatus::review) << "A moved to Done."
                                << "checkmark.circle.fill";
        QTest::newRow("done starts over") << int(TaskStatus::done) << "A moved to To Do."
                                          << "circle";
    }

    void advancingCyclesThroughTheStatuses()
    {
        QFETCH(int, from);
        QFETCH(QString, detail);
        QFETCH(QString, symbol);
        TaskFixture f;
        const Task task = f.makeTask(QStringLiteral("A"), std::nullopt, TaskStatus(from));
        f.controller.installTasks({ task });
        f.settleSupplementalLoad();
        // Nothing is selected by hand here, so this call relies on the installed task already
        // being the selected one.
        f.controller.advanceSelectedTask();
        f.controller.advanceTask(task.id()); // the list changes only when the backend answers
        runPendingTurns();
        QCOMPARE(f.host.repository->updates.size(), 2);
        // Both requests start from the same unchanged status and so ask for the same next one.
        // From review, both send done; if the first call had altered the list, the second would
        // have sent to do.
        QCOMPARE(f.host.repository->updates.at(0).status, f.host.repository->updates.at(1).status);
        f.host.repository->updated.next()->answer(f.host.repository->updates.at(0));
        QCOMPARE(f.host.currentToast, ToastState::after(QStringLiteral("Task updated"), detail, symbol, 3s));
        // The second request fails after the first succeeded. It reports its own failure but must
        // not undo the status already applied, which the last check confirms.
        f.host.repository->updated.next()->fail(failure(QStringLiteral("Offline.")));
        QCOMPARE(f.host.currentToast,
            ToastState::after(
                QStringLiteral("Task update failed"), QStringLiteral("Offline."), QStringLiteral("checklist"), 8s));
        QCOMPARE(f.controller.tasks().front().status, TaskRules::nextStatus(TaskStatus(from)));
    }

    // The answer carries a task of the old workspace, and putting it in the list would mix the two
    // workspaces. The list must hold just the task of B, while the toast is still shown.
    void anAdvanceAnsweredAfterASwitchStaysOutOfTheNewWorkspace()
    {
        TaskFixture f;
        const Task task = f.makeTask(QStringLiteral("From A"));
        f.controller.installTasks({ task });
        f.settleSupplementalLoad();
        f.controller.advanceTask(task.id());
        runPendingTurns();
        // Workspace B opens with its own tasks before the answer for A's task arrives.
        f.host.selectedWorkspace = QUuid::createUuid();
        const Task ofB(QUuid::createUuid(), *f.host.selectedWorkspace, QUuid::createUuid(), std::nullopt,
            QStringLiteral("From B"), {}, TaskStatus::todo, TaskPriority::low, std::nullopt, std::nullopt, 0, day(0),
            std::nullopt, std::nullopt, {});
        f.controller.installTasks({ ofB });
        f.host.repository->updated.next()->answer(f.host.repository->updates.front());
        QCOMPARE(f.controller.tasks(), QList<Task> { ofB });
        QCOMPARE(f.host.currentToast->title, QStringLiteral("Task updated")); // the toast still says it worked
    }

    // Views keep their scroll position and selection when rows are inserted, moved or removed one
    // by one, and lose them on a model reset. Each local change here must therefore reach the
    // model as its own row signal.
    void localChangesAreSingleRowOperations()
    {
        TaskFixture f;
        // The tester checks the model's consistency as its signals arrive and reports a breach as
        // a test failure. It is attached before the first install so that this is covered as well.
        QAbstractItemModelTester tester(
            f.controller.tasksModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const Task a = f.makeTask(QStringLiteral("a"), day(1));
        const Task b = f.makeTask(QStringLiteral("b"), day(2));
        const Task c = f.makeTask(QStringLiteral("c"), day(3));
        f.controller.installTasks({ a, b, c });
        QAbstractItemModel *model = f.controller.tasksModel();
        // The spies are made after the install, so their counts start at zero and cover only the
        // local changes below.
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy moved(model, &QAbstractItemModel::rowsMoved);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);

        const Task early = f.makeTask(QStringLiteral("early"), day(0));
        f.controller.upsertTaskLocally(early);
        QCOMPARE(inserted.size(), 1);
        // Argument 1 of rowsInserted is the first new row. Due on day 0, the task goes ahead of a,
        // b and c, which are due on days 1 to 3.
        QCOMPARE(inserted.front().at(1).toInt(), 0);

        Task later = a;
        later.dueDate = day(10);
        // Due on day 10, a goes from row 1 to the end, giving early, b, c, a. That is one move,
        // plus one dataChanged for the new content at row 3.
        f.controller.upsertTaskLocally(later);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(model->index(3, 0).data(TaskListModel::TitleRole), QVariant(QStringLiteral("a")));

        Task retitled = b;
        retitled.title = QStringLiteral("b2");
        // The due date is the same, so the row stays where it is: the move count remains 1 and
        // only dataChanged grows.
        f.controller.upsertTaskLocally(retitled);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(changed.size(), 2);

        // Removing c from the middle shifts the rows after it, and looking up b afterwards shows
        // that the index by id still finds the right task.
        f.controller.removeTaskLocally(c.id());
        QCOMPARE(removed.size(), 1);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(f.controller.task(b.id())->title, QStringLiteral("b2"));
    }

    // A long run of local changes, tasks put, changed, moved and removed, keeps the list in
    // presentation order, each change one row's (never a rebuilt list), the indexes as a full
    // rebuild of the list makes them, and the change log naming the tasks and source messages each
    // change touched. Due dates, update times and source messages repeat, so ties and several tasks
    // made from one message come up.
    void localChangesKeepTheOrderAndTheIndexesOneTaskAtATime()
    {
        TaskFixture f;
        QAbstractItemModelTester tester(
            f.controller.tasksModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QList<QUuid> messages { QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid() };
        QList<Task> pool;
        for (int i = 0; i < 24; ++i)
            pool.append(f.makeTask(QStringLiteral("task %1").arg(i)));
        // Only 8 of the 24 tasks start in the list, so the steps below insert new tasks as well as
        // change and remove listed ones. Installing keeps the given order, hence the sort that
        // follows.
        f.controller.installTasks(pool.mid(0, 8));
        f.controller.sortTasksForPresentation();
        (void)f.controller.takeTaskListChanges();
        QSignalSpy resets(f.controller.tasksModel(), &QAbstractItemModel::modelReset);
        // A fixed seed makes each run take the same 400 steps, so a failing step number can be
        // reproduced. The unsigned arithmetic wraps, and the low 8 bits are dropped because they
        // repeat in short cycles. The first draw gives seed 1,025,555,898, shifted to 4,006,077,
        // and modulo 24 that is 21: a task not yet listed, so step 0 inserts.
        quint32 seed = 7;
        const auto next = [&seed](quint32 bound) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % bound;
        };
        for (int step = 0; step < 400; ++step) {
            Task task = pool.at(next(pool.size()));
            // This copy is taken before the change, as the source message the task had until now
            // is needed for the check of the change log.
            const std::optional<Task> before = f.controller.task(task.id());
            const bool removing = before && next(5) == 0;
            if (removing) {
                f.controller.removeTaskLocally(task.id());
            } else {
                // A listed task is edited from its current version, not from the pool's first one.
                // The step number in the title below makes each upsert a real change even when the
                // other draws repeat.
                if (before)
                    task = *before;
                task.dueDate = next(4) == 0 ? std::nullopt : std::optional<Timestamp>(day(int(next(6))));
                task.updatedAt = day(int(next(3)));
                task.status = next(3) == 0 ? TaskStatus::done : TaskStatus::todo;
                task.title = QStringLiteral("task %1 (%2)").arg(task.id().toString().left(4)).arg(step);
                task.sourceMessageID = next(2) == 0 ? std::nullopt : std::optional<QUuid>(messages.at(next(3)));
                f.controller.upsertTaskLocally(task);
            }
            const QString at = QStringLiteral("step %1").arg(step);

            // Sorting a copy must change nothing, which is true only if the controller's list was
            // already in order.
            QList<Task> sorted = f.controller.tasks();
            sortTasks(sorted);
            QVERIFY2(sorted == f.controller.tasks(), qPrintable(at));
            QHash<QUuid, Task> byID;
            QHash<QUuid, Task> byMessage;
            for (const Task &listed : f.controller.tasks()) {
                byID.insert(listed.id(), listed);
                if (!listed.sourceMessageID)
                    continue;
                // When several tasks share a message, linksBefore decides which one the index
                // holds, so the expected result does not hang on the order of this loop alone.
                const auto current = byMessage.constFind(*listed.sourceMessageID);
                if (current == byMessage.cend() || TaskRules::linksBefore(listed, *current))
                    byMessage.insert(*listed.sourceMessageID, listed);
            }
            QVERIFY2(f.controller.tasksByID() == byID, qPrintable(at));
            QVERIFY2(f.controller.taskBySourceMessageIndex() == byMessage, qPrintable(at));

            // Taking the log also empties it, so each step sees just its own change. The
            // everything flag would mean a rebuilt list.
            const TasksController::TaskListChanges changes = f.controller.takeTaskListChanges();
            QVERIFY2(!changes.everything, qPrintable(at));
            if (!before && removing)
                continue;
            QCOMPARE(changes.taskIDs, QSet<QUuid> { task.id() });
            QSet<QUuid> touched;
            // A change touches the message a task had and the one it has now. Going from message X
            // to Y names both, keeping X names it once, and a removal names only the old one.
            for (const std::optional<QUuid> &message :
                { before ? before->sourceMessageID : std::nullopt, removing ? std::nullopt : task.sourceMessageID }) {
                if (message)
                    touched.insert(*message);
            }
            QVERIFY2(changes.sourceMessageIDs == touched, qPrintable(at));
        }
        QCOMPARE(resets.size(), 0);
        // Replacing the whole list is the opposite case: it sets the everything flag. It comes
        // after the reset count is checked, so it cannot affect that check.
        f.controller.installTasks(pool);
        QVERIFY(f.controller.takeTaskListChanges().everything);
    }

    // Dated tasks come before undated ones, and between equal due dates the newer update comes
    // first. The undated task has the latest update of all, day 9, which shows that the due date
    // weighs more.
    void presentationOrder()
    {
        TaskFixture f;
        Task undatedRecent = f.makeTask(QStringLiteral("undated recent"));
        undatedRecent.updatedAt = day(9);
        Task dueLateTie = f.makeTask(QStringLiteral("due, older update"), day(1));
        Task dueTieRecent = f.makeTask(QStringLiteral("due, newer update"), day(1));
        dueTieRecent.updatedAt = day(5);
        f.controller.installTasks({ undatedRecent, dueLateTie }); // kept in the backend's order
        QCOMPARE(f.controller.tasks().front().title, QStringLiteral("undated recent"));
        // The installed list was out of order, yet after this single upsert all three tasks are in
        // presentation order, not just the one added.
        f.controller.upsertTaskLocally(dueTieRecent);
        QStringList titles;
        for (const Task &task : f.controller.tasks())
            titles.append(task.title);
        QCOMPARE(titles,
            (QStringList { QStringLiteral("due, newer update"), QStringLiteral("due, older update"),
                QStringLiteral("undated recent") }));

        // Sorting a sorted list moves nothing.
        QSignalSpy moved(f.controller.tasksModel(), &QAbstractItemModel::rowsMoved);
        f.controller.sortTasksForPresentation();
        QCOMPARE(moved.size(), 0);
        // Installing again restores the unsorted order, so the next call shows the effect of
        // sorting on its own.
        f.controller.installTasks({ undatedRecent, dueLateTie });
        f.controller.sortTasksForPresentation();
        QCOMPARE(f.controller.tasks().front().title, QStringLiteral("due, older update"));
    }

    // The finished task is listed first and was updated on day 9, but the message must still lead
    // to the open one.
    void tasksMadeFromOneMessageLinkToTheOpenOne()
    {
        TaskFixture f;
        const QUuid messageID = QUuid::createUuid();
        Task done = f.makeTask(QStringLiteral("done"), std::nullopt, TaskStatus::done);
        done.sourceMessageID = messageID;
        done.updatedAt = day(9);
        Task open = f.makeTask(QStringLiteral("open"));
        open.sourceMessageID = messageID;
        f.controller.installTasks({ done, open });
        QCOMPARE(f.controller.taskBySourceMessageID(messageID)->title, QStringLiteral("open"));
        // This message has a fresh id of its own and names the finished task directly. Its link is
        // followed as given, so the preference for an open task does not apply.
        const Message linked(
            QUuid::createUuid(), QUuid(), QUuid(), {}, Timestamp(), 0, false, {}, done.id(), std::nullopt, {});
        QCOMPARE(f.controller.linkedTask(linked)->title, QStringLiteral("done"));
    }
};

KAVLO_TEST(TaskSaveTest)

} // namespace TaskSaveSuite
#include "TaskSaveTest.moc"
