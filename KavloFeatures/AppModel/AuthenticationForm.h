#pragma once
//! The sign-in gate's form: its fields, its lines, its busy flags and the rules that enable its
//! actions.

#include "KavloFeatures/AppModel/AuthenticationMode.h"

#include <QObject>
#include <QString>

#include <optional>

namespace kavlo {

// Plain state with change signals (each only on a real change) and the rules over it. The actions
// that fill it (sign-in, sign-up, resend, link completion) are the model's, since they end in a
// bootstrap; the model hands this state to the screens under the same names.
class AuthenticationForm final : public QObject {
    Q_OBJECT

public:
    explicit AuthenticationForm(QObject *parent = nullptr);

    [[nodiscard]] AuthenticationMode authenticationMode() const noexcept { return m_authenticationMode; }
    [[nodiscard]] const QString &authEmail() const noexcept { return m_authEmail; }
    [[nodiscard]] const QString &authPassword() const noexcept { return m_authPassword; }
    [[nodiscard]] const QString &authPasswordConfirmation() const noexcept { return m_authPasswordConfirmation; }
    [[nodiscard]] const QString &authConfirmationLink() const noexcept { return m_authConfirmationLink; }
    [[nodiscard]] const std::optional<QString> &authErrorMessage() const noexcept { return m_authErrorMessage; }
    [[nodiscard]] const std::optional<QString> &authNoticeMessage() const noexcept { return m_authNoticeMessage; }
    [[nodiscard]] bool isAuthenticating() const noexcept { return m_isAuthenticating; }
    [[nodiscard]] bool isResendingSignUpConfirmation() const noexcept { return m_isResendingSignUpConfirmation; }
    [[nodiscard]] bool isCompletingAuthenticationLink() const noexcept { return m_isCompletingAuthenticationLink; }
    [[nodiscard]] bool isAwaitingSignUpConfirmation() const noexcept { return m_isAwaitingSignUpConfirmation; }

    void setAuthenticationMode(AuthenticationMode value);
    void setAuthEmail(const QString &value);
    void setAuthPassword(const QString &value);
    void setAuthPasswordConfirmation(const QString &value);
    void setAuthConfirmationLink(const QString &value);
    void setAuthErrorMessage(const std::optional<QString> &value);
    void setAuthNoticeMessage(const std::optional<QString> &value);
    void setIsAuthenticating(bool value);
    void setIsResendingSignUpConfirmation(bool value);
    void setIsCompletingAuthenticationLink(bool value);
    void setIsAwaitingSignUpConfirmation(bool value);

    //! A sign-in, sign-up, resend or link completion is running (a sign-out does not count).
    [[nodiscard]] bool isAuthenticationActionInProgress() const;
    //! `canSignIn` is whether a configured live backend takes sign-ins at all.
    [[nodiscard]] bool canSubmitAuthCredentials(bool canSignIn) const;
    [[nodiscard]] bool canSubmitSignUp(bool canSignIn) const;
    [[nodiscard]] bool canSubmitAuthConfirmationLink(bool canSignIn) const;
    [[nodiscard]] bool canResendSignUpConfirmation(bool canSignIn) const;

    //! Switches the form and clears its lines and the awaiting state; the fields keep their text.
    void updateAuthenticationMode(AuthenticationMode mode);

signals:
    void authenticationModeChanged();
    void authEmailChanged();
    void authPasswordChanged();
    void authPasswordConfirmationChanged();
    void authConfirmationLinkChanged();
    void authErrorMessageChanged();
    void authNoticeMessageChanged();
    void isAuthenticatingChanged();
    void isResendingSignUpConfirmationChanged();
    void isCompletingAuthenticationLinkChanged();
    void isAwaitingSignUpConfirmationChanged();

private:
    AuthenticationMode m_authenticationMode = AuthenticationMode::signIn;
    QString m_authEmail;
    QString m_authPassword;
    QString m_authPasswordConfirmation;
    QString m_authConfirmationLink;
    std::optional<QString> m_authErrorMessage;
    std::optional<QString> m_authNoticeMessage;
    bool m_isAuthenticating = false;
    bool m_isResendingSignUpConfirmation = false;
    bool m_isCompletingAuthenticationLink = false;
    bool m_isAwaitingSignUpConfirmation = false;
};

} // namespace kavlo
