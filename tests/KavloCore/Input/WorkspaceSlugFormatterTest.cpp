/*
 * Pins down how typed text and pasted join input become a workspace slug. In these cases each run
 * of characters outside a-z and 0-9 becomes one hyphen, and hyphens at either end go. The join
 * variant first picks a piece of an address, and gives an empty slug where the input carries an
 * invitation or names no workspace. Both slots are table-driven: Qt Test calls the _data function
 * first, then runs the slot once for each row.
 */
#include "KavloCore/Input/WorkspaceSlugFormatter.h"

#include "tests/support/KavloTest.h"

#include <QTest>

namespace WorkspaceSlugFormatterSuite {

using namespace kavlo;
using namespace Qt::StringLiterals;

class WorkspaceSlugFormatterTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("slug");
        QTest::newRow("spaces") << u" North Star "_s << u"north-star"_s;
        QTest::newRow("precomposed accent") << u"Café 2"_s << u"caf-2"_s;
        // The "e" goes together with its combining mark. Working on single UTF-16 units would keep
        // the "e" and give "cafe-2", unlike the precomposed row above.
        QTest::newRow("decomposed accent is one character") << u"Cafe\u0301 2"_s << u"caf-2"_s;
        QTest::newRow("underscore and dot") << u"a_b.c"_s << u"a-b-c"_s;
        QTest::newRow("hyphens at the ends") << u"--x--"_s << u"x"_s;
        // U+0663 is a digit to Unicode, so a general digit test would let it through.
        QTest::newRow("digits outside ASCII") << u"team\u0663"_s << u"team"_s;
        // This holds only if lower-casing comes before the filter for ASCII letters.
        QTest::newRow("Kelvin sign lower-cases to ASCII k") << u"\u212Aelvin"_s << u"kelvin"_s;
        QTest::newRow("emoji sequence") << u"a\U0001F469\u200D\U0001F4BBb"_s << u"a-b"_s;
        QTest::newRow("other script only") << u"日本"_s << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("white space and newlines only") << u"\u2028 \t\r\n"_s << QString();
        QTest::newRow("symbols only") << u"!@#$%"_s << QString();
    }
    void normalize()
    {
        QFETCH(QString, text);
        QFETCH(QString, slug);
        QCOMPARE(WorkspaceSlugFormatter::normalize(text), slug);
    }

    void normalizeVeryLongText()
    {
        QString text;
        for (int i = 0; i < 20000; ++i)
            text += u"Ab \u00E9 "_s;
        const QString slug = WorkspaceSlugFormatter::normalize(text);
        // Each round, "Ab é ", adds "ab-"; the hyphen after the last round is trimmed, which
        // leaves 59999 characters.
        QCOMPARE(slug.size(), 20000 * 3 - 1);
        QVERIFY(slug.startsWith(u"ab-ab-"_s));
        QVERIFY(slug.endsWith(u"-ab"_s));
    }

    void normalizeJoinInput_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("slug");
        QTest::newRow("plain name") << u"  North Star  "_s << u"north-star"_s;
        QTest::newRow("web address: last path segment") << u"https://kavlo.app/w/North_Star/"_s << u"north-star"_s;
        QTest::newRow("host and path without scheme") << u"kavlo.app/acme"_s << u"acme"_s;
        QTest::newRow("invite query item") << u"https://kavlo.app/w/acme?invite=abc"_s << QString();
        QTest::newRow("token item, trimmed and upper-case name")
            << u"https://kavlo.app/acme?%20TOKEN%20=x"_s << QString();
        QTest::newRow("invite_token item") << u"acme?invite_token=x"_s << QString();
        QTest::newRow("join path") << u"https://kavlo.app/JOIN/acme"_s << QString();
        QTest::newRow("app join link") << u"kavlo://join?invite=abc"_s << QString();
        QTest::newRow("host only") << u"https://kavlo.app"_s << QString();
        QTest::newRow("host with empty path") << u"https://kavlo.app/"_s << QString();
        // The escape decodes to one Japanese character. As a host is present, the formatter does
        // not fall back to the whole text, unlike the "acme team/日本" row below.
        QTest::newRow("last segment normalises to nothing, host present")
            << u"https://kavlo.app/%E6%97%A5"_s << QString();
        QTest::newRow("does not parse: last piece") << u"teams / North Star"_s << u"north-star"_s;
        QTest::newRow("does not parse, last piece empty: whole text") << u"acme team/日本"_s << u"acme-team"_s;
        // The unclosed bracket keeps this from parsing as a URL, so the text after the last slash
        // is used.
        QTest::newRow("malformed IPv6 host: pieces") << u"https://[::1/acme"_s << u"acme"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("white space only") << u" \n "_s << QString();
        QTest::newRow("slashes only") << u"///"_s << QString();
    }
    void normalizeJoinInput()
    {
        QFETCH(QString, text);
        QFETCH(QString, slug);
        QCOMPARE(WorkspaceSlugFormatter::normalizeJoinInput(text), slug);
    }
};

KAVLO_TEST(WorkspaceSlugFormatterTest)

} // namespace WorkspaceSlugFormatterSuite
#include "WorkspaceSlugFormatterTest.moc"
