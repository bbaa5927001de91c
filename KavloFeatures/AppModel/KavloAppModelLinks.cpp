// Links the model is handed (sign-in callbacks, confirmation links, invite links) and push
// notifications (device tokens, registration failures, payloads and their routes).

#include "KavloCore/Async/GuardedMutation.h"
#include "KavloFeatures/Account/Model/AuthenticationLinks.h"
#include "KavloFeatures/AppModel/KavloAppModelParts.h"

#include <QPointer>

namespace kavlo {

using namespace std::chrono_literals;

// MARK: Incoming URLs

void KavloAppModel::handleIncomingURL(const QUrl &url)
{
    using Kind = AuthenticationLinks::IncomingURLAction::Kind;
    const AuthenticationLinks::IncomingURLAction action
        = AuthenticationLinks::classifyIncomingURL(url, m_liveConfiguration);
    switch (action.kind) {
    case Kind::codeCallback:
        handleAuthenticationCodeCallback(url);
        return;
    case Kind::completeAuthentication:
        completeAuthentication(url);
        return;
    case Kind::authenticationLinkWithoutToken:
        m_authForm->setAuthenticationMode(AuthenticationMode::signIn);
        m_authForm->setAuthConfirmationLink(url.toString(QUrl::FullyEncoded));
        m_authForm->setAuthErrorMessage(QStringLiteral(
            "Kavlo opened this sign-in link, but it does not include a supported confirmation token. Paste the full "
            "confirmation link from the email or request a new one."));
        m_authForm->setAuthNoticeMessage(std::nullopt);
        m_authForm->setIsAwaitingSignUpConfirmation(true);
        return;
    case Kind::ignored:
        return;
    case Kind::inviteLink:
        break;
    }

    m_workspaceSetup->setPendingWorkspaceInviteToken(action.inviteToken);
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

void KavloAppModel::handleAuthenticationCodeCallback(const QUrl &url)
{
    if (!canSignInWithSupabase())
        return;
    m_authForm->setAuthenticationMode(AuthenticationMode::signIn);
    m_authForm->setAuthConfirmationLink(url.toString(QUrl::FullyEncoded));
    m_authForm->setAuthErrorMessage(std::nullopt);
    m_authForm->setAuthNoticeMessage(std::nullopt);
    setBootstrapErrorMessage(std::nullopt);
    setToast(std::nullopt);
    m_authForm->setIsAwaitingSignUpConfirmation(false);
    m_authForm->setAuthNoticeMessage(
        QStringLiteral("Email confirmed. Sign in with your password to open your workspace."));
    track(QStringLiteral("auth_code_callback_received"),
        { { QStringLiteral("host"), AuthenticationLinks::telemetryHost(url) } });
    if (!m_authForm->authEmail().trimmed().isEmpty() && !m_authForm->authPassword().isEmpty())
        m_authForm->signInWithEmailPassword();
}

void KavloAppModel::completeAuthentication(const QUrl &url)
{
    if (!canSignInWithSupabase())
        return;
    m_authForm->setAuthConfirmationLink(url.toString(QUrl::FullyEncoded));
    m_authForm->setAuthErrorMessage(std::nullopt);
    m_authForm->setAuthNoticeMessage(std::nullopt);
    setBootstrapErrorMessage(std::nullopt);
    setToast(std::nullopt);
    QPointer<KavloAppModel> self(this);
    const std::shared_ptr<AuthService> auth = m_services.authService();
    const KavloTelemetryProperties properties { { QStringLiteral("host"), AuthenticationLinks::telemetryHost(url) } };
    startGuardedMutation(
        m_jobs, *this,
        { [](KavloAppModel &model, bool busy) { model.m_authForm->setIsCompletingAuthenticationLink(busy); } },
        [self, auth, url, properties]() -> QCoro::Task<void> {
            try {
                co_await auth->completeAuthentication(url);
            } catch (...) {
                // The report keeps the failure itself; the form shows its description.
                if (self)
                    self->capture(std::current_exception(), QStringLiteral("auth_callback_failed"), properties);
                throw;
            }
        },
        [properties](QPointer<KavloAppModel> model) -> QCoro::Task<void> {
            model->track(QStringLiteral("auth_callback_completed"), properties);
            model->m_authForm->setAuthConfirmationLink(QString());
            model->m_authForm->setAuthPassword(QString());
            model->m_authForm->setAuthPasswordConfirmation(QString());
            model->m_authForm->setIsAwaitingSignUpConfirmation(false);
            co_await model->bootstrap();
        },
        [](KavloAppModel &model, const QString &failure) { model.m_authForm->setAuthErrorMessage(failure); });
}

void KavloAppModel::completeAuthenticationFromPastedLink()
{
    using Kind = AuthenticationLinks::PastedLinkAction::Kind;
    const AuthenticationLinks::PastedLinkAction action
        = AuthenticationLinks::classifyPastedConfirmationLink(m_authForm->authConfirmationLink(), m_liveConfiguration);
    switch (action.kind) {
    case Kind::error:
        m_authForm->setAuthErrorMessage(action.errorMessage);
        return;
    case Kind::codeCallback:
        handleAuthenticationCodeCallback(action.url);
        return;
    case Kind::completeAuthentication:
        completeAuthentication(action.url);
        return;
    }
}

// MARK: Push notifications

void KavloAppModel::handleRegisteredRemoteNotificationDeviceToken(const QByteArray &deviceToken)
{
    m_pushSync->handleRegisteredRemoteNotificationDeviceToken(deviceToken);
}

void KavloAppModel::handleRemoteNotificationRegistrationFailure(const std::exception_ptr &error)
{
    if (!supportsNotifications())
        return;
    showToast(QStringLiteral("Push registration failed"), describe(error), QStringLiteral("bell.slash"),
        ToastDismissBehavior::after(8s));
}

void KavloAppModel::handleIncomingRemoteNotificationPayload(const QVariantHash &payload)
{
    QStringList keys = payload.keys();
    keys.sort();
    QVariantMap map;
    for (const QString &key : std::as_const(keys))
        map.insert(key, payload.value(key));
    handleIncomingRemoteNotificationPayload(map);
}

void KavloAppModel::handleIncomingRemoteNotificationPayload(const QVariantMap &payload)
{
    m_routing->handleIncomingRemoteNotificationPayload(payload);
}

} // namespace kavlo
