#pragma once
//! The sign-in gate's form: its fields, its lines, its busy flags, the rules that enable its
//! actions, and the sign-in, sign-up and resend flows that fill it.

#include "KavloCore/Async/TaskHandle.h"
#include "KavloData/Configuration/KavloLiveConfiguration.h"
#include "KavloData/Telemetry/KavloTelemetry.h"
#include "KavloFeatures/Account/Model/AuthenticationMode.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kavlo {

class AuthService;

// State with change signals (each only on a real change), the rules over it and the flows that
// ask the sign-in service. A flow that signs someone in ends in the model's bootstrap, which the
// host runs; completing a confirmation link stays with the model's link handling, which also reads
// invite links, and only sets `isCompletingAuthenticationLink` here.
class AuthenticationForm final : public QObject {
    Q_OBJECT
    Q_PROPERTY(AuthenticationMode authenticationMode READ authenticationMode WRITE setAuthenticationMode NOTIFY
            authenticationModeChanged)
    Q_PROPERTY(QString authEmail READ authEmail WRITE setAuthEmail NOTIFY authEmailChanged)
    Q_PROPERTY(QString authPassword READ authPassword WRITE setAuthPassword NOTIFY authPasswordChanged)
    Q_PROPERTY(QString authPasswordConfirmation READ authPasswordConfirmation WRITE setAuthPasswordConfirmation NOTIFY
            authPasswordConfirmationChanged)
    Q_PROPERTY(QString authConfirmationLink READ authConfirmationLink WRITE setAuthConfirmationLink NOTIFY
            authConfirmationLinkChanged)
    Q_PROPERTY(std::optional<QString> authErrorMessage READ authErrorMessage NOTIFY authErrorMessageChanged)
    Q_PROPERTY(std::optional<QString> authNoticeMessage READ authNoticeMessage NOTIFY authNoticeMessageChanged)
    Q_PROPERTY(bool isAuthenticating READ isAuthenticating NOTIFY isAuthenticatingChanged)
    Q_PROPERTY(bool isResendingSignUpConfirmation READ isResendingSignUpConfirmation NOTIFY
            isResendingSignUpConfirmationChanged)
    Q_PROPERTY(bool isCompletingAuthenticationLink READ isCompletingAuthenticationLink NOTIFY
            isCompletingAuthenticationLinkChanged)
    Q_PROPERTY(
        bool isAwaitingSignUpConfirmation READ isAwaitingSignUpConfirmation NOTIFY isAwaitingSignUpConfirmationChanged)

public:
    //! What the flows read of the model around them, asked afresh at each use.
    struct Host {
        //! A configured live backend takes sign-ins at all.
        std::function<bool()> canSignIn;
        std::function<std::shared_ptr<AuthService>()> authService;
        //! A new attempt clears the failure gate's text and the toast.
        std::function<void()> clearBootstrapErrorAndToast;
        //! Restores the session and settles the phase; never throws.
        std::function<QCoro::Task<void>()> bootstrap;
        //! Starts a task that ends with the model at the latest.
        std::function<void(TaskHandle::Body)> startTask;
        std::function<void(const QString &event, const KavloTelemetryProperties &properties)> track;
        std::function<void(
            const std::exception_ptr &error, const QString &context, const KavloTelemetryProperties &properties)>
            capture;
        //! What tells the backend's own links from others.
        std::function<std::optional<KavloLiveConfiguration>()> liveConfiguration;
    };

    //! The shortest password sign-up accepts.
    static constexpr int minimumSignUpPasswordLength = 8;

    explicit AuthenticationForm(Host host, QObject *parent = nullptr);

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
    [[nodiscard]] bool canSubmitAuthCredentials() const;
    [[nodiscard]] bool canSubmitSignUp() const;
    [[nodiscard]] bool canSubmitAuthConfirmationLink() const;
    [[nodiscard]] bool canResendSignUpConfirmation() const;
    //! The sign-up password hint, with `minimumSignUpPasswordLength`.
    [[nodiscard]] static QString signUpPasswordHelperText();

    //! Switches the form and clears its lines and the awaiting state; the fields keep their text.
    void updateAuthenticationMode(AuthenticationMode mode);

    // What the form forgets when the session around it changes; what is not named stays.
    //! A new start-up run: no error or notice line, no awaited confirmation, no resend running.
    void resetForNewRun();
    //! A sign-out: no flow running, no line, no awaited confirmation, no pasted link and no
    //! password; the form asks to sign in. The address stays for the next sign-in.
    void resetForSignOut();
    //! Another backend: no link completion running, no line, no awaited confirmation and no pasted
    //! link (it was the old backend's); the address and passwords stay.
    void resetForNewBackend();
    //! An invite link waits for the person to sign in: the sign-in form says so.
    void showInviteSavedNotice();

    //! Signs in with the trimmed e-mail and the password, then bootstraps. A refusal because the
    //! address is not confirmed yet turns the form into the awaiting-confirmation state.
    Q_INVOKABLE void signInWithEmailPassword();
    //! Creates the account after the sign-up rules pass; either bootstraps or waits for the
    //! confirmation e-mail, as the service answers.
    Q_INVOKABLE void signUpWithEmailPassword();
    Q_INVOKABLE void resendSignUpConfirmationEmail();

    //! Acts on a sign-in link the program was handed (a confirmation callback, a link that completes
    //! the sign-in, or one without a token it can use). Returns the invite token of an invite
    //! link, which is the workspace setup's to act on; other links are ignored.
    [[nodiscard]] std::optional<QString> handleIncomingURL(const QUrl &url);
    //! Completes the sign-in from the pasted confirmation link, or shows why it cannot.
    Q_INVOKABLE void completeAuthenticationFromPastedLink();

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
    //! A new sign-in or sign-up starts with no error, notice or awaited confirmation shown.
    void clearForNewAttempt();
    //! Keeps the signed-in address, forgets the secrets, and runs the model's bootstrap.
    static QCoro::Task<void> finishSignIn(QPointer<AuthenticationForm> self, QString email);
    //! The address is confirmed: the form asks for the password (and signs in when it has one).
    void acceptConfirmationCallback(const QUrl &url);
    //! Hands the link to the backend, then bootstraps.
    void completeAuthentication(const QUrl &url);

    Host m_host;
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
