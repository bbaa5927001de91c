/*
 * Checks the sign-in form as a holder of state: which actions its fields enable, what each kind of
 * reset forgets, and when it emits change signals. Each test builds its own form on a host that
 * says whether sign-in is possible, fills it through the setters and reads it back through the
 * getters. The two table-driven tests write their yes-or-no answers as strings of letters, so one
 * row covers many answers at once.
 */
#include "KavloFeatures/Account/Model/AuthenticationForm.h"

#include "tests/support/KavloTest.h"

#include <QSignalSpy>
#include <QTest>

namespace AuthenticationFormSuite {

using namespace kavlo;

namespace {

//! A form whose backend takes sign-ins or not; the flows are not run here.
AuthenticationForm::Host hostWhereSignIn(bool canSignIn)
{
    AuthenticationForm::Host host;
    // The answer is captured by value because the lambda lives on in the returned host, after the
    // parameter is gone.
    host.canSignIn = [canSignIn] { return canSignIn; };
    return host;
}

} // namespace

class AuthenticationFormTest : public QObject {
    Q_OBJECT

private slots:
    // The first row enables all four actions and the later rows show what takes them away. The
    // letters in "enabled" must stand in the order c, s, l, r, because rules() appends them in
    // that order and compares the whole string.
    void rules_data()
    {
        QTest::addColumn<bool>("canSignIn");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("busy"); // 0 none, 1 signing in, 2 resending, 3 completing a link
        QTest::addColumn<QString>("enabled"); // c credentials, s sign-up, l link, r resend

        QTest::newRow("filled") << true << "a@b.c"
                                << "pw"
                                << "pw"
                                << "x" << 0 << "cslr";
        QTest::newRow("no backend") << false << "a@b.c"
                                    << "pw"
                                    << "pw"
                                    << "x" << 0 << "";
        // A blank e-mail counts as missing and switches off credentials, sign-up and resending,
        // although both passwords are filled.
        QTest::newRow("spaces as e-mail") << true << "   "
                                          << "pw"
                                          << "pw"
                                          << "" << 0 << "";
        // Two spaces do count as a password, unlike the e-mail above, so the credentials can still
        // be submitted. Resending needs only the e-mail.
        QTest::newRow("spaces as password") << true << "a@b.c"
                                            << "  "
                                            << ""
                                            << "" << 0 << "cr";
        // An empty confirmation is enough to switch off sign-up, while signing in and resending do
        // not depend on it.
        QTest::newRow("no confirmation") << true << "a@b.c"
                                         << "pw"
                                         << ""
                                         << "" << 0 << "cr";
        QTest::newRow("link of spaces") << true << ""
                                        << ""
                                        << ""
                                        << "  " << 0 << "";
        // One running action blocks all four and not just its own kind, as this row and the next
        // two show with the same fields as the first row.
        QTest::newRow("signing in") << true << "a@b.c"
                                    << "pw"
                                    << "pw"
                                    << "x" << 1 << "";
        QTest::newRow("resending") << true << "a@b.c"
                                   << "pw"
                                   << "pw"
                                   << "x" << 2 << "";
        QTest::newRow("completing a link") << true << "a@b.c"
                                           << "pw"
                                           << "pw"
                                           << "x" << 3 << "";
    }

    void rules()
    {
        QFETCH(bool, canSignIn);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, link);
        QFETCH(int, busy);
        QFETCH(QString, enabled);
        AuthenticationForm form(hostWhereSignIn(canSignIn));
        form.setAuthEmail(email);
        form.setAuthPassword(password);
        form.setAuthPasswordConfirmation(confirmation);
        form.setAuthConfirmationLink(link);
        // The number sets at most one flag, so a row with 1, 2 or 3 proves that this flag alone
        // counts as an action in progress. With 0 all three are off.
        form.setIsAuthenticating(busy == 1);
        form.setIsResendingSignUpConfirmation(busy == 2);
        form.setIsCompletingAuthenticationLink(busy == 3);
        QCOMPARE(form.isAuthenticationActionInProgress(), busy != 0);
        QString actual;
        actual += form.canSubmitAuthCredentials() ? QStringLiteral("c") : QString();
        actual += form.canSubmitSignUp() ? QStringLiteral("s") : QString();
        actual += form.canSubmitAuthConfirmationLink() ? QStringLiteral("l") : QString();
        actual += form.canResendSignUpConfirmation() ? QStringLiteral("r") : QString();
        QCOMPARE(actual, enabled);
    }

    // The messages and the waiting flag must go even when the requested mode is already the
    // current one. Returning early for an equal mode would leave old lines on the form.
    void switchingTheFormClearsItsLinesEvenToTheSameMode()
    {
        AuthenticationForm form(hostWhereSignIn(true));
        form.setAuthEmail(QStringLiteral("a@b.c"));
        form.setAuthErrorMessage(QStringLiteral("Error."));
        form.setAuthNoticeMessage(QStringLiteral("Notice."));
        form.setIsAwaitingSignUpConfirmation(true);
        // A new form starts in sign-in mode, so asking for that mode again must leave this count
        // at 0.
        QSignalSpy modes(&form, &AuthenticationForm::authenticationModeChanged);
        form.updateAuthenticationMode(AuthenticationMode::signIn);
        QCOMPARE(modes.count(), 0); // the mode did not change
        QCOMPARE(form.authErrorMessage(), std::nullopt);
        QCOMPARE(form.authNoticeMessage(), std::nullopt);
        QVERIFY(!form.isAwaitingSignUpConfirmation());
        QCOMPARE(form.authEmail(), QStringLiteral("a@b.c"));
    }

    // The letter e stands in every row, which is why the checking slot compares the e-mail without
    // consulting the table. The letter n stands in none: three resets remove the notice and the
    // invite replaces it.
    void eachResetForgetsItsOwnFields_data()
    {
        // Each field is a letter: m mode (sign-up), e e-mail, p password, c its confirmation, k the
        // pasted link, r the error line, n the notice, a signing in, s resending, l completing a
        // link, w awaiting a confirmation. "kept" lists what the reset leaves as it was.
        QTest::addColumn<QString>("reset");
        QTest::addColumn<QString>("kept");
        // A new run keeps what was typed, and the flags for signing in and completing a link. It
        // drops both message lines, the resending flag and the wait for a confirmation.
        QTest::newRow("a new start-up run") << "run"
                                            << "mepckal";
        QTest::newRow("a sign-out") << "signOut"
                                    << "e";
        // Another backend drops the pasted link together with the flag for completing it, but
        // leaves the flags for signing in and resending alone.
        QTest::newRow("another backend") << "backend"
                                         << "mepcas";
        QTest::newRow("an invite waits") << "invite"
                                         << "epckraslw";
    }

    void eachResetForgetsItsOwnFields()
    {
        QFETCH(QString, reset);
        QFETCH(QString, kept);
        AuthenticationForm form(hostWhereSignIn(true));
        // The fields start with values that differ from their cleared state, or a kept field could
        // not be told from a reset one. The mode is sign-up for that reason, since a reset goes
        // back to sign-in.
        form.setAuthenticationMode(AuthenticationMode::signUp);
        form.setAuthEmail(QStringLiteral("a@b.c"));
        form.setAuthPassword(QStringLiteral("pw"));
        form.setAuthPasswordConfirmation(QStringLiteral("pw"));
        form.setAuthConfirmationLink(QStringLiteral("link"));
        form.setAuthErrorMessage(QStringLiteral("Error."));
        form.setAuthNoticeMessage(QStringLiteral("Notice."));
        form.setIsAuthenticating(true);
        form.setIsResendingSignUpConfirmation(true);
        form.setIsCompletingAuthenticationLink(true);
        form.setIsAwaitingSignUpConfirmation(true);
        // The last branch takes any name not listed before it, so a new kind of row needs its own
        // branch here or it would run the invite case.
        if (reset == u"run")
            form.resetForNewRun();
        else if (reset == u"signOut")
            form.resetForSignOut();
        else if (reset == u"backend")
            form.resetForNewBackend();
        else
            form.showInviteSavedNotice();
        const auto keeps = [&](char field) { return kept.contains(QLatin1Char(field)); };
        QCOMPARE(form.authenticationMode(), keeps('m') ? AuthenticationMode::signUp : AuthenticationMode::signIn);
        QCOMPARE(form.authEmail(), QStringLiteral("a@b.c"));
        QCOMPARE(form.authPassword(), keeps('p') ? QStringLiteral("pw") : QString());
        QCOMPARE(form.authPasswordConfirmation(), keeps('c') ? QStringLiteral("pw") : QString());
        QCOMPARE(form.authConfirmationLink(), keeps('k') ? QStringLiteral("link") : QString());
        QCOMPARE(form.authErrorMessage(), keeps('r') ? std::optional(QStringLiteral("Error.")) : std::nullopt);
        if (reset == u"invite")
            QCOMPARE(form.authNoticeMessage(),
                std::optional(QStringLiteral("Invite saved. Sign in to join this workspace on this computer.")));
        else
            QCOMPARE(form.authNoticeMessage(), std::nullopt);
        QCOMPARE(form.isAuthenticating(), keeps('a'));
        QCOMPARE(form.isResendingSignUpConfirmation(), keeps('s'));
        QCOMPARE(form.isCompletingAuthenticationLink(), keeps('l'));
        QCOMPARE(form.isAwaitingSignUpConfirmation(), keeps('w'));
    }

    void anEmptyLineDiffersFromNoLine()
    {
        AuthenticationForm form(hostWhereSignIn(true));
        QSignalSpy errors(&form, &AuthenticationForm::authErrorMessageChanged);
        // Starting from no line, the first empty string is a change, the same string again is not,
        // and going back to no line is the second change. If empty and absent were treated as
        // equal, the count would be 0.
        form.setAuthErrorMessage(QString());
        form.setAuthErrorMessage(QString());
        form.setAuthErrorMessage(std::nullopt);
        QCOMPARE(errors.count(), 2);
    }
};

KAVLO_TEST(AuthenticationFormTest)

} // namespace AuthenticationFormSuite
#include "AuthenticationFormTest.moc"
