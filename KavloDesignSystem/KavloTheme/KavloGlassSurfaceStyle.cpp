/*
 * Works out, from a theme and a surface role, the layers a glass surface is drawn with, and
 * flattens them into single colours. `make` fills the style; `backdrop` and `layeredFill` only
 * read it, resolving each layer against the accent they are given. Both stack the layers in the
 * same order, so a layer added or moved in one must change in the other, or text would be judged
 * against a colour the surface does not show.
 */
#include "KavloDesignSystem/KavloTheme/KavloGlassSurfaceStyle.h"

#include "KavloDesignSystem/KavloTheme/KavloColor.h"

namespace kavlo {

namespace {

double overlayOpacityOf(KavloSurfaceRole role, bool dark)
{
    using R = KavloSurfaceRole;
    switch (role) {
    case R::window:
        return 0;
    case R::sidebar:
        return dark ? 0.07 : 0.08;
    case R::header:
        return dark ? 0.04 : 0.05;
    case R::pill:
        return dark ? 0.06 : 0.09;
    case R::selection:
        return dark ? 0.12 : 0.08;
    case R::chrome:
    case R::elevated:
    case R::overlay:
    case R::inspector:
    case R::composer:
        return dark ? 0.04 : 0.07;
    case R::content:
    case R::messageIncoming:
    case R::messageOutgoing:
    case R::taskCard:
        return dark ? 0.06 : 0.10;
    }
    // Reached only by a value outside the roles listed. With no default label, a compiler that
    // checks switches can point out a role left without an opacity.
    return 0;
}

} // namespace

KavloGlassSurfaceStyle KavloGlassSurfaceStyle::make(const KavloThemeProtocol &theme, KavloSurfaceRole role)
{
    const bool dark = theme.isDark();
    KavloGlassSurfaceStyle style;
    style.shadow = theme.shadow(role);
    if (role == KavloSurfaceRole::window) {
        // The fallback surface: clear fill at opacity 0 and a clear outline, i.e. nothing to see.
        style.nativeOverlayOpacity = fallbackOverlayOpacity;
        style.nativeOverlayFill = theme.fill(role).withFactor(fallbackOverlayOpacity);
        style.nativeBorder = theme.border(role);
        return style;
    }
    style.drawsGlass = true;
    style.glassFill = theme.fill(role);
    style.floats = role == KavloSurfaceRole::overlay;
    // Set for every glass role, whatever `floats` says, since `backdrop` and `layeredFill` take
    // `floating` from their caller.
    style.floatingBase = KavloColor::overlayBase(dark ? KavloThemeMode::dark : KavloThemeMode::light);
    style.sheenTop = theme.glassHighlightPrimary();
    style.sheenBottom = theme.glassHighlightSecondary();
    // Roles outside these branches leave `tint` empty, and the compositing then skips that layer.
    if (role == KavloSurfaceRole::selection)
        style.tint = theme.fill(role).withFactor(dark ? 0.40 : 0.26);
    else if (role == KavloSurfaceRole::messageIncoming || role == KavloSurfaceRole::messageOutgoing)
        style.tint = theme.fill(role).withFactor(dark ? 0.22 : 0.12);

    style.nativeOverlayOpacity = overlayOpacityOf(role, dark);
    // Only incoming messages lay pure white over their glass; every other role lays its own fill.
    const KavloColorValue overlayColor
        = role == KavloSurfaceRole::messageIncoming ? KavloColorValue::white(1.0) : theme.fill(role);
    style.nativeOverlayFill = overlayColor.withFactor(style.nativeOverlayOpacity);

    const bool isSelection = role == KavloSurfaceRole::selection;
    style.nativeBorder = theme.border(role).withFactor(isSelection ? 0.78 : 0.44);
    style.borderWidth = isSelection ? 1.2 : 1.0;
    return style;
}

QColor KavloGlassSurfaceStyle::backdrop(const QColor &behind, const QColor &accent, bool floating) const
{
    QColor result = behind;
    result.setAlphaF(1);
    if (!drawsGlass)
        return result;
    const auto over
        = [&](const KavloColorValue &layer) { result = KavloColor::composited(layer.resolved(accent), result); };
    if (floating)
        over(floatingBase);
    over(glassFill);
    KavloColorValue sheen = sheenTop;
    // Only the opacities are averaged, so 0.30 and 0.10 give 0.20; the colour stays the top
    // highlight's.
    sheen.opacity = (sheenTop.opacity + sheenBottom.opacity) / 2;
    over(sheen);
    if (tint)
        over(*tint);
    over(nativeOverlayFill);
    result.setAlphaF(1);
    return result;
}

QColor KavloGlassSurfaceStyle::layeredFill(const QColor &accent, bool floating, bool atBottom) const
{
    // Starting from clear rather than from a colour behind keeps the layers' own translucency in
    // the result.
    QColor result(0, 0, 0, 0);
    const auto over
        = [&](const KavloColorValue &layer) { result = KavloColor::composited(layer.resolved(accent), result); };
    if (drawsGlass) {
        if (floating)
            over(floatingBase);
        over(glassFill);
        over(atBottom ? sheenBottom : sheenTop);
        if (tint)
            over(*tint);
    }
    // A window style has opacity 0 and draws no glass, so its result stays fully clear.
    if (nativeOverlayOpacity > 0)
        over(nativeOverlayFill);
    return result;
}

} // namespace kavlo
