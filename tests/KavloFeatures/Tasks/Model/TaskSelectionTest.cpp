/*
 * Drives a task controller through selection changes against a fake repository whose list requests
 * stay pending until a test answers or fails them. Selecting a task queues work that
 * runPendingTurns() runs; the attachment list is requested first and the activity list after the
 * attachment request has been settled. Tests therefore take the pending requests in that order and
 * check the controller's lists, loading flags and error messages between the steps. The fake host
 * supplies the phase, workspace, conversation and member names that the controller reads, and the
 * tests change these directly.
 */
#include "tests/KavloFeatures/Tasks/Model/TaskFakes.h"
#include "tests/support/KavloTest.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace TaskSelectionSuite {

using namespace kavlo;
using namespace kavlo::tasktest;

namespace {

// Both ids are taken from the task, so the attachment belongs to the task it is made for. Each
// call makes a fresh attachment id, so two calls with the same name give two different
// attachments.
TaskAttachment attachment(const Task &task, const QString &name)
{
    return TaskAttachment(QUuid::createUuid(), task.workspaceID(), task.id(), AttachmentKind::document, name, {}, 10);
}

// The time is a fixed instant, so entries do not depend on the clock. Tests that do not look at
// the actor pass std::nullopt.
TaskActivityEntry activity(const Task &task, std::optional<QUuid> actor)
{
    return TaskActivityEntry(QUuid::createUuid(), task.workspaceID(), task.id(), actor, TaskActivityKind::taskCreated,
        std::nullopt, std::nullopt, std::nullopt, std::nullopt,
        Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'000'000));
}

struct SelectionFixture : TaskFixture {
    // Member initialisers run before this body, so both tasks exist here although they are
    // declared below it.
    SelectionFixture()
    {
        // Installing leaves A selected and starts a load for it, which is why the tests find one
        // activity request already recorded.
        controller.installTasks({ a, b });
        // That first load has to be settled here; otherwise the first next() in a test would take
        // the installation's request instead of the one the test caused.
        settleSupplementalLoad();
    }
    Task a = makeTask(QStringLiteral("A"));
    Task b = makeTask(QStringLiteral("B"));
};

} // namespace

class TaskSelectionTest : public QObject {
    Q_OBJECT

private slots:
    // A's answer arrives after B was selected. It must neither fill the list nor carry on to the
    // activity step, while B's own load runs to its end.
    void anOvertakenLoadIsDroppedAndAsksForNothingMore()
    {
        SelectionFixture f;
        // The tester follows the model's signals for the rest of the test and fails it if rows are
        // inserted or removed inconsistently.
        QAbstractItemModelTester rows(
            f.controller.selectedTaskAttachmentRowsModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.controller.selectTask(f.a.id());
        runPendingTurns();
        // Taken before B is selected, so that the next call to next() yields B's request.
        const auto lateForA = f.host.repository->attachmentLists.next();
        f.controller.selectTask(f.b.id());
        runPendingTurns();
        lateForA->answer({ attachment(f.a, QStringLiteral("a.pdf")) });
        QVERIFY(f.controller.selectedTaskAttachments().isEmpty());
        // The flag now stands for B's load, which is still waiting, so A's late answer must not
        // clear it.
        QVERIFY(f.controller.isLoadingSelectedTaskAttachments());
        QCOMPARE(f.host.repository->activityRequests.size(), 1); // only the installation's

        f.host.repository->attachmentLists.next()->answer({ attachment(f.b, QStringLiteral("b.pdf")) });
        QCOMPARE(f.controller.selectedTaskRenderedAttachments().front().title, QStringLiteral("b.pdf"));
        QVERIFY(!f.controller.isLoadingSelectedTaskAttachments());
        // Settling the attachments moves the load on to its second step, so one flag falls while
        // the other is still up.
        QVERIFY(f.controller.isLoadingSelectedTaskActivity());
        f.host.repository->activityLists.next()->answer({ activity(f.b, std::nullopt) });
        QCOMPARE(f.controller.selectedTaskActivityEntries().size(), 1);
        QVERIFY(!f.controller.isLoadingSelectedTaskActivity());
        QCOMPARE(f.host.repository->activityRequests.back(), std::make_pair(f.b.id(), 50));
    }

    // The fixture already has A selected, so even the first call here selects the current task
    // again, and it still makes the host transition and loads.
    void selectingShowsTheTasksScreenAndReloadsEvenTheSameTask()
    {
        SelectionFixture f;
        f.host.selectedConversation = QUuid::createUuid();
        f.controller.selectTask(f.a.id());
        QCOMPARE(f.host.transitions, 1);
        runPendingTurns();
        f.host.repository->attachmentLists.next()->answer({ attachment(f.a, QStringLiteral("a.pdf")) });
        f.host.repository->activityLists.next()->answer({});
        QCOMPARE(f.controller.selectedTaskAttachments().size(), 1);
        f.controller.selectTask(f.a.id());
        QVERIFY(f.controller.selectedTaskAttachments().isEmpty()); // cleared, then loaded again
        QVERIFY(f.controller.isLoadingSelectedTaskAttachments());
        runPendingTurns();
        // The first load's request was taken by next(), so the one left waiting is the reload's.
        QCOMPARE(f.host.repository->attachmentLists.waiting(), 1);
    }

    // The id is kept even though no installed task matches it: selectedTaskID() returns it while
    // selectedTask() is empty, and nothing is loaded.
    void anUnknownTaskIsSelectedWithoutARequest()
    {
        SelectionFixture f;
        // The count already includes the fixture's load, so the test compares against it rather
        // than against zero.
        const int before = f.host.repository->attachmentRequests.size();
        const QUuid unknown = QUuid::createUuid();
        f.controller.selectTask(unknown);
        runPendingTurns();
        QCOMPARE(f.controller.selectedTaskID(), unknown);
        QVERIFY(!f.controller.selectedTask());
        QVERIFY(!f.controller.isLoadingSelectedTaskAttachments());
        QVERIFY(!f.controller.isLoadingSelectedTaskActivity());
        QCOMPARE(f.host.repository->attachmentRequests.size(), before);
    }

    // With the phase set to failed the call changes nothing: A, selected by the installation,
    // stays selected and the host sees no transition.
    void nothingOutsideTheReadyPhase()
    {
        SelectionFixture f;
        f.host.phase = KavloAppPhase::failed;
        f.controller.selectTask(f.b.id());
        QCOMPARE(f.controller.selectedTaskID(), f.a.id());
        QCOMPARE(f.host.transitions, 0);
    }

    // A failure settles the attachment step just as an answer does, so the activity request
    // follows. The error stays with the attachments and does not reach the activity's message.
    void aFailedAttachmentLoadStillLoadsTheActivity()
    {
        SelectionFixture f;
        f.controller.selectTask(f.a.id());
        runPendingTurns();
        f.host.repository->attachmentLists.next()->fail(failure(QStringLiteral("Attachments unavailable.")));
        QCOMPARE(f.controller.selectedTaskAttachmentsErrorMessage(), QStringLiteral("Attachments unavailable."));
        f.host.repository->activityLists.next()->answer({ activity(f.a, std::nullopt) });
        QCOMPARE(f.controller.selectedTaskActivityEntries().size(), 1);
        QVERIFY(!f.controller.selectedTaskActivityErrorMessage());
    }

    void aLiveUpdateRefreshesWithoutClearing()
    {
        SelectionFixture f;
        f.controller.selectTask(f.a.id());
        runPendingTurns();
        f.host.repository->attachmentLists.next()->answer({ attachment(f.a, QStringLiteral("old.pdf")) });
        f.host.repository->activityLists.next()->answer({});
        // Passing false keeps the old list on show while the new one loads, unlike selectTask(),
        // which empties it at once.
        f.controller.refreshSelectedTaskSupplementalData(false);
        QCOMPARE(f.controller.selectedTaskAttachments().size(), 1);
        QVERIFY(f.controller.isLoadingSelectedTaskAttachments());
        runPendingTurns();
        // The second old.pdf has a new id, so a merge by id would give three entries. Two shows
        // that the answer replaces the list.
        f.host.repository->attachmentLists.next()->answer(
            { attachment(f.a, QStringLiteral("old.pdf")), attachment(f.a, QStringLiteral("new.pdf")) });
        QCOMPARE(f.controller.selectedTaskAttachments().size(), 2);
    }

    void aWorkspaceSwitchDropsTheAnswers()
    {
        SelectionFixture f;
        f.controller.selectTask(f.a.id());
        runPendingTurns();
        // Only the host's workspace changes here; the controller is not told. The answer has to be
        // checked against the current workspace when it arrives.
        f.host.selectedWorkspace = QUuid::createUuid();
        f.host.repository->attachmentLists.next()->answer({ attachment(f.a, QStringLiteral("a.pdf")) });
        QVERIFY(f.controller.selectedTaskAttachments().isEmpty());
        QVERIFY(f.controller.isLoadingSelectedTaskAttachments()); // the switch's own reset owns it
    }

    // An inspector editor for A survives selecting A and closes on selecting B. An editor sheet
    // for B stays open when A is selected.
    void selectingAnotherTaskClosesOnlyAnInlineEditorOfAnotherTask()
    {
        SelectionFixture f;
        f.controller.beginInspectorTaskEditor(f.a.id());
        f.controller.selectTask(f.a.id());
        QVERIFY(f.controller.taskEditorContext());
        f.controller.selectTask(f.b.id());
        QVERIFY(!f.controller.taskEditorContext());

        f.controller.presentTaskEditorSheet(f.b.id());
        f.controller.selectTask(f.a.id());
        QVERIFY(f.controller.isTaskEditorSheetPresented());
    }

    void deselectingEmptiesTheLists()
    {
        SelectionFixture f;
        f.controller.selectTask(f.a.id());
        runPendingTurns();
        f.host.repository->attachmentLists.next()->answer({ attachment(f.a, QStringLiteral("a.pdf")) });
        // The attachments are answered but the activity request is still pending, so this call
        // must also lower a loading flag that is up.
        f.controller.clearWorkspaceCollections();
        QVERIFY(!f.controller.selectedTaskID());
        QVERIFY(f.controller.selectedTaskAttachments().isEmpty());
        QVERIFY(!f.controller.isLoadingSelectedTaskActivity());
        QVERIFY(f.controller.tasks().isEmpty());
    }

    // An actor missing from the member names is shown as "Someone". The name is looked up again
    // when the directory reports a change, without another request.
    void activityRowsNameTheirActorsAgainWhenMembersChange()
    {
        SelectionFixture f;
        QAbstractItemModelTester rows(
            f.controller.selectedTaskActivityRowsModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QUuid actor = QUuid::createUuid();
        f.controller.selectTask(f.a.id());
        runPendingTurns();
        f.host.repository->attachmentLists.next()->answer({});
        f.host.repository->activityLists.next()->answer({ activity(f.a, actor) });
        QCOMPARE(f.controller.selectedTaskRenderedActivityEntries().front().actorName, QStringLiteral("Someone"));
        f.host.memberNames.insert(actor, QStringLiteral("Ada"));
        f.controller.memberDirectoryChanged();
        QCOMPARE(f.controller.selectedTaskRenderedActivityEntries().front().actorName, QStringLiteral("Ada"));
        // Read through the model's role as well, since the view takes its names from there and not
        // from the rendered entries.
        QCOMPARE(f.controller.selectedTaskActivityRowsModel()->index(0, 0).data(TaskActivityRowsModel::ActorNameRole),
            QVariant(QStringLiteral("Ada")));
    }
};

KAVLO_TEST(TaskSelectionTest)

} // namespace TaskSelectionSuite
#include "TaskSelectionTest.moc"
