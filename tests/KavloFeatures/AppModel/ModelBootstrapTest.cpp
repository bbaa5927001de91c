/*
 * Drives the model's start-up through a harness whose service calls can be held back and then
 * answered or failed by the test. Holding an operation before the bootstrap yields a gate for each
 * call; opening or failing the gate and then running the pending turns lets the model react in a
 * known order. This makes it possible to test each end phase, a failing read beside a hanging one,
 * overlapping runs, and a sign-out in the middle of a load. Telemetry events and the recorded
 * phases serve as evidence of what a run did, including that a superseded run did nothing more.
 */
#include "KavloCore/Foundation/KavloError.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace ModelBootstrapSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

// Travels through the test table as an int and is cast back for the switch, so each row names its
// set-up without needing a column type of its own.
enum Scenario { signedOut, incompleteProfile, noWorkspace, loaded, restoreFails, membershipsFail, loadFails };

// Takes the store's regular user and flips one flag, so the stop at profile completion can have no
// other cause.
UserProfile incompleteDemoUser(const KavloMockStore &store)
{
    UserProfile user = store.currentUserProfile();
    user.isProfileComplete = false;
    return user;
}

} // namespace

class ModelBootstrapTest : public QObject {
    Q_OBJECT

private slots:
    void settlesEachPhase_data()
    {
        QTest::addColumn<int>("scenario");
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("errorText");

        QTest::newRow("signed out") << int(signedOut) << int(KavloAppPhase::authenticationRequired) << false
                                    << QString();
        QTest::newRow("incomplete profile")
            << int(incompleteProfile) << int(KavloAppPhase::profileCompletionRequired) << true << QString();
        QTest::newRow("no workspace") << int(noWorkspace) << int(KavloAppPhase::workspaceSetupRequired) << true
                                      << QString();
        QTest::newRow("loaded") << int(loaded) << int(KavloAppPhase::ready) << true << QString();
        QTest::newRow("restore fails") << int(restoreFails) << int(KavloAppPhase::failed) << false
                                       << QStringLiteral("The saved session could not be read.");
        // A failure here leaves no current user, although the session itself was restored: the
        // user is published only after the memberships are known. In the next row that point has
        // passed, so the user stays while the phase is failed.
        QTest::newRow("memberships fail") << int(membershipsFail) << int(KavloAppPhase::failed) << false
                                          << QStringLiteral("Memberships are unavailable.");
        QTest::newRow("first load fails")
            << int(loadFails) << int(KavloAppPhase::failed) << true << QStringLiteral("Members are unavailable.");
    }

    void settlesEachPhase()
    {
        QFETCH(int, scenario);
        QFETCH(int, phase);
        QFETCH(bool, signedIn);
        QFETCH(QString, errorText);

        ModelHarness harness;
        KavloAppModel &model = harness.make();
        // Planted before the run to see whether start-up clears toasts left from earlier. It is
        // persistent, so it cannot disappear by timing out.
        model.toasts()->setToast(
            ToastState { QStringLiteral("Old"), QString(), QString(), ToastDismissBehavior::persistent() });
        // Holds the operation in both fake services, because the caller does not say which one
        // owns it, and does so before the bootstrap so that the call is caught. The gate is then
        // sought in the auth service first and in the workspace service second. QVERIFY returns
        // from the lambda alone, so the checks after the switch still run if no gate was found.
        const auto failHeld = [&](const QString &operation, const QString &text) {
            harness.workspaces->holds.held.insert(operation);
            harness.auth->holds.held.insert(operation);
            harness.bootstrap();
            auto gate = harness.auth->holds.next(operation);
            if (!gate)
                gate = harness.workspaces->holds.next(operation);
            QVERIFY(gate);
            gate->fail(KavloError(text));
            // Failing the gate only delivers the answer; the model's reaction runs in turns that
            // are still queued, and the checks below need them finished.
            runPendingTurns();
        };
        switch (Scenario(scenario)) {
        case signedOut:
            harness.auth->restoreAnswer = [] { return AuthSession::signedOut(); };
            harness.bootstrap();
            break;
        // The braces give the user constant its own scope, since a later case label may not jump
        // past its initialisation.
        case incompleteProfile: {
            const UserProfile user = incompleteDemoUser(*harness.store);
            harness.auth->restoreAnswer = [user] { return AuthSession::authenticated(user); };
            harness.workspaces->holds.held.insert(QStringLiteral("workspaces"));
            harness.bootstrap();
            // The run has to stop at the profile gate before any workspace list is fetched, and
            // the form must already be filled with the known name.
            QCOMPARE(harness.workspaces->holds.count(QStringLiteral("workspaces")), 0); // never asked
            QCOMPARE(model.profileDraftForm()->profileDisplayName(), user.displayName);
            break;
        }
        case noWorkspace:
            // Having no workspace is an answer, not an error. The setup form is prefilled for the
            // user: a display name of "Ann" would give "Ann's Workspace", along with a slug that
            // is not empty.
            harness.workspaces->answerNoWorkspaces = true;
            harness.bootstrap();
            QCOMPARE(model.workspaceSetup()->workspaceSetupName(),
                harness.store->currentUserProfile().displayName + QStringLiteral("'s Workspace"));
            QVERIFY(!model.workspaceSetup()->workspaceSetupSlug().isEmpty());
            break;
        case loaded:
            harness.bootstrap();
            QCOMPARE(model.selectedWorkspaceID(), std::optional<QUuid>(Seed::kavloWorkspaceID));
            QVERIFY(!model.chat().conversations()->conversations().isEmpty());
            // The harness's default mode loads everything in one go, so the event reports "0". The
            // live mode test at the end expects "1" for the same property.
            QCOMPARE(harness.telemetry->lastProperties.value(QStringLiteral("workspace_load_succeeded"))
                         .value(QStringLiteral("deferred_hydration")),
                QStringLiteral("0"));
            break;
        case restoreFails:
            failHeld(QStringLiteral("restoreSession"), errorText);
            break;
        case membershipsFail:
            failHeld(QStringLiteral("memberships"), errorText);
            break;
        case loadFails:
            // The failure comes later than in the two cases above, inside the first workspace
            // load. That is why it also raises a persistent toast and closes the bootstrap event
            // with the result "failed".
            failHeld(QStringLiteral("workspaceMembers"), errorText);
            QCOMPARE(model.toasts()->toast().value_or(ToastState {}).title, QStringLiteral("Workspace reload failed"));
            QCOMPARE(
                model.toasts()->toast().value_or(ToastState {}).dismissBehavior, ToastDismissBehavior::persistent());
            QCOMPARE(harness.telemetry->lastProperties.value(QStringLiteral("bootstrap_completed"))
                         .value(QStringLiteral("result")),
                QStringLiteral("failed"));
            break;
        }
        QCOMPARE(int(model.appPhase()), phase);
        QCOMPARE(harness.phases.first(), KavloAppPhase::bootstrapping);
        QCOMPARE(int(harness.phases.last()), phase);
        QVERIFY(!model.isBootstrapping());
        QCOMPARE(model.currentUser().has_value(), signedIn);
        // A missing message and an empty one are treated alike, so an empty errorText in the table
        // means no error is expected.
        QCOMPARE(model.bootstrapErrorMessage().value_or(QString()), errorText);
        // The failed load replaces the old toast with its own, checked above. In the other
        // scenarios a toast may be present, as long as it is not the one planted before the run.
        if (scenario != loadFails)
            QVERIFY(!model.toasts()->toast()
                || model.toasts()->toast().value_or(ToastState {}).title != QStringLiteral("Old"));
    }

    // The two start-up reads run side by side. When one fails while the other never answers (a
    // request hanging until its timeout), the failure screen comes at once: the other read is
    // stopped, not waited out. No time passes on the model's clock meanwhile.
    void aFailedFetchStopsTheOtherAtOnce_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("hanging");
        QTest::newRow("workspaces fail") << QStringLiteral("workspaces") << QStringLiteral("memberships");
        QTest::newRow("memberships fail") << QStringLiteral("memberships") << QStringLiteral("workspaces");
    }

    void aFailedFetchStopsTheOtherAtOnce()
    {
        QFETCH(QString, failing);
        QFETCH(QString, hanging);
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        const Timestamp start = harness.clock->now();
        // Both reads are held before the run starts, so both are certain to be waiting when one of
        // them fails. Each data row swaps their roles, which shows that the order of the reads
        // does not matter.
        harness.workspaces->holds.held.insert(QStringLiteral("workspaces"));
        harness.workspaces->holds.held.insert(QStringLiteral("memberships"));
        harness.bootstrap();
        const auto failed = harness.workspaces->holds.next(failing);
        const auto other = harness.workspaces->holds.next(hanging);
        QVERIFY(failed && other);
        QCOMPARE(model.appPhase(), KavloAppPhase::bootstrapping);

        failed->fail(KavloError(QStringLiteral("The list is unavailable.")));
        runPendingTurns();
        QVERIFY(other->isAnswered()); // stopped by the failure, never answered by the test
        QCOMPARE(model.appPhase(), KavloAppPhase::failed);
        QVERIFY(!model.isBootstrapping());
        QCOMPARE(model.bootstrapErrorMessage(), std::optional<QString>(QStringLiteral("The list is unavailable.")));
        // The list must hold exactly one entry: stopping the other read is a consequence of the
        // failure and must not be reported as a second error.
        QCOMPARE(harness.telemetry->captures, QStringList { QStringLiteral("bootstrap_restore_session") });
        QCOMPARE(harness.clock->now(), start);
    }

    void onlyTheLastOfOverlappingRunsSettles()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        // With the restore held, neither run can finish by itself. The calls are recorded in
        // order, so entry 0 belongs to the first run and entry 1 to the second.
        harness.auth->holds.held.insert(QStringLiteral("restoreSession"));
        harness.bootstrap();
        harness.bootstrap();
        QCOMPARE(harness.auth->holds.count(QStringLiteral("restoreSession")), 2);
        auto first = harness.auth->holds.calls[0].gate;
        auto second = harness.auth->holds.calls[1].gate;
        // The newer run is answered first and completes. What it left behind is recorded next, as
        // the state that the older run must not disturb.
        second->open({});
        runPendingTurns();
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);
        const QStringList eventsAfterSecond = harness.telemetry->events;
        const QList<KavloAppPhase> phasesAfterSecond = harness.phases;

        // Changed after the second run has settled, so the signed-out answer reaches the first run
        // alone. If that run still counted, the phase would fall back to sign-in and the user
        // would vanish.
        harness.auth->restoreAnswer = [] { return AuthSession::signedOut(); };
        first->open({}); // the first run's answer arrives last and says signed out
        runPendingTurns();
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);
        QVERIFY(model.currentUser().has_value());
        QCOMPARE(harness.telemetry->events, eventsAfterSecond);
        QCOMPARE(harness.phases, phasesAfterSecond);
        // Both runs announce their start, but one restored session is reported, because the
        // overtaken run stops before that point.
        QCOMPARE(harness.telemetry->events.count(QStringLiteral("bootstrap_started")), 2);
        QCOMPARE(harness.telemetry->events.count(QStringLiteral("auth_session_restored")), 1);
    }

    void signOutDuringTheFirstLoadWins()
    {
        ModelHarness harness;
        // Live mode is used with configured settings, and the check of canSignOut below confirms
        // that signing out is available during the load.
        KavloAppModel &model = harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings());
        harness.bootstrap();
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);

        // Set after the first run is complete, so that run gets through and the second one stops
        // inside its load, with a user already known.
        harness.workspaces->holds.held.insert(QStringLiteral("workspaceMembers"));
        harness.bootstrap(); // a new run, now waiting inside its first workspace load
        QCOMPARE(model.appPhase(), KavloAppPhase::bootstrapping);
        QVERIFY(model.serviceAccess().canSignOut());
        model.signOut();
        runPendingTurns();
        QCOMPARE(model.appPhase(), KavloAppPhase::authenticationRequired);
        QCOMPARE(model.toasts()->toast().value_or(ToastState {}).title, QStringLiteral("Signed out"));
        // The earlier successful run has already reported its load, so the count is compared with
        // this value and not with zero.
        const int loadsBefore = harness.telemetry->events.count(QStringLiteral("workspace_load_succeeded"));

        // The held load is answered after the sign-out. Its result must be dropped: applying it
        // would bring a workspace and its conversations back for someone who is no longer signed
        // in.
        harness.workspaces->holds.next(QStringLiteral("workspaceMembers"))->open({});
        runPendingTurns();
        QCOMPARE(model.appPhase(), KavloAppPhase::authenticationRequired);
        QCOMPARE(model.selectedWorkspaceID(), std::nullopt);
        QVERIFY(model.chat().conversations()->conversations().isEmpty());
        QVERIFY(!model.currentUser());
        QCOMPARE(harness.telemetry->events.count(QStringLiteral("workspace_load_succeeded")), loadsBefore);
    }

    void aSavedInviteWaitsAtTheSignInGate()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings());
        harness.auth->restoreAnswer = [] { return AuthSession::signedOut(); };
        harness.bootstrap();
        // The token has 26 characters and is already in lower case, so it can be compared
        // unchanged with what the setup form holds later.
        const QString token = QStringLiteral("abcdefghijklmnopqrstuvwx12");
        model.handleIncomingURL(QUrl(QStringLiteral("com.tovhal.kavlo://join?invite=") + token));
        QCOMPARE(model.authenticationForm()->authNoticeMessage(),
            std::optional<QString>(QStringLiteral("Invite saved. Sign in to join this workspace on this computer.")));
        // The second run goes through start-up from the beginning. It must keep the join mode, the
        // token and the notice, or the invite would be lost before the user has signed in.
        harness.bootstrap(); // a later run, still signed out
        QCOMPARE(model.appPhase(), KavloAppPhase::authenticationRequired);
        QCOMPARE(model.workspaceSetup()->workspaceSetupMode(), WorkspaceSetupMode::join);
        QCOMPARE(model.workspaceSetup()->workspaceSetupJoinToken(), token);
        QCOMPARE(model.authenticationForm()->authNoticeMessage(),
            std::optional<QString>(QStringLiteral("Invite saved. Sign in to join this workspace on this computer.")));
    }

    void liveModeDefersTheHeavyPart()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings());
        harness.bootstrap();
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);
        // The event is sent with "1" because the load succeeded with part of the data still to
        // come. Tasks and projects are filled in by a later step, after which a first task has to
        // be selected just as in a full load.
        QCOMPARE(harness.telemetry->lastProperties.value(QStringLiteral("workspace_load_succeeded"))
                     .value(QStringLiteral("deferred_hydration")),
            QStringLiteral("1"));
        QVERIFY(!model.tasksController()->tasks().isEmpty()); // the background completion filled them in
        QVERIFY(!model.tasksController()->projects().isEmpty());
        QCOMPARE(
            model.tasksController()->selectedTaskID(), std::optional(model.tasksController()->tasks().first().id()));
    }
};

KAVLO_TEST(ModelBootstrapTest)

} // namespace ModelBootstrapSuite
#include "ModelBootstrapTest.moc"
