/*
 * Answers QML's questions about design tokens by turning names into typed styles and animations
 * and passing them to the typography and animation code. A name is first resolved by styleOrBody
 * or animationOrFast, which log an unknown one and return a default, so callers get a usable value
 * for whatever string they pass. Durations also depend on the process-wide motion switch, while
 * the curves ignore it. The constructor loads the fonts and fills the spacing map once.
 */
#include "KavloDesignSystem/Tokens/KavloTokensObject.h"

#include "KavloDesignSystem/KavloFonts.h"
#include "KavloDesignSystem/Tokens/KavloAnimation.h"
#include "KavloDesignSystem/Tokens/KavloRadius.h"
#include "KavloDesignSystem/Tokens/KavloSpacing.h"
#include "KavloDesignSystem/Tokens/KavloTypography.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

namespace kavlo {

namespace {

Q_LOGGING_CATEGORY(lcTokens, "kavlo.ui")

// Process-wide, like the theme's overrides: every engine's tokens read the same switch.
bool motionEnabled = true;

// The match is exact and case-sensitive: "Body" is logged as unknown, although the result is
// `body` all the same.
KavloTextStyle styleOrBody(const QString &name)
{
    if (const auto style = kavloTextStyleFromRawValue(name))
        return *style;
    qCWarning(lcTokens, "[KavloTokens] unknown text style \"%s\"", qPrintable(name));
    return KavloTextStyle::body;
}

KavloAnimationCurve animationOrFast(const QString &name)
{
    if (name == QLatin1String("instant"))
        return KavloAnimation::instant;
    if (name == QLatin1String("normal"))
        return KavloAnimation::normal;
    if (name == QLatin1String("slow"))
        return KavloAnimation::slow;
    if (name == QLatin1String("expressive"))
        return KavloAnimation::expressive;
    if (name == QLatin1String("bounce"))
        return KavloAnimation::bounce;
    // "fast" has no branch of its own above: it shares the final return with unknown names, and
    // this test keeps it from being logged.
    if (name != QLatin1String("fast"))
        qCWarning(lcTokens, "[KavloTokens] unknown animation \"%s\"", qPrintable(name));
    return KavloAnimation::fast;
}

// Needs at least four numbers, which bezierControlPoints() supplies for every kind. `fast` goes
// from (0.42, 0, 0.58, 1) to (0.42, 0, 0.58, 1, 1, 1).
QVariantList toVariantList(const QList<qreal> &points)
{
    // Qt's Bézier spline takes (c1, c2, end) triples; the end of the single segment is (1, 1).
    return { points[0], points[1], points[2], points[3], 1.0, 1.0 };
}

} // namespace

KavloTokensObject::KavloTokensObject(QObject *parent)
    : QObject(parent)
{
    // Loading here puts the fonts in place before QML can call font() on this object, which does
    // not load them itself.
    KavloFonts::ensureLoaded();
    namespace S = KavloSpacing;
    // The keys are the names QML reads; a key missing here reads as undefined there instead of
    // failing at compile time.
    m_spacing = {
        { QStringLiteral("xxs"), S::xxs },
        { QStringLiteral("micro"), S::micro },
        { QStringLiteral("xs"), S::xs },
        { QStringLiteral("tight"), S::tight },
        { QStringLiteral("badge"), S::badge },
        { QStringLiteral("sm"), S::sm },
        { QStringLiteral("compact"), S::compact },
        { QStringLiteral("md"), S::md },
        { QStringLiteral("comfortable"), S::comfortable },
        { QStringLiteral("base"), S::base },
        { QStringLiteral("section"), S::section },
        { QStringLiteral("panel"), S::panel },
        { QStringLiteral("overlay"), S::overlay },
        { QStringLiteral("lg"), S::lg },
        { QStringLiteral("xl"), S::xl },
        { QStringLiteral("xxl"), S::xxl },
        { QStringLiteral("xxxl"), S::xxxl },
        { QStringLiteral("xxxxl"), S::xxxxl },
    };
}

QString KavloTokensObject::iconFamily() const
{
    return KavloFonts::iconFamily();
}

int KavloTokensObject::fastDuration() const
{
    return motionEnabled ? KavloAnimation::fast.milliseconds() : 0;
}

QVariantList KavloTokensObject::fastBezier() const
{
    return toVariantList(KavloAnimation::fast.bezierControlPoints());
}

double KavloTokensObject::crispWidth(double width, double devicePixelRatio)
{
    if (width <= 0)
        return 0;
    // A ratio of zero or less counts as 1, which also keeps the division below from dividing by
    // zero.
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    return std::max(1.0, std::round(width * ratio)) / ratio;
}

QFont KavloTokensObject::font(const QString &style) const
{
    return kavloFont(styleOrBody(style));
}

double KavloTokensObject::lineHeight(const QString &style) const
{
    // The kavlo:: prefix is needed: inside this class the plain name finds the member function,
    // which hides the free function that takes a KavloTextStyle.
    return kavlo::lineHeight(styleOrBody(style));
}

double KavloTokensObject::naturalLineHeight(const QString &style) const
{
    return kavlo::naturalLineHeight(styleOrBody(style));
}

double KavloTokensObject::lineSpacing(const QString &style) const
{
    return kavlo::lineSpacing(styleOrBody(style));
}

double KavloTokensObject::tracking(const QString &style) const
{
    return kavlo::tracking(styleOrBody(style));
}

QFont KavloTokensObject::systemFont(double pointSize, const QString &weight) const
{
    // Stays in force for "regular" and for any unrecognised weight, which is not logged here.
    KavloFontWeight parsed = KavloFontWeight::regular;
    if (weight == QLatin1String("medium"))
        parsed = KavloFontWeight::medium;
    else if (weight == QLatin1String("semibold"))
        parsed = KavloFontWeight::semibold;
    else if (weight == QLatin1String("bold"))
        parsed = KavloFontWeight::bold;
    return KavloFontToken { pointSize, parsed }.font();
}

int KavloTokensObject::animationDuration(const QString &name) const
{
    // Resolved before the switch is read, so a misspelt name is logged even with motion off.
    // "bounce" settles in ln(100) * 0.35 / (2 * pi * 0.6), about 0.428 s, and gives 428; "normal"
    // would settle sooner than its response of 0.4 s, so it gives 400.
    const int milliseconds = animationOrFast(name).milliseconds();
    return motionEnabled ? milliseconds : 0;
}

QVariantList KavloTokensObject::animationBezier(const QString &name) const
{
    return toVariantList(animationOrFast(name).bezierControlPoints());
}

// Stores the flag and emits no signal, so a binding that has already read a duration keeps it.
void KavloTokensObject::setMotionEnabled(bool enabled)
{
    motionEnabled = enabled;
}

bool KavloTokensObject::isMotionEnabled()
{
    return motionEnabled;
}

} // namespace kavlo
