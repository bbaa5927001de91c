/*
 * Maps each text style to its font, letter spacing and line height through one constant table, and
 * builds the QFont that draws it. The small accessors all go through row(), which uses the enum
 * value as an index, while lookup by name walks the table. kavloFont() adds the letter spacing to
 * the plain font from KavloFontToken::font(), and naturalLineHeight() measures that finished font.
 * The table is constant, so the one ordering need is that fonts are loaded before measuring.
 */
#include "KavloDesignSystem/Tokens/KavloTypography.h"

#include "KavloDesignSystem/KavloFonts.h"

#include <QFontMetricsF>

#include <cmath>

namespace kavlo {

QFont::Weight toQFontWeight(KavloFontWeight weight)
{
    switch (weight) {
    case KavloFontWeight::regular:
        return QFont::Normal;
    case KavloFontWeight::medium:
        return QFont::Medium;
    case KavloFontWeight::semibold:
        return QFont::DemiBold;
    case KavloFontWeight::bold:
        return QFont::Bold;
    }
    // Reached only by a value outside the enum. Without a default case, the compiler can warn when
    // a new weight is left unhandled.
    return QFont::Normal;
}

QFont KavloFontToken::font() const
{
    QFont result(KavloFonts::textFamily());
    // Pixel sizes are whole numbers in Qt, so a fraction is dropped: 13.5 becomes 13. The sizes in
    // KavloTypography are whole and lose nothing, but KavloTokensObject::systemFont() passes on
    // whatever size QML gives.
    result.setPixelSize(int(size));
    result.setWeight(toQFontWeight(weight));
    // Hinting would snap glyphs to the pixel grid and could shift their shapes and widths from one
    // screen scale to another.
    result.setHintingPreference(QFont::PreferNoHinting);
    return result;
}

namespace {

struct StyleRow {
    KavloTextStyle style;
    // UTF-16 text, so the lookup can compare it with a QStringView without converting or
    // allocating.
    const char16_t *name;
    KavloFontToken font;
    double tracking;
    double lineHeight;
};

// bodyBold has no line height of its own and borrows body's.
constexpr std::array<StyleRow, 12> styleTable { {
    { KavloTextStyle::largeTitle, u"largeTitle", KavloTypography::largeTitle, KavloTypography::Tracking::tight,
        KavloTypography::LineHeight::largeTitle },
    { KavloTextStyle::title1, u"title1", KavloTypography::title1, KavloTypography::Tracking::tight,
        KavloTypography::LineHeight::title1 },
    { KavloTextStyle::title2, u"title2", KavloTypography::title2, KavloTypography::Tracking::snug,
        KavloTypography::LineHeight::title2 },
    { KavloTextStyle::title3, u"title3", KavloTypography::title3, KavloTypography::Tracking::snug,
        KavloTypography::LineHeight::title3 },
    { KavloTextStyle::headline, u"headline", KavloTypography::headline, KavloTypography::Tracking::snug,
        KavloTypography::LineHeight::headline },
    { KavloTextStyle::body, u"body", KavloTypography::body, KavloTypography::Tracking::normal,
        KavloTypography::LineHeight::body },
    { KavloTextStyle::bodyBold, u"bodyBold", KavloTypography::bodyBold, KavloTypography::Tracking::normal,
        KavloTypography::LineHeight::body },
    { KavloTextStyle::callout, u"callout", KavloTypography::callout, KavloTypography::Tracking::normal,
        KavloTypography::LineHeight::callout },
    { KavloTextStyle::subheadline, u"subheadline", KavloTypography::subheadline, KavloTypography::Tracking::normal,
        KavloTypography::LineHeight::subheadline },
    { KavloTextStyle::footnote, u"footnote", KavloTypography::footnote, KavloTypography::Tracking::normal,
        KavloTypography::LineHeight::footnote },
    { KavloTextStyle::caption1, u"caption1", KavloTypography::caption1, KavloTypography::Tracking::wide,
        KavloTypography::LineHeight::caption1 },
    { KavloTextStyle::caption2, u"caption2", KavloTypography::caption2, KavloTypography::Tracking::wider,
        KavloTypography::LineHeight::caption2 },
} };

const StyleRow &row(KavloTextStyle style)
{
    // The rows must stand in the enum's order, because the index is not checked against the row's
    // `style`: a style inserted in only one of the two places would give later styles another
    // style's values.
    return styleTable[std::size_t(style)];
}

} // namespace

QString toRawValue(KavloTextStyle style)
{
    return QString::fromUtf16(row(style).name);
}

std::optional<KavloTextStyle> kavloTextStyleFromRawValue(QStringView raw)
{
    for (const auto &entry : styleTable) {
        // The whole name must match, case included; an empty name matches no row and ends in
        // nullopt.
        if (raw == QStringView(entry.name))
            return entry.style;
    }
    return std::nullopt;
}

KavloFontToken font(KavloTextStyle style)
{
    return row(style).font;
}

double tracking(KavloTextStyle style)
{
    return row(style).tracking;
}

double lineHeight(KavloTextStyle style)
{
    return row(style).lineHeight;
}

double lineSpacing(KavloTextStyle style)
{
    // For `body` this is 22 - 15 = 7, and for `caption2` 13 - 10 = 3.
    return row(style).lineHeight - row(style).font.size;
}

QFont kavloFont(KavloTextStyle style)
{
    QFont result = row(style).font.font();
    // Absolute spacing adds pixels to each character's advance, so 0 leaves the text unchanged. In
    // percentage mode the same numbers would be read as a share of the normal advance, where 100
    // means unchanged.
    result.setLetterSpacing(QFont::AbsoluteSpacing, row(style).tracking);
    return result;
}

double naturalLineHeight(KavloTextStyle style)
{
    // Measured in Inter, not in the family that stands in while it is not loaded yet.
    KavloFonts::ensureLoaded();
    // Depends on the loaded font, unlike lineHeight(), which returns the table's design value. A
    // measured height of 18.2 gives 19.
    return std::ceil(QFontMetricsF(kavloFont(style)).height());
}

} // namespace kavlo
