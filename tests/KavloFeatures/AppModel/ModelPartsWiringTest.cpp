/*
 * Checks that the app model's parts for tasks, setup, administration and notifications follow what
 * the model loads, streams and clears. The tests bootstrap a harness into an open workspace, act
 * through a part, a reload or the shared store, and read the outcome back from the parts. Signal
 * counters and model testers are attached after bootstrap(), so the counts cover the change under
 * test and not the first load. A change made directly in harness.store plays another device's part
 * and reaches the model through its event stream, so the tests wait for it before they look.
 */
#include "KavloCore/Domain/ProjectDraft.h"
#include "KavloCore/Domain/TaskDraft.h"
#include "KavloCore/Foundation/Uuid.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/support/KavloTest.h"
#include "tests/support/SyncWait.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace ModelPartsWiringSuite {

using namespace kavlo;
using namespace kavlo::test;

namespace {

//! Counts the structural signals of a list model.
struct ListChanges {
    // A spy records from its construction on, so building this object sets the point from which
    // changes count.
    explicit ListChanges(QAbstractItemModel *model)
        : resets(model, &QAbstractItemModel::modelReset)
        , inserts(model, &QAbstractItemModel::rowsInserted)
        , removals(model, &QAbstractItemModel::rowsRemoved)
        , moves(model, &QAbstractItemModel::rowsMoved)
    {
    }

    // A spy is itself the list of the emissions it caught: size() is the count, and clear() starts
    // it again between two steps of one test.
    QSignalSpy resets;
    QSignalSpy inserts;
    QSignalSpy removals;
    QSignalSpy moves;
};

} // namespace

// The facade's wiring of the task, setup and administration parts: their own behaviour is tested
// with each part; here only what the model hands them and how their lists change on its installs.
class ModelPartsWiringTest : public QObject {
    Q_OBJECT

private slots:
    // The QML side knows the parts as plain QtObjects, so each property is looked up by name
    // through the meta-object, as in a screen. A part whose property is missing or unreadable
    // fails here even though the C++ calls work.
    void qmlReadsThePartsTheModelHandsOut()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(QByteArrayLiteral(R"qml(
            import QtQml
            QtObject {
                required property QtObject tasksController
                required property QtObject workspaceSetup
                required property QtObject workspaceAdministration
                required property QtObject unreadNotifications
                property int taskRows: tasksController.tasks.rowCount()
                property int openTasks: tasksController.openTaskCount
                property bool canJoin: workspaceSetup.canJoinWorkspace
                property int memberRows: workspaceAdministration.effectiveWorkspaceMembers.rowCount()
                property bool managesInvites: workspaceAdministration.canManageWorkspaceInvites
                property int unreadRows: unreadNotifications.rowCount()
            }
        )qml"),
            QUrl(QStringLiteral("memory:/Parts.qml")));
        // The engine may finish loading the imports on a later turn.
        QTRY_VERIFY2(!component.isLoading(), "the component never finished loading");
        // Stops on a QML error with its text. Creating the object from a component that is not
        // ready would give a null pointer and no reason.
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        // Required properties must have a value when the object is created, so the parts are
        // passed in here and not set afterwards. The caller owns the new object, and as the last
        // one declared it is destroyed before the component and the engine.
        std::unique_ptr<QObject> object(component.createWithInitialProperties(
            { { QStringLiteral("tasksController"), QVariant::fromValue<QObject *>(model.tasksController()) },
                { QStringLiteral("workspaceSetup"), QVariant::fromValue<QObject *>(model.workspaceSetup()) },
                { QStringLiteral("workspaceAdministration"),
                    QVariant::fromValue<QObject *>(model.workspaceAdministration()) },
                { QStringLiteral("unreadNotifications"),
                    QVariant::fromValue<QObject *>(model.workspaceNotifications()->unread()) } }));
        QVERIFY2(object, qPrintable(component.errorString()));
        // A binding that failed would read as 0, so the expected numbers that are not zero also
        // show that the lookup worked: 4 tasks, of which 3 count as open, 3 members and 2 unread
        // notifications.
        QCOMPARE(object->property("taskRows").toInt(), 4);
        QCOMPARE(object->property("openTasks").toInt(), 3);
        QCOMPARE(object->property("canJoin").toBool(), false); // no token typed
        QCOMPARE(object->property("memberRows").toInt(), 3);
        QCOMPARE(object->property("managesInvites").toBool(), true);
        QCOMPARE(object->property("unreadRows").toInt(), 2);
    }

    // A reload replaces the content of a list in one step. A view then rebuilds once and does not
    // follow a series of row changes.
    void anInstallResetsEachListOnce()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);
        // The testers check the rules of QAbstractItemModel as the signals arrive, so a reset that
        // leaves a model inconsistent fails the test even where the counts are right.
        QAbstractItemModelTester tasksTester(model.tasksController()->tasksModel());
        QAbstractItemModelTester projectsTester(model.tasksController()->projectsModel());
        ListChanges tasks(model.tasksController()->tasksModel());
        ListChanges projects(model.tasksController()->projectsModel());
        ListChanges members(model.workspaceAdministration()->effectiveWorkspaceMembersModel());

        // A reload of the open workspace shares every id with what is shown, and still installs.
        QVERIFY(syncWait(model.loadWorkspace(Seed::kavloWorkspaceID, false, false)));
        // Walked by pointer, because the spies inside cannot be copied into the list.
        for (const ListChanges *changes : { &tasks, &projects, &members }) {
            QCOMPARE(changes->resets.size(), 1);
            QCOMPARE(changes->inserts.size() + changes->removals.size() + changes->moves.size(), 0);
        }
        // The stored count is read from the repository, so the getter and the list model are both
        // held against the source and not merely against each other.
        const QList<Task> stored = syncWait(harness.tasks->tasks(Seed::kavloWorkspaceID));
        QCOMPARE(model.tasksController()->tasks().size(), stored.size());
        QCOMPARE(model.tasksController()->tasksModel()->rowCount(), int(stored.size()));
        QCOMPARE(model.tasksController()->projects().size(), 2);
        QCOMPARE(model.workspaceAdministration()->workspaceMembers().size(), 3);
        QVERIFY(model.workspaceAdministration()->membersByID().contains(Seed::tovhalID));
    }

    void aTaskArrivingFromTheStreamIsOneRowInsert()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        // Lets the work that bootstrap() left queued finish, so the row count and the spies start
        // from a settled list.
        runPendingTurns();
        const int before = model.tasksController()->tasksModel()->rowCount();
        QAbstractItemModelTester tester(model.tasksController()->tasksModel());
        ListChanges changes(model.tasksController()->tasksModel());
        QSignalSpy listChanged(model.tasksController(), &TasksController::tasksChanged);

        // The task is created in the store and not through the controller, so the event stream is
        // what has to bring it to the list.
        const Task created = harness.store->createTask(TaskDraft(Seed::kavloWorkspaceID,
            model.tasksController()->projects().first().id(), QStringLiteral("Check the installer"), QString(),
            std::nullopt, std::nullopt, TaskPriority::high, TaskStatus::todo, {}, std::nullopt, std::nullopt));
        QTRY_COMPARE(model.tasksController()->tasksModel()->rowCount(), before + 1);
        // One insert and no reset: a view keeps its place and its other rows when a task comes in.
        // With 4 rows before, the model goes to 5 by a single signal.
        QCOMPARE(changes.inserts.size(), 1);
        QCOMPARE(changes.resets.size(), 0);
        QVERIFY(!listChanged.isEmpty());
        QVERIFY(model.tasksController()->task(created.id()));
    }

    // Another device renames the open task (which logs an activity entry): the list shows the new
    // title and the panel reloads the task's activity without emptying it first.
    void aChangeOfTheOpenTaskReloadsItsDetails()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        TasksController &tasks = *model.tasksController();
        // A copy, edited further down and given to the store. The controller's own task keeps its
        // old title until the event comes back.
        Task open = model.tasksController()->tasks().first();
        model.tasksController()->selectTask(open.id());
        runPendingTurns();
        QCOMPARE(tasks.selectedTaskID(), std::optional<QUuid>(open.id()));
        // Taken after the turns have run, so the activity of the selected task is loaded and the
        // count is a true starting point.
        const qsizetype entriesBefore = tasks.selectedTaskActivityEntries().size();
        const int generationBefore = tasks.selectedTaskSupplementalLoadGeneration();

        open.title = QStringLiteral("Renamed on the phone");
        harness.store->update(open);
        // The expected count comes straight from the repository, limited to 50 entries. The
        // comparison below needs the task to have fewer than 50 before the rename, since a full
        // page could not grow by one.
        const qsizetype stored
            = syncWait(harness.tasks->taskActivityEntries(open.id(), Seed::kavloWorkspaceID, 50)).size();
        QCOMPARE(stored, entriesBefore + 1);
        QTRY_COMPARE(tasks.task(open.id())->title, QStringLiteral("Renamed on the phone"));
        // Asks for a higher generation and not for exactly one more, so the test does not depend
        // on how many reloads a change sets off.
        QVERIFY(tasks.selectedTaskSupplementalLoadGeneration() > generationBefore);
        QTRY_COMPARE(tasks.selectedTaskActivityEntries().size(), stored);
        QVERIFY(!tasks.isLoadingSelectedTaskActivity());

        // A change of another task leaves the open task's lists alone.
        const int generationAfter = tasks.selectedTaskSupplementalLoadGeneration();
        Task other = model.tasksController()->tasks().last();
        // Needs at least two tasks in the list. With a single one, first and last would be the
        // same task and the check below would test the wrong thing.
        QVERIFY(other.id() != open.id());
        other.title = QStringLiteral("Someone else's");
        harness.store->update(other);
        QTRY_COMPARE(tasks.task(other.id())->title, QStringLiteral("Someone else's"));
        // Compared after the other task's new title has arrived, so the event has been handled by
        // then and a reload it had started would already show in the generation.
        QCOMPARE(tasks.selectedTaskSupplementalLoadGeneration(), generationAfter);
    }

    // A task created elsewhere in a project made there too: the catalog is reloaded, so the
    // project appears beside the task.
    void aTaskInAProjectNotYetKnownReloadsTheProjects()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        QCOMPARE(model.tasksController()->projects().size(), 2);
        // Made in the store behind the model's back, so the catalog the model has loaded does not
        // hold this ID.
        const Project made = harness.store->createProject(
            Seed::kavloWorkspaceID, ProjectDraft(QStringLiteral("Launch"), QString(), QStringLiteral("ocean")));
        runPendingTurns();
        QCOMPARE(model.tasksController()->projects().size(), 2); // creating a project sends no event
        // The task names a project the model has not seen. This is what makes it read the catalog
        // again, and so the count goes from 2 to 3 although the project itself was not announced.
        const Task created = harness.store->createTask(
            TaskDraft(Seed::kavloWorkspaceID, made.id(), QStringLiteral("Book the venue"), QString(), std::nullopt,
                std::nullopt, TaskPriority::medium, TaskStatus::todo, {}, std::nullopt, std::nullopt));
        // The task can be in the list before the reload of the projects has ended, so the two are
        // waited for one after the other.
        QTRY_VERIFY(model.tasksController()->task(created.id()));
        QTRY_COMPARE(model.tasksController()->projects().size(), 3);
        // The count alone would also be right with some other third project, so the new one is
        // looked up by its ID.
        QVERIFY(std::any_of(model.tasksController()->projects().cbegin(), model.tasksController()->projects().cend(),
            [&](const Project &project) { return project.id() == made.id(); }));
    }

    // Goes the whole way from the form to the open workspace: join mode, link, the join itself,
    // the load of the joined workspace, and the form put back to empty.
    void joiningFromTheSetupFormOpensTheJoinedWorkspace()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        // The user is owner here and a plain member in the workspace joined below, so the role
        // shows whether the parts read the new selection or still the old one.
        QCOMPARE(model.workspaceAdministration()->viewerRole(), WorkspaceRole::owner);
        WorkspaceSetup &setup = *model.workspaceSetup();
        setup.updateWorkspaceSetupMode(WorkspaceSetupMode::join);
        // The form is given the whole link and not the bare token, and has to accept it as
        // something to join with.
        setup.updateWorkspaceSetupJoinToken(
            QStringLiteral("https://app.kavlo.app/join?token=e1a7c5d3f9b06284c7e3a1f5d8b02c69"));
        QVERIFY(setup.canJoinWorkspace());
        setup.joinWorkspace();
        // Checked before any turn has run: the flag has to be up when joinWorkspace() returns, so
        // that the form can show at once that it is busy.
        QVERIFY(setup.isSettingUpWorkspace());
        runPendingTurns();

        QCOMPARE(harness.workspaces->joinCalls, 1);
        QCOMPARE(model.selectedWorkspaceID(), std::optional<QUuid>(Seed::orrinWorkspaceID));
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);
        QCOMPARE(model.toasts()->toast().value_or(ToastState {}).title, QStringLiteral("Workspace joined"));
        QVERIFY(!setup.isSettingUpWorkspace());
        QCOMPARE(setup.workspaceSetupJoinToken(), QString());
        // The parts read the new selection: the role there, and that workspace's tasks.
        QCOMPARE(model.workspaceAdministration()->viewerRole(), WorkspaceRole::member);
        QVERIFY(!model.workspaceAdministration()->canManageProjects());
        for (const Task &task : model.tasksController()->tasks())
            QCOMPARE(task.workspaceID(), Seed::orrinWorkspaceID);
    }

    // Loads the administration data where the user is owner, then switches to a workspace where
    // they are a member. What belonged to the first must not be seen in the second.
    void adminDataLoadsAndASwitchClearsIt()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        WorkspaceAdministration &admin = *model.workspaceAdministration();
        admin.refreshWorkspaceInviteToken();
        admin.refreshWorkspaceAdminData();
        // The loading flag goes up within the call and comes down after the turns have run.
        // Checking both sides keeps a load that never began from passing as one that is done.
        QVERIFY(admin.isLoadingWorkspaceAdminData());
        runPendingTurns();
        QVERIFY(!admin.isLoadingWorkspaceAdminData());
        QCOMPARE(admin.workspaceAdminErrorMessageText(), QString());
        QCOMPARE(admin.effectiveWorkspaceMembers().size(), 3);
        QVERIFY(admin.selectedWorkspaceInviteToken());

        model.workspaceAdministration()->switchWorkspace(Seed::orrinWorkspaceID);
        runPendingTurns();
        QCOMPARE(model.selectedWorkspaceID(), std::optional<QUuid>(Seed::orrinWorkspaceID));
        // A token kept over the switch would invite people to the workspace just left while
        // another one is on the screen.
        QCOMPARE(admin.selectedWorkspaceInviteToken(), std::nullopt);
        QVERIFY(!admin.canManageWorkspaceInvites());
    }

    void notificationsInstallOnceAndReadMarksChangeRowsInPlace()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        QAbstractItemModel &list = *model.workspaceNotifications()->list();
        QAbstractItemModelTester tester(&list);
        QAbstractItemModelTester unreadTester(model.workspaceNotifications()->unread());
        // Writes the list as text with a star after each unread title, so one comparison covers
        // order, titles and read state together.
        const auto titles = [&] {
            QStringList rows;
            for (const NotificationItem &item : model.workspaceNotifications()->list()->values())
                rows.append(item.title + (item.isUnread ? QStringLiteral("*") : QString()));
            return rows;
        };
        QCOMPARE(titles(), (QStringList { QStringLiteral("Task assigned*"), QStringLiteral("Lenna mentioned you*") }));
        QCOMPARE(model.workspaceNotifications()->unread()->rowCount(), 2);

        ListChanges changes(&list);
        QVERIFY(syncWait(model.loadWorkspace(Seed::kavloWorkspaceID, false, false)));
        // The reload installs the list by one reset. The counter is cleared right after, and the
        // zero at the end of the test then speaks for the read marks alone.
        QCOMPARE(changes.resets.size(), 1);

        // Opening the conversation reads its mention: one row changes, nothing is reset.
        changes.resets.clear();
        QSignalSpy rowChanges(&list, &QAbstractItemModel::dataChanged);
        model.selectConversation(Seed::designConversationID);
        runPendingTurns();
        QCOMPARE(titles(), (QStringList { QStringLiteral("Task assigned*"), QStringLiteral("Lenna mentioned you") }));
        // The mention is the one row that changes. The task assignment stays unread, so the main
        // list keeps its 2 rows while the unread list goes down to 1.
        QCOMPARE(rowChanges.size(), 1);
        QCOMPARE(model.workspaceNotifications()->list()->unreadCount(), 1);
        QCOMPARE(model.workspaceNotifications()->unread()->rowCount(), 1);
        QCOMPARE(model.workspaceNotifications()->list()->unreadValues().first().title, QStringLiteral("Task assigned"));

        // Mark all read goes to the backend and reloads the list, still without a reset.
        model.workspaceNotifications()->readMarks().markAllRead();
        runPendingTurns();
        QCOMPARE(model.workspaceNotifications()->list()->unreadCount(), 0);
        QCOMPARE(model.workspaceNotifications()->unread()->rowCount(), 0);
        QCOMPARE(list.rowCount(), 2);
        // Covers both steps since the counter was cleared, the single read mark and the one for
        // all. The rows stay in the list and lose their unread state in place.
        QCOMPARE(changes.resets.size(), 0);
    }

    // The first notification is the task assignment, so opening it has to select the tasks screen
    // and also the task it names.
    void openingANotificationGoesToItsDestination()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        const NotificationItem assigned = model.workspaceNotifications()->list()->values().first();
        QCOMPARE(assigned.destination.kind(), SearchResultDestination::Kind::task);
        // The ID is passed as text in lower case, and the notification has to be found from that
        // form.
        model.workspaceNotifications()->openNotification(uppercaseUUIDString(assigned.id()).toLower());
        runPendingTurns();
        QCOMPARE(model.selection(), SidebarSelection::tasks());
        QCOMPARE(model.tasksController()->selectedTaskID(), assigned.destination.taskID());
        QVERIFY(model.workspaceNotifications()->list()->values().first().isUnread); // opening does not read it
    }

    // No turns are run after the call, so the screen change and the open editor must both be in
    // place when it returns.
    void theNewTaskShortcutOpensTheEditorOnTheTasksScreen()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        model.tasksController()->triggerNewTaskShortcut();
        QCOMPARE(model.selection(), SidebarSelection::tasks());
        QVERIFY(model.tasksController()->isTaskEditorSheetPresented());
        QVERIFY(model.tasksController()->isTaskEditorCreateMode());
    }

    void clearingTheWorkspaceEmptiesThePartsLists()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        // A task has to be selected beforehand, or the empty selection at the end would prove
        // nothing.
        QVERIFY(model.tasksController()->selectedTaskID());
        ListChanges tasks(model.tasksController()->tasksModel());
        model.workspaceSnapshotInstaller()->clear();
        // Emptying the list is one reset and not a removal for each row, so views drop their
        // content in one step as they do on an install.
        QCOMPARE(tasks.resets.size(), 1);
        QCOMPARE(tasks.removals.size(), 0);
        QVERIFY(model.tasksController()->tasks().isEmpty());
        QVERIFY(model.tasksController()->projects().isEmpty());
        QVERIFY(model.workspaceAdministration()->workspaceMembers().isEmpty());
        QCOMPARE(model.workspaceNotifications()->list()->rowCount(), 0);
        // The selection has to go along with the list, or the controller would still name a task
        // that it no longer holds.
        QCOMPARE(model.tasksController()->selectedTaskID(), std::nullopt);
    }
};

KAVLO_TEST(ModelPartsWiringTest)

} // namespace ModelPartsWiringSuite
#include "ModelPartsWiringTest.moc"
