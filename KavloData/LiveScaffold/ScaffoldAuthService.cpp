/*
 * Answers authentication calls without contacting any service: restoring a session wraps the user
 * store's current profile as authenticated, while sign-in, sign-up and the email steps each end in
 * a refusal with its own message.
 */
#include "KavloData/LiveScaffold/ScaffoldAuthService.h"

#include "KavloData/LiveScaffold/ScaffoldUnavailable.h"

namespace kavlo {

using detail::scaffoldUnavailable;

ScaffoldAuthService::ScaffoldAuthService(std::shared_ptr<ScaffoldCurrentUserStore> userStore)
    : m_userStore(std::move(userStore))
{
    Q_ASSERT(m_userStore);
}

QCoro::Task<AuthSession> ScaffoldAuthService::restoreSession()
{
    co_return AuthSession::authenticated(m_userStore->currentUser());
}

QCoro::Task<AuthSession> ScaffoldAuthService::signIn(QString, QString)
{
    // Raised inside a coroutine, so the refusal reaches the caller when the task is awaited, not
    // at the call.
    co_return scaffoldUnavailable<AuthSession>(QStringLiteral("Live sign-in is not configured for this build yet."));
}

QCoro::Task<SignUpResult> ScaffoldAuthService::signUp(QString, QString)
{
    co_return scaffoldUnavailable<SignUpResult>(QStringLiteral("Live sign-up is not configured for this build yet."));
}

QCoro::Task<> ScaffoldAuthService::resendSignUpConfirmation(QString)
{
    co_return scaffoldUnavailable(
        QStringLiteral("Live sign-up confirmation email is not configured for this build yet."));
}

QCoro::Task<AuthSession> ScaffoldAuthService::completeAuthentication(QUrl)
{
    co_return scaffoldUnavailable<AuthSession>(
        QStringLiteral("Open the packaged live build to finish email confirmation."));
}

QCoro::Task<> ScaffoldAuthService::clearSavedSession()
{
    // The co_return makes this empty body a coroutine; without it no task would be returned.
    co_return;
}

} // namespace kavlo
