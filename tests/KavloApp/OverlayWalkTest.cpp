/*
 * Drives a real window by clicks, keys and model calls, and checks the model's flags together with
 * the items on screen. Each test builds a fresh window and model, so no state passes from one to
 * the next; the setup gate test assembles its harness by hand because it has to start outside the
 * ready phase. Time stands on the harness clock: a test advances it and then runs the pending
 * turns, and delayed work shows its effect after both. Where an item comes or goes later than the
 * flag behind it, the check polls instead of looking once.
 */
#include "KavloFeatures/Administration/Model/WorkspaceSetup.h"
#include "KavloFeatures/Shell/Screen/OverlayModel.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "tests/KavloApp/Support/ReadyWindow.h"
#include "tests/support/KavloTest.h"

#include <QQuickItem>
#include <QTest>

#include <algorithm>

namespace OverlayWalkSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

// The toolbar, the in-window overlays, the notifications popover and the toast of the program's
// window, on the preview backend.
class OverlayWalkTest final : public WindowTestCase {
    Q_OBJECT

private slots:
    // Two ways out are walked in one window, the pointer first and then Escape. The click on the
    // panel comes before the click on the scrim, because the first has to leave the search open
    // for the second to close.
    void theSearchOverlayDismissesOnTheScrimAndEscapeButNotOnThePanel()
    {
        ReadyWindow w;
        QVERIFY(w.load());
        w.click(w.item(QStringLiteral("toolbar-presentSearch")));
        QVERIFY(w.model->workspaceSearch()->isSearchPresented());
        QQuickItem *panel = w.item(QStringLiteral("searchPanel"));
        QVERIFY(isShown(panel));

        // A tap on the panel's own background stays with the panel.
        w.clickAt(panel->mapToScene(QPointF(panel->width() - 24, panel->height() - 8)));
        QVERIFY(w.model->workspaceSearch()->isSearchPresented());
        // The scrim covers the toolbar too: a tap on the bell dismisses the search, and opens nothing.
        QQuickItem *bell = w.item(QStringLiteral("toolbar-toggleNotifications"));
        w.click(bell);
        QVERIFY(!w.model->workspaceSearch()->isSearchPresented());
        QVERIFY(!w.model->isNotificationsPresented());
        // The flag is already false at this point, but the panel item may outlast it for a moment,
        // so its absence is polled for. Waiting here also means that the panel found after the
        // next presentation is not the old one on its way out.
        QTRY_VERIFY(!w.item(QStringLiteral("searchPanel")));

        w.model->workspaceSearch()->presentSearch();
        runPendingTurns();
        QVERIFY(isShown(w.item(QStringLiteral("searchPanel"))));
        w.key(Qt::Key_Escape);
        QVERIFY(!w.model->workspaceSearch()->isSearchPresented());
    }

    // The generation counter stands for the refreshes: a test reads it as a baseline and compares
    // against that, so the starting value does not matter.
    void typingRefreshesOnce250msAfterTheLastKeyOnlyWhileShown()
    {
        ReadyWindow w;
        QVERIFY(w.load());
        // Hidden: a query change schedules nothing.
        const int hidden = w.model->workspaceSearch()->searchGeneration();
        w.model->workspaceSearch()->setSearchQuery(QStringLiteral("launch"));
        w.harness.clock->advance(1s);
        runPendingTurns();
        QCOMPARE(w.model->workspaceSearch()->searchGeneration(), hidden);
        // Cleared so that the keys typed below build the query "des" and not "launchdes".
        w.model->workspaceSearch()->setSearchQuery(QString());

        w.model->workspaceSearch()->presentSearch();
        runPendingTurns();
        // A second passes before the baseline is read, so that a refresh started by the opening
        // itself is not counted against the typed keys.
        w.harness.clock->advance(1s);
        runPendingTurns();
        const int shown = w.model->workspaceSearch()->searchGeneration();
        // The three keys fall at 0, 100 and 200 ms of the fake clock, and the loop ends at 300 ms.
        // A delay that ran from the first key would have expired at 250 ms and raised the counter
        // by now; one restarted by each key is due at 450 ms.
        for (const char c : { 'd', 'e', 's' }) {
            QTest::keyClick(w.window, c);
            runPendingTurns();
            w.harness.clock->advance(100ms);
            runPendingTurns();
        }
        QCOMPARE(w.model->workspaceSearch()->searchQuery(), QStringLiteral("des"));
        QCOMPARE(w.model->workspaceSearch()->searchGeneration(), shown);
        // This reaches 449 ms, which is 249 ms after the last key and one short of the delay. The
        // next millisecond completes the 250, and the counter goes up by one for the three keys
        // together.
        w.harness.clock->advance(149ms);
        runPendingTurns();
        QCOMPARE(w.model->workspaceSearch()->searchGeneration(), shown);
        w.harness.clock->advance(1ms);
        runPendingTurns();
        QCOMPARE(w.model->workspaceSearch()->searchGeneration(), shown + 1);
        w.grab(QStringLiteral("overlay-search"));
    }

    // The sequence is open, close by the bell, open again, close by Escape. The last step checks
    // that a close begun in the popover reaches the model's flag and does not merely hide the
    // item.
    void theBellTogglesThePopoverAndEscapeWritesItBack()
    {
        ReadyWindow w;
        QVERIFY(w.load());
        QQuickItem *bell = w.item(QStringLiteral("toolbar-toggleNotifications"));
        QVERIFY(isShown(bell));
        w.click(bell);
        QVERIFY(w.model->isNotificationsPresented());
        QTRY_VERIFY(isShown(w.item(QStringLiteral("notificationsPopover"))));
        // If this press closed the popover and the click then toggled the flag once more, the
        // popover would be open again. The check that follows rules that out.
        w.click(bell);
        QVERIFY(!w.model->isNotificationsPresented());

        w.click(bell);
        QTRY_VERIFY(isShown(w.item(QStringLiteral("notificationsPopover"))));
        w.grab(QStringLiteral("overlay-notifications"));
        w.key(Qt::Key_Escape);
        QVERIFY(!w.model->isNotificationsPresented());
    }

    void markAllReadInThePopover()
    {
        ReadyWindow w;
        QVERIFY(w.load());
        // Walks the model's current list at each call, so the same lambda serves before and after
        // the click.
        const auto unread = [&] {
            int count = 0;
            for (const NotificationItem &item : w.model->workspaceNotifications()->list()->values())
                count += item.isUnread ? 1 : 0;
            return count;
        };
        // Without at least one unread item to start from, the zero at the end would prove nothing.
        QVERIFY(unread() > 0);
        w.model->setIsNotificationsPresented(true);
        runPendingTurns();
        QQuickItem *markAll = nullptr;
        // The assignment sits inside the polled expression, so `markAll` is looked up anew at each
        // try and holds the item from the try that succeeded.
        QTRY_VERIFY((markAll = w.item(QStringLiteral("markAllReadButton"))) != nullptr);
        w.click(markAll);
        // The marking is asynchronous in the preview backend's time, so the clock moves on and the
        // turns run before the count is read.
        w.harness.clock->advance(1s);
        runPendingTurns();
        QCOMPARE(unread(), 0);
        QTRY_VERIFY(isShown(w.item(QStringLiteral("allCaughtUp"))));
        // Marking the items is not a dismissal: the popover stays open and shows its empty state
        // in place.
        QVERIFY(w.model->isNotificationsPresented());
    }

    void aTapDismissesTheToast()
    {
        ReadyWindow w;
        QVERIFY(w.load());
        // A persistent toast, on a clock that is not advanced in this test, leaves the tap as the
        // one thing that can remove it.
        w.model->toasts()->setToast(
            ToastState { QStringLiteral("Channel archived"), QStringLiteral("#launch moved to archived channels."),
                QStringLiteral("archivebox"), ToastDismissBehavior::persistent() });
        runPendingTurns();
        QQuickItem *toast = w.item(QStringLiteral("toast"));
        QVERIFY(isShown(toast));
        w.grab(QStringLiteral("overlay-toast"));
        w.click(toast);
        QVERIFY(!w.model->toasts()->toast());
    }

    // The sheet is presented through the model, while the project is created through the controls,
    // so the path under test runs from the button to the controller's list.
    void theProjectOverlayCreatesAProjectAndDismissesOnTheScrim()
    {
        ReadyWindow w;
        QVERIFY(w.load());
        TasksController *tasks = w.model->tasksController();
        tasks->presentProjectManagementSheet();
        runPendingTurns();
        QVERIFY(tasks->isProjectManagementSheetPresented());
        QQuickItem *card = w.item(QStringLiteral("projectManagementSheet"));
        QVERIFY(isShown(card));
        // The preview data brings projects of its own, so the result is compared with this count
        // and not with a fixed number.
        const qsizetype before = tasks->projects().size();

        w.click(w.item(QStringLiteral("newProjectButton")));
        QVERIFY(tasks->isProjectEditorCreateMode());
        // The named field is a wrapper; the item that takes text is the `fieldInput` inside it.
        QQuickItem *name = findItem(w.item(QStringLiteral("projectNameField")), QStringLiteral("fieldInput"));
        QVERIFY(name);
        // The key events below are sent to the window, which passes them to the item with active
        // focus. Without this line the letters would not be sure to reach the name field.
        name->forceActiveFocus();
        for (const char c : { 'R', 'o', 'a', 'd', 'm', 'a', 'p' })
            QTest::keyClick(w.window, c);
        runPendingTurns();
        w.click(w.item(QStringLiteral("saveProjectButton")));
        w.harness.clock->advance(1s);
        runPendingTurns();
        QTRY_COMPARE(tasks->projects().size(), before + 1);
        w.grab(QStringLiteral("overlay-projects"));

        // A click on the card stays with it; one on the scrim beside it closes it.
        w.clickAt(card->mapToScene(QPointF(card->width() / 2, card->height() - 30)));
        QVERIFY(tasks->isProjectManagementSheetPresented());
        // The point lies 30 pixels in from the left and bottom edges of the window, beside the
        // centred card.
        w.clickAt(QPointF(30, w.window->height() - 30));
        QVERIFY(!tasks->isProjectManagementSheetPresented());
        // Closing by the scrim must also drop the editor's context, or a later opening could start
        // from the old one.
        QVERIFY(!tasks->projectEditorContext());
    }

    // A control whose value grows or shrinks its sheet stays under the pointer that changed it: the
    // sheet keeps its top and grows or shrinks below. Each control is clicked on and then off again,
    // where it stands, and what it shows or hides is checked to have come and gone.
    void aControlStaysUnderThePointerAsItsValueResizesTheSheet_data()
    {
        // `kind` chooses how the sheet is opened; the other three columns are item names, which
        // lets one test body serve both sheets.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sheetName");
        QTest::addColumn<QString>("controlName");
        QTest::addColumn<QString>("revealedName");
        QTest::newRow("new channel, private")
            << QStringLiteral("newChannel") << QStringLiteral("newChannelSheet")
            << QStringLiteral("privateChannelSwitch") << QStringLiteral("channelMembers");
        QTest::newRow("edit channel, private")
            << QStringLiteral("editChannel") << QStringLiteral("editChannelSheet")
            << QStringLiteral("privateChannelSwitch") << QStringLiteral("channelMembers");
    }
    void aControlStaysUnderThePointerAsItsValueResizesTheSheet()
    {
        QFETCH(QString, kind);
        QFETCH(QString, sheetName);
        QFETCH(QString, controlName);
        QFETCH(QString, revealedName);
        ReadyWindow w;
        QVERIFY(w.load());
        if (kind == QStringLiteral("newChannel")) {
            w.model->chatSheets()->presentNewChannelComposer();
        } else {
            // Kept in a local so that `begin()` and `end()` belong to one list and the found
            // iterator is valid until its id has been read.
            const auto conversations = w.model->chat().conversations()->conversations();
            // The channel has to be public: the loop below expects the first click to reveal the
            // members and the second to hide them, and a private channel would give the reverse.
            const auto channel = std::find_if(conversations.begin(), conversations.end(),
                [](const Conversation &each) { return each.kind == ConversationKind::channel && !each.isPrivate; });
            QVERIFY(channel != conversations.end());
            w.model->chatSheets()->presentEditChannelComposer(channel->id());
        }
        w.settle();
        QQuickItem *sheet = w.item(sheetName);
        QVERIFY(isShown(sheet));
        QQuickItem *control = findItem(sheet, controlName);
        QVERIFY(control);
        // The position is measured next, so the control has to have stopped moving from the
        // sheet's opening.
        QVERIFY(w.waitStill(control));
        // Position and height are read afresh at each pass, so the second click is measured from
        // the grown sheet.
        for (const bool revealed : { true, false }) {
            const QPointF before = control->mapToScene(QPointF(0, 0));
            const qreal heightBefore = sheet->height();
            w.click(control);
            QTRY_COMPARE(isShown(findItem(sheet, revealedName)), revealed);
            QVERIFY(w.waitStill(sheet));
            // If the height did not change, an unmoved control would say nothing about resizing,
            // so that case fails instead of passing emptily.
            QVERIFY2(sheet->height() != heightBefore, "the sheet kept its height: nothing to check");
            // Scene coordinates take in any movement of the sheet itself. Were a centred sheet to
            // grow by 80 pixels about its middle, its top and this control would rise by 40, and
            // the comparison would fail.
            QCOMPARE(control->mapToScene(QPointF(0, 0)), before);
        }
    }

    void newTaskOpensTheEditorSheetAndTheScrimCancelsIt()
    {
        ReadyWindow w;
        QVERIFY(w.load());
        TasksController *tasks = w.model->tasksController();

        // The menu's shortcut, from the dashboard.
        QTest::keyClick(w.window, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        // The shortcut is sent while the dashboard is showing, so the editor has to open without
        // the tasks screen.
        runPendingTurns();
        QVERIFY(tasks->isTaskEditorSheetPresented());
        QVERIFY(tasks->isTaskEditorCreateMode());
        QQuickItem *sheet = w.item(QStringLiteral("taskEditorSheet"));
        QVERIFY(isShown(sheet));
        QQuickItem *heading = findItem(sheet, QStringLiteral("taskEditorHeading"));
        QVERIFY(heading);
        QCOMPARE(heading->property("text").toString(), QStringLiteral("New Task"));
        w.grab(QStringLiteral("overlay-task-editor"));

        // A click on the card stays with it; one on the scrim beside it cancels the editor.
        w.clickAt(sheet->mapToScene(QPointF(sheet->width() / 2, 8)));
        // The click went 8 pixels below the top edge at half the width, inside the card but near
        // its border, where a scrim reaching too far in would take it.
        QVERIFY(tasks->isTaskEditorSheetPresented());
        w.clickAt(QPointF(30, w.window->height() - 30));
        QVERIFY(!tasks->isTaskEditorSheetPresented());
        QVERIFY(!isShown(w.item(QStringLiteral("taskEditorSheet"))));

        // The tasks screen's own button opens the same sheet; its Cancel closes it.
        w.model->navigateToTasks();
        runPendingTurns();
        w.click(w.item(QStringLiteral("newTaskAction")));
        QVERIFY(tasks->isTaskEditorSheetPresented());
        w.click(w.item(QStringLiteral("taskEditorCancel")));
        QVERIFY(!tasks->isTaskEditorSheetPresented());
    }

    void theSetupGateCreatesAWorkspace()
    {
        ModelHarness harness;
        // Set before the model is made and bootstrapped, because the bootstrap reads the workspace
        // list and its answer decides the phase.
        harness.workspaces->answerNoWorkspaces = true;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        QCOMPARE(model.appPhase(), KavloAppPhase::workspaceSetupRequired);
        AppWindow main;
        QVERIFY(main.open(model));
        // No toolbar items outside `ready`.
        QVERIFY(!main.item(QStringLiteral("toolbar-presentSearch")));
        QVERIFY(!main.item(QStringLiteral("toolbar-toggleNotifications")));
        QVERIFY(isShown(main.item(QStringLiteral("createWorkspaceForm"))));

        model.workspaceSetup()->updateWorkspaceSetupName(QStringLiteral("Acme Design"));
        runPendingTurns();
        QQuickItem *preview
            = findItem(main.item(QStringLiteral("workspacePathPreview")), QStringLiteral("previewValue"));
        // The preview follows from the name: "Acme Design" is put in lower case, its space becomes
        // a hyphen and a slash goes in front.
        QCOMPARE(preview->property("text").toString(), QStringLiteral("/acme-design"));
        // Turned off before the click, so that a workspace list read after the creation is not
        // answered as empty again, which would hold the model in setup.
        harness.workspaces->answerNoWorkspaces = false;
        main.click(main.item(QStringLiteral("createWorkspaceButton")));
        harness.clock->advance(1s);
        runPendingTurns();
        QTRY_COMPARE(model.appPhase(), KavloAppPhase::ready);
        QTRY_VERIFY(main.item(QStringLiteral("toolbar-presentSearch")));
    }
};

// The class carries Q_OBJECT in a source file, so moc's output is included at the end. That
// include stays outside the namespace, since the generated code names the class by its full path.
KAVLO_TEST(OverlayWalkTest)

} // namespace OverlayWalkSuite
#include "OverlayWalkTest.moc"
