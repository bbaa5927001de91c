/*
 * Turns the application's phase and account state into plain values for the window. The phase
 * picks one root view, and two more functions fill a structure for the sign-in gate and one for
 * the failure gate, with their texts and flags decided here. Each structure is then flattened into
 * a QVariantMap for QML. Two width helpers serve layout: one measures a row, the other chooses
 * among arrangements by width. Nothing here keeps state, so equal inputs give equal results.
 */
#include "KavloFeatures/Shell/Screen/ShellGates.h"

#include "KavloFeatures/Account/Model/AuthenticationForm.h"

#include <algorithm>

namespace kavlo {

// The QML root view switches on these texts, so renaming one here needs the same change there.
// Leaving out a default case lets a compiler warn about an enumerator without a name; a value
// outside the enumeration gives an empty string.
QString toRawValue(RootContent content)
{
    switch (content) {
    case RootContent::workspaceShell:
        return QStringLiteral("workspaceShell");
    case RootContent::authenticationGate:
        return QStringLiteral("authenticationGate");
    case RootContent::profileCompletionGate:
        return QStringLiteral("profileCompletionGate");
    case RootContent::workspaceSetupGate:
        return QStringLiteral("workspaceSetupGate");
    case RootContent::noWorkspaceSelected:
        return QStringLiteral("noWorkspaceSelected");
    case RootContent::failureGate:
        return QStringLiteral("failureGate");
    }
    return QString();
}

// Each optional message becomes two entries, because a plain string can't say whether it was set:
// showsNotice and showsError carry the presence, and the text falls back to an empty string. A
// message that is set but empty still counts as shown.
QVariantMap AuthenticationGateView::toVariantMap() const
{
    return {
        { QStringLiteral("title"), title },
        { QStringLiteral("detail"), detail },
        { QStringLiteral("showsForm"), showsForm },
        { QStringLiteral("passwordHint"), passwordHint },
        { QStringLiteral("showsPasswordConfirmation"), showsPasswordConfirmation },
        { QStringLiteral("showsConfirmationLinkField"), showsConfirmationLinkField },
        { QStringLiteral("showsNotice"), notice.has_value() },
        { QStringLiteral("notice"), notice.value_or(QString()) },
        { QStringLiteral("showsError"), error.has_value() },
        { QStringLiteral("error"), error.value_or(QString()) },
        { QStringLiteral("primaryLabel"), primaryLabel },
        { QStringLiteral("primaryEnabled"), primaryEnabled },
        { QStringLiteral("primaryLoading"), primaryLoading },
        { QStringLiteral("showsConfirmationAction"), showsConfirmationAction },
        { QStringLiteral("confirmationActionEnabled"), confirmationActionEnabled },
        { QStringLiteral("confirmationActionLoading"), confirmationActionLoading },
        { QStringLiteral("showsResendAction"), showsResendAction },
        { QStringLiteral("resendActionEnabled"), resendActionEnabled },
        { QStringLiteral("resendActionLoading"), resendActionLoading },
        { QStringLiteral("showsPreviewAction"), showsPreviewAction },
        { QStringLiteral("previewActionEnabled"), previewActionEnabled },
        { QStringLiteral("showsSecondActionRow"), showsSecondActionRow },
        { QStringLiteral("unavailableText"), unavailableText },
        { QStringLiteral("showsUnavailablePreviewAction"), showsUnavailablePreviewAction },
    };
}

QVariantMap FailureGateView::toVariantMap() const
{
    return {
        { QStringLiteral("detail"), detail },
        { QStringLiteral("status"), status },
        { QStringLiteral("showsSignOut"), showsSignOut },
        { QStringLiteral("showsPreviewAction"), showsPreviewAction },
    };
}

namespace ShellGates {

// The workspace flag matters only in the ready phase: a bootstrapping window gets the shell with
// or without a selected workspace, while a ready one without a workspace gets noWorkspaceSelected.
RootContent rootContent(KavloAppPhase phase, bool hasSelectedWorkspace)
{
    switch (phase) {
    case KavloAppPhase::bootstrapping:
        // No separate loading view: the shell shows whatever the model holds meanwhile.
        return RootContent::workspaceShell;
    case KavloAppPhase::authenticationRequired:
        return RootContent::authenticationGate;
    case KavloAppPhase::profileCompletionRequired:
        return RootContent::profileCompletionGate;
    case KavloAppPhase::workspaceSetupRequired:
        return RootContent::workspaceSetupGate;
    case KavloAppPhase::ready:
        return hasSelectedWorkspace ? RootContent::workspaceShell : RootContent::noWorkspaceSelected;
    case KavloAppPhase::failed:
        return RootContent::failureGate;
    }
    return RootContent::failureGate;
}

// Fills both faces of the gate, the form and the unavailable panel, and lets showsForm choose
// between them. Texts of the hidden face are set too, so a filled text doesn't mean it is shown.
AuthenticationGateView authenticationGate(const AuthenticationGateInputs &in)
{
    const bool signUp = in.authenticationMode == AuthenticationMode::signUp;
    AuthenticationGateView v;
    v.title = signUp ? QStringLiteral("Create your account") : QStringLiteral("Welcome back");
    // A refused backend address is a mistake in the settings that the operator can mend: the gate
    // names it rather than suggest that the build lacks sign-in.
    if (!in.canSignInWithSupabase)
        v.detail
            = in.signInUnavailableReason.value_or(QStringLiteral("Authentication is not available in this build yet."));
    else if (signUp)
        v.detail = QStringLiteral("Start with your email and password. You can add your profile details next.");
    else
        v.detail = QStringLiteral("Sign in to open your workspace.");
    v.showsForm = in.canSignInWithSupabase;

    v.passwordHint = signUp ? AuthenticationForm::signUpPasswordHelperText()
                            : QStringLiteral("Sign in with your account email and password.");
    v.showsPasswordConfirmation = signUp;
    // The field tests the raw text, the button below the trimmed text: a link of spaces keeps the
    // field without offering to use it.
    v.showsConfirmationLinkField
        = in.isAwaitingSignUpConfirmation || in.authNoticeMessage.has_value() || !in.authConfirmationLink.isEmpty();
    v.notice = in.authNoticeMessage;
    v.error = in.authErrorMessage;

    v.primaryLabel = signUp ? QStringLiteral("Create account") : QStringLiteral("Sign in");
    // Sign-up and sign-in have separate submit rules and the mode picks one, so switching modes
    // can enable or disable the same button while the typed text stays the same.
    v.primaryEnabled = signUp ? in.canSubmitSignUp : in.canSubmitAuthCredentials;
    v.primaryLoading = in.isAuthenticating;
    v.showsConfirmationAction = !in.authConfirmationLink.trimmed().isEmpty();
    v.confirmationActionEnabled = in.canSubmitAuthConfirmationLink;
    v.confirmationActionLoading = in.isCompletingAuthenticationLink;
    v.showsResendAction = in.isAwaitingSignUpConfirmation;
    v.resendActionEnabled = in.canResendSignUpConfirmation;
    v.resendActionLoading = in.isResendingSignUpConfirmation;
    v.showsPreviewAction = in.canSwitchToPreviewFallback;
    v.previewActionEnabled = !in.isAuthenticationActionInProgress;
    v.showsSecondActionRow = in.isAwaitingSignUpConfirmation || in.canSwitchToPreviewFallback;

    v.unavailableText = in.canSwitchToPreviewFallback
        ? QStringLiteral("Try again later or open preview data for the local demo workspace.")
        : QStringLiteral("Try again later.");
    v.showsUnavailablePreviewAction = in.canSwitchToPreviewFallback;
    return v;
}

FailureGateView failureGate(const FailureGateInputs &in)
{
    FailureGateView v;
    v.detail = in.bootstrapErrorMessage.value_or(QStringLiteral("The app could not complete startup."));
    v.status = in.serviceStatusSummary;
    v.showsSignOut = in.canSignOut;
    v.showsPreviewAction = in.canSwitchToPreviewFallback;
    return v;
}

// Takes the widths in order of preference, not by size: for 400, 300 and 200 with 320 available
// the answer is 1, though 200 fits too. With 100 available none fits and the last index, 2, is
// returned.
int firstArrangementThatFits(const QList<double> &widths, double available)
{
    for (qsizetype i = 0; i < widths.size(); ++i) {
        if (widths.at(i) <= available)
            return int(i);
    }
    // An empty list would give -1 here, which the lower bound turns into 0; with no arrangements
    // that index names nothing.
    return std::max(0, int(widths.size()) - 1);
}

// Counts gaps between shown items only: widths 100, 0 and 50 with a spacing of 8 give 100 + 50 + 8
// = 158, because the zero-width item adds neither width nor gap.
double rowWidth(const QList<double> &itemWidths, double spacing)
{
    double width = 0;
    int shown = 0;
    for (double item : itemWidths) {
        if (item <= 0)
            continue;
        width += item;
        ++shown;
    }
    // With one item there is no gap, and with none the multiplier would be -1 and make the width
    // negative.
    return shown > 1 ? width + spacing * (shown - 1) : width;
}

} // namespace ShellGates

} // namespace kavlo
