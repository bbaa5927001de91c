/*
 * Brings the model into a chosen phase, opens a window on it and checks which gate or screen
 * appears and what its main action does. The phase comes from the harness: its answers and holds
 * are set first, then the model is made and bootstrapped, and changing them after that would miss
 * the first session restore. A held call stays pending until the test fails it, which keeps a
 * passing state such as a running sign-in in place long enough to be examined. Delayed work
 * finishes when the harness clock is advanced and the pending turns are run.
 */
#include "KavloApp/KavloDesktopApp.h"
#include "KavloCore/Foundation/KavloError.h"
#include "KavloDesignSystem/KavloFilePicker/FilePickerSeam.h"
#include "tests/KavloApp/Support/ReadyWindow.h"
#include "tests/support/KavloTest.h"

#include <QImage>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

namespace PhaseWalkSuite {

using namespace kavlo;
using namespace kavlo::test;

// Walks the window through every phase of the model, clicking each gate's main action and grabbing
// each phase in light and dark into build/test/tests/KavloApp/screenshots for review.
class PhaseWalkTest final : public WindowTestCase {
    Q_OBJECT

private slots:
    // The harness is not bootstrapped here, and that is what keeps the model in its first phase
    // while the window is looked at.
    void bootstrappingShowsTheShellOverEmptyData()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        AppWindow main;
        QVERIFY(main.open(model));
        QVERIFY(isShown(main.item(QStringLiteral("bootstrappingShell"))));
        QVERIFY(isShown(main.item(QStringLiteral("sidebar"))));
        QVERIFY(isShown(main.item(QStringLiteral("dashboardScreen"))));
        main.grab(QStringLiteral("bootstrapping"));
    }

    void signInGate()
    {
        ModelHarness harness;
        // A restore that answers signed out, together with the live mode below, leads to the
        // sign-in gate instead of the shell.
        harness.auth->restoreAnswer = [] { return AuthSession::signedOut(); };
        // The flag passed to the settings is the difference from the Return test below: with true
        // the gate offers the preview data button, with false it does not.
        KavloAppModel &model = harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings(true));
        harness.bootstrap();
        AppWindow main;
        QVERIFY(main.open(model));
        QVERIFY(isShown(main.item(QStringLiteral("authenticationGate"))));
        QVERIFY(isShown(main.item(QStringLiteral("openPreviewDataButton"))));
        QVERIFY(!isShown(main.item(QStringLiteral("passwordConfirmationField"))));

        main.typeInto(QStringLiteral("emailField"), QStringLiteral("tovhal@kavlo.app"));
        main.typeInto(QStringLiteral("passwordField"), QStringLiteral("kavlo-demo-1"));
        // The fields are checked through the form model, which shows that the typing reached the
        // state a sign-in reads from and not just the text items.
        QCOMPARE(model.authenticationForm()->authEmail(), QStringLiteral("tovhal@kavlo.app"));
        QCOMPARE(model.authenticationForm()->authPassword(), QStringLiteral("kavlo-demo-1"));
        main.grab(QStringLiteral("authentication"));

        // The sign-up form adds the confirmation field; the typed text stays.
        main.click(QStringLiteral("segment1"));
        QCOMPARE(model.authenticationForm()->authenticationMode(), AuthenticationMode::signUp);
        QVERIFY(isShown(main.item(QStringLiteral("passwordConfirmationField"))));
        main.grab(QStringLiteral("authentication-signup"));
        // Back to sign-in before the submit, since the call held below is `signIn`. The address is
        // read again to show that both forms share one draft.
        main.click(QStringLiteral("segment0"));
        QCOMPARE(model.authenticationForm()->authEmail(), QStringLiteral("tovhal@kavlo.app"));

        // Holding the call leaves it unanswered, so the form stays in its authenticating state for
        // the checks that follow. The hold has to be in place before the button is clicked.
        harness.auth->holds.held.insert(QStringLiteral("signIn"));
        main.click(QStringLiteral("primaryAuthenticationButton"));
        QCOMPARE(harness.auth->holds.count(QStringLiteral("signIn")), 1);
        QVERIFY(model.authenticationForm()->isAuthenticating());
        // While it runs, neither Return nor another click starts a second sign-in.
        QTest::keyClick(main.window, Qt::Key_Return);
        main.click(QStringLiteral("primaryAuthenticationButton"));
        runPendingTurns();
        // The count takes in pending calls, so a second submit by key or by click would make it
        // two.
        QCOMPARE(harness.auth->holds.count(QStringLiteral("signIn")), 1);
    }

    // Submits by key from two states of the form: with the address alone nothing is sent, and with
    // both fields filled one call is.
    void signInGateSubmitsWithReturn()
    {
        ModelHarness harness;
        harness.auth->restoreAnswer = [] { return AuthSession::signedOut(); };
        KavloAppModel &model = harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings(false));
        harness.bootstrap();
        AppWindow main;
        QVERIFY(main.open(model));
        QVERIFY(!isShown(main.item(QStringLiteral("openPreviewDataButton"))));
        // The hold also serves as the counter here: a sign-in that started would wait in it and be
        // seen by the two counts below.
        harness.auth->holds.held.insert(QStringLiteral("signIn"));

        main.typeInto(QStringLiteral("emailField"), QStringLiteral("tovhal@kavlo.app"));
        QTest::keyClick(main.window, Qt::Key_Return);
        runPendingTurns();
        QCOMPARE(harness.auth->holds.count(QStringLiteral("signIn")), 0); // no password yet

        main.typeInto(QStringLiteral("passwordField"), QStringLiteral("kavlo-demo-1"));
        QTest::keyClick(main.window, Qt::Key_Return);
        runPendingTurns();
        QCOMPARE(harness.auth->holds.count(QStringLiteral("signIn")), 1);
    }

    // A row pairs a phase with the item that stands for it. The phase travels as an int and is
    // cast at each comparison.
    void theOtherGatesAndTheReadyShell_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("shown");
        QTest::newRow("profile completion")
            << int(KavloAppPhase::profileCompletionRequired) << QStringLiteral("profileCompletionGate");
        QTest::newRow("workspace setup") << int(KavloAppPhase::workspaceSetupRequired)
                                         << QStringLiteral("workspaceSetupGate");
        QTest::newRow("ready") << int(KavloAppPhase::ready) << QStringLiteral("workspaceShell");
    }

    // The branches prepare the one answer that leads to the wanted phase. The ready row matches
    // neither, because the harness's untouched answers already lead there.
    void theOtherGatesAndTheReadyShell()
    {
        QFETCH(int, phase);
        QFETCH(QString, shown);
        ModelHarness harness;
        if (phase == int(KavloAppPhase::profileCompletionRequired)) {
            // A copy is changed and captured by value, so the store's own profile stays complete
            // and the lambda does not depend on this block's local.
            UserProfile user = harness.store->currentUserProfile();
            user.isProfileComplete = false;
            harness.auth->restoreAnswer = [user] { return AuthSession::authenticated(user); };
        } else if (phase == int(KavloAppPhase::workspaceSetupRequired)) {
            harness.workspaces->answerNoWorkspaces = true;
        }
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        // Checked before the window opens, so a wrong preparation is reported as such and not as a
        // missing item.
        QCOMPARE(int(model.appPhase()), phase);
        AppWindow main;
        QVERIFY(main.open(model));
        QVERIFY(isShown(main.item(shown)));
        // The row's name becomes the picture's name, with hyphens for spaces: "profile completion"
        // is saved as "profile-completion".
        main.grab(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    }

    // One window is led through the shell by clicks and then by shortcuts. After each step the
    // model's selection or sheet is compared, which shows that sidebar and menus act on the same
    // state.
    void theShellFollowsTheSidebarAndTheMenus()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        AppWindow main;
        QVERIFY(main.open(model));
        QVERIFY(isShown(main.item(QStringLiteral("dashboardScreen"))));
        // The focused window publishes its model to the menu commands.
        QCOMPARE(FocusedValues::kavloAppModel(), &model);

        main.click(QStringLiteral("tasksRow"));
        QCOMPARE(model.selection(), SidebarSelection::tasks());
        QVERIFY(isShown(main.item(QStringLiteral("tasksScreen"))));
        // Takes the first channel, or the first conversation if there is no channel; the fallback
        // needs a list that is not empty. The result is a copy, so it stays valid while the clicks
        // change the model.
        const Conversation channel = [&] {
            for (const Conversation &conversation : model.chat().conversations()->conversations()) {
                if (conversation.kind == ConversationKind::channel)
                    return conversation;
            }
            return model.chat().conversations()->conversations().constFirst();
        }();
        // The row's name is built from the conversation's id, written without braces, so the
        // string here has to match that form exactly.
        main.click(QStringLiteral("conversationRow-") + channel.id().toString(QUuid::WithoutBraces));
        QCOMPARE(model.selection(), SidebarSelection::conversation(channel.id()));
        QVERIFY(isShown(main.item(QStringLiteral("chatScreen"))));
        main.grab(QStringLiteral("ready-conversation"));

        // Ctrl stands for Command; Ctrl+N alone is not "New Channel".
        QTest::keyClick(main.window, Qt::Key_1, Qt::ControlModifier);
        runPendingTurns();
        QCOMPARE(model.selection(), SidebarSelection::dashboard());
        QTest::keyClick(main.window, Qt::Key_Comma, Qt::ControlModifier);
        runPendingTurns();
        QCOMPARE(model.selection(), SidebarSelection::settings());
        QVERIFY(isShown(main.item(QStringLiteral("settingsScreen"))));
        QTest::keyClick(main.window, Qt::Key_N, Qt::ControlModifier);
        runPendingTurns();
        // Checked before the shifted shortcut, so that the sheet found afterwards can be put down
        // to Ctrl+Shift+N.
        QVERIFY(!model.chatSheets()->presentedChatComposerSheet);
        QTest::keyClick(main.window, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        runPendingTurns();
        // Also guards the next line, which dereferences the sheet: a failed QVERIFY returns from
        // the test at once.
        QVERIFY(model.chatSheets()->presentedChatComposerSheet);
        QCOMPARE(model.chatSheets()->presentedChatComposerSheet->kind(), ChatComposerSheet::Kind::newChannel);

        // The compact sidebar narrows the column.
        QQuickItem *sidebar = main.item(QStringLiteral("sidebar"));
        QCOMPARE(sidebar->width(), 248.0);
        model.setCompactSidebarEnabled(true);
        // The width is polled because the column need not reach 220 in the turn that sets the
        // option.
        QTRY_COMPARE(sidebar->width(), 220.0);
        main.grab(QStringLiteral("ready-compact"));
    }

    // Goes from an incomplete profile to the ready shell, with a second session restore after the
    // save.
    void theProfileGateCompletes()
    {
        ModelHarness harness;
        // Read before anything is typed, so the expected names below are built from the original
        // one.
        const UserProfile user = harness.store->currentUserProfile();
        // The first start finds the profile incomplete; the start after the save reads the saved one.
        harness.auth->restoreAnswer = [store = harness.store, first = true]() mutable {
            UserProfile restored = store->currentUserProfile();
            // `std::exchange` returns true at the first call and leaves false behind, so the first
            // restore is marked incomplete and later ones pass the stored profile through. The
            // flag lives in the closure, which is why the lambda is mutable.
            if (std::exchange(first, false))
                restored.isProfileComplete = false;
            return AuthSession::authenticated(restored);
        };
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        QCOMPARE(model.appPhase(), KavloAppPhase::profileCompletionRequired);
        AppWindow main;
        QVERIFY(main.open(model));
        QVERIFY(isShown(main.item(QStringLiteral("profileGateCard"))));
        // The field already holds the current name and the typing adds to it, so the draft becomes
        // that name followed by " Jr".
        main.typeInto(QStringLiteral("gateFullName"), QStringLiteral(" Jr"));
        QCOMPARE(model.profileDraftForm()->profileDisplayName(), user.displayName + QStringLiteral(" Jr"));
        main.click(QStringLiteral("gateContinue"));
        harness.clock->advance(std::chrono::seconds(1));
        runPendingTurns();
        // The name comes first and the phase second: the save has to be stored before the next
        // restore can find a complete profile.
        QCOMPARE(model.currentUser()->displayName, user.displayName + QStringLiteral(" Jr"));
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);
        QVERIFY(isShown(main.item(QStringLiteral("workspaceShell"))));
    }

    void settingsSavesANewNameAndAPhoto()
    {
        QTemporaryDir folder;
        const QString picture = folder.filePath(QStringLiteral("me.png"));
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(QColor(220, 90, 60));
        // The picture is written to disk as a real PNG because the picker answers with a file's
        // URL and the form has to load the bytes from it. The folder removes itself when the test
        // ends.
        QVERIFY(image.save(picture));
        // Takes the place of the system's file dialog, which would wait for a person. It answers
        // any request with the one picture and no error.
        FilePickerSeam::setFake([&](const FilePickRequest &) {
            return FilePickAnswer { { QUrl::fromLocalFile(picture) }, std::nullopt };
        });
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        AppWindow main;
        QVERIFY(main.open(model));
        QTest::keyClick(main.window, Qt::Key_Comma, Qt::ControlModifier);
        runPendingTurns();
        QVERIFY(isShown(main.item(QStringLiteral("settingsView"))));
        main.click(QStringLiteral("choosePhoto"));
        // At this point the photo is in the draft alone; the checks at the end look at the current
        // user, which the save has to reach.
        QVERIFY(model.profileDraftForm()->profileAvatarImageData().has_value());
        main.typeInto(QStringLiteral("settingsFullName"), QStringLiteral(" Jr"));
        main.grab(QStringLiteral("ready-settings"));
        main.click(QStringLiteral("saveProfile"));
        harness.clock->advance(std::chrono::seconds(1));
        runPendingTurns();
        FilePickerSeam::setFake({});
        QVERIFY(model.currentUser()->displayName.endsWith(QStringLiteral(" Jr")));
        QVERIFY(model.currentUser()->avatarImageData.has_value());
    }

    // Fails the session restore twice, and retries once by the button and once by Return.
    void failureGate()
    {
        ModelHarness harness;
        // The name stays in the held set, so the restores started by the retries are held too.
        // That lets the test see the bootstrapping phase before it fails the call again.
        harness.auth->holds.held.insert(QStringLiteral("restoreSession"));
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        auto held = harness.auth->holds.next(QStringLiteral("restoreSession"));
        QVERIFY(held);
        held->fail(KavloError(QStringLiteral("The saved session could not be read.")));
        runPendingTurns();
        QCOMPARE(model.appPhase(), KavloAppPhase::failed);
        AppWindow main;
        QVERIFY(main.open(model));
        QVERIFY(isShown(main.item(QStringLiteral("failureGate"))));
        // Preview mode: no sign-out and no switch to preview data.
        QVERIFY(!isShown(main.item(QStringLiteral("signOutButton"))));
        QVERIFY(!isShown(main.item(QStringLiteral("usePreviewDataButton"))));
        main.grab(QStringLiteral("failed"));

        // The calls so far are the baseline: the button must bring one more and Return a second.
        const int restores = harness.auth->restoreCalls;
        main.click(QStringLiteral("retryButton"));
        QCOMPARE(harness.auth->restoreCalls, restores + 1);
        // The new restore is still held, so the model has left the failed phase but cannot go
        // further yet.
        QCOMPARE(model.appPhase(), KavloAppPhase::bootstrapping);
        // Return is the retry's key; it acts while the gate is shown.
        held = harness.auth->holds.next(QStringLiteral("restoreSession"));
        QVERIFY(held);
        held->fail(KavloError(QStringLiteral("Still unreadable.")));
        runPendingTurns();
        // The gate has to be back before Return is sent, since its key acts while it is shown.
        QCOMPARE(model.appPhase(), KavloAppPhase::failed);
        QTest::keyClick(main.window, Qt::Key_Return);
        runPendingTurns();
        QCOMPARE(harness.auth->restoreCalls, restores + 2);
    }
};

KAVLO_TEST(PhaseWalkTest)

} // namespace PhaseWalkSuite
#include "PhaseWalkTest.moc"
