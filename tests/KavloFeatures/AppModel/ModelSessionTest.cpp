#include "KavloCore/Foundation/KavloError.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloCore/Services/AuthServiceError.h"
#include "KavloData/Supabase/Notifications/LiveNotificationControls.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/support/KavloTest.h"

#include <QSignalSpy>
#include <QTest>

namespace ModelSessionSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

// Shared by the sign-in and the sign-up test, since both routes must end in exactly the same
// wording.
const QString confirmationNotice
    = QStringLiteral("Check your email for a confirmation link to finish setting up your account.");

// The live backend's notification list with the push controls beside it.
class RecordingNotificationControls final : public NotificationRepository, public LiveNotificationControls {
public:
    // Shares ownership of the repository it wraps, so the harness can put this object in its place
    // and the model still reads the same notifications.
    explicit RecordingNotificationControls(std::shared_ptr<NotificationRepository> inner)
        : m_inner(std::move(inner))
    {
    }

    QCoro::Task<QList<NotificationItem>> notifications(QUuid workspaceID, std::stop_token stopToken = {}) override
    {
        // The stop token travels on with the request, so a cancelled load is cancelled in the
        // wrapped repository too.
        return m_inner->notifications(workspaceID, std::move(stopToken));
    }
    QCoro::Task<> markAllRead(QUuid workspaceID) override { return m_inner->markAllRead(workspaceID); }
    AsyncStream<NotificationEvent> notificationEvents(
        QUuid workspaceID, std::optional<QList<NotificationItem>> known = std::nullopt) override
    {
        return m_inner->notificationEvents(workspaceID, std::move(known));
    }
    // Completes at once and forwards nothing, so a read mark sent through the controls leaves the
    // wrapped repository unchanged.
    QCoro::Task<> markRead(QUuid, SearchResultDestination) override { co_return; }
    QCoro::Task<> registerDeviceToken(
        QString token, std::optional<QUuid> workspaceID, bool pushEnabled, std::optional<QString>) override
    {
        // Flattens a call into one comparable string: token, workspace and push flag, parted by
        // spaces. Token "dead" without a workspace and with push off becomes "dead none 0". The
        // last argument is ignored, so a test can't see it here.
        registrations.append(token + u' ' + (workspaceID ? lowercaseUUIDString(*workspaceID) : QStringLiteral("none"))
            + (pushEnabled ? QStringLiteral(" 1") : QStringLiteral(" 0")));
        co_return;
    }

    // Holds an entry for every registration in call order, repeats included, so its size also
    // shows whether a token was sent once too often.
    QStringList registrations;

private:
    std::shared_ptr<NotificationRepository> m_inner;
};

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for its
// namesake. Every test builds its own harness, so no session, toast or held call passes from one
// to the next.
class ModelSessionTest : public QObject {
    Q_OBJECT

private slots:
    // Fills in every field first, so that the refusals below come from the preview mode and not
    // from an empty form.
    void previewOffersNoSignInAndNoSignOut()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        model.authenticationForm()->setAuthEmail(QStringLiteral("a@b.c"));
        model.authenticationForm()->setAuthPassword(QStringLiteral("secret123"));
        model.authenticationForm()->setAuthPasswordConfirmation(QStringLiteral("secret123"));
        model.authenticationForm()->setAuthConfirmationLink(QStringLiteral("com.tovhal.kavlo://auth#access_token=t"));
        QVERIFY(!model.authenticationForm()->canSubmitAuthCredentials());
        QVERIFY(!model.authenticationForm()->canSubmitSignUp());
        QVERIFY(!model.authenticationForm()->canSubmitAuthConfirmationLink());
        QVERIFY(!model.authenticationForm()->canResendSignUpConfirmation());
        QVERIFY(!model.serviceAccess().canSignOut());
        QVERIFY(!model.serviceAccess().canSwitchToPreviewFallback());
        QVERIFY(!model.serviceAccess().canManagePushNotifications());
        // The counterpart to the refusals: preview turns off the account actions, not the work
        // inside the workspace.
        QVERIFY(model.serviceAccess().canCreateTaskFromMessage());
        // Calls the actions directly, past the can… answers a view would ask first. They must do
        // nothing by themselves, and the pending turns give any coroutine they might have started
        // the chance to show itself.
        model.authenticationForm()->signInWithEmailPassword();
        model.authenticationForm()->signUpWithEmailPassword();
        model.authenticationForm()->resendSignUpConfirmationEmail();
        model.signOut();
        runPendingTurns();
        QVERIFY(!model.authenticationForm()->isAuthenticating());
        QCOMPARE(model.authenticationForm()->authErrorMessage(), std::nullopt);
        // Zero calls show that the sign-out stopped in the model, before it reached the auth
        // service.
        QCOMPARE(harness.auth->clearSavedSessionCalls, 0);
        QCOMPARE(model.serviceAccess().serviceStatusSummary(),
            QStringLiteral("Booting with the local preview repositories."));
    }

    // A sign-in is two stretches of work, the credentials request and the bootstrap after it. The
    // busy flag has to span both, or the form would accept a second submit while the workspace is
    // still loading.
    void signingInKeepsTheBusyFlagThroughTheFirstLoad()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings());
        // A signed-out answer brings the first bootstrap to the sign-in screen. It is taken back
        // before the sign-in below, because the bootstrap that follows would otherwise find no
        // session again and never become ready.
        harness.auth->restoreAnswer = [] { return AuthSession::signedOut(); };
        harness.bootstrap();
        QCOMPARE(model.appPhase(), KavloAppPhase::authenticationRequired);

        // The spaces around the address are deliberate: the form accepts it like this, and after
        // the sign-in it holds the trimmed address.
        model.authenticationForm()->setAuthEmail(QStringLiteral("  pelan@kavlo.app "));
        model.authenticationForm()->setAuthPassword(QStringLiteral("launch-2026"));
        QVERIFY(model.authenticationForm()->canSubmitAuthCredentials());
        harness.auth->restoreAnswer = nullptr;
        // Parks the member list, which belongs to the first load and not to the sign-in request.
        // That opens a window in which the sign-in has succeeded but the load hasn't ended.
        harness.workspaces->holds.held.insert(QStringLiteral("workspaceMembers"));
        model.authenticationForm()->signInWithEmailPassword();
        // Checked before any turn runs: the flag is set within the call itself, so a second click
        // in the same turn is already refused.
        QVERIFY(model.authenticationForm()->isAuthenticating());
        QVERIFY(!model.authenticationForm()->canSubmitAuthCredentials());
        runPendingTurns();
        QVERIFY(harness.telemetry->events.contains(QStringLiteral("auth_sign_in_succeeded")));
        QCOMPARE(model.authenticationForm()->authEmail(), QStringLiteral("pelan@kavlo.app"));
        QCOMPARE(model.authenticationForm()->authPassword(), QString());
        QVERIFY(model.authenticationForm()->isAuthenticating()); // the bootstrap's first load is still running
        harness.workspaces->holds.next(QStringLiteral("workspaceMembers"))->open({});
        runPendingTurns();
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);
        QVERIFY(!model.authenticationForm()->isAuthenticating());
    }

    // The backend knows the account but its address isn't confirmed yet. The model treats this as
    // a step still to take: it shows the notice, waits for the confirmation and leaves the error
    // message empty.
    void anUnconfirmedAddressGetsANoticeNotAnError()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings());
        // Starts in sign-up mode so that the change to sign-in mode can be seen afterwards.
        model.authenticationForm()->setAuthenticationMode(AuthenticationMode::signUp);
        model.authenticationForm()->setAuthEmail(QStringLiteral("typed@kavlo.app"));
        model.authenticationForm()->setAuthPassword(QStringLiteral("launch-2026"));
        model.authenticationForm()->setAuthPasswordConfirmation(QStringLiteral("launch-2026"));
        // A marker to tell the fields apart: the failure clears both passwords but must leave the
        // link field alone.
        model.authenticationForm()->setAuthConfirmationLink(QStringLiteral("kept"));
        harness.auth->holds.held.insert(QStringLiteral("signIn"));
        model.authenticationForm()->signInWithEmailPassword();
        runPendingTurns();
        // The error carries another address than the one typed, which shows that the form takes
        // over the error's address. The checks follow without another turn, so failing the gate
        // must run the waiting sign-in to its end on the spot.
        harness.auth->holds.next(QStringLiteral("signIn"))
            ->fail(AuthServiceError::emailConfirmationRequired(QStringLiteral("pending@kavlo.app")));
        QCOMPARE(model.authenticationForm()->authenticationMode(), AuthenticationMode::signIn);
        QCOMPARE(model.authenticationForm()->authEmail(), QStringLiteral("pending@kavlo.app"));
        QCOMPARE(model.authenticationForm()->authPassword(), QString());
        QCOMPARE(model.authenticationForm()->authPasswordConfirmation(), QString());
        QCOMPARE(model.authenticationForm()->authConfirmationLink(), QStringLiteral("kept"));
        QVERIFY(model.authenticationForm()->isAwaitingSignUpConfirmation());
        QCOMPARE(model.authenticationForm()->authNoticeMessage(), std::optional(confirmationNotice));
        QCOMPARE(model.authenticationForm()->authErrorMessage(), std::nullopt);
        QVERIFY(!model.authenticationForm()->isAuthenticating());
        // For telemetry it still counts as a failed sign-in, although the user sees a notice.
        QCOMPARE(harness.telemetry->captures, QStringList { QStringLiteral("auth_sign_in_failed") });
    }

    void signUpChecksTheFormThenWaitsForTheConfirmation()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings());
        model.authenticationForm()->setAuthEmail(QStringLiteral("new@kavlo.app"));
        // Seven characters, one short of the minimum of 8. The message is there when the call
        // returns and the form isn't busy, so the check happens before any request.
        model.authenticationForm()->setAuthPassword(QStringLiteral("abc1234"));
        model.authenticationForm()->setAuthPasswordConfirmation(QStringLiteral("abc1234"));
        model.authenticationForm()->signUpWithEmailPassword();
        QCOMPARE(model.authenticationForm()->authErrorMessage(),
            std::optional(QStringLiteral("Use a password with at least 8 characters.")));
        QVERIFY(!model.authenticationForm()->isAuthenticating());

        // Eight characters, exactly the minimum, so this pins the lower edge as accepted.
        model.authenticationForm()->setAuthPassword(QStringLiteral("abcd1234"));
        model.authenticationForm()->setAuthPasswordConfirmation(QStringLiteral("abcd1234"));
        harness.auth->signUpAnswer = [] { return SignUpResult::confirmationRequired(QStringLiteral("new@kavlo.app")); };
        model.authenticationForm()->signUpWithEmailPassword();
        // The old error goes as soon as the new attempt starts, before the service has answered.
        QCOMPARE(model.authenticationForm()->authErrorMessage(), std::nullopt);
        runPendingTurns();
        QVERIFY(model.authenticationForm()->isAwaitingSignUpConfirmation());
        QCOMPARE(model.authenticationForm()->authNoticeMessage(), std::optional(confirmationNotice));
        QCOMPARE(model.authenticationForm()->authPassword(), QString());
        QCOMPARE(harness.auth->restoreCalls, 0); // no bootstrap follows

        // Refills the password that the sign-up cleared and adds a stale link. The resend must
        // drop the link but keep the password, which the user needs for the sign-in after
        // confirming.
        model.authenticationForm()->setAuthPassword(QStringLiteral("typed-again1"));
        model.authenticationForm()->setAuthConfirmationLink(QStringLiteral("old link"));
        model.authenticationForm()->resendSignUpConfirmationEmail();
        runPendingTurns();
        QCOMPARE(model.authenticationForm()->authPassword(), QStringLiteral("typed-again1"));
        QCOMPARE(model.authenticationForm()->authConfirmationLink(), QString());
        QVERIFY(model.authenticationForm()->isAwaitingSignUpConfirmation());
        QVERIFY(harness.telemetry->events.contains(QStringLiteral("auth_confirmation_resend_succeeded")));
    }

    // The link is judged in the model itself: no bootstrap has run, the mode is preview, and the
    // result is there without a pending turn.
    void aLinkWithoutTokenShowsItsErrorWithoutABackend()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        model.handleIncomingURL(QUrl(QStringLiteral("com.tovhal.kavlo://auth")));
        // Compares just the beginning, so the rest of the message can be reworded without breaking
        // this test.
        QVERIFY(model.authenticationForm()->authErrorMessage()->startsWith(
            QStringLiteral("Kavlo opened this sign-in link")));
        // The form goes into its waiting state and keeps the link in its field, where the user can
        // see or replace it.
        QVERIFY(model.authenticationForm()->isAwaitingSignUpConfirmation());
        QCOMPARE(model.authenticationForm()->authConfirmationLink(), QStringLiteral("com.tovhal.kavlo://auth"));
    }

    // A callback with a code carries no session, so the password is still needed. The model signs
    // in by itself when address and password are both there, and otherwise leaves it at the
    // notice.
    void aCodeCallbackSignsInWhenTheFormIsFilled()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings());
        // Without the two slashes "auth" is the URL's path and its host is empty, which is why
        // telemetry reports "unknown" below.
        const QUrl callback(QStringLiteral("com.tovhal.kavlo:auth#code=123"));
        model.authenticationForm()->setAuthEmail(QStringLiteral("pelan@kavlo.app"));
        model.handleIncomingURL(callback); // no password yet: the notice only
        QCOMPARE(model.authenticationForm()->authNoticeMessage(),
            std::optional(QStringLiteral("Email confirmed. Sign in with your password to open your workspace.")));
        QCOMPARE(model.authenticationForm()->authConfirmationLink(), callback.toString());
        QCOMPARE(harness.telemetry->lastProperties.value(QStringLiteral("auth_code_callback_received"))
                     .value(QStringLiteral("host")),
            QStringLiteral("unknown"));
        QVERIFY(!model.authenticationForm()->isAuthenticating());

        // The same callback again, now with both fields filled. The sign-in is held so that the
        // busy flag and the single request can be seen before any answer.
        model.authenticationForm()->setAuthPassword(QStringLiteral("launch-2026"));
        harness.auth->holds.held.insert(QStringLiteral("signIn"));
        model.handleIncomingURL(callback);
        QVERIFY(model.authenticationForm()->isAuthenticating());
        runPendingTurns();
        QCOMPARE(harness.auth->holds.count(QStringLiteral("signIn")), 1);
    }

    void aPastedLinkCompletesTheSignIn_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("completed") << false;
        QTest::newRow("refused") << true;
    }

    void aPastedLinkCompletesTheSignIn()
    {
        QFETCH(bool, fails);
        ModelHarness harness;
        KavloAppModel &model = harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings());
        // Signed out for the first bootstrap, then back to the default answer, so that the
        // completed link can lead to a ready workspace.
        harness.auth->restoreAnswer = [] { return AuthSession::signedOut(); };
        harness.bootstrap();
        harness.auth->restoreAnswer = nullptr;
        model.authenticationForm()->setAuthPassword(QStringLiteral("typed"));
        // The padding imitates a careless paste: the link must be accepted and completed in spite
        // of the spaces.
        model.authenticationForm()->setAuthConfirmationLink(
            QStringLiteral("  com.tovhal.kavlo://auth#access_token=t&refresh_token=r "));
        QVERIFY(model.authenticationForm()->canSubmitAuthConfirmationLink());
        // Held so that the state in between shows: while the link is being completed, it can't be
        // submitted a second time.
        harness.auth->holds.held.insert(QStringLiteral("completeAuthentication"));
        model.authenticationForm()->completeAuthenticationFromPastedLink();
        QVERIFY(model.authenticationForm()->isCompletingAuthenticationLink());
        QVERIFY(!model.authenticationForm()->canSubmitAuthConfirmationLink());
        runPendingTurns();
        auto gate = harness.auth->holds.next(QStringLiteral("completeAuthentication"));
        if (fails)
            gate->fail(KavloError(QStringLiteral("The confirmation link has expired.")));
        else
            gate->open({});
        runPendingTurns();
        QVERIFY(!model.authenticationForm()->isCompletingAuthenticationLink());
        // A refused link costs the user nothing typed: the phase and the password stay as they
        // were. A completed one clears both the link and the password.
        if (fails) {
            QCOMPARE(model.authenticationForm()->authErrorMessage(),
                std::optional(QStringLiteral("The confirmation link has expired.")));
            QCOMPARE(harness.telemetry->captures.last(), QStringLiteral("auth_callback_failed"));
            QCOMPARE(model.appPhase(), KavloAppPhase::authenticationRequired);
            QCOMPARE(model.authenticationForm()->authPassword(), QStringLiteral("typed"));
        } else {
            QCOMPARE(model.appPhase(), KavloAppPhase::ready);
            QCOMPARE(model.authenticationForm()->authConfirmationLink(), QString());
            QCOMPARE(model.authenticationForm()->authPassword(), QString());
            // With the two slashes "auth" is the host, so here telemetry reports it by name.
            QCOMPARE(harness.telemetry->lastProperties.value(QStringLiteral("auth_callback_completed"))
                         .value(QStringLiteral("host")),
                QStringLiteral("auth"));
        }
    }

    void theDeviceTokenReachesTheLiveNotificationControls()
    {
        ModelHarness harness;
        auto controls = std::make_shared<RecordingNotificationControls>(harness.notifications);
        // Swapped in before make(), so that the model is built with the recording controls.
        harness.notifications = controls;
        KavloAppModel &model = harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings());
        // The length is given explicitly, and the two bytes 0xde 0xad reach the controls as the
        // hex text "dead".
        model.pushDeviceTokenSync().handleRegisteredRemoteNotificationDeviceToken(QByteArray("\xde\xad", 2));
        runPendingTurns();
        QVERIFY(controls->registrations.isEmpty()); // no workspace yet
        harness.bootstrap();
        // The token that came too early was kept, not dropped: once the bootstrap has chosen a
        // workspace it goes out exactly once, with push on.
        QCOMPARE(controls->registrations,
            QStringList {
                QStringLiteral("dead ") + lowercaseUUIDString(Seed::kavloWorkspaceID) + QStringLiteral(" 1") });
        // Turning push off sends the registration again with the flag at 0, so the backend learns
        // of the change through the same call.
        model.setPushNotificationsEnabled(false);
        runPendingTurns();
        QCOMPARE(controls->registrations.size(), 2);
        QVERIFY(controls->registrations.last().endsWith(QStringLiteral(" 0")));
    }

    void signOutKeepsTheInviteAndTheAddress_data()
    {
        QTest::addColumn<bool>("withInvite");
        QTest::newRow("invite saved") << true;
        QTest::newRow("no invite") << false;
    }

    // Signing out removes the session and the password but not what helps the next sign-in: the
    // address, and an invite that wasn't used yet.
    void signOutKeepsTheInviteAndTheAddress()
    {
        QFETCH(bool, withInvite);
        ModelHarness harness;
        KavloAppModel &model = harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings());
        harness.bootstrap();
        model.authenticationForm()->setAuthEmail(QStringLiteral("pelan@kavlo.app"));
        model.authenticationForm()->setAuthPassword(QStringLiteral("launch-2026"));
        if (withInvite) {
            // Saved while the model was still starting another run: kept, not joined.
            harness.auth->holds.held.insert(QStringLiteral("restoreSession"));
            // A second bootstrap on a model that was already ready. It stops at the held session
            // restore, which is the moment the invite has to arrive.
            harness.bootstrap();
            model.handleIncomingURL(QUrl(QStringLiteral("com.tovhal.kavlo://join?invite=abcdefghijklmnopqrstuvwx12")));
            // Emptying the set lets later calls through, but the call already parked still waits
            // for its own gate, so that one is opened separately.
            harness.auth->holds.held.clear();
            harness.auth->holds.next(QStringLiteral("restoreSession"))->open({});
            runPendingTurns();
        }
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);
        model.signOut();
        model.signOut(); // the second finds a sign-out running
        runPendingTurns();
        // Two calls to signOut(), one removal of the session: the running sign-out absorbs the
        // second.
        QCOMPARE(harness.auth->clearSavedSessionCalls, 1);
        QCOMPARE(model.appPhase(), KavloAppPhase::authenticationRequired);
        QCOMPARE(model.authenticationForm()->authEmail(), QStringLiteral("pelan@kavlo.app"));
        QCOMPARE(model.authenticationForm()->authPassword(), QString());
        // value_or() turns a missing toast into an empty title, so the comparison fails with a
        // readable message instead of reading an empty optional.
        QCOMPARE(model.toasts()->toast().value_or(ToastState {}).title, QStringLiteral("Signed out"));
        QCOMPARE(model.toasts()->toast().value_or(ToastState {}).detail,
            QStringLiteral("Your saved session was removed from this computer."));
        QVERIFY(!model.isSigningOut());
        QVERIFY(!model.currentUser());
        // The saved invite decides where the user lands after the next sign-in: setup opens on
        // joining, and the sign-in form carries a notice. Without one, setup is back at creating a
        // workspace and there is no notice.
        QCOMPARE(model.workspaceSetup()->workspaceSetupMode(),
            withInvite ? WorkspaceSetupMode::join : WorkspaceSetupMode::create);
        QCOMPARE(model.authenticationForm()->authNoticeMessage().has_value(), withInvite);
    }

    // The session is still stored when its removal fails, so the model must stay ready and offer
    // the sign-out again instead of showing a signed-out screen.
    void aRefusedSignOutKeepsTheUserSignedIn()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings());
        harness.bootstrap();
        harness.auth->holds.held.insert(QStringLiteral("clearSavedSession"));
        model.signOut();
        runPendingTurns();
        // While the removal is held, no second sign-out is offered.
        QVERIFY(!model.serviceAccess().canSignOut());
        harness.auth->holds.next(QStringLiteral("clearSavedSession"))
            ->fail(KavloError(QStringLiteral("Keychain locked.")));
        QCOMPARE(model.toasts()->toast().value_or(ToastState {}).title, QStringLiteral("Unable to sign out"));
        QCOMPARE(model.toasts()->toast().value_or(ToastState {}).detail, QStringLiteral("Keychain locked."));
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);
        QVERIFY(model.serviceAccess().canSignOut());
    }

    void theHandleFollowsTheNameUntilTheUserChoosesOne()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        UserProfile user = harness.store->currentUserProfile();
        // An incomplete profile with no name and no handle, so that whatever appears in the draft
        // below was derived from the typed name.
        user.isProfileComplete = false;
        user.displayName = QString();
        user.handle = QString();
        harness.auth->restoreAnswer = [user] { return AuthSession::authenticated(user); };
        harness.bootstrap();
        // One edit feeds two drafts: the handle, lowercased with a hyphen for the space and "@" in
        // front, and the suggested workspace name.
        model.profileDraftForm()->updateDisplayName(QStringLiteral("Ada Lovelace"));
        QCOMPARE(model.profileDraftForm()->profileHandle(), QStringLiteral("@ada-lovelace"));
        QCOMPARE(model.workspaceSetup()->workspaceSetupName(), QStringLiteral("Ada Lovelace's Workspace"));
        // A handle that was derived is derived again, so this edit replaces it with "@ada-king".
        model.profileDraftForm()->updateDisplayName(QStringLiteral("Ada King"));
        QCOMPARE(model.profileDraftForm()->profileHandle(), QStringLiteral("@ada-king"));
        // From here on the handle belongs to the user. It stays as typed, without an added "@",
        // and the next change of name leaves it alone.
        model.profileDraftForm()->updateHandle(QStringLiteral("countess"));
        model.profileDraftForm()->updateDisplayName(QStringLiteral("Augusta Ada King"));
        QCOMPARE(model.profileDraftForm()->profileHandle(), QStringLiteral("countess"));
    }

    void savingTheProfileLeavesTheGate()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        UserProfile user = harness.store->currentUserProfile();
        user.isProfileComplete = false;
        harness.auth->restoreAnswer = [user] { return AuthSession::authenticated(user); };
        harness.bootstrap();
        QCOMPARE(model.appPhase(), KavloAppPhase::profileCompletionRequired);
        // Spaces alone don't count as a name. The save is refused within the call, so the form
        // never becomes busy.
        model.profileDraftForm()->updateDisplayName(QStringLiteral("   "));
        model.profileDraftForm()->save();
        QCOMPARE(model.profileDraftForm()->profileSaveErrorMessage(),
            std::optional(QStringLiteral("Enter your full name.")));
        QVERIFY(!model.profileDraftForm()->isSavingProfile());

        model.profileDraftForm()->updateDisplayName(QStringLiteral("Pelan Tovhal"));
        model.profileDraftForm()->updateRoleTitle(QStringLiteral(" Product lead "));
        // Takes back the incomplete profile, so a session restored from here on can't lead to the
        // gate again.
        harness.auth->restoreAnswer = nullptr;
        // Left over from an earlier failure and persistent, so its disappearance below is the work
        // of the save and not of a timeout.
        model.toasts()->setToast(ToastState::persistent(QStringLiteral("Unable to sign out"), QString(), QString()));
        model.profileDraftForm()->save();
        QVERIFY(model.profileDraftForm()->isSavingProfile());
        QCOMPARE(model.toasts()->toast(), std::nullopt); // a save that starts takes the last failure's toast away
        runPendingTurns();
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);
        QVERIFY(!model.profileDraftForm()->isSavingProfile());
        // " Product lead " is stored without its outer spaces, and the draft takes over the stored
        // form. If it kept the typed text, the form would report unsaved changes right after
        // saving.
        QCOMPARE(model.currentUser()->roleTitle, QStringLiteral("Product lead"));
        QCOMPARE(model.profileDraftForm()->profileRoleTitle(), QStringLiteral("Product lead"));
        QVERIFY(!model.profileDraftForm()->hasUnsavedChanges());
    }

    void thePreviewFallbackReplacesTheContainer()
    {
        ModelHarness harness;
        // The flag in the settings decides whether the fallback is allowed. With false, the call
        // leaves the live mode in place.
        KavloAppModel &model = harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings(false));
        model.usePreviewFallback();
        QCOMPARE(model.serviceMode(), KavloServiceMode::liveScaffold);

        ModelHarness allowed;
        KavloAppModel &live = allowed.make(KavloServiceMode::liveScaffold, configuredLiveSettings(true));
        allowed.auth->restoreAnswer = [] { return AuthSession::signedOut(); };
        allowed.bootstrap();
        live.authenticationForm()->setAuthEmail(QStringLiteral("typed@kavlo.app"));
        // A link without a token leaves an error on the form. The switch must remove it, as it
        // belongs to the live session, while the typed address survives.
        live.handleIncomingURL(QUrl(QStringLiteral("com.tovhal.kavlo://auth")));
        // Created after the setup, so it counts the signals of the switch alone.
        QSignalSpy configurationChanges(&live, &KavloAppModel::liveConfigurationChanged);
        QVERIFY(live.serviceAccess().canSwitchToPreviewFallback());
        live.usePreviewFallback();
        // Mode and configuration have changed when the call returns, with one signal. The preview
        // workspace loads in the turns after that, so phase and user are checked later.
        QCOMPARE(configurationChanges.count(), 1);
        QCOMPARE(live.serviceMode(), KavloServiceMode::preview);
        QVERIFY(!live.liveConfiguration());
        QCOMPARE(live.authenticationForm()->authErrorMessage(), std::nullopt);
        QCOMPARE(live.authenticationForm()->authEmail(), QStringLiteral("typed@kavlo.app"));
        runPendingTurns();
        QCOMPARE(live.appPhase(), KavloAppPhase::ready);
        QVERIFY(live.currentUser().has_value());
        QVERIFY(!live.serviceAccess().canSwitchToPreviewFallback());
    }
};

KAVLO_TEST(ModelSessionTest)

} // namespace ModelSessionSuite
#include "ModelSessionTest.moc"
