#pragma once
//! The type scale: twelve fonts, their line heights and letter spacings, and the named text styles.

#include <QFont>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace kavlo {

enum class KavloFontWeight { regular, medium, semibold, bold };

//! The system font at a point size and weight (Inter stands for the system font here).
struct KavloFontToken {
    double size = 0;
    KavloFontWeight weight = KavloFontWeight::regular;

    friend constexpr bool operator==(const KavloFontToken &, const KavloFontToken &) = default;

    //! The font in Inter, sized in logical pixels (one design point is one logical pixel).
    [[nodiscard]] QFont font() const;
};

[[nodiscard]] QFont::Weight toQFontWeight(KavloFontWeight weight);

namespace KavloTypography {

inline constexpr KavloFontToken largeTitle { 34, KavloFontWeight::bold };
inline constexpr KavloFontToken title1 { 28, KavloFontWeight::bold };
inline constexpr KavloFontToken title2 { 22, KavloFontWeight::bold };
inline constexpr KavloFontToken title3 { 20, KavloFontWeight::semibold };
inline constexpr KavloFontToken headline { 17, KavloFontWeight::semibold };
inline constexpr KavloFontToken body { 15, KavloFontWeight::regular };
inline constexpr KavloFontToken bodyBold { 15, KavloFontWeight::semibold };
inline constexpr KavloFontToken callout { 14, KavloFontWeight::regular };
inline constexpr KavloFontToken subheadline { 13, KavloFontWeight::regular };
inline constexpr KavloFontToken footnote { 12, KavloFontWeight::regular };
inline constexpr KavloFontToken caption1 { 11, KavloFontWeight::regular };
inline constexpr KavloFontToken caption2 { 10, KavloFontWeight::medium };

//! Line heights in points; `bodyBold` has none of its own.
namespace LineHeight {
inline constexpr double largeTitle = 41;
inline constexpr double title1 = 34;
inline constexpr double title2 = 28;
inline constexpr double title3 = 25;
inline constexpr double headline = 22;
inline constexpr double body = 22;
inline constexpr double callout = 19;
inline constexpr double subheadline = 18;
inline constexpr double footnote = 16;
inline constexpr double caption1 = 13;
inline constexpr double caption2 = 13;
} // namespace LineHeight

//! Extra space between characters in points; negative tightens.
namespace Tracking {
inline constexpr double tight = -0.4;
inline constexpr double snug = -0.2;
inline constexpr double normal = 0;
inline constexpr double wide = 0.2;
inline constexpr double wider = 0.4;
} // namespace Tracking

} // namespace KavloTypography

//! The twelve named text styles, each a font, a letter spacing and a line height.
enum class KavloTextStyle {
    largeTitle,
    title1,
    title2,
    title3,
    headline,
    body,
    bodyBold,
    callout,
    subheadline,
    footnote,
    caption1,
    caption2,
};

inline constexpr std::array<KavloTextStyle, 12> kavloTextStyleAllCases {
    KavloTextStyle::largeTitle,
    KavloTextStyle::title1,
    KavloTextStyle::title2,
    KavloTextStyle::title3,
    KavloTextStyle::headline,
    KavloTextStyle::body,
    KavloTextStyle::bodyBold,
    KavloTextStyle::callout,
    KavloTextStyle::subheadline,
    KavloTextStyle::footnote,
    KavloTextStyle::caption1,
    KavloTextStyle::caption2,
};

//! The case name ("largeTitle" ... "caption2"), which QML uses to name a style.
[[nodiscard]] QString toRawValue(KavloTextStyle style);
[[nodiscard]] std::optional<KavloTextStyle> kavloTextStyleFromRawValue(QStringView raw);

//! The `KavloTypography` font of the same name.
[[nodiscard]] KavloFontToken font(KavloTextStyle style);
[[nodiscard]] double tracking(KavloTextStyle style);
[[nodiscard]] double lineHeight(KavloTextStyle style);
//! Extra space between the lines of a multi-line text: the line height minus the font's size.
[[nodiscard]] double lineSpacing(KavloTextStyle style);
//! The style as a font ready to draw: Inter at the style's size and weight, letter spacing applied.
[[nodiscard]] QFont kavloFont(KavloTextStyle style);
//! The height of one line of the style's font as text is set (its ascent and descent, rounded up to
//! a whole point as a text line is): what a single line of the style stands high. Loads the fonts
//! first where they are not yet (KavloFonts::ensureLoaded).
[[nodiscard]] double naturalLineHeight(KavloTextStyle style);

} // namespace kavlo
