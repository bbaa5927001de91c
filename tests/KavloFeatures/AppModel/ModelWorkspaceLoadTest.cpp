/*
 * Checks which workspace load may install its data when loads overlap, fail or are overtaken by a
 * switch, and what an install does to paused streams and unanswered sends. Many cases put a call's
 * name into a repository's `holds.held`, so that the call waits on a gate; runPendingTurns lets
 * the load get that far, and the case then opens or fails the gates in the order it needs.
 * syncWait yields the load's result, which is false here for a load that was overtaken, failed or
 * had no workspace. Each case builds its own harness, so no state passes between them.
 */
#include "KavloCore/Foundation/KavloError.h"
#include "KavloData/Supabase/Client/NetworkTransportError.h"
#include "KavloFeatures/Shell/View/ShellContext.h"
#include "KavloFeatures/Tasks/View/TasksScreenContext.h"
#include "tests/KavloFeatures/Support/HeldConversationRepository.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/support/KavloTest.h"
#include "tests/support/SyncWait.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace ModelWorkspaceLoadSuite {

using namespace kavlo;
using namespace kavlo::test;

class ModelWorkspaceLoadTest : public QObject {
    Q_OBJECT

private slots:
    void aLoadWithoutWorkspaceOnlyClears()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        // A load started before stays the current one: the load without a workspace only clears.
        harness.workspaces->holds.held.insert(QStringLiteral("workspaceMembers"));
        // The task runs up to the held members call and waits there, so it is still unfinished
        // when the clearing load comes.
        QCoro::Task<bool> running = model.loadWorkspace(Seed::kavloWorkspaceID, true, false);
        runPendingTurns();
        // Taken once the held load has reached its gate, so the later comparison covers just the
        // clearing load, which must add no telemetry line.
        const QStringList lines = harness.telemetry->lines;
        QVERIFY(!syncWait(model.loadWorkspace(std::nullopt, true, false)));
        QCOMPARE(model.selectedWorkspaceID(), std::nullopt);
        QVERIFY(model.chat().conversations()->conversations().isEmpty());
        QVERIFY(model.workspaces().isEmpty());
        QVERIFY(model.currentUser().has_value()); // the identity stays
        QCOMPARE(harness.telemetry->lines, lines);
        harness.workspaces->holds.calls[0].gate->open({});
        // True shows that the clearing in between did not overtake the load that was already
        // running.
        QVERIFY(syncWait(std::move(running)));
    }

    // Being current depends on the order in which loads start, not on the order in which their
    // answers arrive.
    void onlyTheLastStartedLoadInstalls()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        harness.workspaces->holds.held.insert(QStringLiteral("workspaceMembers"));
        QCoro::Task<bool> first = model.loadWorkspace(Seed::orrinWorkspaceID, true, false);
        QCoro::Task<bool> second = model.loadWorkspace(Seed::kavloWorkspaceID, true, false);
        runPendingTurns();
        // Held calls are listed in start order, so index 1 is the second load. It is answered
        // first, which leaves the stale answer to arrive last, when it could overwrite newer data.
        harness.workspaces->holds.calls[1].gate->open({});
        QVERIFY(syncWait(std::move(second)));
        harness.workspaces->holds.calls[0].gate->open({});
        QVERIFY(!syncWait(std::move(first)));
        QCOMPARE(model.selectedWorkspaceID(), std::optional<QUuid>(Seed::kavloWorkspaceID));
        // The conversations are checked as well as the selection, since a stale load could replace
        // one without the other.
        QCOMPARE(model.chat().conversations()->conversations().first().workspaceID(), Seed::kavloWorkspaceID);
    }

    void aReloadOvertakenByASwitchReportsNothing_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("answer") << false;
        QTest::newRow("failure") << true;
    }

    // Both rows end the same way: whether the late answer is data or an error, the reload returns
    // false and leaves no toast, telemetry line or new conversations.
    void aReloadOvertakenByASwitchReportsNothing()
    {
        QFETCH(bool, fails);
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        harness.workspaces->holds.held.insert(QStringLiteral("workspaceMembers"));
        QCoro::Task<bool> reload = model.loadWorkspace(Seed::kavloWorkspaceID, false, false);
        runPendingTurns();
        // Calls made from here on pass straight through, while the one already held keeps waiting
        // on its gate.
        harness.workspaces->holds.held.clear();
        // The user switches meanwhile; a later load moves the generation on too, so the check on
        // the selected workspace is what a same-generation reload relies on: make the switch by
        // selection alone.
        model.setSelectedWorkspaceID(Seed::orrinWorkspaceID);
        // Taken after the switch, so anything the switch itself reports is not blamed on the
        // reload.
        const QStringList lines = harness.telemetry->lines;
        auto gate = harness.workspaces->holds.calls[0].gate;
        if (fails)
            gate->fail(KavloError(QStringLiteral("Gone.")));
        else
            gate->open({});
        QVERIFY(!syncWait(std::move(reload)));
        QCOMPARE(model.selectedWorkspaceID(), std::optional<QUuid>(Seed::orrinWorkspaceID));
        // In the failure row an error toast would concern a workspace the user has already left.
        QCOMPARE(model.toasts()->toast(), std::nullopt);
        QCOMPARE(harness.telemetry->lines, lines);
        QCOMPARE(model.chat().conversations()->conversations().first().workspaceID(),
            Seed::kavloWorkspaceID); // nothing new installed
    }

    // The new selection takes effect only if the load succeeds, so a failure leaves the user in
    // the workspace they had, with an error message, a toast and a telemetry event.
    void aFailedSwitchKeepsTheOpenWorkspace()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        harness.workspaces->holds.held.insert(QStringLiteral("workspaceMembers"));
        QCoro::Task<bool> load = model.loadWorkspace(Seed::orrinWorkspaceID, true, false);
        runPendingTurns();
        harness.workspaces->holds.calls[0].gate->fail(KavloError(QStringLiteral("Members are unavailable.")));
        QVERIFY(!syncWait(std::move(load)));
        QCOMPARE(model.selectedWorkspaceID(), std::optional<QUuid>(Seed::kavloWorkspaceID));
        QCOMPARE(model.bootstrapErrorMessage(), std::optional(QStringLiteral("Members are unavailable.")));
        // Without a toast, the title of a default ToastState is compared instead of reading an
        // empty optional.
        QCOMPARE(model.toasts()->toast().value_or(ToastState {}).title, QStringLiteral("Workspace reload failed"));
        QCOMPARE(harness.telemetry->captures.last(), QStringLiteral("workspace_load_failed"));
        // The `true` passed as the second argument of loadWorkspace is reported here as "1".
        QCOMPARE(harness.telemetry->lastProperties.value(QStringLiteral("workspace_load_failed"))
                     .value(QStringLiteral("commit_selection")),
            QStringLiteral("1"));
    }

    void theDeferredCompletionOfAnOvertakenLoadWritesNothing()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings());
        // With `true` as the third argument the load returns before its heavy part, tasks
        // included, has run; that part is left for a later turn.
        QVERIFY(syncWait(model.loadWorkspace(Seed::kavloWorkspaceID, true, true)));
        QVERIFY(model.tasksController()->tasks().isEmpty()); // the heavy part has not run yet
        // This load starts while the first one's heavy part is still outstanding, so that part
        // must notice it has been overtaken before it writes.
        QVERIFY(syncWait(model.loadWorkspace(Seed::orrinWorkspaceID, true, false)));
        runPendingTurns();
        // One task left over from the first workspace is enough to fail the loop.
        for (const Task &task : model.tasksController()->tasks())
            QCOMPARE(task.workspaceID(), Seed::orrinWorkspaceID);
    }

    // A paused task or notification stream belongs to the workspace it followed: installing a
    // workspace (again or another) or clearing it forgets the pause quietly. The banner goes, and
    // no recovery is reported for a stream that did not come back.
    void aWorkspaceInstallOrClearForgetsTheStreamsPauses_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("a reload of the open workspace") << 0;
        QTest::newRow("a switch to another workspace") << 1;
        QTest::newRow("clearing the workspace") << 2;
    }
    void aWorkspaceInstallOrClearForgetsTheStreamsPauses()
    {
        QFETCH(int, step);
        ModelHarness harness;
        KavloAppModel &model = harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings());
        QVERIFY(syncWait(model.loadWorkspace(Seed::kavloWorkspaceID, true, false)));
        runPendingTurns();
        // The screens read each stream's own pause and hear when it changes.
        QSignalSpy tasksScreen(model.tasksScreenContext(), &TasksScreenContext::changed);
        // Both spies are attached after the load has settled, so the signals counted below come
        // from the two setPauseDetail calls alone.
        QSignalSpy shell(model.shellContext(), &ShellContext::changed);
        model.taskLiveUpdates().setPauseDetail(QStringLiteral("Task updates paused."));
        model.workspaceNotifications()->liveUpdates().setPauseDetail(QStringLiteral("Notification updates paused."));
        // Two pauses were set, yet each screen hears one change: a task pause does not reach the
        // shell, nor a notification pause the tasks screen.
        QCOMPARE(tasksScreen.size(), 1);
        QCOMPARE(shell.size(), 1);
        QCOMPARE(model.tasksScreenContext()->taskLiveUpdatesPauseDetail(), QStringLiteral("Task updates paused."));
        QCOMPARE(
            model.shellContext()->notificationLiveUpdatesPauseDetail(), QStringLiteral("Notification updates paused."));

        // Marks where the log stands now; mid() below skips this many entries, so events from the
        // first load do not count as recoveries.
        const qsizetype eventsBefore = harness.telemetry->events.size();
        // Step 2 clears directly; steps 0 and 1 both go through loadWorkspace, with the open
        // workspace and with the other one.
        if (step == 2)
            model.clearWorkspaceData(false);
        else
            QVERIFY(syncWait(
                model.loadWorkspace(step == 0 ? Seed::kavloWorkspaceID : Seed::orrinWorkspaceID, true, false)));
        runPendingTurns();
        QCOMPARE(model.tasksScreenContext()->taskLiveUpdatesPauseDetail(), std::nullopt);
        QCOMPARE(model.shellContext()->notificationLiveUpdatesPauseDetail(), std::nullopt);
        // The streams are asked directly as well as through the screens, so a pause hidden from
        // the screens but still held by its stream is caught.
        QCOMPARE(model.taskLiveUpdates().pauseDetail(), std::nullopt);
        QCOMPARE(model.workspaceNotifications()->liveUpdates().pauseDetail(), std::nullopt);
        const QStringList recoveries
            = harness.telemetry->events.mid(eventsBefore).filter(QStringLiteral("realtime_fallback_stopped"));
        QVERIFY2(recoveries.isEmpty(), qPrintable(recoveries.join(u", ")));
    }

    // The backend stored a message, but the connection broke before its answer came: the send
    // fails with Retry, and may be stored. The stored message reaches the timeline by the change
    // stream, or by a reload of the workspace while the stream is down; either way it ends the
    // send, and shows once.
    void aSendWithoutAnAnswerEndsAsItsStoredCopy_data()
    {
        QTest::addColumn<bool>("streamDown");
        QTest::newRow("the change stream") << false;
        QTest::newRow("a workspace reload") << true;
    }
    void aSendWithoutAnAnswerEndsAsItsStoredCopy()
    {
        QFETCH(bool, streamDown);
        ModelHarness harness;
        // The wrapper must be in place before make() so that the model sends through it; it keeps
        // the harness's own repository inside.
        auto held = std::make_shared<HeldConversationRepository>(harness.conversations);
        harness.conversations = held;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        const QUuid engineering = Seed::engineeringConversationID;
        model.setSelection(SidebarSelection::conversation(engineering));
        runPendingTurns();
        // Stopped before the send, so that in this row the stored message cannot arrive by the
        // stream and the reload has to bring it.
        if (streamDown)
            model.chat().stopLiveUpdates();
        held->holds.held.insert(QStringLiteral("sendMessage"));

        const auto local = model.chat().sendComposedMessage(QStringLiteral("Deploy at noon."), {}, {});
        QVERIFY(local);
        runPendingTurns();
        // Only the answer fails: the message is read back from the store below, so the send did
        // reach it.
        held->holds.next(QStringLiteral("sendMessage"))
            ->fail(NetworkTransportError(QNetworkReply::RemoteHostClosedError));
        runPendingTurns();
        harness.clock->advance(std::chrono::milliseconds(100)); // the change stream's batch
        runPendingTurns();
        if (streamDown) {
            // A missing entry falls back to sending, which differs from the expected failure, so a
            // lost state cannot pass unnoticed.
            QCOMPARE(model.chat().messageDeliveryStates().value(*local, MessageDeliveryState::sending()),
                MessageDeliveryState::failed(QStringLiteral("Could not connect to the server.")));
            QVERIFY(syncWait(model.loadWorkspace(Seed::kavloWorkspaceID, false, false)));
            runPendingTurns();
        }

        const Message stored = harness.store->messagesPage(engineering, std::nullopt, 30).messages.last();
        QCOMPARE(stored.body, QStringLiteral("Deploy at noon."));
        const QList<Message> shown = model.chat().messagesByConversation(engineering);
        // Counted by body because the local and the stored copy have different ids; counting by id
        // would miss the message showing twice.
        QCOMPARE(std::count_if(shown.cbegin(), shown.cend(),
                     [](const Message &message) { return message.body == u"Deploy at noon."; }),
            1);
        // The local id must be gone, not just marked delivered: the stored copy takes its place
        // under its own id.
        QVERIFY(!model.chat().messages(engineering)->contains(*local));
        QVERIFY(model.chat().messages(engineering)->contains(stored.id()));
        QVERIFY(model.chat().pendingMessageSends().isEmpty());
        // The fallback is again a state other than the expected one, so the stored id must have
        // its own delivered entry.
        QCOMPARE(model.chat().messageDeliveryStates().value(stored.id(), MessageDeliveryState::sending()),
            MessageDeliveryState::delivered());
    }
};

KAVLO_TEST(ModelWorkspaceLoadTest)

} // namespace ModelWorkspaceLoadSuite
#include "ModelWorkspaceLoadTest.moc"
