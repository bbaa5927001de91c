/*
 * Drives the WorkspaceSetup form against a fake host whose repository records each request and
 * holds the reply until the test answers or fails it. A submission goes from the form fields
 * through createWorkspace or joinWorkspace, and is sent once runPendingTurns has run. The tests
 * then answer the create or join, the workspace list, the membership list and the workspace load,
 * in that order. Success resets the form and makes the host ready, while a failure keeps the
 * fields for another try. Invites received from outside take the same join path, started at once
 * or later depending on the host's phase.
 */
#include "KavloFeatures/Administration/Model/WorkspaceSetup.h"

#include "tests/KavloFeatures/Administration/Model/AdminFakes.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace WorkspaceSetupSuite {

using namespace kavlo;
using namespace kavlo::admintest;
using namespace std::chrono_literals;

namespace {

// Already lower case and without separators, so normalising gives back the same text and the tests
// can compare against it directly.
const QString validToken = QStringLiteral("abcdefghijklmnopqrstuvwx01");

// A signed-in user at the setup gate with an empty form, which is the starting point the tests
// then vary.
struct SetupFixture {
    SetupFixture()
    {
        // Both members already exist when this body runs, so setup was built before the phase and
        // user were filled in. It has to read them from the host at the time of each call, and
        // tests may change them later for the same reason.
        host.phase = KavloAppPhase::workspaceSetupRequired;
        host.user = profile(QUuid::createUuid(), QStringLiteral("Ada"));
    }
    FakeAdminHost host;
    // Has to be declared after host: members are built in declaration order and destroyed in
    // reverse, so the host is there for the whole life of setup.
    WorkspaceSetup setup { host };
};

} // namespace

// Each test builds its own SetupFixture, so no form text, toast or recorded request carries over
// between slots or table rows.
class WorkspaceSetupTest : public QObject {
    Q_OBJECT

private slots:
    void slugFollowsTheNameUntilTypedAndAgainWhenEmptied()
    {
        SetupFixture f;
        f.setup.updateWorkspaceSetupName(QStringLiteral("Acme"));
        QCOMPARE(f.setup.workspaceSetupSlug(), QStringLiteral("acme"));
        // The slug field still holds "acme", the slug of the old name, so it moves along with the
        // rename.
        f.setup.updateWorkspaceSetupName(QStringLiteral("Acme Labs"));
        QCOMPARE(f.setup.workspaceSetupSlug(), QStringLiteral("acme-labs"));
        // "Mine" is not the slug of "Acme Labs", so from here on a rename leaves the field alone.
        f.setup.updateWorkspaceSetupSlug(QStringLiteral("Mine"));
        f.setup.updateWorkspaceSetupName(QStringLiteral("Acme Labs Two"));
        QCOMPARE(f.setup.workspaceSetupSlug(), QStringLiteral("Mine")); // stored as typed
        // Normalising happens when the slug is resolved, so the field can keep the capital letter
        // the user typed.
        QCOMPARE(f.setup.resolvedWorkspaceSetupSlug(), QStringLiteral("mine"));
        // Blank text gives the slug back to the name, and the next rename fills it in again.
        f.setup.updateWorkspaceSetupSlug(QStringLiteral("  "));
        f.setup.updateWorkspaceSetupName(QStringLiteral("Beta"));
        QCOMPARE(f.setup.workspaceSetupSlug(), QStringLiteral("beta"));
    }

    void validationRefusesWithoutSending_data()
    {
        QTest::addColumn<bool>("join");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("field"); // slug for create, token for join
        QTest::addColumn<QString>("message");
        const QString createMessage = QStringLiteral("Enter a workspace name and URL to continue.");
        const QString joinMessage = QStringLiteral("Enter the invite link or token you received.");
        // The slug is fine here, so the blank name alone must cause the refusal.
        QTest::newRow("create, blank name") << false << true << "   "
                                            << "team" << createMessage;
        // The name is not blank, but it holds no character a slug can use and the slug field is
        // empty too, so the resolved slug is empty.
        QTest::newRow("create, nothing for a slug") << false << true << "!!!"
                                                    << "" << createMessage;
        // "Acme" would give a usable slug. Only the user is missing, and that is reported with the
        // same message as a missing field.
        QTest::newRow("create, signed out") << false << false << "Acme"
                                            << "" << createMessage;
        QTest::newRow("join, short token") << true << true << ""
                                           << "abc123" << joinMessage;
        // The link can be read but has no invite item, so no token comes out of it.
        QTest::newRow("join, link without a token") << true << true << ""
                                                    << "https://kavlo.app/join?x=1" << joinMessage;
        QTest::newRow("join, signed out") << true << false << "" << validToken << joinMessage;
    }

    void validationRefusesWithoutSending()
    {
        QFETCH(bool, join);
        QFETCH(bool, signedIn);
        QFETCH(QString, name);
        QFETCH(QString, field);
        QFETCH(QString, message);
        SetupFixture f;
        if (!signedIn)
            f.host.user.reset();
        // The name goes in first because it can rewrite the slug field; the slug set afterwards
        // then has the last word.
        f.setup.updateWorkspaceSetupName(name);
        if (join) {
            f.setup.updateWorkspaceSetupJoinToken(field);
            f.setup.joinWorkspace();
        } else {
            f.setup.updateWorkspaceSetupSlug(field);
            f.setup.createWorkspace();
        }
        // Gives a wrongly queued request the chance to go out. Without this the empty lists below
        // could merely mean that nothing had been sent yet.
        runPendingTurns();
        QCOMPARE(f.setup.workspaceSetupErrorMessage(), message);
        QVERIFY(!f.setup.isSettingUpWorkspace());
        QCOMPARE(f.host.workspaceRepo->createDrafts.size(), 0);
        QCOMPARE(f.host.workspaceRepo->joinTokens.size(), 0);
    }

    void createOpensTheWorkspaceAndResetsTheForm()
    {
        SetupFixture f;
        // The join mode, the leftover token and the waiting invite play no part in creating a
        // workspace. They are set so that the checks at the end can show that a success clears
        // them too.
        f.setup.updateWorkspaceSetupMode(WorkspaceSetupMode::join);
        f.setup.updateWorkspaceSetupJoinToken(QStringLiteral("left over"));
        f.setup.updateWorkspaceSetupName(QStringLiteral("  Acme Labs "));
        f.setup.setPendingWorkspaceInviteToken(validToken);
        f.setup.setShouldAutoJoinPendingWorkspaceInvite(true);
        // An old error and an old toast are planted to show that a new submission removes both at
        // once, before any reply.
        f.host.bootstrapError = QStringLiteral("old failure");
        f.host.currentToast = ToastState::after(QStringLiteral("Old"), {}, {}, 3s);

        f.setup.createWorkspace();
        // Checked before the pending turns run: the busy flag has to be up as soon as the call
        // returns, or a second click could submit again.
        QVERIFY(f.setup.isSettingUpWorkspace());
        QVERIFY(!f.setup.canCreateWorkspace());
        QVERIFY(!f.host.bootstrapError);
        QVERIFY(!f.host.currentToast);
        runPendingTurns();
        QCOMPARE(f.host.workspaceRepo->createDrafts.size(), 1);
        // The padded name is sent trimmed, and the slug is the one the form derived from it.
        QCOMPARE(f.host.workspaceRepo->createDrafts.front().name, QStringLiteral("Acme Labs"));
        QCOMPARE(f.host.workspaceRepo->createDrafts.front().slug, QStringLiteral("acme-labs"));

        // A second submission while this one runs is refused with the validation line.
        f.setup.joinWorkspace();
        QCOMPARE(f.setup.workspaceSetupErrorMessage(), QStringLiteral("Enter the invite link or token you received."));

        const Workspace acme = workspace(QUuid::createUuid(), QStringLiteral("Acme Labs"));
        // Creating returns just the new workspace, so the lists are fetched afterwards. The
        // workspace list reaches the host as soon as it arrives, before the memberships are
        // answered.
        f.host.workspaceRepo->created.next()->answer(acme);
        f.host.workspaceRepo->workspaceLists.next()->answer({ acme });
        QCOMPARE(f.host.workspaceList, QList<Workspace> { acme });
        f.host.workspaceRepo->membershipLists.next()->answer({});
        // The load begins after both lists are in, and it asks for the workspace just created.
        QCOMPARE(f.host.loads.size(), 1);
        QCOMPARE(f.host.loads.front().workspaceID, acme.id());
        QVERIFY(f.host.loads.front().commit);
        QVERIFY(!f.host.loads.front().defer);
        // Answering true stands for a successful load, which is what moves the host out of the
        // setup gate and shows the toast.
        f.host.loadAnswers.next()->answer(true);

        QCOMPARE(f.host.phase, KavloAppPhase::ready);
        QCOMPARE(f.host.currentToast,
            ToastState::after(QStringLiteral("Workspace created"), QStringLiteral("Acme Labs is ready."),
                QStringLiteral("rectangle.3.group.badge.plus"), 3s));
        QCOMPARE(f.setup.workspaceSetupMode(), WorkspaceSetupMode::create);
        QVERIFY(f.setup.workspaceSetupName().isEmpty());
        QVERIFY(f.setup.workspaceSetupSlug().isEmpty());
        QVERIFY(f.setup.workspaceSetupJoinToken().isEmpty());
        // The refused second submission left a message behind, so this proves that the success
        // removed it.
        QVERIFY(!f.setup.workspaceSetupErrorMessage());
        QVERIFY(!f.setup.isSettingUpWorkspace());
        // Creating a workspace also drops a waiting invite, so it cannot be joined automatically
        // later on.
        QVERIFY(!f.setup.pendingWorkspaceInviteToken());
        QVERIFY(!f.setup.shouldAutoJoinPendingWorkspaceInvite());
    }

    void joinSendsTheTokenFromAPastedLink()
    {
        SetupFixture f;
        // The upper-case token shows that reading a link lowers the case as well as cutting the
        // token out.
        f.setup.updateWorkspaceSetupJoinToken(QStringLiteral("com.tovhal.kavlo://join?invite=") + validToken.toUpper());
        QCOMPARE(f.setup.resolvedWorkspaceJoinToken(), validToken);
        f.setup.joinWorkspace();
        runPendingTurns();
        QCOMPARE(f.host.workspaceRepo->joinTokens, QStringList { validToken });
        const Workspace joined = workspace(QUuid::createUuid(), QStringLiteral("Pilot"));
        // From here a join goes through the same refetch and load as a create; the toast text is
        // what differs.
        f.host.workspaceRepo->joined.next()->answer(joined);
        f.host.workspaceRepo->workspaceLists.next()->answer({ joined });
        f.host.workspaceRepo->membershipLists.next()->answer({});
        f.host.loadAnswers.next()->answer(true);
        QCOMPARE(f.host.currentToast->title, QStringLiteral("Workspace joined"));
        QCOMPARE(f.host.currentToast->detail,
            QStringLiteral("The invite token is now linked to your account on this computer."));
        QCOMPARE(f.host.currentToast->dismissBehavior, ToastDismissBehavior::after(3s));
    }

    void refusedJoinShowsAToastOnlyOutsideTheGate_data()
    {
        // The phase is stored as an int, which Qt Test can hold without any registration, and is
        // cast back in the test.
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("toast");
        QTest::newRow("setup gate") << int(KavloAppPhase::workspaceSetupRequired) << false;
        QTest::newRow("ready, joined from a link") << int(KavloAppPhase::ready) << true;
    }

    void refusedJoinShowsAToastOnlyOutsideTheGate()
    {
        QFETCH(int, phase);
        QFETCH(bool, toast);
        SetupFixture f;
        f.host.phase = KavloAppPhase(phase);
        f.setup.updateWorkspaceSetupMode(WorkspaceSetupMode::join);
        f.setup.updateWorkspaceSetupJoinToken(validToken);
        f.setup.setPendingWorkspaceInviteToken(validToken);
        f.setup.joinWorkspace();
        runPendingTurns();
        // The join itself is turned down, so neither list is requested and there is nothing more
        // to answer.
        f.host.workspaceRepo->joined.next()->fail(failure(QStringLiteral("Invite not found.")));

        QCOMPARE(f.setup.workspaceSetupErrorMessage(), QStringLiteral("Invite not found."));
        QVERIFY(!f.setup.isSettingUpWorkspace());
        // The token, the mode and the waiting invite all stay, so the user can try again without
        // pasting the link a second time.
        QCOMPARE(f.setup.workspaceSetupJoinToken(), validToken);
        QCOMPARE(f.setup.workspaceSetupMode(), WorkspaceSetupMode::join);
        QCOMPARE(f.setup.pendingWorkspaceInviteToken(), validToken);
        QCOMPARE(f.host.phase, KavloAppPhase(phase));
        // The error line is set in both phases. The extra toast is persistent, unlike the success
        // toast that goes away after three seconds.
        if (toast)
            QCOMPARE(f.host.currentToast,
                ToastState::persistent(QStringLiteral("Workspace join failed"), QStringLiteral("Invite not found."),
                    QStringLiteral("link.badge.plus")));
        else
            QVERIFY(!f.host.currentToast);
    }

    void failedRefetchKeepsTheNewWorkspaceList()
    {
        SetupFixture f;
        f.setup.updateWorkspaceSetupName(QStringLiteral("Acme"));
        f.setup.createWorkspace();
        runPendingTurns();
        const Workspace acme = workspace(QUuid::createUuid(), QStringLiteral("Acme"));
        f.host.workspaceRepo->created.next()->answer(acme);
        f.host.workspaceRepo->workspaceLists.next()->answer({ acme });
        // The workspace exists by now and only the last fetch fails. The list that already arrived
        // must stay on the host, or the new workspace would be missing from it.
        f.host.workspaceRepo->membershipLists.next()->fail(failure(QStringLiteral("Network down.")));
        QCOMPARE(f.host.workspaceList.size(), 1);
        QCOMPARE(f.setup.workspaceSetupErrorMessage(), QStringLiteral("Network down."));
        QCOMPARE(f.setup.workspaceSetupName(), QStringLiteral("Acme"));
        // Without the memberships no load may start, so the error stays on the form and the typed
        // name is kept.
        QCOMPARE(f.host.loads.size(), 0);
    }

    void failedLoadEndsInTheFailedPhaseWithTheFieldsKept_data()
    {
        QTest::addColumn<QString>("loadError"); // empty: the load set none
        QTest::addColumn<QString>("shown");
        QTest::newRow("load reported its error") << "Snapshot failed."
                                                 << "Snapshot failed.";
        // A load can fail without leaving any text, and the user then gets a general sentence
        // instead of an empty error.
        QTest::newRow("no error text") << ""
                                       << "The workspace data could not be loaded.";
    }

    void failedLoadEndsInTheFailedPhaseWithTheFieldsKept()
    {
        QFETCH(QString, loadError);
        QFETCH(QString, shown);
        SetupFixture f;
        f.setup.updateWorkspaceSetupName(QStringLiteral("Acme"));
        f.setup.setPendingWorkspaceInviteToken(validToken);
        f.setup.createWorkspace();
        runPendingTurns();
        const Workspace acme = workspace(QUuid::createUuid(), QStringLiteral("Acme"));
        f.host.workspaceRepo->created.next()->answer(acme);
        f.host.workspaceRepo->workspaceLists.next()->answer({ acme });
        f.host.workspaceRepo->membershipLists.next()->answer({});
        // This must come after createWorkspace, which clears the host's error when it starts; text
        // set earlier would be lost.
        if (!loadError.isEmpty())
            f.host.bootstrapError = loadError;
        f.host.loadAnswers.next()->answer(false);
        // A failed load goes further than a failed fetch: the host enters its failed phase and
        // carries the error itself, and no toast is shown.
        QCOMPARE(f.host.phase, KavloAppPhase::failed);
        QCOMPARE(f.host.bootstrapError, shown);
        QVERIFY(!f.host.currentToast);
        QCOMPARE(f.setup.workspaceSetupName(), QStringLiteral("Acme"));
        // The invite is dropped on success only, so it is still there when startup is retried.
        QCOMPARE(f.setup.pendingWorkspaceInviteToken(), validToken);
        QVERIFY(!f.setup.isSettingUpWorkspace());
    }

    void choosingTheSameModeStillClearsTheError()
    {
        SetupFixture f;
        // An empty form is refused within the call itself, so the message is there without running
        // any pending turns.
        f.setup.createWorkspace();
        QVERIFY(f.setup.workspaceSetupErrorMessage());
        // The form starts in create mode, so this choice changes nothing but must still remove the
        // message. An early return for an unchanged mode would break it.
        f.setup.updateWorkspaceSetupMode(QStringLiteral("create"));
        QVERIFY(!f.setup.workspaceSetupErrorMessage());
        QCOMPARE(title(WorkspaceSetupMode::join), QStringLiteral("Join"));
        QCOMPARE(fromRawValue<WorkspaceSetupMode>(u"join"), WorkspaceSetupMode::join);
        // Raw values are matched exactly, including case: "Join" is the title shown to the user
        // and not a raw value.
        QVERIFY(!fromRawValue<WorkspaceSetupMode>(u"Join"));
    }

    void aNewUserIsOfferedANameOnlyWhileTheFieldIsBlank()
    {
        SetupFixture f;
        f.setup.seedWorkspaceSetupDefaultsIfNeeded(*f.host.user);
        QCOMPARE(f.setup.workspaceSetupName(), QStringLiteral("Ada's Workspace"));
        f.setup.updateWorkspaceSetupName(QStringLiteral("Acme"));
        // A second user does not replace a name that is already in the field.
        f.setup.seedWorkspaceSetupDefaultsIfNeeded(profile(QUuid::createUuid(), QStringLiteral("Bo")));
        QCOMPARE(f.setup.workspaceSetupName(), QStringLiteral("Acme"));
        // Spaces alone count as blank, so the offer is made again, this time with Bo's name.
        f.setup.updateWorkspaceSetupName(QStringLiteral("   "));
        f.setup.seedWorkspaceSetupDefaultsIfNeeded(profile(QUuid::createUuid(), QStringLiteral("Bo")));
        QCOMPARE(f.setup.workspaceSetupName(), QStringLiteral("Bo's Workspace"));
    }

    void aReceivedInviteIsShownAndJoinedOnce()
    {
        SetupFixture f;
        QVERIFY(!f.setup.applyPendingInvite()); // none waits
        QCOMPARE(f.setup.workspaceSetupMode(), WorkspaceSetupMode::create);
        // Must do nothing while no invite waits. Had it sent a join, the token list compared
        // further down would hold more than one entry.
        f.setup.joinPendingInviteIfDue();
        f.setup.createWorkspace(); // refused: the error line shows
        QVERIFY(f.setup.workspaceSetupErrorMessage());

        // One call stores the token, marks it for an automatic join, switches the form to join
        // mode, fills in the token and clears the old error.
        f.setup.receiveInvite(validToken);
        QCOMPARE(f.setup.pendingWorkspaceInviteToken(), validToken);
        QVERIFY(f.setup.shouldAutoJoinPendingWorkspaceInvite());
        QCOMPARE(f.setup.workspaceSetupMode(), WorkspaceSetupMode::join);
        QCOMPARE(f.setup.workspaceSetupJoinToken(), validToken);
        QVERIFY(!f.setup.workspaceSetupErrorMessage());

        // The user moves away from the invite before the automatic join is due, which must not
        // make the form submit in create mode.
        f.setup.updateWorkspaceSetupMode(WorkspaceSetupMode::create);
        f.setup.joinPendingInviteIfDue(); // shows the invite again, then joins it
        QCOMPARE(f.setup.workspaceSetupMode(), WorkspaceSetupMode::join);
        // The mark is taken away before the request has even been sent, so another call in the
        // meantime cannot start a second join.
        QVERIFY(!f.setup.shouldAutoJoinPendingWorkspaceInvite());
        runPendingTurns();
        QCOMPARE(f.host.workspaceRepo->joinTokens, QStringList { validToken });
        // The failure does not set the mark again; a further attempt is left to the user.
        f.host.workspaceRepo->joined.next()->fail(failure(QStringLiteral("Invite not found.")));
        f.setup.joinPendingInviteIfDue(); // tried once already
        runPendingTurns();
        QCOMPARE(f.host.workspaceRepo->joinTokens.size(), 1);
        QCOMPARE(f.setup.pendingWorkspaceInviteToken(), validToken); // kept for a join by hand
    }

    void aReceivedInviteGoesOnAsThePhaseAllows_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("joins");
        QTest::addColumn<QString>("toast"); // the detail; empty for none
        // Compared only in rows with a toast, so the zeros elsewhere mean nothing.
        QTest::addColumn<int>("seconds");
        // Before startup and sign-in are done the invite is kept silently: no join and no toast.
        QTest::newRow("starting") << int(KavloAppPhase::bootstrapping) << false << QString() << 0;
        QTest::newRow("sign-in gate") << int(KavloAppPhase::authenticationRequired) << false << QString() << 0;
        // The profile gate and the failed start cannot join yet either, but here a toast tells the
        // user what to do to get on.
        QTest::newRow("profile gate") << int(KavloAppPhase::profileCompletionRequired) << false
                                      << QStringLiteral("Finish your profile to continue joining this workspace.") << 3;
        QTest::newRow("setup gate") << int(KavloAppPhase::workspaceSetupRequired) << true << QString() << 0;
        QTest::newRow("ready") << int(KavloAppPhase::ready) << true << QString() << 0;
        QTest::newRow("failed start") << int(KavloAppPhase::failed) << false
                                      << QStringLiteral(
                                             "Retry startup or sign in again to finish joining the workspace.")
                                      << 5;
    }

    void aReceivedInviteGoesOnAsThePhaseAllows()
    {
        QFETCH(int, phase);
        QFETCH(bool, joins);
        QFETCH(QString, toast);
        QFETCH(int, seconds);
        SetupFixture f;
        f.host.phase = KavloAppPhase(phase);
        f.setup.receiveInvite(validToken);
        // Acts on the host's phase: it joins at once at the setup gate or when ready, and
        // otherwise leaves the stored invite waiting. The join request is not answered here, so
        // the last check looks at the mark while that request is still open.
        f.setup.continueReceivedInvite();
        runPendingTurns();
        QCOMPARE(f.host.workspaceRepo->joinTokens, joins ? QStringList { validToken } : QStringList {});
        if (toast.isEmpty()) {
            QVERIFY(!f.host.currentToast);
        } else {
            QCOMPARE(f.host.currentToast,
                ToastState::after(QStringLiteral("Invite saved"), toast, QStringLiteral("link.badge.plus"),
                    std::chrono::seconds(seconds)));
        }
        // A join started here still leaves the automatic one for a later start-up to retry.
        QVERIFY(f.setup.shouldAutoJoinPendingWorkspaceInvite());
    }
};

KAVLO_TEST(WorkspaceSetupTest)

} // namespace WorkspaceSetupSuite
#include "WorkspaceSetupTest.moc"
