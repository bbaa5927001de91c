#include "KavloDesignSystem/KavloTheme/KavloColor.h"

namespace kavlo::KavloColor {

namespace {

constexpr C pick(KavloThemeMode mode, C light, C dark)
{
    return mode == KavloThemeMode::dark ? dark : light;
}

} // namespace

KavloSceneBackground sceneBackground(KavloThemeMode mode)
{
    return {
        pick(mode, Scene::topLight, Scene::topDark),
        pick(mode, Scene::middleLight, Scene::middleDark),
        pick(mode, Scene::bottomLight, Scene::bottomDark),
        pick(mode, Scene::orbWarmLight, Scene::orbWarmDark),
        pick(mode, Scene::orbCoolLight, Scene::orbCoolDark),
    };
}

KavloColorValue accentSoft(KavloThemeMode mode)
{
    return pick(mode, Accent::softLight, Accent::softDark);
}

KavloColorValue textPrimary(KavloThemeMode mode)
{
    return pick(mode, Text::primaryLight, Text::primaryDark);
}

KavloColorValue textSecondary(KavloThemeMode mode)
{
    return pick(mode, Text::secondaryLight, Text::secondaryDark);
}

KavloColorValue textTertiary(KavloThemeMode mode)
{
    return pick(mode, Text::tertiaryLight, Text::tertiaryDark);
}

KavloColorValue textMuted(KavloThemeMode mode)
{
    return pick(mode, Text::mutedLight, Text::mutedDark);
}

KavloColorValue backdropScrim(KavloThemeMode mode)
{
    return pick(mode, Backdrop::scrimLight, Backdrop::scrimDark);
}

KavloColorValue overlayBase(KavloThemeMode mode)
{
    return pick(mode, Backdrop::overlayBaseLight, Backdrop::overlayBaseDark);
}

KavloColorValue fill(KavloSurfaceRole role, KavloThemeMode mode)
{
    using R = KavloSurfaceRole;
    switch (role) {
    case R::window:
        return Surface::window;
    case R::sidebar:
        return pick(mode, Surface::sidebarLight, Surface::sidebarDark);
    case R::header:
        return pick(mode, Surface::headerLight, Surface::headerDark);
    case R::chrome:
        return pick(mode, Surface::chromeLight, Surface::chromeDark);
    case R::pill:
        return pick(mode, Surface::pillLight, Surface::pillDark);
    case R::elevated:
        return pick(mode, Surface::elevatedLight, Surface::elevatedDark);
    case R::selection:
        return pick(mode, Surface::selectionLight, Surface::selectionDark);
    case R::overlay:
        return pick(mode, Surface::overlayLight, Surface::overlayDark);
    case R::inspector:
        return pick(mode, Surface::inspectorLight, Surface::inspectorDark);
    case R::composer:
        return pick(mode, Surface::composerLight, Surface::composerDark);
    case R::content:
        return pick(mode, Surface::contentLight, Surface::contentDark);
    case R::messageIncoming:
        return pick(mode, Surface::messageIncomingLight, Surface::messageIncomingDark);
    case R::messageOutgoing:
        return pick(mode, Surface::messageOutgoingLight, Surface::messageOutgoingDark);
    case R::taskCard:
        return pick(mode, Surface::taskCardLight, Surface::taskCardDark);
    }
    return Surface::window;
}

KavloColorValue border(KavloSurfaceRole role, KavloThemeMode mode)
{
    using R = KavloSurfaceRole;
    switch (role) {
    case R::window:
        return C::clear();
    case R::selection:
        return pick(mode, Border::selectionLight, Border::selectionDark);
    case R::content:
    case R::messageIncoming:
    case R::messageOutgoing:
    case R::taskCard:
        return pick(mode, Border::contentLight, Border::contentDark);
    case R::sidebar:
    case R::header:
    case R::chrome:
    case R::pill:
    case R::elevated:
    case R::overlay:
    case R::inspector:
    case R::composer:
        return pick(mode, Border::chromeLight, Border::chromeDark);
    }
    return C::clear();
}

KavloColorValue foreground(KavloSurfaceRole, KavloThemeMode mode)
{
    // The selection style's foreground is the primary text colour too, so every role agrees.
    return textPrimary(mode);
}

} // namespace kavlo::KavloColor
