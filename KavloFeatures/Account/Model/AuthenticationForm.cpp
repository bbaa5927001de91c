/*
 * Runs e-mail sign-in, sign-up, confirmation resend and link completion against an AuthService,
 * and holds the fields, message lines and busy flags that a view binds to. Each of these four
 * actions checks its input, copies the values it needs, and builds a flow with guardedMutation
 * from a service call, a result handler and a failure handler. It then clears the old error line
 * and hands the flow to the host's startTask. Opened and pasted links are classified by
 * AuthenticationLinks and meet in the same two private methods. Flows that sign someone in end by
 * awaiting the host's bootstrap.
 */
#include "KavloFeatures/Account/Model/AuthenticationForm.h"

#include "KavloCore/Async/GuardedMutation.h"
#include "KavloCore/Services/AuthService.h"
#include "KavloCore/Services/AuthServiceError.h"
#include "KavloFeatures/Account/Model/AccountFormRules.h"
#include "KavloFeatures/Account/Model/AuthenticationLinks.h"
#include "KavloFeatures/Shared/PropertyUpdate.h"

#include <QPointer>

namespace kavlo {

namespace {

// Shared by sign-up and resend, so both routes into the awaiting state show the same words.
const QString confirmationNotice
    = QStringLiteral("Check your email for a confirmation link to finish setting up your account.");

using Capture = std::function<void(
    const std::exception_ptr &error, const QString &context, const KavloTelemetryProperties &properties)>;

// Telemetry hears of every failure of a flow's call, a cancelled one too, while the form that
// started it is there to report it; the failure then goes on to the form's error line.
template <typename T>
QCoro::Task<T> reported(QCoro::Task<T> call, QPointer<AuthenticationForm> form, Capture capture, QString context,
    KavloTelemetryProperties properties = {})
{
    try {
        co_return co_await std::move(call);
    } catch (...) {
        // The form may have been destroyed while the call was awaited, and the QPointer is null
        // then. The capture function is a copy held by this coroutine, so calling it does not
        // reach through the form.
        if (form)
            capture(std::current_exception(), context, properties);
        // The caller still has to see the failure: sign-in, for one, catches AuthServiceError from
        // here and turns it into a notice.
        throw;
    }
}

} // namespace

AuthenticationForm::AuthenticationForm(Host host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
{
}

// Changes the mode alone. The flows use it where they set the lines themselves;
// updateAuthenticationMode is the variant that also clears the lines and the awaiting state.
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

// Sign-in and sign-up both give this setter to guardedMutation as their busy flag, so the flag
// does not tell which of the two is running.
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

// The address is judged after trimming but the password as typed: an address of two spaces
// disables the action, while a password of two spaces counts as filled in.
bool AuthenticationForm::canSubmitAuthCredentials() const
{
    return m_host.canSignIn() && !m_authEmail.trimmed().isEmpty() && !m_authPassword.isEmpty()
        && !isAuthenticationActionInProgress();
}

// Only asks that the confirmation is filled in. The two passwords are not compared here;
// signUpWithEmailPassword passes both to AccountFormRules and shows the message it returns.
bool AuthenticationForm::canSubmitSignUp() const
{
    return canSubmitAuthCredentials() && !m_authPasswordConfirmation.isEmpty();
}

// Any text that is not blank enables the action. Whether it is a usable link is decided in
// completeAuthenticationFromPastedLink, which can explain a refusal.
bool AuthenticationForm::canSubmitAuthConfirmationLink() const
{
    return m_host.canSignIn() && !m_authConfirmationLink.trimmed().isEmpty() && !isAuthenticationActionInProgress();
}

// Needs no password, unlike signing in, because a resend passes only the address to the service.
bool AuthenticationForm::canResendSignUpConfirmation() const
{
    return m_host.canSignIn() && !m_authEmail.trimmed().isEmpty() && !isAuthenticationActionInProgress();
}

// Takes the same constant that signUpWithEmailPassword validates with, so the hint and the rule
// cannot drift apart.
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

// The typed fields, the mode and the other two busy flags are left as they are.
void AuthenticationForm::resetForNewRun()
{
    setAuthErrorMessage(std::nullopt);
    setAuthNoticeMessage(std::nullopt);
    setIsResendingSignUpConfirmation(false);
    setIsAwaitingSignUpConfirmation(false);
}

void AuthenticationForm::resetForSignOut()
{
    setIsAuthenticating(false);
    setIsResendingSignUpConfirmation(false);
    // Covers the link completion flag, both lines, the awaiting state and the pasted link, so
    // state added to resetForNewBackend is reset on sign-out too.
    resetForNewBackend();
    setAuthPassword(QString());
    setAuthPasswordConfirmation(QString());
    setAuthenticationMode(AuthenticationMode::signIn);
}

// Leaves the sign-in and resend flags alone; resetForSignOut lowers those two itself before
// calling this.
void AuthenticationForm::resetForNewBackend()
{
    setIsCompletingAuthenticationLink(false);
    setAuthErrorMessage(std::nullopt);
    setAuthNoticeMessage(std::nullopt);
    setIsAwaitingSignUpConfirmation(false);
    setAuthConfirmationLink(QString());
}

void AuthenticationForm::showInviteSavedNotice()
{
    setAuthenticationMode(AuthenticationMode::signIn);
    setAuthNoticeMessage(AuthenticationLinks::inviteSavedNotice());
}

// Must run before the new flow is started: run afterwards, it could wipe a notice or an awaiting
// state that the flow had already set.
void AuthenticationForm::clearForNewAttempt()
{
    setAuthErrorMessage(std::nullopt);
    setAuthNoticeMessage(std::nullopt);
    m_host.clearBootstrapErrorAndToast();
    setIsAwaitingSignUpConfirmation(false);
}

// Needs a live form on entry, since self is dereferenced without a check. Both parameters are
// taken by value so that the coroutine frame owns them across the suspension.
QCoro::Task<void> AuthenticationForm::finishSignIn(QPointer<AuthenticationForm> self, QString email)
{
    // Puts back the address that was actually used, replacing whatever was typed into the field
    // while the call ran.
    self->setAuthEmail(email);
    self->setAuthPassword(QString());
    self->setAuthPasswordConfirmation(QString());
    self->setAuthConfirmationLink(QString());
    // Signed in: no confirmation is awaited any longer, whatever asked for one meanwhile.
    self->setIsAwaitingSignUpConfirmation(false);
    // Comes last because the form may go away during the wait; nothing after it touches self.
    co_await self->m_host.bootstrap();
}

void AuthenticationForm::signInWithEmailPassword()
{
    if (!m_host.canSignIn())
        return;
    // Copies taken now keep the attempt on the values it started with, even if the fields are
    // edited while it runs.
    const QString email = m_authEmail.trimmed();
    const QString password = m_authPassword;
    // This method can be invoked without asking canSubmitAuthCredentials first, so empty fields
    // are checked again and answered with an error line.
    if (email.isEmpty() || password.isEmpty()) {
        setAuthErrorMessage(QStringLiteral("Enter your email and password to sign in."));
        return;
    }
    // The flow holds its own shared reference, which keeps this service alive until the call is
    // done, even if the host hands out another one meanwhile.
    const std::shared_ptr<AuthService> auth = m_host.authService();
    // The arguments are the form, the busy flag's setter, the service call, the handler for its
    // result and the handler for a failure's text.
    TaskHandle::Body flow = guardedMutation(
        *this, { &AuthenticationForm::setIsAuthenticating },
        // A refusal that asks for the address's confirmation is an answer the form shows as a notice.
        [self = QPointer<AuthenticationForm>(this), capture = m_host.capture, auth, email,
            password]() -> QCoro::Task<std::optional<AuthServiceError>> {
            try {
                QCoro::Task<AuthSession> signIn
                    = reported(auth->signIn(email, password), self, capture, QStringLiteral("auth_sign_in_failed"));
                (void)co_await std::move(signIn);
            } catch (const AuthServiceError &refusal) {
                // Returning the error as a value sends it to the result handler instead of the
                // failure handler. By then reported has already passed it to telemetry as
                // "auth_sign_in_failed". Exceptions of other types are not caught here and leave
                // the lambda.
                co_return std::optional<AuthServiceError>(refusal);
            }
            co_return std::nullopt;
        },
        [email](QPointer<AuthenticationForm> self, std::optional<AuthServiceError> refusal) -> QCoro::Task<void> {
            // A refusal carries its own address and text, and both replace what the form shows.
            // The passwords are dropped, so they have to be typed again after confirming. No
            // bootstrap follows, as nobody is signed in.
            if (refusal) {
                self->setAuthenticationMode(AuthenticationMode::signIn);
                self->setAuthEmail(refusal->email());
                self->setAuthPassword(QString());
                self->setAuthPasswordConfirmation(QString());
                self->setIsAwaitingSignUpConfirmation(true);
                self->setAuthNoticeMessage(refusal->description());
                co_return;
            }
            self->m_host.track(QStringLiteral("auth_sign_in_succeeded"), {});
            co_await finishSignIn(self, email);
        },
        [](AuthenticationForm &form, const QString &failure) { form.setAuthErrorMessage(failure); });
    clearForNewAttempt();
    m_host.startTask(std::move(flow));
}

void AuthenticationForm::signUpWithEmailPassword()
{
    if (!m_host.canSignIn())
        return;
    const QString email = m_authEmail.trimmed();
    const QString password = m_authPassword;
    // An empty optional means the input passed. Otherwise the message goes to the error line and
    // no request is made.
    if (const auto message = AccountFormRules::signUpValidationMessage(
            email, password, m_authPasswordConfirmation, minimumSignUpPasswordLength)) {
        setAuthErrorMessage(*message);
        return;
    }
    const std::shared_ptr<AuthService> auth = m_host.authService();
    TaskHandle::Body flow = guardedMutation(
        *this, { &AuthenticationForm::setIsAuthenticating },
        [self = QPointer<AuthenticationForm>(this), capture = m_host.capture, auth, email, password] {
            return reported(auth->signUp(email, password), self, capture, QStringLiteral("auth_sign_up_failed"));
        },
        [email](QPointer<AuthenticationForm> self, SignUpResult result) -> QCoro::Task<void> {
            // The account exists but there is no session yet, so this branch returns to the
            // sign-in form and skips bootstrap. Any other kind is treated as signed in.
            if (result.kind() == SignUpResult::Kind::confirmationRequired) {
                self->m_host.track(QStringLiteral("auth_sign_up_confirmation_required"), {});
                self->setAuthenticationMode(AuthenticationMode::signIn);
                // Prefers the address the service reports and falls back to the trimmed one that
                // was submitted.
                self->setAuthEmail(result.email().value_or(email));
                self->setAuthPassword(QString());
                self->setAuthPasswordConfirmation(QString());
                self->setAuthConfirmationLink(QString());
                self->setIsAwaitingSignUpConfirmation(true);
                self->setAuthNoticeMessage(confirmationNotice);
                co_return;
            }
            self->m_host.track(QStringLiteral("auth_sign_up_authenticated"), {});
            co_await finishSignIn(self, email);
        },
        [](AuthenticationForm &form, const QString &failure) { form.setAuthErrorMessage(failure); });
    clearForNewAttempt();
    m_host.startTask(std::move(flow));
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
    const std::shared_ptr<AuthService> auth = m_host.authService();
    TaskHandle::Body flow = guardedMutation(
        *this, { &AuthenticationForm::setIsResendingSignUpConfirmation },
        [self = QPointer<AuthenticationForm>(this), capture = m_host.capture, auth, email] {
            return reported(auth->resendSignUpConfirmation(email), self, capture,
                QStringLiteral("auth_confirmation_resend_failed"));
        },
        [email](AuthenticationForm &form) {
            // The passwords are not touched here, so one already typed is still there when the
            // confirmation callback arrives and can be used to sign in.
            form.m_host.track(QStringLiteral("auth_confirmation_resend_succeeded"), {});
            form.setAuthenticationMode(AuthenticationMode::signIn);
            form.setAuthEmail(email);
            form.setAuthConfirmationLink(QString());
            form.setIsAwaitingSignUpConfirmation(true);
            form.setAuthNoticeMessage(confirmationNotice);
        },
        [](AuthenticationForm &form, const QString &failure) { form.setAuthErrorMessage(failure); });
    // Narrower than clearForNewAttempt: the notice and the awaiting state stay while the resend
    // runs, and so survive if it fails.
    setAuthErrorMessage(std::nullopt);
    m_host.clearBootstrapErrorAndToast();
    m_host.startTask(std::move(flow));
}

// MARK: Links

std::optional<QString> AuthenticationForm::handleIncomingURL(const QUrl &url)
{
    using Kind = AuthenticationLinks::IncomingURLAction::Kind;
    // The configuration is read at the moment the link arrives, so the link is judged against the
    // backend in use now.
    const AuthenticationLinks::IncomingURLAction action
        = AuthenticationLinks::classifyIncomingURL(url, m_host.liveConfiguration());
    switch (action.kind) {
    case Kind::codeCallback:
        acceptConfirmationCallback(url);
        return std::nullopt;
    case Kind::completeAuthentication:
        completeAuthentication(url);
        return std::nullopt;
    case Kind::authenticationLinkWithoutToken:
        setAuthenticationMode(AuthenticationMode::signIn);
        // The encoded form keeps the field's text a URL that the strict parsing of pasted links
        // can read again.
        setAuthConfirmationLink(url.toString(QUrl::FullyEncoded));
        setAuthErrorMessage(QStringLiteral(
            "Kavlo opened this sign-in link, but it does not include a supported confirmation token. Paste the full "
            "confirmation link from the email or request a new one."));
        setAuthNoticeMessage(std::nullopt);
        setIsAwaitingSignUpConfirmation(true);
        return std::nullopt;
    case Kind::ignored:
        return std::nullopt;
    case Kind::inviteLink:
        break;
    }
    // Only an invite link gets here, and its token is not empty because the classifier reports an
    // empty one as ignored. An empty result therefore covers both handled and ignored links.
    return action.inviteToken;
}

// The code in the link is not sent to the service; the callback only tells the form that a
// password sign-in can go ahead.
void AuthenticationForm::acceptConfirmationCallback(const QUrl &url)
{
    if (!m_host.canSignIn())
        return;
    setAuthenticationMode(AuthenticationMode::signIn);
    setAuthConfirmationLink(url.toString(QUrl::FullyEncoded));
    setAuthErrorMessage(std::nullopt);
    setAuthNoticeMessage(std::nullopt);
    m_host.clearBootstrapErrorAndToast();
    setIsAwaitingSignUpConfirmation(false);
    setAuthNoticeMessage(QStringLiteral("Email confirmed. Sign in with your password to open your workspace."));
    m_host.track(QStringLiteral("auth_code_callback_received"),
        { { QStringLiteral("host"), AuthenticationLinks::telemetryHost(url) } });
    // With both fields filled the sign-in starts at once, and its clearForNewAttempt removes the
    // notice set above. Otherwise the notice stays and asks for the password.
    if (!m_authEmail.trimmed().isEmpty() && !m_authPassword.isEmpty())
        signInWithEmailPassword();
}

void AuthenticationForm::completeAuthentication(const QUrl &url)
{
    if (!m_host.canSignIn())
        return;
    // The link stays in the field until the flow succeeds, so after a failure it can be submitted
    // again without pasting. The awaiting state is likewise lowered only on success.
    setAuthConfirmationLink(url.toString(QUrl::FullyEncoded));
    setAuthErrorMessage(std::nullopt);
    setAuthNoticeMessage(std::nullopt);
    m_host.clearBootstrapErrorAndToast();
    const std::shared_ptr<AuthService> auth = m_host.authService();
    // Only the host goes to telemetry, not the whole link, whose parameters can carry tokens.
    // Success and failure events share these properties.
    const KavloTelemetryProperties properties { { QStringLiteral("host"), AuthenticationLinks::telemetryHost(url) } };
    TaskHandle::Body flow = guardedMutation(
        *this, { &AuthenticationForm::setIsCompletingAuthenticationLink },
        [self = QPointer<AuthenticationForm>(this), capture = m_host.capture, auth, url, properties] {
            return reported(
                auth->completeAuthentication(url), self, capture, QStringLiteral("auth_callback_failed"), properties);
        },
        [properties](QPointer<AuthenticationForm> self, AuthSession) -> QCoro::Task<void> {
            self->m_host.track(QStringLiteral("auth_callback_completed"), properties);
            self->setAuthConfirmationLink(QString());
            self->setAuthPassword(QString());
            self->setAuthPasswordConfirmation(QString());
            self->setIsAwaitingSignUpConfirmation(false);
            co_await self->m_host.bootstrap();
        },
        [](AuthenticationForm &form, const QString &failure) { form.setAuthErrorMessage(failure); });
    m_host.startTask(std::move(flow));
}

void AuthenticationForm::completeAuthenticationFromPastedLink()
{
    using Kind = AuthenticationLinks::PastedLinkAction::Kind;
    // The result holds its own parsed URL, so the methods below can overwrite or clear the link
    // field without affecting it.
    const AuthenticationLinks::PastedLinkAction action
        = AuthenticationLinks::classifyPastedConfirmationLink(m_authConfirmationLink, m_host.liveConfiguration());
    switch (action.kind) {
    case Kind::error:
        setAuthErrorMessage(action.errorMessage);
        return;
    case Kind::codeCallback:
        acceptConfirmationCallback(action.url);
        return;
    case Kind::completeAuthentication:
        completeAuthentication(action.url);
        return;
    }
}

} // namespace kavlo
