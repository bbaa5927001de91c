#pragma once
//! The palette: every named colour of both modes, the role lookups, and the appearance-following colours.

#include "KavloDesignSystem/KavloTheme/KavloColorValue.h"
#include "KavloDesignSystem/KavloTheme/KavloSceneBackground.h"
#include "KavloDesignSystem/KavloTheme/KavloSurfaceRole.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeMode.h"

#include <QColor>
#include <QList>

#include <optional>

namespace kavlo {

//! A colour pair that picks its value from the appearance it is drawn in: the dark value when the
//! appearance's best match is dark, the light value for light and for an appearance that matches neither.
struct KavloDynamicColor {
    KavloColorValue light;
    KavloColorValue dark;

    friend bool operator==(const KavloDynamicColor &, const KavloDynamicColor &) = default;

    [[nodiscard]] constexpr KavloColorValue resolve(std::optional<KavloThemeMode> bestMatch) const
    {
        return bestMatch == KavloThemeMode::dark ? dark : light;
    }
};

namespace KavloColor {

using C = KavloColorValue;

namespace Accent {
inline constexpr C tint = C::accent();
inline constexpr C emphasis = C::accent();
inline constexpr C softLight = C::accent(0.12);
inline constexpr C softDark = C::accent(0.16);
} // namespace Accent

namespace Scene {
inline constexpr C topLight = C::rgb(246, 242, 237);
inline constexpr C topDark = C::rgb(10, 13, 18);
inline constexpr C middleLight = C::rgb(238, 240, 246);
inline constexpr C middleDark = C::rgb(15, 19, 26);
inline constexpr C bottomLight = C::rgb(229, 236, 244);
inline constexpr C bottomDark = C::rgb(20, 25, 34);
inline constexpr C orbWarmLight = C::accent(0.11);
inline constexpr C orbWarmDark = C::accent(0.045);
inline constexpr C orbCoolLight = C::rgb(127, 168, 255, 0.11);
inline constexpr C orbCoolDark = C::rgb(127, 168, 255, 0.055);
} // namespace Scene

namespace Text {
inline constexpr C primaryLight = C::rgb(23, 25, 30);
inline constexpr C primaryDark = C::rgb(244, 247, 251);
// Tertiary text (section headings, kickers, dates, hints, placeholders) says something too, so it keeps
// 4.5:1 wherever the screens draw it: over the scene, the glass, a field's shadow or an accent-tinted
// row. Secondary text stays a step stronger than tertiary in both modes, and primary stronger still, each
// at least `textTierStep` from its neighbour: dark tertiary has no room to fall (an accent-tinted row
// keeps it just above 4.5:1), so dark secondary stands that step above it, still that step below primary.
inline constexpr C secondaryLight = C::rgb(66, 72, 82);
inline constexpr C secondaryDark = C::rgb(208, 216, 227);
inline constexpr C tertiaryLight = C::rgb(84, 90, 101);
inline constexpr C tertiaryDark = C::rgb(182, 190, 201);
inline constexpr C mutedLight = C::rgb(156, 164, 178);
inline constexpr C mutedDark = C::rgb(109, 118, 131);
} // namespace Text

//! Surface fills: light fills are white with an opacity, dark fills RGB colours with an opacity (the
//! dark selection, white at 0.13, excepted).
namespace Surface {
inline constexpr C window = C::clear();
inline constexpr C sidebarLight = C::white(0.13);
inline constexpr C sidebarDark = C::rgb(19, 27, 37, 0.82);
inline constexpr C headerLight = C::white(0.14);
inline constexpr C headerDark = C::rgb(35, 49, 61, 0.68);
inline constexpr C chromeLight = C::white(0.15);
inline constexpr C chromeDark = C::rgb(36, 50, 65, 0.62);
inline constexpr C pillLight = C::white(0.22);
inline constexpr C pillDark = C::rgb(39, 54, 69, 0.68);
inline constexpr C elevatedLight = C::white(0.18);
inline constexpr C elevatedDark = C::rgb(39, 55, 70, 0.66);
inline constexpr C selectionLight = C::white(0.18);
inline constexpr C selectionDark = C::white(0.13);
inline constexpr C overlayLight = C::white(0.18);
inline constexpr C overlayDark = C::rgb(39, 55, 70, 0.70);
inline constexpr C inspectorLight = C::white(0.18);
inline constexpr C inspectorDark = C::rgb(39, 55, 70, 0.70);
inline constexpr C composerLight = C::white(0.18);
inline constexpr C composerDark = C::rgb(39, 55, 70, 0.70);
inline constexpr C contentLight = C::white(0.72);
inline constexpr C contentDark = C::rgb(43, 61, 73, 0.72);
inline constexpr C messageIncomingLight = C::white(0.24);
inline constexpr C messageIncomingDark = C::rgb(45, 66, 86, 0.68);
inline constexpr C messageOutgoingLight = C::white(0.24);
inline constexpr C messageOutgoingDark = C::rgb(45, 66, 86, 0.68);
inline constexpr C taskCardLight = C::white(0.74);
inline constexpr C taskCardDark = C::rgb(48, 66, 79, 0.76);
} // namespace Surface

namespace Border {
inline constexpr C chromeLight = C::white(0.18);
inline constexpr C chromeDark = C::white(0.12);
inline constexpr C contentLight = C::white(0.22);
inline constexpr C contentDark = C::white(0.12);
inline constexpr C selectionLight = C::white(0.32);
inline constexpr C selectionDark = C::white(0.34);
} // namespace Border

namespace Highlight {
inline constexpr C primaryLight = C::white(0.22);
inline constexpr C primaryDark = C::white(0.06);
inline constexpr C secondaryLight = C::white(0.08);
inline constexpr C secondaryDark = C::white(0.015);
} // namespace Highlight

namespace Backdrop {
inline constexpr C scrimLight = C::black(0.08);
inline constexpr C scrimDark = C::black(0.42);
// The frosted base of a panel floating over the window. The platform blurs what lies beneath such a
// panel; without that blur any opacity short of full leaves the text behind as a ghost under the
// panel's own (at 0.98 the page title still showed through a sheet's heading), so the base is opaque
// and the glass over it gives the frost.
inline constexpr C overlayBaseLight = C::rgb(246, 248, 251);
inline constexpr C overlayBaseDark = C::rgb(26, 35, 45);
} // namespace Backdrop

inline constexpr C success = C::rgb(45, 187, 132);
inline constexpr C warning = C::rgb(212, 138, 27);
// An error line says what went wrong, so it reads at 4.5:1 on the page, a panel, a sheet or a popover,
// and a field's error border at 3:1: a deeper red in light, a lighter one in dark.
inline constexpr C errorLight = C::rgb(180, 38, 38);
inline constexpr C errorDark = C::rgb(255, 150, 150);
inline constexpr C info = C::rgb(77, 128, 239);

// Appearance-following colours: each is the palette's own light/dark pair, resolved when drawn.
inline constexpr KavloDynamicColor backgroundPrimary { Surface::contentLight, Surface::contentDark };
inline constexpr KavloDynamicColor backgroundSecondary { Surface::elevatedLight, Surface::elevatedDark };
inline constexpr KavloDynamicColor backgroundTertiary { Surface::sidebarLight, Surface::sidebarDark };
inline constexpr KavloDynamicColor backgroundElevated { Surface::elevatedLight, Surface::elevatedDark };
inline constexpr KavloDynamicColor backgroundChrome { Surface::chromeLight, Surface::chromeDark };
inline constexpr KavloDynamicColor textInverse { Text::primaryLight, Text::primaryDark };
inline constexpr KavloDynamicColor borderPrimary { Border::contentLight, Border::contentDark };
inline constexpr KavloDynamicColor borderSecondary { Border::chromeLight, Border::chromeDark };
inline constexpr KavloDynamicColor interactiveDisabled { Border::chromeLight, Border::chromeDark };

inline constexpr C interactive = Accent::tint;
inline constexpr C borderFocused = Accent::tint;
inline constexpr C interactiveHover = Accent::emphasis;
inline constexpr C interactivePressed = Accent::emphasis;

[[nodiscard]] KavloSceneBackground sceneBackground(KavloThemeMode mode);
[[nodiscard]] KavloColorValue accentSoft(KavloThemeMode mode);
[[nodiscard]] KavloColorValue textPrimary(KavloThemeMode mode);
[[nodiscard]] KavloColorValue textSecondary(KavloThemeMode mode);
[[nodiscard]] KavloColorValue textTertiary(KavloThemeMode mode);
[[nodiscard]] KavloColorValue textMuted(KavloThemeMode mode);
[[nodiscard]] KavloColorValue backdropScrim(KavloThemeMode mode);
[[nodiscard]] KavloColorValue overlayBase(KavloThemeMode mode);
[[nodiscard]] KavloColorValue fill(KavloSurfaceRole role, KavloThemeMode mode);
[[nodiscard]] KavloColorValue border(KavloSurfaceRole role, KavloThemeMode mode);
[[nodiscard]] KavloColorValue foreground(KavloSurfaceRole role, KavloThemeMode mode);

// Readability. Text is drawn over translucent glass, so what counts is the colour actually behind it:
// the surfaces composited over the scene, never a fill on its own.

//! The least contrast text keeps with what is drawn behind it: every text that says something, the
//! tertiary text of dates, hints, captions and small headings too.
inline constexpr double bodyTextContrast = 4.5;
//! The least contrast large text (24 px, or 18.66 px bold) keeps, and what shows a control or its state
//! without words: a field's outline, a switch's track, a tick, the focus ring.
inline constexpr double nonTextContrast = 3.0;
//! What a label coloured to be readable (an accent or destructive label, a focused field's label) aims
//! for over a surface as the palette composites it. The glass as drawn differs from that: its sheen, a
//! surface stacked on another, a shadow beneath; measured in the drawn screens, by up to a quarter of
//! the ratio. Aiming higher keeps 4.5:1 in the frame.
inline constexpr double readableLabelContrast = 6.0;
//! What the focus colour (the ring, a focused field's edge) aims for over a surface as the palette
//! composites it. The glass as drawn, and a field's own edge on it, differ from that by up to a tenth of
//! the ratio (its sheen, the scene's orbs beneath): aiming higher keeps 3:1 in the frame.
inline constexpr double focusContrast = 3.5;
//! The least contrast between neighbouring text tiers (primary and secondary, secondary and tertiary)
//! drawn on the same surface: a step a reader sees, which keeps the design's hierarchy.
inline constexpr double textTierStep = 1.3;
//! The opacity of the tertiary text colour that outlines a control on its surface (a field's border, a
//! switch's track when off): it keeps 3:1 against the page, a sheet or a card in both modes.
inline constexpr double controlOutlineOpacity = 0.86;

//! The WCAG relative luminance of an sRGB colour, ignoring its alpha.
[[nodiscard]] double relativeLuminance(const QColor &color);
//! The WCAG contrast ratio of two colours (1 to 21), each taken as opaque.
[[nodiscard]] double contrastRatio(const QColor &first, const QColor &second);
//! `over` drawn with its alpha onto `under` (source-over); the result has the alpha of both combined.
[[nodiscard]] QColor composited(const QColor &over, const QColor &under);
//! The colour `amount` (0 to 1) of the way from `from` to `to`, as an animation passes through it:
//! mixed with premultiplied alpha, so a fade towards a clear colour keeps its hue instead of
//! passing through the clear colour's black.
[[nodiscard]] QColor mixed(const QColor &from, const QColor &to, double amount);
//! The colour to draw text of `preferred` colour with over `background` (`preferred` composited onto
//! it when translucent) so that it reaches `minimumRatio`: `preferred` itself when it does, otherwise
//! the least change of it towards black or white, whichever the background needs, that does. Keeps
//! the hue where it can, so an accent label stays an accent label, only darker or lighter. When no
//! shade of it reaches the ratio, black or white, whichever contrasts more.
[[nodiscard]] QColor readableText(const QColor &preferred, const QColor &background, double minimumRatio);
//! The same over every one of `backgrounds` at once (a translucent surface shows each colour of the
//! scene beneath it somewhere), all light or all dark.
[[nodiscard]] QColor readableText(const QColor &preferred, const QList<QColor> &backgrounds, double minimumRatio);

} // namespace KavloColor

} // namespace kavlo
