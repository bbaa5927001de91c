/*
 * Answers theme queries from the mode and, for surfaces, a role, computing each value on the call
 * and keeping none. Some methods pick between a dark and a light constant here through `isDark`,
 * others pass `m_mode` on to `KavloColor` or `KavloShadow` and leave the choice to them, and a few
 * return one constant for both modes. The methods only read the mode, so they can be called in any
 * order.
 */
#include "KavloDesignSystem/KavloTheme/KavloLiquidGlassTheme.h"

#include "KavloDesignSystem/KavloTheme/KavloColor.h"
#include "KavloDesignSystem/KavloTheme/KavloShadow.h"

namespace kavlo {

bool KavloLiquidGlassTheme::isDark() const
{
    // The branches in this file treat a mode other than `dark` as light; the functions given
    // `m_mode` decide for themselves.
    return m_mode == KavloThemeMode::dark;
}

KavloAccentStyle KavloLiquidGlassTheme::accent() const
{
    // Only the middle value follows the mode; the values go in by position, so their order
    // matters.
    return { KavloColor::Accent::tint, isDark() ? KavloColor::Accent::softDark : KavloColor::Accent::softLight,
        KavloColor::Accent::emphasis };
}

KavloSelectionStyle KavloLiquidGlassTheme::selection() const
{
    // All three values switch together, so dark text is never paired with the light selection
    // surface.
    if (isDark())
        return { KavloColor::Surface::selectionDark, KavloColor::Text::primaryDark, KavloColor::Border::selectionDark };
    return { KavloColor::Surface::selectionLight, KavloColor::Text::primaryLight, KavloColor::Border::selectionLight };
}

KavloChromeStyle KavloLiquidGlassTheme::chrome() const
{
    // The light chrome tint is fainter than the light chrome fill; in dark mode they are the same colour.
    if (isDark())
        return { KavloColor::Surface::chromeDark, KavloColor::Border::chromeDark, KavloShadow::Chrome::dark };
    // This tint is set here, so a change to the palette's light chrome surface does not reach it,
    // while the dark one follows `chromeDark`.
    return { KavloColorValue::white(0.08), KavloColor::Border::chromeLight, KavloShadow::Chrome::light };
}

KavloSceneBackground KavloLiquidGlassTheme::sceneBackground() const
{
    return KavloColor::sceneBackground(m_mode);
}

KavloColorValue KavloLiquidGlassTheme::glassHighlightPrimary() const
{
    return isDark() ? KavloColor::Highlight::primaryDark : KavloColor::Highlight::primaryLight;
}

KavloColorValue KavloLiquidGlassTheme::glassHighlightSecondary() const
{
    return isDark() ? KavloColor::Highlight::secondaryDark : KavloColor::Highlight::secondaryLight;
}

KavloColorValue KavloLiquidGlassTheme::backdropScrim() const
{
    return KavloColor::backdropScrim(m_mode);
}

KavloColorValue KavloLiquidGlassTheme::textPrimary() const
{
    return KavloColor::textPrimary(m_mode);
}

KavloColorValue KavloLiquidGlassTheme::textSecondary() const
{
    return KavloColor::textSecondary(m_mode);
}

KavloColorValue KavloLiquidGlassTheme::textTertiary() const
{
    return KavloColor::textTertiary(m_mode);
}

KavloColorValue KavloLiquidGlassTheme::textMuted() const
{
    return KavloColor::textMuted(m_mode);
}

KavloColorValue KavloLiquidGlassTheme::success() const
{
    return KavloColor::success;
}

KavloColorValue KavloLiquidGlassTheme::warning() const
{
    return KavloColor::warning;
}

KavloColorValue KavloLiquidGlassTheme::error() const
{
    // Unlike success, warning and info, this status colour differs between the modes.
    return isDark() ? KavloColor::errorDark : KavloColor::errorLight;
}

KavloColorValue KavloLiquidGlassTheme::info() const
{
    return KavloColor::info;
}

KavloColorValue KavloLiquidGlassTheme::fill(KavloSurfaceRole role) const
{
    // Fill, border, foreground and shadow are looked up separately, so a caller must pass the same
    // role to each to get a matching set.
    return KavloColor::fill(role, m_mode);
}

KavloColorValue KavloLiquidGlassTheme::border(KavloSurfaceRole role) const
{
    return KavloColor::border(role, m_mode);
}

KavloColorValue KavloLiquidGlassTheme::foreground(KavloSurfaceRole role) const
{
    return KavloColor::foreground(role, m_mode);
}

ShadowStyle KavloLiquidGlassTheme::shadow(KavloSurfaceRole role) const
{
    return KavloShadow::shadow(role, m_mode);
}

} // namespace kavlo
