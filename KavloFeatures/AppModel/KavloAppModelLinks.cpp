// Invite links the model is handed (sign-in links are the sign-in form's) and a failed push
// registration.

#include "KavloFeatures/Account/Model/AuthenticationLinks.h"
#include "KavloFeatures/AppModel/KavloAppModelParts.h"

namespace kavlo {

using namespace std::chrono_literals;

// MARK: Incoming URLs

void KavloAppModel::handleIncomingURL(const QUrl &url)
{
    // Sign-in links are the form's; an invite link is joined as soon as the phase allows.
    const std::optional<QString> inviteToken = m_authForm->handleIncomingURL(url);
    if (!inviteToken)
        return;
    m_workspaceSetup->setPendingWorkspaceInviteToken(*inviteToken);
    m_workspaceSetup->setShouldAutoJoinPendingWorkspaceInvite(true);
    applyPendingInviteToSetupForm();
    if (m_isBootstrapping)
        return;
    switch (m_appPhase) {
    case KavloAppPhase::bootstrapping:
        return;
    case KavloAppPhase::authenticationRequired:
        m_authForm->setAuthenticationMode(AuthenticationMode::signIn);
        m_authForm->setAuthNoticeMessage(AuthenticationLinks::inviteSavedNotice());
        return;
    case KavloAppPhase::profileCompletionRequired:
        showToast(QStringLiteral("Invite saved"),
            QStringLiteral("Finish your profile to continue joining this workspace."),
            QStringLiteral("link.badge.plus"), ToastDismissBehavior::after(3s));
        return;
    case KavloAppPhase::workspaceSetupRequired:
    case KavloAppPhase::ready:
        m_workspaceSetup->joinWorkspace();
        return;
    case KavloAppPhase::failed:
        m_authForm->setAuthenticationMode(AuthenticationMode::signIn);
        m_authForm->setAuthNoticeMessage(AuthenticationLinks::inviteSavedNotice());
        showToast(QStringLiteral("Invite saved"),
            QStringLiteral("Retry startup or sign in again to finish joining the workspace."),
            QStringLiteral("link.badge.plus"), ToastDismissBehavior::after(5s));
        return;
    }
}

// MARK: Push notifications

void KavloAppModel::handleRemoteNotificationRegistrationFailure(const std::exception_ptr &error)
{
    if (!serviceAccess().supportsNotifications())
        return;
    showToast(QStringLiteral("Push registration failed"), describe(error), QStringLiteral("bell.slash"),
        ToastDismissBehavior::after(8s));
}

} // namespace kavlo
