/*
 * Adds a single piece of state, the mode, to the theme interface and derives the values from it
 * whenever an override is called. A theme is built either from a mode or from a colour scheme
 * flag, and has no setter, so following a scheme change takes a new theme object. Code that holds
 * the interface gets the same answers through the virtual calls.
 */
#pragma once
//! The client's one theme: light or dark by its mode, every value a member of the palette or shadow set.

#include "KavloDesignSystem/KavloTheme/KavloThemeMode.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeProtocol.h"

namespace kavlo {

class KavloLiquidGlassTheme final : public KavloThemeProtocol {
public:
    // Explicit, so a bare mode is not silently converted to a theme; without an argument the theme
    // is light.
    explicit constexpr KavloLiquidGlassTheme(KavloThemeMode mode = KavloThemeMode::light)
        : m_mode(mode)
    {
    }
    //! Dark for a dark colour scheme, light for every other.
    [[nodiscard]] static KavloLiquidGlassTheme fromColorScheme(bool schemeIsDark)
    {
        return KavloLiquidGlassTheme(schemeIsDark ? KavloThemeMode::dark : KavloThemeMode::light);
    }

    // Can be read in a constant expression, unlike `isDark`, which is not constexpr.
    [[nodiscard]] constexpr KavloThemeMode mode() const { return m_mode; }

    bool isDark() const override;
    KavloAccentStyle accent() const override;
    KavloSelectionStyle selection() const override;
    KavloChromeStyle chrome() const override;
    KavloSceneBackground sceneBackground() const override;
    KavloColorValue glassHighlightPrimary() const override;
    KavloColorValue glassHighlightSecondary() const override;
    KavloColorValue backdropScrim() const override;
    KavloColorValue textPrimary() const override;
    KavloColorValue textSecondary() const override;
    KavloColorValue textTertiary() const override;
    KavloColorValue textMuted() const override;
    KavloColorValue success() const override;
    KavloColorValue warning() const override;
    KavloColorValue error() const override;
    KavloColorValue info() const override;
    KavloColorValue fill(KavloSurfaceRole role) const override;
    KavloColorValue border(KavloSurfaceRole role) const override;
    KavloColorValue foreground(KavloSurfaceRole role) const override;
    ShadowStyle shadow(KavloSurfaceRole role) const override;

private:
    // Set at construction; no method here changes it.
    KavloThemeMode m_mode;
};

} // namespace kavlo
