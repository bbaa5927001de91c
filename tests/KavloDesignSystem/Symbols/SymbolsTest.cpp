/*
 * Checks that the bundled fonts load and that symbol names lead to glyphs the icon font can draw.
 * The fonts are loaded once before the tests, which then resolve them through QRawFont, so that
 * the face really found is examined and not just the family asked for.
 */
#include "KavloDesignSystem/KavloFonts.h"
#include "KavloDesignSystem/Symbols/KavloSymbols.h"
#include "tests/support/KavloTest.h"

#include <QFont>
#include <QRawFont>
#include <QTest>

namespace SymbolsSuite {

using namespace kavlo;

class SymbolsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(KavloFonts::ensureLoaded()); }

    void everyTabledSymbolHasAGlyphInTheIconFont()
    {
        QFont font(KavloFonts::iconFamily());
        font.setPixelSize(16);
        const QRawFont raw = QRawFont::fromFont(font);
        QVERIFY(raw.isValid());
        QCOMPARE(raw.familyName(), KavloFonts::iconFamily());
        const QStringList names = kavloSymbolNames();
        QVERIFY(!names.isEmpty());
        for (const auto &name : names) {
            const auto codePoint = kavloSymbolCodePoint(name);
            // The code point is tested before it is dereferenced, so a listed name without one
            // fails here under its own name.
            QVERIFY2(codePoint && raw.supportsCharacter(uint(*codePoint)), qPrintable(name));
        }
        QVERIFY(raw.supportsCharacter(uint(kavloSymbolFallbackCodePoint)));
    }

    void unknownNamesShowTheFallbackGlyph_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("unknown") << "paperplane.fill";
        // Lookup is case-sensitive: "paperclip" is a known name, "Paperclip" is not.
        QTest::newRow("case differs") << "Paperclip";
        QTest::newRow("empty") << "";
    }
    void unknownNamesShowTheFallbackGlyph()
    {
        QFETCH(QString, name);
        const char32_t fallback = kavloSymbolFallbackCodePoint;
        QCOMPARE(kavloSymbolGlyph(name), QString::fromUcs4(&fallback, 1));
        // Guards against a lookup that answers every name with the fallback.
        QVERIFY(kavloSymbolGlyph(u"paperclip") != kavloSymbolGlyph(name));
    }

    void textFontIsInter()
    {
        QFont inter(KavloFonts::textFamily());
        inter.setPixelSize(15);
        inter.setWeight(QFont::DemiBold);
        const QRawFont raw = QRawFont::fromFont(inter);
        QCOMPARE(raw.familyName(), QStringLiteral("Inter"));
        QCOMPARE(raw.weight(), int(QFont::DemiBold));
    }
};

KAVLO_TEST(SymbolsTest)

} // namespace SymbolsSuite
#include "SymbolsTest.moc"
