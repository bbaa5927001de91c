#include "KavloFeatures/Shell/Screen/ShellGates.h"

#include "tests/support/KavloTest.h"

#include <QTest>

Q_DECLARE_METATYPE(kavlo::AuthenticationGateInputs)
Q_DECLARE_METATYPE(kavlo::FailureGateInputs)

namespace ShellGatesSuite {

using namespace kavlo;

namespace {

// A small stand-in for the model the gate reads: a live backend that can be used, with the preview
// fallback allowed, nothing typed yet.
AuthenticationGateInputs liveSignIn()
{
    AuthenticationGateInputs in;
    in.canSignInWithSupabase = true;
    in.canSwitchToPreviewFallback = true;
    return in;
}

// The visibility of the gate's parts as letters: F form, C confirm password, L link field, N notice,
// E error, P primary, U "Use pasted link", R "Resend confirmation", O "Open preview data",
// 2 the second row of the stacked arrangement, X the unavailable panel's preview button.
QString visibility(const AuthenticationGateView &v)
{
    QString out;
    const auto add = [&out](bool shown, char16_t letter) {
        if (shown)
            out.append(QChar(letter));
    };
    add(v.showsForm, u'F');
    add(v.showsPasswordConfirmation, u'C');
    add(v.showsConfirmationLinkField, u'L');
    add(v.notice.has_value(), u'N');
    add(v.error.has_value(), u'E');
    add(true, u'P');
    add(v.showsConfirmationAction, u'U');
    add(v.showsResendAction, u'R');
    add(v.showsPreviewAction, u'O');
    add(v.showsSecondActionRow, u'2');
    add(!v.showsForm && v.showsUnavailablePreviewAction, u'X');
    return out;
}

} // namespace

class ShellGatesTest final : public QObject {
    Q_OBJECT

private slots:
    void rootContentByPhase_data()
    {
        QTest::addColumn<KavloAppPhase>("phase");
        QTest::addColumn<bool>("hasWorkspace");
        QTest::addColumn<QString>("content");
        QTest::newRow("bootstrapping shows the shell, not a gate")
            << KavloAppPhase::bootstrapping << false << QStringLiteral("workspaceShell");
        QTest::newRow("signed out") << KavloAppPhase::authenticationRequired << true
                                    << QStringLiteral("authenticationGate");
        QTest::newRow("profile") << KavloAppPhase::profileCompletionRequired << false
                                 << QStringLiteral("profileCompletionGate");
        QTest::newRow("setup") << KavloAppPhase::workspaceSetupRequired << false
                               << QStringLiteral("workspaceSetupGate");
        QTest::newRow("ready") << KavloAppPhase::ready << true << QStringLiteral("workspaceShell");
        QTest::newRow("ready without a workspace")
            << KavloAppPhase::ready << false << QStringLiteral("noWorkspaceSelected");
        QTest::newRow("failed") << KavloAppPhase::failed << true << QStringLiteral("failureGate");
    }

    void rootContentByPhase()
    {
        QFETCH(KavloAppPhase, phase);
        QFETCH(bool, hasWorkspace);
        QTEST(toRawValue(ShellGates::rootContent(phase, hasWorkspace)), "content");
    }

    void authenticationGateVisibility_data()
    {
        QTest::addColumn<AuthenticationGateInputs>("inputs");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("title");

        QTest::newRow("sign in") << liveSignIn() << QStringLiteral("FPO2") << QStringLiteral("Welcome back");
        AuthenticationGateInputs noFallback = liveSignIn();
        noFallback.canSwitchToPreviewFallback = false;
        QTest::newRow("sign in, no preview fallback")
            << noFallback << QStringLiteral("FP") << QStringLiteral("Welcome back");
        AuthenticationGateInputs signUp = liveSignIn();
        signUp.authenticationMode = AuthenticationMode::signUp;
        QTest::newRow("sign up") << signUp << QStringLiteral("FCPO2") << QStringLiteral("Create your account");
        AuthenticationGateInputs awaiting = liveSignIn();
        awaiting.isAwaitingSignUpConfirmation = true;
        awaiting.authNoticeMessage
            = QStringLiteral("Check your email for a confirmation link to finish setting up your account.");
        QTest::newRow("awaiting confirmation")
            << awaiting << QStringLiteral("FLNPRO2") << QStringLiteral("Welcome back");
        AuthenticationGateInputs typedLink = awaiting;
        typedLink.authConfirmationLink = QStringLiteral("kavlo://auth?code=abc");
        QTest::newRow("awaiting, link typed")
            << typedLink << QStringLiteral("FLNPURO2") << QStringLiteral("Welcome back");
        AuthenticationGateInputs spaces = noFallback;
        spaces.authConfirmationLink = QStringLiteral("   ");
        QTest::newRow("a link of spaces keeps the field, not the button")
            << spaces << QStringLiteral("FLP") << QStringLiteral("Welcome back");
        AuthenticationGateInputs failed = noFallback;
        failed.authErrorMessage = QStringLiteral("Enter your email and password to sign in.");
        QTest::newRow("error") << failed << QStringLiteral("FEP") << QStringLiteral("Welcome back");
        AuthenticationGateInputs noticeOnly = noFallback;
        noticeOnly.authNoticeMessage = QStringLiteral("Invite saved. Sign in to join this workspace on this computer.");
        QTest::newRow("any notice brings the link field")
            << noticeOnly << QStringLiteral("FLNP") << QStringLiteral("Welcome back");
        AuthenticationGateInputs unavailable;
        unavailable.canSwitchToPreviewFallback = true;
        QTest::newRow("backend not configured, preview allowed")
            << unavailable << QStringLiteral("PO2X") << QStringLiteral("Welcome back");
        AuthenticationGateInputs nothing;
        nothing.authenticationMode = AuthenticationMode::signUp;
        QTest::newRow("backend not configured, no fallback")
            << nothing << QStringLiteral("CP") << QStringLiteral("Create your account");
    }

    void authenticationGateVisibility()
    {
        QFETCH(AuthenticationGateInputs, inputs);
        const AuthenticationGateView view = ShellGates::authenticationGate(inputs);
        QTEST(visibility(view), "shown");
        QTEST(view.title, "title");
    }

    void authenticationGateTexts()
    {
        AuthenticationGateInputs in = liveSignIn();
        AuthenticationGateView view = ShellGates::authenticationGate(in);
        QCOMPARE(view.detail, QStringLiteral("Sign in to open your workspace."));
        QCOMPARE(view.passwordHint, QStringLiteral("Sign in with your account email and password."));
        QCOMPARE(view.primaryLabel, QStringLiteral("Sign in"));
        QCOMPARE(
            view.unavailableText, QStringLiteral("Try again later or open preview data for the local demo workspace."));

        in.authenticationMode = AuthenticationMode::signUp;
        view = ShellGates::authenticationGate(in);
        QCOMPARE(
            view.detail, QStringLiteral("Start with your email and password. You can add your profile details next."));
        QCOMPARE(view.passwordHint, QStringLiteral("Use at least 8 characters, including a letter and a number."));
        QCOMPARE(view.primaryLabel, QStringLiteral("Create account"));

        in.canSignInWithSupabase = false;
        in.canSwitchToPreviewFallback = false;
        view = ShellGates::authenticationGate(in);
        QCOMPARE(view.title, QStringLiteral("Create your account"));
        QCOMPARE(view.detail, QStringLiteral("Authentication is not available in this build yet."));
        QCOMPARE(view.unavailableText, QStringLiteral("Try again later."));

        // Settings that say what keeps sign-in away are shown in their words.
        in.signInUnavailableReason = QStringLiteral("The backend address “http://example.com” is refused.");
        QCOMPARE(ShellGates::authenticationGate(in).detail, *in.signInUnavailableReason);
    }

    void authenticationButtonsFollowTheirRules_data()
    {
        QTest::addColumn<AuthenticationGateInputs>("inputs");
        // Primary, "Use pasted link", "Resend confirmation", "Open preview data": enabled as 0 or 1.
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<bool>("primaryLoading");

        QTest::newRow("nothing typed") << liveSignIn() << QStringLiteral("0001") << false;
        AuthenticationGateInputs ready = liveSignIn();
        ready.canSubmitAuthCredentials = true;
        ready.canSubmitSignUp = false;
        QTest::newRow("sign in reads the credentials rule") << ready << QStringLiteral("1001") << false;
        AuthenticationGateInputs signUp = ready;
        signUp.authenticationMode = AuthenticationMode::signUp;
        QTest::newRow("sign up reads the sign-up rule") << signUp << QStringLiteral("0001") << false;
        AuthenticationGateInputs running = liveSignIn();
        running.isAuthenticating = true;
        running.isAuthenticationActionInProgress = true;
        QTest::newRow("a sign-in runs") << running << QStringLiteral("0000") << true;
        AuthenticationGateInputs linkAndResend = liveSignIn();
        linkAndResend.canSubmitAuthConfirmationLink = true;
        linkAndResend.canResendSignUpConfirmation = true;
        QTest::newRow("link and resend allowed") << linkAndResend << QStringLiteral("0111") << false;
    }

    void authenticationButtonsFollowTheirRules()
    {
        QFETCH(AuthenticationGateInputs, inputs);
        const AuthenticationGateView v = ShellGates::authenticationGate(inputs);
        QString enabled;
        for (bool on : { v.primaryEnabled, v.confirmationActionEnabled, v.resendActionEnabled, v.previewActionEnabled })
            enabled.append(on ? u'1' : u'0');
        QTEST(enabled, "enabled");
        QTEST(v.primaryLoading, "primaryLoading");
    }

    void failureGate_data()
    {
        QTest::addColumn<FailureGateInputs>("inputs");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("signOut");
        QTest::addColumn<bool>("preview");
        QTest::newRow("preview mode") << FailureGateInputs { std::nullopt, QStringLiteral("status"), false, false }
                                      << QStringLiteral("The app could not complete startup.") << false << false;
        QTest::newRow("live, signed in, fallback allowed")
            << FailureGateInputs { QStringLiteral("Members are unavailable."), QString(), true, true }
            << QStringLiteral("Members are unavailable.") << true << true;
        QTest::newRow("an empty message is still the message")
            << FailureGateInputs { QString(), QString(), false, true } << QString() << false << true;
    }

    void failureGate()
    {
        QFETCH(FailureGateInputs, inputs);
        const FailureGateView view = ShellGates::failureGate(inputs);
        QTEST(view.detail, "detail");
        QTEST(view.showsSignOut, "signOut");
        QTEST(view.showsPreviewAction, "preview");
        QCOMPARE(view.status, inputs.serviceStatusSummary);
    }

    void firstArrangementThatFits_data()
    {
        QTest::addColumn<QList<double>>("items");
        QTest::addColumn<double>("available");
        QTest::addColumn<int>("arrangement");
        // One row of the shown buttons against two stacked rows of at most two.
        QTest::newRow("fits in one row") << QList<double> { 90, 0, 0, 140 } << 400.0 << 0;
        QTest::newRow("exactly fits") << QList<double> { 90, 130, 160, 140 } << (90 + 130 + 160 + 140 + 24.0) << 0;
        QTest::newRow("one point short") << QList<double> { 90, 130, 160, 140 } << (90 + 130 + 160 + 140 + 23.0) << 1;
        QTest::newRow("nothing fits: the last") << QList<double> { 900, 0, 0, 0 } << 100.0 << 1;
    }

    void firstArrangementThatFits()
    {
        QFETCH(QList<double>, items);
        QFETCH(double, available);
        const double oneRow = ShellGates::rowWidth(items, 8);
        const double stacked = std::max(ShellGates::rowWidth({ items.at(0), items.at(1) }, 8),
            ShellGates::rowWidth({ items.at(2), items.at(3) }, 8));
        QTEST(ShellGates::firstArrangementThatFits({ oneRow, stacked }, available), "arrangement");
    }
};

KAVLO_TEST(ShellGatesTest)

} // namespace ShellGatesSuite
#include "ShellGatesTest.moc"
