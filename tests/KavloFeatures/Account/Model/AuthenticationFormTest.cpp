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
    host.canSignIn = [canSignIn] { return canSignIn; };
    return host;
}

} // namespace

class AuthenticationFormTest : public QObject {
    Q_OBJECT

private slots:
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
        QTest::newRow("spaces as e-mail") << true << "   "
                                          << "pw"
                                          << "pw"
                                          << "" << 0 << "";
        QTest::newRow("spaces as password") << true << "a@b.c"
                                            << "  "
                                            << ""
                                            << "" << 0 << "cr";
        QTest::newRow("no confirmation") << true << "a@b.c"
                                         << "pw"
                                         << ""
                                         << "" << 0 << "cr";
        QTest::newRow("link of spaces") << true << ""
                                        << ""
                                        << ""
                                        << "  " << 0 << "";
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

    void switchingTheFormClearsItsLinesEvenToTheSameMode()
    {
        AuthenticationForm form(hostWhereSignIn(true));
        form.setAuthEmail(QStringLiteral("a@b.c"));
        form.setAuthErrorMessage(QStringLiteral("Error."));
        form.setAuthNoticeMessage(QStringLiteral("Notice."));
        form.setIsAwaitingSignUpConfirmation(true);
        QSignalSpy modes(&form, &AuthenticationForm::authenticationModeChanged);
        form.updateAuthenticationMode(AuthenticationMode::signIn);
        QCOMPARE(modes.count(), 0); // the mode did not change
        QCOMPARE(form.authErrorMessage(), std::nullopt);
        QCOMPARE(form.authNoticeMessage(), std::nullopt);
        QVERIFY(!form.isAwaitingSignUpConfirmation());
        QCOMPARE(form.authEmail(), QStringLiteral("a@b.c"));
    }

    void anEmptyLineDiffersFromNoLine()
    {
        AuthenticationForm form(hostWhereSignIn(true));
        QSignalSpy errors(&form, &AuthenticationForm::authErrorMessageChanged);
        form.setAuthErrorMessage(QString());
        form.setAuthErrorMessage(QString());
        form.setAuthErrorMessage(std::nullopt);
        QCOMPARE(errors.count(), 2);
    }
};

KAVLO_TEST(AuthenticationFormTest)

} // namespace AuthenticationFormSuite
#include "AuthenticationFormTest.moc"
