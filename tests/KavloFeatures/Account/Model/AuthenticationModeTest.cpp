/*
 * Checks the text forms of the sign-in and sign-up modes: reading a mode from its raw value, its
 * title, its identifier and its place in the list of cases. Reading is strict, so other letter
 * case or a stray space gives no mode.
 */
#include "KavloFeatures/Account/Model/AuthenticationMode.h"

#include "tests/support/KavloTest.h"

#include <QTest>

namespace AuthenticationModeSuite {

using namespace kavlo;

class AuthenticationModeTest : public QObject {
    Q_OBJECT

private slots:
    void fromRawValueIsExact_data()
    {
        QTest::addColumn<QString>("text");
        // The marker -1 works because the modes have values of 0 or more.
        QTest::addColumn<int>("expected"); // -1: no value

        QTest::newRow("signIn") << QStringLiteral("signIn") << int(AuthenticationMode::signIn);
        QTest::newRow("signUp") << QStringLiteral("signUp") << int(AuthenticationMode::signUp);
        QTest::newRow("letter case") << QStringLiteral("SignUp") << -1;
        QTest::newRow("leading space") << QStringLiteral(" signIn") << -1;
        QTest::newRow("trailing space") << QStringLiteral("signUp ") << -1;
        QTest::newRow("empty") << QString() << -1;
    }

    void fromRawValueIsExact()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const auto mode = fromRawValue<AuthenticationMode>(text);
        // A failed QCOMPARE leaves the slot, so a row that expects a mode cannot pass by finding
        // none.
        QCOMPARE(mode.has_value(), expected >= 0);
        if (mode)
            QCOMPARE(int(*mode), expected);
    }

    void titlesAndIdentifiers()
    {
        QCOMPARE(title(AuthenticationMode::signIn), QStringLiteral("Sign In"));
        QCOMPARE(title(AuthenticationMode::signUp), QStringLiteral("Sign Up"));
        QCOMPARE(id(AuthenticationMode::signUp), QStringLiteral("signUp"));
        // Only the first place is checked, and it must be sign-in.
        QCOMPARE(allCases<AuthenticationMode>.front(), AuthenticationMode::signIn);
    }
};

KAVLO_TEST(AuthenticationModeTest)

} // namespace AuthenticationModeSuite
#include "AuthenticationModeTest.moc"
