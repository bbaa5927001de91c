// The session side of the model: bootstrap and the phase machine, and sign-out (sign-in, sign-up
// and the confirmation resend are the authentication form's, profile editing and its save the
// profile draft form's).

#include "KavloCore/Async/GuardedMutation.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloCore/Services/AuthServiceError.h"
#include "KavloFeatures/Account/Model/AccountFormRules.h"
#include "KavloFeatures/Account/Model/AuthenticationLinks.h"
#include "KavloFeatures/AppModel/KavloAppModelParts.h"

#include <QPointer>

namespace kavlo {

using namespace std::chrono_literals;

// MARK: Bootstrap

QCoro::Task<void> KavloAppModel::bootstrap()
{
    QPointer<KavloAppModel> self(this);
    const int token = ++m_bootstrapGeneration;
    track(QStringLiteral("bootstrap_started"), { { QStringLiteral("mode"), telemetryMode() } });
    setIsBootstrapping(true);
    setAppPhase(KavloAppPhase::bootstrapping);
    setBootstrapErrorMessage(std::nullopt);
    m_authForm->setAuthErrorMessage(std::nullopt);
    m_authForm->setAuthNoticeMessage(std::nullopt);
    m_authForm->setIsResendingSignUpConfirmation(false);
    m_authForm->setIsAwaitingSignUpConfirmation(false);
    m_workspaceSetup->resetWorkspaceSetupState(false);
    m_profileForm->setIsSavingProfile(false);
    m_profileForm->setProfileSaveErrorMessage(std::nullopt);
    m_toasts->setToast(std::nullopt);
    dismissTransientChrome();

    const auto failRun = [self, token](std::exception_ptr error) {
        if (!self || self->m_bootstrapGeneration != token)
            return; // overtaken: the error is dropped
        self->capture(
            error, QStringLiteral("bootstrap_restore_session"), { { QStringLiteral("mode"), self->telemetryMode() } });
        self->clearWorkspaceData(true);
        self->setIsBootstrapping(false);
        self->setAppPhase(KavloAppPhase::failed);
        self->setBootstrapErrorMessage(describe(error));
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
        identify(std::nullopt, std::nullopt);
        track(QStringLiteral("auth_session_restored"), { { QStringLiteral("state"), QStringLiteral("signed_out") } });
        clearWorkspaceData(true);
        if (m_workspaceSetup->pendingWorkspaceInviteToken()) {
            m_authForm->setAuthenticationMode(AuthenticationMode::signIn);
            applyPendingInviteToSetupForm();
            m_authForm->setAuthNoticeMessage(AuthenticationLinks::inviteSavedNotice());
        }
        setIsBootstrapping(false);
        setAppPhase(KavloAppPhase::authenticationRequired);
        co_return;
    }

    const UserProfile user = *session->currentUser();
    const QString userID = lowercaseUUIDString(user.id());
    identify(user.id(), std::nullopt);
    track(QStringLiteral("auth_session_restored"),
        { { QStringLiteral("state"), QStringLiteral("authenticated") }, { QStringLiteral("user_id"), userID } });
    setSignedInUser(user);

    if (!user.isProfileComplete) {
        track(QStringLiteral("bootstrap_profile_completion_required"), { { QStringLiteral("user_id"), userID } });
        m_snapshotInstaller->clear();
        setSignedInUser(user);
        setIsBootstrapping(false);
        setAppPhase(KavloAppPhase::profileCompletionRequired);
        co_return;
    }

    // Both fetches run side by side; whatever happens, both are awaited before the run goes on.
    const std::shared_ptr<WorkspaceRepository> repository = m_services.workspaceRepository();
    QCoro::Task<QList<Workspace>> workspacesFetch = repository->workspaces(user.id());
    QCoro::Task<QList<WorkspaceMembership>> membershipsFetch = repository->memberships(user.id());
    QList<Workspace> fetchedWorkspaces;
    QList<WorkspaceMembership> fetchedMemberships;
    std::exception_ptr fetchError;
    try {
        fetchedWorkspaces = co_await std::move(workspacesFetch);
    } catch (...) {
        fetchError = std::current_exception();
    }
    try {
        fetchedMemberships = co_await std::move(membershipsFetch);
    } catch (...) {
        if (!fetchError)
            fetchError = std::current_exception();
    }
    if (fetchError) {
        failRun(fetchError);
        co_return;
    }
    if (!self || self->m_bootstrapGeneration != token)
        co_return;
    setWorkspaces(fetchedWorkspaces);
    setMemberships(fetchedMemberships);

    if (fetchedWorkspaces.isEmpty()) {
        track(QStringLiteral("bootstrap_workspace_setup_required"), { { QStringLiteral("user_id"), userID } });
        m_snapshotInstaller->clear();
        setSignedInUser(user);
        seedWorkspaceSetupDefaultsIfNeeded(user);
        if (m_workspaceSetup->pendingWorkspaceInviteToken())
            applyPendingInviteToSetupForm();
        setAppPhase(KavloAppPhase::workspaceSetupRequired);
        setIsBootstrapping(false);
        if (m_workspaceSetup->shouldAutoJoinPendingWorkspaceInvite()
            && m_workspaceSetup->pendingWorkspaceInviteToken()) {
            m_workspaceSetup->setShouldAutoJoinPendingWorkspaceInvite(false);
            m_workspaceSetup->joinWorkspace();
        }
        co_return;
    }

    const std::optional<QUuid> workspaceID = resolvedSelectedWorkspaceID(fetchedWorkspaces);
    const bool loaded = co_await loadWorkspace(workspaceID, true, m_serviceMode == KavloServiceMode::liveScaffold);
    if (!self || self->m_bootstrapGeneration != token)
        co_return;
    setIsBootstrapping(false);
    if (loaded)
        setAppPhase(KavloAppPhase::ready);
    else
        setAppPhase(KavloAppPhase::failed);
    track(QStringLiteral("bootstrap_completed"),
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

void KavloAppModel::settleReady()
{
    // What waited for a ready workspace goes on now: an invite saved before sign-in, at the profile
    // gate or after a failed start is joined, and a push route received meanwhile is opened. (The
    // route is tried when the snapshot is applied too, but the phase only becomes ready after.)
    if (m_workspaceSetup->shouldAutoJoinPendingWorkspaceInvite() && m_workspaceSetup->pendingWorkspaceInviteToken()) {
        m_workspaceSetup->setShouldAutoJoinPendingWorkspaceInvite(false);
        applyPendingInviteToSetupForm();
        m_workspaceSetup->joinWorkspace();
    }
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

void KavloAppModel::applyPendingInviteToSetupForm()
{
    const std::optional<QString> token = m_workspaceSetup->pendingWorkspaceInviteToken();
    if (!token)
        return;
    // Both updates clear the form's error line.
    m_workspaceSetup->updateWorkspaceSetupMode(WorkspaceSetupMode::join);
    m_workspaceSetup->updateWorkspaceSetupJoinToken(*token);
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
            model.showToast(QStringLiteral("Unable to sign out"), failure, QStringLiteral("exclamationmark.triangle"),
                ToastDismissBehavior::after(8s));
        });
}

void KavloAppModel::returnToSignIn()
{
    // Work of the signed-out session still running drops its result.
    ++m_bootstrapGeneration;
    ++m_reloadGeneration;
    setIsBootstrapping(false);
    m_authForm->setIsAuthenticating(false);
    m_authForm->setIsResendingSignUpConfirmation(false);
    m_authForm->setIsCompletingAuthenticationLink(false);
    m_workspaceSetup->resetWorkspaceSetupState(false);
    m_profileForm->setIsSavingProfile(false);
    setBootstrapErrorMessage(std::nullopt);
    m_authForm->setAuthErrorMessage(std::nullopt);
    m_authForm->setAuthNoticeMessage(std::nullopt);
    m_authForm->setIsAwaitingSignUpConfirmation(false);
    m_authForm->setAuthConfirmationLink(QString());
    m_profileForm->setProfileSaveErrorMessage(std::nullopt);
    dismissTransientChrome();
    clearWorkspaceData(true);
    if (m_workspaceSetup->pendingWorkspaceInviteToken()) {
        m_authForm->setAuthenticationMode(AuthenticationMode::signIn);
        applyPendingInviteToSetupForm();
        m_authForm->setAuthNoticeMessage(AuthenticationLinks::inviteSavedNotice());
    }
    m_authForm->setAuthPassword(QString());
    m_authForm->setAuthPasswordConfirmation(QString());
    m_authForm->setAuthenticationMode(AuthenticationMode::signIn);
    setAppPhase(KavloAppPhase::authenticationRequired);
    showToast(QStringLiteral("Signed out"), QStringLiteral("Your saved session was removed from this computer."),
        QStringLiteral("rectangle.portrait.and.arrow.right"), ToastDismissBehavior::after(3s));
}

// MARK: Suggestions

QString KavloAppModel::suggestedWorkspaceSetupName(const QString &displayName, const QString &email)
{
    return AccountFormRules::suggestedWorkspaceSetupName(displayName, email);
}

} // namespace kavlo
