#include "KavloFeatures/Account/Model/AuthenticationForm.h"

#include "KavloCore/Services/AuthService.h"
#include "KavloCore/Services/AuthServiceError.h"
#include "KavloFeatures/Account/Model/AccountFormRules.h"
#include "KavloFeatures/Shared/PropertyUpdate.h"

#include <QPointer>

namespace kavlo {

namespace {

const QString confirmationNotice
    = QStringLiteral("Check your email for a confirmation link to finish setting up your account.");

} // namespace

AuthenticationForm::AuthenticationForm(Host host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
{
}

void AuthenticationForm::setAuthenticationMode(AuthenticationMode value)
{
    updateProperty(*this, m_authenticationMode, value, &AuthenticationForm::authenticationModeChanged);
}

void AuthenticationForm::setAuthEmail(const QString &value)
{
    updateProperty(*this, m_authEmail, value, &AuthenticationForm::authEmailChanged);
}

void AuthenticationForm::setAuthPassword(const QString &value)
{
    updateProperty(*this, m_authPassword, value, &AuthenticationForm::authPasswordChanged);
}

void AuthenticationForm::setAuthPasswordConfirmation(const QString &value)
{
    updateProperty(*this, m_authPasswordConfirmation, value, &AuthenticationForm::authPasswordConfirmationChanged);
}

void AuthenticationForm::setAuthConfirmationLink(const QString &value)
{
    updateProperty(*this, m_authConfirmationLink, value, &AuthenticationForm::authConfirmationLinkChanged);
}

void AuthenticationForm::setAuthErrorMessage(const std::optional<QString> &value)
{
    updateProperty(*this, m_authErrorMessage, value, &AuthenticationForm::authErrorMessageChanged);
}

void AuthenticationForm::setAuthNoticeMessage(const std::optional<QString> &value)
{
    updateProperty(*this, m_authNoticeMessage, value, &AuthenticationForm::authNoticeMessageChanged);
}

void AuthenticationForm::setIsAuthenticating(bool value)
{
    updateProperty(*this, m_isAuthenticating, value, &AuthenticationForm::isAuthenticatingChanged);
}

void AuthenticationForm::setIsResendingSignUpConfirmation(bool value)
{
    updateProperty(
        *this, m_isResendingSignUpConfirmation, value, &AuthenticationForm::isResendingSignUpConfirmationChanged);
}

void AuthenticationForm::setIsCompletingAuthenticationLink(bool value)
{
    updateProperty(
        *this, m_isCompletingAuthenticationLink, value, &AuthenticationForm::isCompletingAuthenticationLinkChanged);
}

void AuthenticationForm::setIsAwaitingSignUpConfirmation(bool value)
{
    updateProperty(
        *this, m_isAwaitingSignUpConfirmation, value, &AuthenticationForm::isAwaitingSignUpConfirmationChanged);
}

bool AuthenticationForm::isAuthenticationActionInProgress() const
{
    return m_isAuthenticating || m_isResendingSignUpConfirmation || m_isCompletingAuthenticationLink;
}

bool AuthenticationForm::canSubmitAuthCredentials() const
{
    return m_host.canSignIn() && !m_authEmail.trimmed().isEmpty() && !m_authPassword.isEmpty()
        && !isAuthenticationActionInProgress();
}

bool AuthenticationForm::canSubmitSignUp() const
{
    return canSubmitAuthCredentials() && !m_authPasswordConfirmation.isEmpty();
}

bool AuthenticationForm::canSubmitAuthConfirmationLink() const
{
    return m_host.canSignIn() && !m_authConfirmationLink.trimmed().isEmpty() && !isAuthenticationActionInProgress();
}

bool AuthenticationForm::canResendSignUpConfirmation() const
{
    return m_host.canSignIn() && !m_authEmail.trimmed().isEmpty() && !isAuthenticationActionInProgress();
}

QString AuthenticationForm::signUpPasswordHelperText()
{
    return AccountFormRules::signUpPasswordHelperText(minimumSignUpPasswordLength);
}

void AuthenticationForm::updateAuthenticationMode(AuthenticationMode mode)
{
    setAuthenticationMode(mode);
    setAuthErrorMessage(std::nullopt);
    setAuthNoticeMessage(std::nullopt);
    setIsAwaitingSignUpConfirmation(false);
}

void AuthenticationForm::signInWithEmailPassword()
{
    if (!m_host.canSignIn())
        return;
    const QString email = m_authEmail.trimmed();
    const QString password = m_authPassword;
    if (email.isEmpty() || password.isEmpty()) {
        setAuthErrorMessage(QStringLiteral("Enter your email and password to sign in."));
        return;
    }
    setIsAuthenticating(true);
    setAuthErrorMessage(std::nullopt);
    setAuthNoticeMessage(std::nullopt);
    m_host.clearBootstrapErrorAndToast();
    setIsAwaitingSignUpConfirmation(false);
    QPointer<AuthenticationForm> self(this);
    const std::shared_ptr<AuthService> auth = m_host.authService();
    m_host.startTask([self, auth, email, password](std::stop_token) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            co_await auth->signIn(email, password);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (!failure) {
            self->m_host.track(QStringLiteral("auth_sign_in_succeeded"));
            self->setAuthEmail(email);
            self->setAuthPassword(QString());
            self->setAuthPasswordConfirmation(QString());
            self->setAuthConfirmationLink(QString());
            co_await self->m_host.bootstrap();
            if (self)
                self->setIsAuthenticating(false);
            co_return;
        }
        self->m_host.capture(failure, QStringLiteral("auth_sign_in_failed"));
        try {
            std::rethrow_exception(failure);
        } catch (const AuthServiceError &error) {
            self->setAuthenticationMode(AuthenticationMode::signIn);
            self->setAuthEmail(error.email());
            self->setAuthPassword(QString());
            self->setAuthPasswordConfirmation(QString());
            self->setIsAwaitingSignUpConfirmation(true);
            self->setAuthNoticeMessage(error.description());
        } catch (...) {
            self->setAuthErrorMessage(self->m_host.describe(failure));
        }
        self->setIsAuthenticating(false);
    });
}

void AuthenticationForm::signUpWithEmailPassword()
{
    if (!m_host.canSignIn())
        return;
    const QString email = m_authEmail.trimmed();
    const QString password = m_authPassword;
    if (const auto message = AccountFormRules::signUpValidationMessage(
            email, password, m_authPasswordConfirmation, minimumSignUpPasswordLength)) {
        setAuthErrorMessage(*message);
        return;
    }
    setIsAuthenticating(true);
    setAuthErrorMessage(std::nullopt);
    setAuthNoticeMessage(std::nullopt);
    m_host.clearBootstrapErrorAndToast();
    setIsAwaitingSignUpConfirmation(false);
    QPointer<AuthenticationForm> self(this);
    const std::shared_ptr<AuthService> auth = m_host.authService();
    m_host.startTask([self, auth, email, password](std::stop_token) -> QCoro::Task<void> {
        std::optional<SignUpResult> result;
        std::exception_ptr failure;
        try {
            result = co_await auth->signUp(email, password);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            self->m_host.capture(failure, QStringLiteral("auth_sign_up_failed"));
            self->setAuthErrorMessage(self->m_host.describe(failure));
            self->setIsAuthenticating(false);
            co_return;
        }
        if (result->kind() == SignUpResult::Kind::confirmationRequired) {
            self->m_host.track(QStringLiteral("auth_sign_up_confirmation_required"));
            self->setAuthenticationMode(AuthenticationMode::signIn);
            self->setAuthEmail(result->email().value_or(email));
            self->setAuthPassword(QString());
            self->setAuthPasswordConfirmation(QString());
            self->setAuthConfirmationLink(QString());
            self->setIsAwaitingSignUpConfirmation(true);
            self->setAuthNoticeMessage(confirmationNotice);
            self->setIsAuthenticating(false);
            co_return;
        }
        self->m_host.track(QStringLiteral("auth_sign_up_authenticated"));
        self->setAuthEmail(email);
        self->setAuthPassword(QString());
        self->setAuthPasswordConfirmation(QString());
        self->setAuthConfirmationLink(QString());
        self->setIsAwaitingSignUpConfirmation(false);
        co_await self->m_host.bootstrap();
        if (self)
            self->setIsAuthenticating(false);
    });
}

void AuthenticationForm::resendSignUpConfirmationEmail()
{
    if (!m_host.canSignIn())
        return;
    const QString email = m_authEmail.trimmed();
    if (email.isEmpty()) {
        setAuthErrorMessage(QStringLiteral("Enter your email to resend the confirmation link."));
        return;
    }
    setIsResendingSignUpConfirmation(true);
    setAuthErrorMessage(std::nullopt);
    m_host.clearBootstrapErrorAndToast();
    QPointer<AuthenticationForm> self(this);
    const std::shared_ptr<AuthService> auth = m_host.authService();
    m_host.startTask([self, auth, email](std::stop_token) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            co_await auth->resendSignUpConfirmation(email);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            self->m_host.capture(failure, QStringLiteral("auth_confirmation_resend_failed"));
            self->setAuthErrorMessage(self->m_host.describe(failure));
            self->setIsResendingSignUpConfirmation(false);
            co_return;
        }
        self->m_host.track(QStringLiteral("auth_confirmation_resend_succeeded"));
        self->setAuthenticationMode(AuthenticationMode::signIn);
        self->setAuthEmail(email);
        self->setAuthConfirmationLink(QString());
        self->setIsAwaitingSignUpConfirmation(true);
        self->setAuthNoticeMessage(confirmationNotice);
        self->setIsResendingSignUpConfirmation(false);
    });
}

} // namespace kavlo
