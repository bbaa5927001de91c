/*
 * Free text becomes a handle in two steps tested here. normalize lower-cases the text, keeps ASCII
 * letters, dots and underscores, turns a run of spaces, symbols or foreign letters into one
 * hyphen, strips hyphens at the ends and puts an at sign in front; if nothing is left the result
 * is empty. suggested first picks a source, the preferred name unless it is blank, else the
 * e-mail's local part, and normalises that. When this yields nothing it falls back to the first
 * eight hex digits of the user's UUID.
 */
#include "KavloCore/Input/UserProfileHandleFormatter.h"

#include "tests/support/KavloTest.h"

#include <QTest>

namespace UserProfileHandleFormatterSuite {

using namespace kavlo;
using namespace Qt::StringLiterals;

namespace {
const QUuid userID = QUuid::fromString(u"e621e1f8-c36c-495a-93fc-0c247a3e6e5f"_s);
} // namespace

class UserProfileHandleFormatterTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("handle");
        QTest::newRow("spaces around and inside") << u"  Night Owl "_s << u"@night-owl"_s;
        QTest::newRow("leading at sign") << u"@Night"_s << u"@night"_s;
        QTest::newRow("hyphen run") << u"a--b"_s << u"@a-b"_s;
        QTest::newRow("space run") << u"a  b"_s << u"@a-b"_s;
        QTest::newRow("dot and underscore stay") << u"x.y_z"_s << u"@x.y_z"_s;
        QTest::newRow("letter outside ASCII") << u"Straße"_s << u"@stra-e"_s;
        // The combining accent is treated apart from its base letter. It would become a hyphen,
        // but hyphens at the end of the text are stripped, so only "jose" stays.
        QTest::newRow("decomposed accent keeps its base") << u"Jose\u0301"_s << u"@jose"_s;
        QTest::newRow("e-mail address") << u"Ops.Desk@Example.com"_s << u"@ops.desk-example.com"_s;
        QTest::newRow("at signs at both ends") << u"@@ada@@"_s << u"@ada"_s;
        QTest::newRow("emoji between letters") << u"a\U0001F600b"_s << u"@a-b"_s;
        // U+0130 lower-cases to "i" followed by the mark U+0307. The mark isn't kept and turns
        // into the hyphen before "van".
        QTest::newRow("dotted capital I lower-cases to i and a mark") << u"\u0130van"_s << u"@i-van"_s;
        QTest::newRow("no-break and ideographic spaces trimmed") << u"\u00A0\u3000ada\u2029"_s << u"@ada"_s;
        QTest::newRow("only hyphens") << u"---"_s << QString();
        QTest::newRow("other script only") << u"日本"_s << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("white space and newlines only") << u" \t\r\n\u0085 "_s << QString();
        QTest::newRow("unpaired surrogate") << QString(QChar(0xD800)) + u"x"_s << u"@x"_s;
    }
    void normalize()
    {
        QFETCH(QString, text);
        QFETCH(QString, handle);
        QCOMPARE(UserProfileHandleFormatter::normalize(text), handle);
    }

    void normalizeVeryLongText()
    {
        // The 1000 spaces collapse to one hyphen and both long runs survive whole, so nothing is
        // cut to a maximum length here.
        const QString text = QString(100000, u'A') + QString(1000, u' ') + QString(100000, u'b');
        const QString handle = UserProfileHandleFormatter::normalize(text);
        QCOMPARE(handle, u'@' + QString(100000, u'a') + u'-' + QString(100000, u'b'));
    }

    void suggested_data()
    {
        QTest::addColumn<std::optional<QString>>("preferred");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("handle");
        QTest::newRow("preferred wins") << std::optional(u"Ops"_s) << u"someone@example.com"_s << u"@ops"_s;
        QTest::newRow("preferred absent") << std::optional<QString>() << u"ops.desk@example.com"_s << u"@ops.desk"_s;
        QTest::newRow("preferred blank") << std::optional(u"  \n"_s) << u"ops.desk@example.com"_s << u"@ops.desk"_s;
        // The source is chosen before it is normalised. "日本" isn't blank, so it wins over the
        // e-mail; once it normalises to nothing, the next stop is the UUID.
        QTest::newRow("preferred normalises to nothing: UUID, not e-mail")
            << std::optional(u"日本"_s) << u"ops.desk@example.com"_s << u"@e621e1f8"_s;
        QTest::newRow("e-mail begins with at sign") << std::optional<QString>() << u"@ops@example.com"_s << u"@ops"_s;
        QTest::newRow("e-mail local part trimmed") << std::optional<QString>() << u" Ops Desk @x"_s << u"@ops-desk"_s;
        QTest::newRow("blank local part is not skipped for the next piece")
            << std::optional<QString>() << u" @example.com"_s << u"@e621e1f8"_s;
        QTest::newRow("empty e-mail") << std::optional<QString>() << QString() << u"@e621e1f8"_s;
        QTest::newRow("only at signs") << std::optional<QString>() << u"@@@"_s << u"@e621e1f8"_s;
        QTest::newRow("local part normalises to nothing")
            << std::optional<QString>() << u"日本@example.com"_s << u"@e621e1f8"_s;
        // The text isn't split here, so the at sign and its mark reach normalize and together
        // become one hyphen.
        QTest::newRow("at sign with a combining mark does not split")
            << std::optional<QString>() << u"ops@\u0301x"_s << u"@ops-x"_s;
    }
    void suggested()
    {
        QFETCH(std::optional<QString>, preferred);
        QFETCH(QString, email);
        QFETCH(QString, handle);
        QCOMPARE(UserProfileHandleFormatter::suggested(preferred, email, userID), handle);
    }

    void suggestedFallbackIsLowerCaseHexOfTheUUID()
    {
        const QUuid upperHexID = QUuid::fromString(u"ABCDEF01-0000-4000-8000-000000000000"_s);
        QCOMPARE(UserProfileHandleFormatter::suggested(std::nullopt, QString(), upperHexID), u"@abcdef01"_s);
        // A null UUID gets no special treatment: its first eight digits, all zero, form the
        // handle.
        QCOMPARE(UserProfileHandleFormatter::suggested(std::nullopt, QString(), QUuid()), u"@00000000"_s);
    }
};

KAVLO_TEST(UserProfileHandleFormatterTest)

} // namespace UserProfileHandleFormatterSuite
#include "UserProfileHandleFormatterTest.moc"
