/*
 * Holds the state of the sign-in form and decides which of its actions are enabled. Each setter
 * compares, stores, then emits, so a slot reads the new value and setting an equal value again
 * stays silent. The enabling rules are computed on demand from the fields and three busy flags.
 * They have no signals of their own, so a screen showing them must re-evaluate when one of those
 * inputs or `canSignIn` changes.
 */
#include "KavloFeatures/AppModel/AuthenticationForm.h"

namespace kavlo {

AuthenticationForm::AuthenticationForm(QObject *parent)
    : QObject(parent)
{
}

void AuthenticationForm::setAuthenticationMode(AuthenticationMode value)
{
    if (m_authenticationMode == value)
        return;
    m_authenticationMode = value;
    emit authenticationModeChanged();
}

void AuthenticationForm::setAuthEmail(const QString &value)
{
    if (m_authEmail == value)
        return;
    m_authEmail = value;
    emit authEmailChanged();
}

void AuthenticationForm::setAuthPassword(const QString &value)
{
    if (m_authPassword == value)
        return;
    m_authPassword = value;
    emit authPasswordChanged();
}

void AuthenticationForm::setAuthPasswordConfirmation(const QString &value)
{
    if (m_authPasswordConfirmation == value)
        return;
    m_authPasswordConfirmation = value;
    emit authPasswordConfirmationChanged();
}

void AuthenticationForm::setAuthConfirmationLink(const QString &value)
{
    if (m_authConfirmationLink == value)
        return;
    m_authConfirmationLink = value;
    emit authConfirmationLinkChanged();
}

void AuthenticationForm::setAuthErrorMessage(const std::optional<QString> &value)
{
    // An absent message and a present but empty string compare as different, so moving between
    // them does emit.
    if (m_authErrorMessage == value)
        return;
    m_authErrorMessage = value;
    emit authErrorMessageChanged();
}

void AuthenticationForm::setAuthNoticeMessage(const std::optional<QString> &value)
{
    if (m_authNoticeMessage == value)
        return;
    m_authNoticeMessage = value;
    emit authNoticeMessageChanged();
}

void AuthenticationForm::setIsAuthenticating(bool value)
{
    if (m_isAuthenticating == value)
        return;
    m_isAuthenticating = value;
    emit isAuthenticatingChanged();
}

void AuthenticationForm::setIsResendingSignUpConfirmation(bool value)
{
    if (m_isResendingSignUpConfirmation == value)
        return;
    m_isResendingSignUpConfirmation = value;
    emit isResendingSignUpConfirmationChanged();
}

void AuthenticationForm::setIsCompletingAuthenticationLink(bool value)
{
    if (m_isCompletingAuthenticationLink == value)
        return;
    m_isCompletingAuthenticationLink = value;
    emit isCompletingAuthenticationLinkChanged();
}

void AuthenticationForm::setIsAwaitingSignUpConfirmation(bool value)
{
    if (m_isAwaitingSignUpConfirmation == value)
        return;
    m_isAwaitingSignUpConfirmation = value;
    emit isAwaitingSignUpConfirmationChanged();
}

// One set flag disables all the `can...` rules below. Awaiting a confirmation is not counted, so a
// resend stays possible meanwhile.
bool AuthenticationForm::isAuthenticationActionInProgress() const
{
    return m_isAuthenticating || m_isResendingSignUpConfirmation || m_isCompletingAuthenticationLink;
}

bool AuthenticationForm::canSubmitAuthCredentials(bool canSignIn) const
{
    // Trimming applies to the check only: an e-mail of three spaces disables the action, a
    // password of three spaces does not.
    return canSignIn && !m_authEmail.trimmed().isEmpty() && !m_authPassword.isEmpty()
        && !isAuthenticationActionInProgress();
}

bool AuthenticationForm::canSubmitSignUp(bool canSignIn) const
{
    // Only the presence of the confirmation is tested here; it is not compared with the password.
    return canSubmitAuthCredentials(canSignIn) && !m_authPasswordConfirmation.isEmpty();
}

bool AuthenticationForm::canSubmitAuthConfirmationLink(bool canSignIn) const
{
    return canSignIn && !m_authConfirmationLink.trimmed().isEmpty() && !isAuthenticationActionInProgress();
}

bool AuthenticationForm::canResendSignUpConfirmation(bool canSignIn) const
{
    return canSignIn && !m_authEmail.trimmed().isEmpty() && !isAuthenticationActionInProgress();
}

void AuthenticationForm::updateAuthenticationMode(AuthenticationMode mode)
{
    // The mode signal goes out first, while the old messages are still set. The clearing below
    // also runs when the mode is unchanged, since the early return sits inside the setter.
    setAuthenticationMode(mode);
    setAuthErrorMessage(std::nullopt);
    setAuthNoticeMessage(std::nullopt);
    setIsAwaitingSignUpConfirmation(false);
}

} // namespace kavlo
