/*
 * Feeds push payloads and opened URLs into a model built by a harness, then reads back its phase,
 * selection, toasts, telemetry and saved invite. What arrives before the model is ready is kept
 * and acted on by a later bootstrap, while in the ready phase it takes effect once the pending
 * turns have run. Fake answers and held calls must be set before the bootstrap they are to
 * influence. The fakes count joins and loads, which is how the tests tell one navigation or join
 * from two.
 */
#include "KavloCore/Domain/TaskDraft.h"
#include "KavloCore/Foundation/KavloError.h"
#include "KavloCore/Foundation/Uuid.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/support/KavloTest.h"
#include "tests/support/SyncWait.h"

#include <QTest>

namespace ModelRoutingSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

// Builds a payload with lowercase ids. The tests that use it expect the route to open, so the
// parser has to accept the key "Workspace_ID" with these capitals.
QVariantMap routePayload(const QUuid &workspaceID, const QString &kind, const QUuid &id)
{
    return QVariantMap { { QStringLiteral("Workspace_ID"), lowercaseUUIDString(workspaceID) },
        { QStringLiteral("kind"), kind }, { QStringLiteral("id"), lowercaseUUIDString(id) } };
}

// The same 26 characters appear as the invite value in the link below. Change both together,
// because the tests compare the token the model extracts with this one.
const QString inviteToken = QStringLiteral("abcdefghijklmnopqrstuvwx12");
const QUrl inviteLink(QStringLiteral("com.tovhal.kavlo://join?invite=abcdefghijklmnopqrstuvwx12"));

} // namespace

class ModelRoutingTest : public QObject {
    Q_OBJECT

private slots:
    // No workspace is loaded when the payload arrives, so the route has to stay pending until
    // bootstrap reaches ready and applies it.
    void aPushRouteReceivedAtLaunchOpensOnceReady()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        model.notificationRouting().handleIncomingRemoteNotificationPayload(
            routePayload(Seed::kavloWorkspaceID, QStringLiteral("conversation"), Seed::engineeringConversationID));
        QVERIFY(model.notificationRouting().pendingNotificationRoute().has_value());
        harness.bootstrap();
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);
        QCOMPARE(model.selection(), SidebarSelection::conversation(Seed::engineeringConversationID));
        QCOMPARE(model.notificationRouting().pendingNotificationRoute(), std::nullopt);
        // Both slots must end up empty: a route left in either one would mean that the navigation
        // was not finished.
        QCOMPARE(model.notificationRouting().applyingPendingNotificationRoute(), std::nullopt);
    }

    void aPushRouteToAnotherWorkspaceLoadsIt()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        model.notificationRouting().handleIncomingRemoteNotificationPayload(
            routePayload(Seed::orrinWorkspaceID, QStringLiteral("conversation"), Seed::orrinGeneralID));
        // The second payload arrives before any pending turn has run, so it meets the first one
        // still in progress. Running the turns between the two calls would no longer test that
        // overlap.
        model.notificationRouting().handleIncomingRemoteNotificationPayload(
            routePayload(Seed::orrinWorkspaceID, QStringLiteral("conversation"), Seed::orrinGeneralID));
        runPendingTurns();
        QCOMPARE(model.selectedWorkspaceID(), std::optional<QUuid>(Seed::orrinWorkspaceID));
        QCOMPARE(model.selection(), SidebarSelection::conversation(Seed::orrinGeneralID));
        // Two identical payloads make one navigation, so one extra load.
        QCOMPARE(harness.telemetry->events.count(QStringLiteral("workspace_load_succeeded")), 2);
        // Resolving is counted per payload, not per navigation. Two payloads give 2 here, while
        // the loads above are one from bootstrap and one from the switch; a repeated navigation
        // would make those 3.
        QCOMPARE(harness.telemetry->events.count(QStringLiteral("notification_route_resolved")), 2);
    }

    void aPayloadWithoutRouteIsReportedOnly()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        // There is no kind and no workspace, and the id is a number, so no route can be built from
        // this.
        model.notificationRouting().handleIncomingRemoteNotificationPayload(
            QVariantMap { { QStringLiteral("APS"), QVariantMap() }, { QStringLiteral("id"), 5 } });
        QCOMPARE(harness.telemetry->captures.last(), QStringLiteral("notification_route_parse_failed"));
        // The report carries key names without their values, in lowercase and joined by a comma:
        // "APS" and "id" become "aps,id".
        QCOMPARE(harness.telemetry->lastProperties.value(QStringLiteral("notification_route_parse_failed"))
                     .value(QStringLiteral("payload_keys")),
            QStringLiteral("aps,id"));
        QCOMPARE(model.toasts()->toast(), std::nullopt);
    }

    // Phases travel as int, so the enum needs no metatype registration for QFETCH; the test casts
    // them back.
    void anInviteSavedBeforeSignInIsJoinedByAUserWithWorkspaces_data()
    {
        QTest::addColumn<int>("savedIn"); // the phase the link arrived in
        QTest::newRow("signed out") << int(KavloAppPhase::authenticationRequired);
        QTest::newRow("profile gate") << int(KavloAppPhase::profileCompletionRequired);
        QTest::newRow("failed start") << int(KavloAppPhase::failed);
    }

    void anInviteSavedBeforeSignInIsJoinedByAUserWithWorkspaces()
    {
        QFETCH(int, savedIn);
        ModelHarness harness;
        KavloAppModel &model = harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings());
        // Each branch brings the model to the row's phase by a different answer to the session
        // restore, and the check after the switch confirms that it got there.
        switch (KavloAppPhase(savedIn)) {
        case KavloAppPhase::authenticationRequired:
            harness.auth->restoreAnswer = [] { return AuthSession::signedOut(); };
            harness.bootstrap();
            break;
        case KavloAppPhase::profileCompletionRequired: {
            UserProfile user = harness.store->currentUserProfile();
            user.isProfileComplete = false;
            // The profile is captured by value because the answer outlives this block.
            harness.auth->restoreAnswer = [user] { return AuthSession::authenticated(user); };
            harness.bootstrap();
            break;
        }
        default:
            // Holding the call lets bootstrap start and wait, so the failure can be delivered by
            // hand. The hold must be in place before bootstrap, and is cleared afterwards so that
            // the second bootstrap's restore is not held too.
            harness.auth->holds.held.insert(QStringLiteral("restoreSession"));
            harness.bootstrap();
            harness.auth->holds.next(QStringLiteral("restoreSession"))->fail(KavloError(QStringLiteral("Offline.")));
            harness.auth->holds.held.clear();
            runPendingTurns();
            break;
        }
        QCOMPARE(int(model.appPhase()), savedIn);
        model.handleIncomingURL(inviteLink);
        runPendingTurns();
        // Outside the ready phase the link is only stored, with the auto-join flag set for the
        // next successful start.
        QCOMPARE(harness.workspaces->joinCalls, 0);
        QVERIFY(model.workspaceSetup()->shouldAutoJoinPendingWorkspaceInvite());

        // The user signs in (or finishes the profile, or retries): they have workspaces.
        harness.auth->restoreAnswer = nullptr;
        harness.bootstrap();
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);
        QCOMPARE(harness.workspaces->joinCalls, 1);
        QCOMPARE(harness.workspaces->lastJoinToken, inviteToken);
        // The flag is dropped although the join failed. That is why the third bootstrap below
        // leaves the count at 1.
        QVERIFY(!model.workspaceSetup()->shouldAutoJoinPendingWorkspaceInvite());
        // The demo backend knows no such invite: the join reports it, and tries no second time.
        QVERIFY(model.workspaceSetup()->workspaceSetupErrorMessage().has_value());
        QCOMPARE(model.toasts()->toast().value_or(ToastState {}).title, QStringLiteral("Workspace join failed"));
        harness.bootstrap();
        QCOMPARE(harness.workspaces->joinCalls, 1);
    }

    // Covers the web form of the link, which carries its token under "token" rather than "invite".
    // A successful join selects the joined workspace, clears the pending token and leaves the
    // setup mode at create.
    void anInviteInTheReadyPhaseJoinsAtOnce()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        const QString orrinToken = QStringLiteral("e1a7c5d3f9b06284c7e3a1f5d8b02c69");
        model.handleIncomingURL(QUrl(QStringLiteral("https://app.kavlo.app/join?token=") + orrinToken));
        runPendingTurns();
        QCOMPARE(harness.workspaces->lastJoinToken, orrinToken);
        QCOMPARE(model.selectedWorkspaceID(), std::optional<QUuid>(Seed::orrinWorkspaceID));
        QCOMPARE(model.toasts()->toast().value_or(ToastState {}).title, QStringLiteral("Workspace joined"));
        QCOMPARE(model.workspaceSetup()->pendingWorkspaceInviteToken(), std::nullopt);
        QCOMPARE(model.workspaceSetup()->workspaceSetupMode(), WorkspaceSetupMode::create);
    }

    void invitesOutsideTheWorkspaceWaitWithTheirMessage_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("toastDetail");
        QTest::addColumn<QString>("notice");
        const QString saved = QStringLiteral("Invite saved. Sign in to join this workspace on this computer.");
        // An empty notice stands for none, since the test reads a missing message as an empty
        // string.
        QTest::newRow("profile gate") << int(KavloAppPhase::profileCompletionRequired)
                                      << QStringLiteral("Finish your profile to continue joining this workspace.")
                                      << QString();
        QTest::newRow("failed") << int(KavloAppPhase::failed)
                                << QStringLiteral("Retry startup or sign in again to finish joining the workspace.")
                                << saved;
    }

    void invitesOutsideTheWorkspaceWaitWithTheirMessage()
    {
        QFETCH(int, phase);
        QFETCH(QString, toastDetail);
        QFETCH(QString, notice);
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        if (KavloAppPhase(phase) == KavloAppPhase::profileCompletionRequired) {
            UserProfile user = harness.store->currentUserProfile();
            user.isProfileComplete = false;
            harness.auth->restoreAnswer = [user] { return AuthSession::authenticated(user); };
            harness.bootstrap();
        } else {
            // The hold stays in place here because this test never bootstraps again.
            harness.auth->holds.held.insert(QStringLiteral("restoreSession"));
            harness.bootstrap();
            harness.auth->holds.next(QStringLiteral("restoreSession"))->fail(KavloError(QStringLiteral("Offline.")));
            runPendingTurns();
        }
        QCOMPARE(int(model.appPhase()), phase);
        model.handleIncomingURL(inviteLink);
        // No turns are run after the link is handled, so toast, notice and join field must all be
        // set before handleIncomingURL returns.
        QCOMPARE(model.toasts()->toast().value_or(ToastState {}).detail, toastDetail);
        QCOMPARE(model.authenticationForm()->authNoticeMessage().value_or(QString()), notice);
        QCOMPARE(model.workspaceSetup()->workspaceSetupJoinToken(), inviteToken);
        QCOMPARE(harness.workspaces->joinCalls, 0);
    }

    void ignoredLinksChangeNothing_data()
    {
        QTest::addColumn<QString>("url");
        // Six characters are too few for a token, so the link is dropped even though its scheme
        // and path match an invite.
        QTest::newRow("short token") << QStringLiteral("com.tovhal.kavlo://join?invite=abc123");
        // Path and query look like a sign-up verification, but the host is a foreign one, so it
        // must not start one or show an error.
        QTest::newRow("foreign verification")
            << QStringLiteral("https://evil.example/auth/v1/verify?type=signup&token=t");
        QTest::newRow("unknown") << QStringLiteral("https://example.com/");
    }

    void ignoredLinksChangeNothing()
    {
        QFETCH(QString, url);
        ModelHarness harness;
        KavloAppModel &model = harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings());
        harness.bootstrap();
        // Taken after bootstrap, so that its own lines are not counted. Equality at the end means
        // an ignored link logs nothing at all.
        const QStringList linesBefore = harness.telemetry->lines;
        model.handleIncomingURL(QUrl(url));
        runPendingTurns();
        QCOMPARE(model.workspaceSetup()->pendingWorkspaceInviteToken(), std::nullopt);
        QCOMPARE(model.authenticationForm()->authErrorMessage(), std::nullopt);
        QCOMPARE(model.workspaceSetup()->workspaceSetupJoinToken(), QString());
        QCOMPARE(harness.telemetry->lines, linesBefore);
    }
};

KAVLO_TEST(ModelRoutingTest)

} // namespace ModelRoutingSuite
#include "ModelRoutingTest.moc"
