/*
 * Covers how emailLocalPart picks the name out of typed e-mail text. The text is split at its at
 * signs, the first non-empty piece is taken, and only then is it trimmed; if nothing is left the
 * optional is empty. Text without an at sign counts as one piece.
 */
#include "KavloCore/Input/EmailLocalPart.h"

#include "tests/support/KavloTest.h"

#include <QTest>

namespace EmailLocalPartSuite {

using namespace kavlo;
using namespace Qt::StringLiterals;

class EmailLocalPartTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstNonEmptyPieceBeforeAnAtSign_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<std::optional<QString>>("localPart");
        QTest::newRow("plain address") << u"ops.desk@example.com"_s << std::optional(u"ops.desk"_s);
        QTest::newRow("no at sign") << u"just-a-name"_s << std::optional(u"just-a-name"_s);
        QTest::newRow("leading at signs are skipped")
            << u"@@first.last@example.com"_s << std::optional(u"first.last"_s);
        QTest::newRow("trimmed") << u" Ops Desk @x"_s << std::optional(u"Ops Desk"_s);
        // The first piece is one space, which isn't empty when pieces are chosen. Trimming then
        // leaves nothing, and "example.com" isn't tried.
        QTest::newRow("blank piece is not skipped for the next one") << u" @example.com"_s << std::optional<QString>();
        QTest::newRow("empty") << QString() << std::optional<QString>();
        QTest::newRow("only at signs") << u"@@@"_s << std::optional<QString>();
        // U+0301 joins the at sign before it into one visible character, so the split falls at the
        // second at sign.
        QTest::newRow("at sign with a combining mark does not split")
            << u"ops@\u0301x@example.com"_s << std::optional(u"ops@\u0301x"_s);
    }

    void firstNonEmptyPieceBeforeAnAtSign()
    {
        QFETCH(QString, email);
        QFETCH(std::optional<QString>, localPart);
        QCOMPARE(emailLocalPart(email), localPart);
    }
};

KAVLO_TEST(EmailLocalPartTest)

} // namespace EmailLocalPartSuite
#include "EmailLocalPartTest.moc"
