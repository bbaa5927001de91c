// Links the model is handed (sign-in callbacks, confirmation links, invite links) and push
// notifications (device tokens, registration failures, payloads and their routes).

#include "KavloFeatures/Account/Model/AuthenticationLinks.h"
#include "KavloFeatures/AppModel/KavloAppModelParts.h"

#include <QPointer>

namespace kavlo {

using namespace std::chrono_literals;

namespace {

const QString inviteSavedNotice = QStringLiteral("Invite saved. Sign in to join this workspace on this computer.");

} // namespace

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
        m_authForm->setAuthNoticeMessage(inviteSavedNotice);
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
        m_authForm->setAuthNoticeMessage(inviteSavedNotice);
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
    m_authForm->setIsCompletingAuthenticationLink(true);
    m_authForm->setAuthErrorMessage(std::nullopt);
    m_authForm->setAuthNoticeMessage(std::nullopt);
    setBootstrapErrorMessage(std::nullopt);
    setToast(std::nullopt);
    QPointer<KavloAppModel> self(this);
    const std::shared_ptr<AuthService> auth = m_services.authService();
    startTask([self, auth, url](std::stop_token) -> QCoro::Task<void> {
        const QMap<QString, QString> properties { { QStringLiteral("host"), AuthenticationLinks::telemetryHost(url) } };
        std::exception_ptr failure;
        try {
            co_await auth->completeAuthentication(url);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            self->capture(failure, QStringLiteral("auth_callback_failed"), properties);
            self->m_authForm->setAuthErrorMessage(describe(failure));
            self->m_authForm->setIsCompletingAuthenticationLink(false);
            co_return;
        }
        self->track(QStringLiteral("auth_callback_completed"), properties);
        self->m_authForm->setAuthConfirmationLink(QString());
        self->m_authForm->setAuthPassword(QString());
        self->m_authForm->setAuthPasswordConfirmation(QString());
        self->m_authForm->setIsAwaitingSignUpConfirmation(false);
        co_await self->bootstrap();
        if (self)
            self->m_authForm->setIsCompletingAuthenticationLink(false);
    });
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
