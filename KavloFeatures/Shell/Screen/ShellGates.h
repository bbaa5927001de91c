#pragma once
//! Which view the window shows in each phase, and what the sign-in and failure gates show.

#include "KavloFeatures/Account/Model/AuthenticationMode.h"
#include "KavloFeatures/Shared/KavloAppPhase.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace kavlo {

enum class RootContent {
    workspaceShell,
    authenticationGate,
    profileCompletionGate,
    workspaceSetupGate,
    noWorkspaceSelected,
    failureGate,
};

//! The raw name the QML root view switches on ("workspaceShell", "authenticationGate", ...).
[[nodiscard]] QString toRawValue(RootContent content);

//! What the sign-in gate reads of the model.
struct AuthenticationGateInputs {
    AuthenticationMode authenticationMode = AuthenticationMode::signIn;
    QString authConfirmationLink;
    std::optional<QString> authNoticeMessage;
    std::optional<QString> authErrorMessage;
    bool isAuthenticating = false;
    bool isCompletingAuthenticationLink = false;
    bool isResendingSignUpConfirmation = false;
    bool isAwaitingSignUpConfirmation = false;
    bool canSignInWithSupabase = false;
    //! What is wrong with the settings, when sign-in is not offered and they say.
    std::optional<QString> signInUnavailableReason;
    bool canSwitchToPreviewFallback = false;
    bool canSubmitAuthCredentials = false;
    bool canSubmitSignUp = false;
    bool canSubmitAuthConfirmationLink = false;
    bool canResendSignUpConfirmation = false;
    bool isAuthenticationActionInProgress = false;
};

//! Everything the sign-in gate shows, derived from its inputs.
struct AuthenticationGateView {
    QString title;
    QString detail;
    bool showsForm = false; //!< else the "unavailable" panel
    QString passwordHint;
    bool showsPasswordConfirmation = false;
    bool showsConfirmationLinkField = false;
    std::optional<QString> notice;
    std::optional<QString> error;
    QString primaryLabel;
    bool primaryEnabled = false;
    bool primaryLoading = false;
    bool showsConfirmationAction = false;
    bool confirmationActionEnabled = false;
    bool confirmationActionLoading = false;
    bool showsResendAction = false;
    bool resendActionEnabled = false;
    bool resendActionLoading = false;
    bool showsPreviewAction = false;
    bool previewActionEnabled = false;
    //! The second row of the stacked arrangement exists only with one of its buttons.
    bool showsSecondActionRow = false;
    QString unavailableText;
    bool showsUnavailablePreviewAction = false;

    [[nodiscard]] QVariantMap toVariantMap() const;
};

struct FailureGateInputs {
    std::optional<QString> bootstrapErrorMessage;
    QString serviceStatusSummary;
    bool canSignOut = false;
    bool canSwitchToPreviewFallback = false;
};

struct FailureGateView {
    QString detail;
    QString status;
    bool showsSignOut = false;
    bool showsPreviewAction = false;

    [[nodiscard]] QVariantMap toVariantMap() const;
};

namespace ShellGates {

[[nodiscard]] RootContent rootContent(KavloAppPhase phase, bool hasSelectedWorkspace);
[[nodiscard]] AuthenticationGateView authenticationGate(const AuthenticationGateInputs &inputs);
[[nodiscard]] FailureGateView failureGate(const FailureGateInputs &inputs);

//! The first of several arrangements whose width fits `available` (the last one when none fits).
//! Each width is the arrangement's ideal width, measured from its items' implicit widths, so
//! choosing never feeds back into what is measured.
[[nodiscard]] int firstArrangementThatFits(const QList<double> &widths, double available);
//! The ideal width of a row of items `spacing` apart.
[[nodiscard]] double rowWidth(const QList<double> &itemWidths, double spacing);

} // namespace ShellGates

} // namespace kavlo
