/*
 * Looks up palette colours by mode and surface role, and does the arithmetic that keeps text
 * readable over them. The lookups return unresolved palette values, so an accent stays symbolic
 * until it is drawn, while the contrast and blending functions work on concrete QColor values. The
 * two kinds of arithmetic meet in the readable text search, which flattens text onto its
 * backgrounds, measures the worst ratio and mixes the text towards black or white until that ratio
 * is enough. No state is kept between calls.
 */
#include "KavloDesignSystem/KavloTheme/KavloColor.h"

#include <algorithm>
#include <cmath>

namespace kavlo::KavloColor {

namespace {

constexpr C pick(KavloThemeMode mode, C light, C dark)
{
    return mode == KavloThemeMode::dark ? dark : light;
}

} // namespace

KavloSceneBackground sceneBackground(KavloThemeMode mode)
{
    // Filled by position: the order of these values has to match what KavloSceneBackground
    // expects.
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
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a role added without a fill.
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
    // Reached only by a value outside the listed roles, which gets the clear window fill.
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
    // These four roles share one border pair although their fills differ, so changing that pair
    // alters them all.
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

namespace {

double linearized(double component)
{
    // The sRGB curve is a straight line near black and a power above it. A component of 0.5 gives
    // about 0.214.
    return component <= 0.04045 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
}

} // namespace

double relativeLuminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    // The weights add up to 1, so black gives 0 and white gives 1. The conversion to RGB above
    // lets a colour held in another model, such as HSV, be read the same way.
    return 0.2126 * linearized(rgb.redF()) + 0.7152 * linearized(rgb.greenF()) + 0.0722 * linearized(rgb.blueF());
}

double contrastRatio(const QColor &first, const QColor &second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // Putting the lighter one on top makes the argument order irrelevant. The 0.05 keeps the
    // divisor above zero: white against black is 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor composited(const QColor &over, const QColor &under)
{
    const QColor top = over.toRgb();
    const QColor bottom = under.toRgb();
    const double topAlpha = top.alphaF();
    const double bottomAlpha = bottom.alphaF();
    // The lower colour counts only for what the upper one lets through: 0.5 over 0.5 gives 0.5 +
    // 0.5 * 0.5 = 0.75.
    const double alpha = topAlpha + bottomAlpha * (1 - topAlpha);
    // Two fully clear colours would make the channel formula below divide by zero.
    if (alpha <= 0)
        return QColor(0, 0, 0, 0);
    const auto channel = [&](double t, double b) { return (t * topAlpha + b * bottomAlpha * (1 - topAlpha)) / alpha; };
    return QColor::fromRgbF(float(channel(top.redF(), bottom.redF())), float(channel(top.greenF(), bottom.greenF())),
        float(channel(top.blueF(), bottom.blueF())), float(alpha));
}

QColor mixed(const QColor &from, const QColor &to, double amount)
{
    const double t = std::clamp(amount, 0.0, 1.0);
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    const double alphaA = a.alphaF();
    const double alphaB = b.alphaF();
    const double alpha = alphaA + (alphaB - alphaA) * t;
    if (alpha <= 0)
        return QColor(0, 0, 0, 0);
    // Each end is weighted by its own alpha, then the sum is divided by the mixed alpha. Halfway
    // from opaque red to clear black, red is (1 * 1 * 0.5 + 0) / 0.5 = 1 at alpha 0.5, so it is
    // still pure red.
    const auto channel = [&](double x, double y) { return (x * alphaA * (1 - t) + y * alphaB * t) / alpha; };
    return QColor::fromRgbF(float(channel(a.redF(), b.redF())), float(channel(a.greenF(), b.greenF())),
        float(channel(a.blueF(), b.blueF())), float(alpha));
}

QColor readableText(const QColor &preferred, const QColor &background, double minimumRatio)
{
    return readableText(preferred, QList<QColor> { background }, minimumRatio);
}

QColor readableText(const QColor &preferred, const QList<QColor> &backgrounds, double minimumRatio)
{
    // With nothing behind the text there is no ratio to meet, and the calls to first() below need
    // a non-empty list.
    if (backgrounds.isEmpty())
        return preferred;
    QList<QColor> behind;
    for (QColor background : backgrounds) {
        background = background.toRgb();
        background.setAlphaF(1);
        behind.append(background);
    }
    const auto leastContrast = [&behind](const QColor &text) {
        // Starts from the highest ratio two colours can have, so the first background measured can
        // only keep or lower it.
        double least = 21;
        for (const QColor &background : std::as_const(behind)) {
            // The contrast functions ignore alpha, so translucent text has to be flattened onto
            // each background before it is measured.
            QColor shown = composited(text, background);
            shown.setAlphaF(1);
            least = std::min(least, contrastRatio(shown, background));
        }
        return least;
    };
    if (leastContrast(preferred) >= minimumRatio)
        return preferred;
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    // The first background alone decides the direction, which is why the list must be all light or
    // all dark. Black wins once its luminance is above about 0.18, and also on a tie.
    const QColor target = contrastRatio(black, behind.first()) >= contrastRatio(white, behind.first()) ? black : white;
    // The search starts from the flattened, opaque colour, so whatever it returns is opaque even
    // when the preferred colour was not.
    QColor text = composited(preferred, behind.first());
    text.setAlphaF(1);
    // Contrast grows steadily on the way to the target, so the first step that reaches the ratio is
    // the least change; 1/64 steps are finer than a colour step of the result needs.
    constexpr int kSteps = 64;
    // The last step, 64 / 64, is the target itself, so black or white is tested too.
    for (int step = 1; step <= kSteps; ++step) {
        const QColor candidate = mixed(text, target, double(step) / kSteps);
        if (leastContrast(candidate) >= minimumRatio)
            return candidate;
    }
    // Even the full target fell short on some background. On one with luminance near 0.18, black
    // and white both reach only about 4.58, so a minimum of 6 cannot be met there.
    return target;
}

} // namespace kavlo::KavloColor
