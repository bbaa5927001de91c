/*
 * Picks shadow styles in two ways: the elevation functions return adaptive styles that pair a
 * light and a dark constant, while shadow() settles on one style from a role and a mode already
 * known. Elevations 2 and 4 forward to 1 and 3, so there are two distinct looks above flat.
 */
#include "KavloDesignSystem/KavloTheme/KavloShadow.h"

namespace kavlo::KavloShadow {

ShadowStyle elevation1()
{
    return ShadowStyle::adaptive(Chrome::light, Chrome::dark);
}

ShadowStyle elevation2()
{
    return elevation1();
}

ShadowStyle elevation3()
{
    return ShadowStyle::adaptive(Overlay::light, Overlay::dark);
}

ShadowStyle elevation4()
{
    return elevation3();
}

ShadowStyle shadow(KavloSurfaceRole role, KavloThemeMode mode)
{
    const bool dark = mode == KavloThemeMode::dark;
    using R = KavloSurfaceRole;
    switch (role) {
    case R::window:
        return flat;
    case R::sidebar:
    case R::chrome:
    case R::pill:
    case R::elevated:
    case R::composer:
    case R::content:
        return dark ? Chrome::dark : Chrome::light;
    case R::header:
        return dark ? Header::dark : Header::light;
    case R::selection:
        return dark ? Selection::dark : Selection::light;
    case R::overlay:
    case R::inspector:
        return dark ? Overlay::dark : Overlay::light;
    case R::messageIncoming:
    case R::messageOutgoing:
    case R::taskCard:
        // Not a named shadow: messages and task cards sit closer to the page than chrome does.
        return dark ? ShadowStyle(KavloColorValue::black(0.24), 10, 0, 5)
                    : ShadowStyle(KavloColorValue::black(0.04), 10, 0, 5);
    }
    // The switch names every role and has no default, so only a value outside the enumerators gets
    // here.
    return flat;
}

} // namespace kavlo::KavloShadow
