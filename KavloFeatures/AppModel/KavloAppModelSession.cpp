// The session side of the model: bootstrap and the phase machine, sign-out, and the links the
// program is handed (sign-in, sign-up, the confirmation resend and sign-in links are the
// authentication form's, invites the setup form's, profile editing and its save the profile draft
// form's).

#include "KavloCore/Async/GuardedMutation.h"
#include "KavloCore/Async/TaskGroup.h"
#include "KavloCore/Foundation/FailureDescription.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloCore/Services/AuthServiceError.h"
#include "KavloFeatures/AppModel/KavloAppModelParts.h"
#include "KavloFeatures/Workspace/Model/WorkspaceSelection.h"

#include <QPointer>

#include <memory>
#include <vector>

namespace kavlo {

using namespace std::chrono_literals;

// MARK: Bootstrap

QCoro::Task<void> KavloAppModel::bootstrap()
{
    QPointer<KavloAppModel> self(this);
    const int token = ++m_bootstrapGeneration;
    m_telemetry->track(
        QStringLiteral("bootstrap_started"), { { QStringLiteral("mode"), telemetryName(m_serviceMode) } });
    setIsBootstrapping(true);
    setAppPhase(KavloAppPhase::bootstrapping);
    setBootstrapErrorMessage(std::nullopt);
    m_authForm->resetForNewRun();
    m_workspaceSetup->resetWorkspaceSetupState(false);
    m_profileForm->resetSaveState();
    m_toasts->setToast(std::nullopt);
    dismissTransientChrome();

    const auto failRun = [self, token](std::exception_ptr error) {
        if (!self || self->m_bootstrapGeneration != token)
            return; // overtaken: the error is dropped
        self->m_telemetry->captureFailure(error, QStringLiteral("bootstrap_restore_session"),
            { { QStringLiteral("mode"), telemetryName(self->m_serviceMode) } });
        self->clearWorkspaceData(true);
        self->setIsBootstrapping(false);
        self->setAppPhase(KavloAppPhase::failed);
        self->setBootstrapErrorMessage(failureDescription(error, somethingWentWrong));
    };

    std::optional<AuthSession> session;
    try {
        const std::shared_ptr<AuthService> auth = m_services.authService();
        session = co_await auth->restoreSession();
    } catch (...) {
        failRun(std::current_exception());
        co_return;
    }
    if (!self || self->m_bootstrapGeneration != token)
        co_return;

    if (session->kind() == AuthSession::Kind::signedOut || !session->currentUser()) {
        m_telemetry->identify(std::nullopt, std::nullopt);
        m_telemetry->track(
            QStringLiteral("auth_session_restored"), { { QStringLiteral("state"), QStringLiteral("signed_out") } });
        clearWorkspaceData(true);
        if (m_workspaceSetup->applyPendingInvite())
            m_authForm->showInviteSavedNotice();
        setIsBootstrapping(false);
        setAppPhase(KavloAppPhase::authenticationRequired);
        co_return;
    }

    const UserProfile user = *session->currentUser();
    const QString userID = lowercaseUUIDString(user.id());
    m_telemetry->identify(user.id(), std::nullopt);
    m_telemetry->track(QStringLiteral("auth_session_restored"),
        { { QStringLiteral("state"), QStringLiteral("authenticated") }, { QStringLiteral("user_id"), userID } });
    setSignedInUser(user);

    if (!user.isProfileComplete) {
        m_telemetry->track(
            QStringLiteral("bootstrap_profile_completion_required"), { { QStringLiteral("user_id"), userID } });
        m_snapshotInstaller->clear();
        setSignedInUser(user);
        setIsBootstrapping(false);
        setAppPhase(KavloAppPhase::profileCompletionRequired);
        co_return;
    }

    // Both fetches run side by side. The first to fail stops the other (a live request is
    // aborted) and the run fails once that one has ended, so a failure never waits for a request
    // that hangs until its timeout.
    struct Fetched {
        QList<Workspace> workspaces;
        QList<WorkspaceMembership> memberships;
    };
    const auto fetched = std::make_shared<Fetched>();
    const std::shared_ptr<WorkspaceRepository> repository = m_services.workspaceRepository();
    const QUuid userUUID = user.id();
    std::vector<TaskGroupChild<void>> fetches;
    // Each read is started outside its co_await: g++ 12 can destroy a by-value argument of a call
    // inside a co_await expression twice, releasing the stop token's state early.
    fetches.push_back([repository, userUUID, fetched](std::stop_token stop) -> QCoro::Task<void> {
        QCoro::Task<QList<Workspace>> reading = repository->workspaces(userUUID, stop);
        fetched->workspaces = co_await std::move(reading);
    });
    fetches.push_back([repository, userUUID, fetched](std::stop_token stop) -> QCoro::Task<void> {
        QCoro::Task<QList<WorkspaceMembership>> reading = repository->memberships(userUUID, stop);
        fetched->memberships = co_await std::move(reading);
    });
    try {
        QCoro::Task<void> both = runTaskGroup<void>(std::move(fetches));
        co_await std::move(both);
    } catch (...) {
        failRun(std::current_exception());
        co_return;
    }
    const QList<Workspace> fetchedWorkspaces = fetched->workspaces;
    const QList<WorkspaceMembership> fetchedMemberships = fetched->memberships;
    if (!self || self->m_bootstrapGeneration != token)
        co_return;
    setWorkspaces(fetchedWorkspaces);
    setMemberships(fetchedMemberships);

    if (fetchedWorkspaces.isEmpty()) {
        m_telemetry->track(
            QStringLiteral("bootstrap_workspace_setup_required"), { { QStringLiteral("user_id"), userID } });
        m_snapshotInstaller->clear();
        setSignedInUser(user);
        m_workspaceSetup->seedWorkspaceSetupDefaultsIfNeeded(user);
        m_workspaceSetup->applyPendingInvite();
        setAppPhase(KavloAppPhase::workspaceSetupRequired);
        setIsBootstrapping(false);
        m_workspaceSetup->joinPendingInviteIfDue();
        co_return;
    }

    const std::optional<QUuid> workspaceID = resolvedSelectedWorkspaceID(fetchedWorkspaces, m_selectedWorkspaceID);
    const bool loaded = co_await loadWorkspace(workspaceID, true, m_serviceMode == KavloServiceMode::liveScaffold);
    if (!self || self->m_bootstrapGeneration != token)
        co_return;
    setIsBootstrapping(false);
    if (loaded)
        setAppPhase(KavloAppPhase::ready);
    else
        setAppPhase(KavloAppPhase::failed);
    m_telemetry->track(QStringLiteral("bootstrap_completed"),
        { { QStringLiteral("result"), loaded ? QStringLiteral("ready") : QStringLiteral("failed") },
            { QStringLiteral("workspace_id"),
                workspaceID ? lowercaseUUIDString(*workspaceID) : QStringLiteral("none") } });
    if (!loaded) {
        if (!m_bootstrapErrorMessage)
            setBootstrapErrorMessage(QStringLiteral("The workspace data could not be loaded."));
        co_return;
    }
    settleReady();
}

QCoro::Task<void> KavloAppModel::applySavedProfile(UserProfile saved)
{
    QPointer<KavloAppModel> self(this);
    const bool fromTheWorkspace = m_appPhase == KavloAppPhase::ready;
    setSignedInUser(saved);
    QCoro::Task<void> settling = bootstrap();
    co_await std::move(settling);
    // Told after the bootstrap, which clears the toast as it starts; the keys stay on Save, which
    // nothing else says anything of.
    if (self && fromTheWorkspace && m_appPhase == KavloAppPhase::ready)
        m_toasts->setToast(ToastState::after(
            QStringLiteral("Profile saved"), saved.displayName, QStringLiteral("checkmark.circle"), 3s));
}

void KavloAppModel::settleReady()
{
    // What waited for a ready workspace goes on now: an invite saved before sign-in, at the profile
    // gate or after a failed start is joined, and a push route received meanwhile is opened. (The
    // route is tried when the snapshot is applied too, but the phase only becomes ready after.)
    m_workspaceSetup->joinPendingInviteIfDue();
    m_routing->applyPendingNotificationRouteIfPossible();
}

void KavloAppModel::retryBootstrap()
{
    QPointer<KavloAppModel> self(this);
    startTask([self](std::stop_token) -> QCoro::Task<void> {
        if (self)
            co_await self->bootstrap();
    });
}

void KavloAppModel::setSignedInUser(const UserProfile &user)
{
    setCurrentUser(user);
    m_workspaceAdministration->rebuildMemberIndex();
    m_snapshotInstaller->markAllConversationRenderStateDirty();
    m_profileForm->fill(user);
}

// MARK: Sign-out

void KavloAppModel::signOut()
{
    if (!serviceAccess().canSignOut())
        return;
    const std::shared_ptr<AuthService> auth = m_services.authService();
    startGuardedMutation(
        m_jobs, *this, { [](KavloAppModel &model, bool busy) { model.setIsSigningOut(busy); } },
        [auth] { return auth->clearSavedSession(); },
        [](KavloAppModel &model) {
            if (model.m_serviceMode == KavloServiceMode::liveScaffold)
                model.returnToSignIn();
        },
        [](KavloAppModel &model, const QString &failure) {
            model.m_toasts->setToast(ToastState::after(
                QStringLiteral("Unable to sign out"), failure, QStringLiteral("exclamationmark.triangle"), 8s));
        });
}

void KavloAppModel::returnToSignIn()
{
    // Work of the signed-out session still running drops its result.
    ++m_bootstrapGeneration;
    ++m_reloadGeneration;
    setIsBootstrapping(false);
    m_authForm->resetForSignOut();
    m_profileForm->resetSaveState();
    setBootstrapErrorMessage(std::nullopt);
    dismissTransientChrome();
    // Empties the setup form too; an invite saved from a link stays for the next account.
    clearWorkspaceData(true);
    // Nobody is signed in and no workspace is open: what telemetry hears from now on (the next
    // sign-in's events among it) belongs to neither the account nor the workspace that just left.
    m_telemetry->identify(std::nullopt, std::nullopt);
    if (m_workspaceSetup->applyPendingInvite())
        m_authForm->showInviteSavedNotice();
    setAppPhase(KavloAppPhase::authenticationRequired);
    m_toasts->setToast(ToastState::after(QStringLiteral("Signed out"),
        QStringLiteral("Your saved session was removed from this computer."),
        QStringLiteral("rectangle.portrait.and.arrow.right"), 3s));
}

// MARK: Incoming URLs

void KavloAppModel::handleIncomingURL(const QUrl &url)
{
    const std::optional<QString> inviteToken = m_authForm->handleIncomingURL(url);
    if (!inviteToken)
        return;
    m_workspaceSetup->receiveInvite(*inviteToken);
    if (m_isBootstrapping)
        return;
    // The sign-in gate and a failed start go on through signing in, whose form tells of the invite.
    if (m_appPhase == KavloAppPhase::authenticationRequired || m_appPhase == KavloAppPhase::failed)
        m_authForm->showInviteSavedNotice();
    m_workspaceSetup->continueReceivedInvite();
}

} // namespace kavlo
