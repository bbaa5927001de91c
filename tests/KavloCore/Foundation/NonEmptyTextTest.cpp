/*
 * Checks that nonEmpty trims white space from both ends of a text and gives no value when the text
 * is absent or nothing is left of it. Each row pairs an input with the expected result, and the
 * test body tries it as an optional and, where there is a text, as a plain QString.
 */
#include "KavloCore/Foundation/NonEmptyText.h"

#include "tests/support/KavloTest.h"

#include <QTest>

namespace NonEmptyTextSuite {

using namespace kavlo;

class NonEmptyTextTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aTextCountsOnlyWithSomethingLeftOnceTrimmed_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("absent") << std::optional<QString>() << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(QString()) << std::optional<QString>();
        QTest::newRow("spaces and breaks only")
            << std::optional<QString>(QStringLiteral(" \t\r\n\v\f")) << std::optional<QString>();
        // Unicode space separators and the next-line and paragraph breaks trim as ASCII white space does.
        QTest::newRow("unicode white space only")
            << std::optional<QString>(QStringLiteral("\u00a0\u2003\u0085\u2029")) << std::optional<QString>();
        QTest::newRow("trimmed at both ends, inner space kept") << std::optional<QString>(
            QStringLiteral("\u00a0 Acme  Team\n")) << std::optional<QString>(QStringLiteral("Acme  Team"));
        QTest::newRow("already clean") << std::optional<QString>(QStringLiteral("x"))
                                       << std::optional<QString>(QStringLiteral("x"));
    }

    void aTextCountsOnlyWithSomethingLeftOnceTrimmed()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(nonEmpty(text), expected);
        // The form that takes a plain text must agree with the optional one. The absent row is
        // left out, because an empty optional may not be dereferenced.
        if (text)
            QCOMPARE(nonEmpty(*text), expected);
    }
};

KAVLO_TEST(NonEmptyTextTest)

} // namespace NonEmptyTextSuite
#include "NonEmptyTextTest.moc"
