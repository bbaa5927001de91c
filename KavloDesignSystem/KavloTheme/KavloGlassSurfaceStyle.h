#pragma once
//! What a glass surface of a role draws in a theme: glass, tint, overlay fill, border and shadow.

#include "KavloDesignSystem/KavloTheme/KavloColorValue.h"
#include "KavloDesignSystem/KavloTheme/KavloSurfaceRole.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeProtocol.h"
#include "KavloDesignSystem/KavloTheme/ShadowStyle.h"

#include <QColor>

#include <optional>

namespace kavlo {

//! Qt has no glass material, so the regular glass stands in as the role's translucent fill under a faint
//! top-to-bottom sheen of the theme's two glass highlights; no backdrop blur. Everything else (tint,
//! overlay fill, border, shadow) is the surface's own per-role values.
struct KavloGlassSurfaceStyle {
    bool drawsGlass = false; //!< false only for the window role, which draws nothing visible
    KavloColorValue glassFill; //!< the stand-in for the regular glass
    KavloColorValue sheenTop;
    KavloColorValue sheenBottom;
    std::optional<KavloColorValue> tint; //!< tinted glass: the tint colour, factor applied
    double nativeOverlayOpacity = 0; //!< the overlay factor of the role and mode
    KavloColorValue nativeOverlayFill; //!< overlay colour with `nativeOverlayOpacity` applied (clear when 0)
    KavloColorValue nativeBorder; //!< `border(for: role)` with the border factor applied
    double borderWidth = 1;
    ShadowStyle shadow;
    //! Whether the surface floats over the window by its role (an overlay): such a surface stands on
    //! `floatingBase`. Sheets, popovers and menus of other roles ask for the base themselves.
    bool floats = false;
    //! The frosted base of a floating surface. The platform blurs what lies beneath a floating
    //! panel; without a blur, the glass's light fill alone would let the text of the screen behind
    //! show through the panel's own text, so the base is opaque.
    KavloColorValue floatingBase;

    friend bool operator==(const KavloGlassSurfaceStyle &, const KavloGlassSurfaceStyle &) = default;

    //! The window role's overlay opacity in both modes: its fallback surface shows nothing.
    static constexpr double fallbackOverlayOpacity = 0;

    [[nodiscard]] static KavloGlassSurfaceStyle make(const KavloThemeProtocol &theme, KavloSurfaceRole role);

    //! The opaque colour this surface shows over `behind` (with `accent` for accent colours): its
    //! base when `floating`, the glass fill, the sheen at its middle, the tint and the overlay fill,
    //! composited in the order they are drawn. What the text on the surface is read against.
    [[nodiscard]] QColor backdrop(const QColor &behind, const QColor &accent, bool floating) const;

    //! The fill layers at the top (`atBottom` false) or bottom edge of the surface, as one colour:
    //! its base when `floating`, the glass fill, the sheen's colour at that edge, the tint and the
    //! overlay fill, composited in the order they are drawn. Every layer is a flat colour or the
    //! sheen's top-to-bottom gradient, and drawing a colour over another is linear in both, so the
    //! vertical gradient between the two edges' colours shows what the stacked layers show.
    [[nodiscard]] QColor layeredFill(const QColor &accent, bool floating, bool atBottom) const;
};

} // namespace kavlo
