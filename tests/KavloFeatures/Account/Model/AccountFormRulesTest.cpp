/*
 * Checks the text rules for signing up and editing a profile: which message a set of inputs earns,
 * how drafts are trimmed and normalised, and which workspace names and handles are suggested. Most
 * tests come in pairs, a _data slot that fills a table and a slot of the same name that Qt Test
 * runs once for each row. The tests share only constants and one text helper, so they do not
 * depend on the order in which they run.
 */
#include "KavloFeatures/Account/Model/AccountFormRules.h"

#include "tests/support/KavloTest.h"

#include <QTest>

namespace AccountFormRulesSuite {

using namespace kavlo;

namespace {

// "é" written as "e" plus a combining accent: two code units, one character.
const QString decomposedE = QStringLiteral("e\u0301");
// A family emoji: several code points joined, one character.
const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");

// Appends the whole unit count times, so the count is in visible characters and not in code units:
// 60 accented letters come out as 120 code units. A count of zero or less gives an empty string.
QString repeated(const QString &unit, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

} // namespace

// Q_OBJECT in a .cpp file needs the matching .moc include at the end of that file. Qt Test finds a
// table by the name of its test, so a slot and its _data partner must be renamed together.
class AccountFormRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Rows that break several rules at once show which message wins. With everything empty the
    // e-mail is asked for first, and three spaces are reported as too short before they are
    // reported as lacking a letter and a number.
    void signUpRules_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("expected"); // "" when valid

        const QString length = QStringLiteral("Use a password with at least 8 characters.");
        const QString mix = QStringLiteral("Use at least one letter and one number in your password.");
        QTest::newRow("e-mail first") << ""
                                      << ""
                                      << ""
                                      << "Enter your email to create an account.";
        QTest::newRow("password") << "a@b.c"
                                  << ""
                                  << ""
                                  << "Enter a password to create an account.";
        // Seven characters against the minimum of 8 that signUpRules() passes. The text has
        // letters and digits and equals its confirmation, so only the length can fail.
        QTest::newRow("seven") << "a@b.c"
                               << "abc1234"
                               << "abc1234" << length;
        QTest::newRow("eight letters") << "a@b.c"
                                       << "abcdefgh"
                                       << "abcdefgh" << mix;
        // Ten spaces are long enough to reach the letter-and-number check, which shows that the
        // password is not trimmed before it is counted.
        QTest::newRow("spaces, long") << "a@b.c"
                                      << "          "
                                      << "          " << mix;
        QTest::newRow("spaces, short") << "a@b.c"
                                       << "   "
                                       << "   " << length;
        QTest::newRow("mismatch") << "a@b.c"
                                  << "abcd1234"
                                  << "abcd1235"
                                  << "The passwords do not match.";
        // An empty confirmation counts as a mismatch and has no message of its own.
        QTest::newRow("empty confirmation") << "a@b.c"
                                            << "abcd1234"
                                            << ""
                                            << "The passwords do not match.";
        QTest::newRow("valid") << "a@b.c"
                               << "abcd1234"
                               << "abcd1234"
                               << "";
        // Seven characters of which one is a letter with a combining accent: eight code units.
        QTest::newRow("graphemes, short") << "a@b.c" << (QStringLiteral("abc123") + decomposedE)
                                          << (QStringLiteral("abc123") + decomposedE) << length;
        // Six Cyrillic letters and two Arabic-Indic digits make eight characters. A check that
        // knew only ASCII would turn this password away.
        QTest::newRow("other scripts") << "a@b.c" << QStringLiteral("пароль\u0661\u0662")
                                       << QStringLiteral("пароль\u0661\u0662") << "";
        // The one-half sign is numeric in Unicode but is not a decimal digit, so this text reaches
        // the length of 8 and still lacks a number.
        QTest::newRow("no decimal digit")
            << "a@b.c" << QStringLiteral("abcdefg\u00BD") << QStringLiteral("abcdefg\u00BD") << mix;
    }

    void signUpRules()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, expected);
        // A null QString compares equal to an empty one, so std::nullopt matches the rows that
        // expect "".
        QCOMPARE(
            AccountFormRules::signUpValidationMessage(email, password, confirmation, 8).value_or(QString()), expected);
    }

    void helperText()
    {
        QCOMPARE(AccountFormRules::signUpPasswordHelperText(8),
            QStringLiteral("Use at least 8 characters, including a letter and a number."));
    }

    // The limits are tested on both sides, with the longest accepted text and one character more:
    // 60 and 61 for name and role, 30 and 31 for the handle, 80 and 81 for the headline.
    void profileRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("handle");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("expected");

        QTest::newRow("valid, empty optionals") << "Ada"
                                                << "ada"
                                                << ""
                                                << ""
                                                << "";
        QTest::newRow("name 60") << repeated(QStringLiteral("a"), 60) << "ada"
                                 << ""
                                 << ""
                                 << "";
        QTest::newRow("name 61") << repeated(QStringLiteral("a"), 61) << "ada"
                                 << ""
                                 << ""
                                 << "Keep your full name under 60 characters.";
        // These 60 letters are 120 code units, so the row passes only while the limit counts
        // characters.
        QTest::newRow("name 60 accented") << repeated(decomposedE, 60) << "ada"
                                          << ""
                                          << ""
                                          << "";
        QTest::newRow("name of spaces") << "   "
                                        << "ada"
                                        << ""
                                        << ""
                                        << "Enter your full name.";
        // Both fields are wrong and one message comes back, so the name has to be checked before
        // the handle.
        QTest::newRow("empty name beats bad handle") << ""
                                                     << "!!!"
                                                     << ""
                                                     << ""
                                                     << "Enter your full name.";
        QTest::newRow("handle of spaces") << "Ada"
                                          << "   "
                                          << ""
                                          << ""
                                          << "Choose a handle.";
        // Punctuation is not blank, so it earns a different message from the handle of spaces
        // above.
        QTest::newRow("handle of punctuation")
            << "Ada"
            << "!!!"
            << ""
            << ""
            << "Use letters, numbers, periods, underscores, or hyphens in your handle.";
        // The limit includes the at sign put in front of the handle: 29 letters make 30 characters
        // and pass, while the 30 letters of the next row make 31 and fail.
        QTest::newRow("handle 30 with @") << "Ada" << repeated(QStringLiteral("h"), 29) << ""
                                          << ""
                                          << "";
        QTest::newRow("handle 31 with @") << "Ada" << repeated(QStringLiteral("h"), 30) << ""
                                          << ""
                                          << "Keep your handle under 30 characters.";
        // One family takes eight UTF-16 code units, three surrogate pairs and two joiners. Sixty
        // of them are 480 code units but must still count as 60 characters.
        QTest::newRow("role 60") << "Ada"
                                 << "ada" << repeated(family, 60) << ""
                                 << "";
        QTest::newRow("role 61") << "Ada"
                                 << "ada" << repeated(family, 61) << ""
                                 << "Keep your role under 60 characters.";
        QTest::newRow("headline 80") << "Ada"
                                     << "ada"
                                     << "" << repeated(QStringLiteral("x"), 80) << "";
        QTest::newRow("headline 81") << "Ada"
                                     << "ada"
                                     << "" << repeated(QStringLiteral("x"), 81)
                                     << "Keep your headline under 80 characters.";
    }

    void profileRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, handle);
        QFETCH(QString, role);
        QFETCH(QString, headline);
        QFETCH(QString, expected);
        // The values go in by position, and the first four are all QString, so two swapped fields
        // would still compile. The last one is the avatar image, absent here.
        const AccountFormRules::ProfileDrafts drafts { name, handle, role, headline, std::nullopt };
        QCOMPARE(AccountFormRules::validateProfileDraft(drafts).value_or(QString()), expected);
    }

    void updateDraftTrimsAndNormalises()
    {
        // The handle draft is lower-cased, its space becomes a hyphen and an at sign goes in
        // front. A role of spaces becomes std::nullopt and not an empty string, and the headline
        // draft comes out as statusLine.
        const auto draft = AccountFormRules::profileUpdateDraft({ QStringLiteral("  Ada Lovelace "),
            QStringLiteral("Ada Lovelace"), QStringLiteral("  "), QStringLiteral(" Maths "), std::nullopt });
        QCOMPARE(draft.displayName, QStringLiteral("Ada Lovelace"));
        QCOMPARE(draft.handle, QStringLiteral("@ada-lovelace"));
        QCOMPARE(draft.roleTitle, std::nullopt);
        QCOMPARE(draft.statusLine, std::optional<QString>(QStringLiteral("Maths")));
    }

    void unsavedChanges()
    {
        UserProfile stored(QUuid::createUuid(), QStringLiteral("Ada"), QStringLiteral("@ada"), QStringLiteral("a@b.c"),
            QStringLiteral("Role"), QStringLiteral("person"), QByteArray("img"), QStringLiteral("Line"), true);
        // These drafts differ from the stored profile only in ways that normalising removes: "Ada
        // " trims to "Ada" and "ADA" becomes "@ada". Comparing the raw strings would report a
        // change.
        AccountFormRules::ProfileDrafts drafts { QStringLiteral("Ada "), QStringLiteral("ADA"), QStringLiteral("Role"),
            QStringLiteral("Line"), QByteArray("img") };
        QVERIFY(!AccountFormRules::hasUnsavedProfileChanges(drafts, stored));
        // Only the image changes between the two checks, so it alone turns the answer: a draft
        // without an image differs from a profile that has one.
        drafts.avatarImageData.reset();
        QVERIFY(AccountFormRules::hasUnsavedProfileChanges(drafts, stored));
    }

    void suggestions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<QString>("handle");

        QTest::newRow("name") << " Ada Lovelace "
                              << "x@y.z"
                              << "Ada Lovelace's Workspace"
                              << "@ada-lovelace";
        // A final lower-case s takes just the apostrophe, while the capital S in the last row
        // still gets the full ending.
        QTest::newRow("name ending in s") << "James"
                                          << ""
                                          << "James' Workspace"
                                          << "@james";
        // Without a name, the part before the at sign is used in two ways. The workspace name
        // turns underscore, period and hyphen into spaces and capitalises the words; the handle
        // keeps the separators.
        QTest::newRow("e-mail") << ""
                                << "mary_anne.o-neil@ex.com"
                                << "Mary Anne O Neil's Workspace"
                                << "@mary_anne.o-neil";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "My's Workspace"
                                 << "@00000000";
        QTest::newRow("capital S") << "ANDERS"
                                   << ""
                                   << "ANDERS's Workspace"
                                   << "@anders";
    }

    void ownerFallbackNames_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("expected");
        QTest::newRow("dotted") << "jane.doe@example.com"
                                << "Jane Doe";
        QTest::newRow("mixed separators") << "sam_o-neil@example.com"
                                          << "Sam O Neil";
        // With nothing before the at sign, the text after it supplies the name. Dots in front of
        // the sign do not lead there: the "only dots" row ends in "My".
        QTest::newRow("nothing before the at sign") << "@example"
                                                    << "Example";
        QTest::newRow("empty") << ""
                               << "My";
        QTest::newRow("only dots") << "...@example.com"
                                   << "My";
        // The live backend's name for a member from an address, by the same rule: every word
        // capitalised, whatever blank separates it.
        QTest::newRow("words after any blank") << "ann\tMARIE@example.com"
                                               << "Ann\tMarie";
    }

    void ownerFallbackNames()
    {
        QFETCH(QString, email);
        QFETCH(QString, expected);
        // In the row with a tab, "MARIE" becomes "Marie", so the rest of a word is lower-cased,
        // and the tab itself stays in the result.
        QCOMPARE(AccountFormRules::workspaceOwnerFallbackName(email), expected);
    }

    void suggestions()
    {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, workspace);
        QFETCH(QString, handle);
        QCOMPARE(AccountFormRules::suggestedWorkspaceSetupName(name, email), workspace);
        QCOMPARE(AccountFormRules::suggestedProfileHandle(name, email, std::nullopt), handle);
    }
};

KAVLO_TEST(AccountFormRulesTest)

} // namespace AccountFormRulesSuite
#include "AccountFormRulesTest.moc"
