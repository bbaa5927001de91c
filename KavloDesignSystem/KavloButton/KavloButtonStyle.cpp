/*
 * Turns a button's text inputs and the current theme into the numbers and colours that QML draws.
 * The inputs are parsed into enums, and recompute stores one set of metrics and two complete
 * looks, at rest and hovered. The getters then mix those two looks by the hover amount when they
 * are read, so a hover animation needs no new looks. A change of theme or of any input other than
 * the hover amount goes through recompute, and each path ends in the one changed signal that the
 * properties share.
 */
#include "KavloDesignSystem/KavloButton/KavloButtonStyle.h"

#include "KavloDesignSystem/KavloTheme/KavloColor.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"

#include <QLoggingCategory>

#include <algorithm>

namespace kavlo {

namespace {

Q_LOGGING_CATEGORY(lcButton, "kavlo.ui")

template <typename Enum, std::size_t N>
std::optional<Enum> fromTable(QStringView raw, const std::array<std::pair<const char16_t *, Enum>, N> &table)
{
    // The match is exact and case-sensitive. An unknown name gives nullopt, which leaves the
    // choice of a fallback to the caller.
    for (const auto &[name, value] : table) {
        if (raw == QStringView(name))
            return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<KavloButtonVariant> kavloButtonVariantFromRawValue(QStringView raw)
{
    using V = KavloButtonVariant;
    static constexpr std::array<std::pair<const char16_t *, V>, 6> table { {
        { u"primary", V::primary },
        { u"secondary", V::secondary },
        { u"ghost", V::ghost },
        { u"destructive", V::destructive },
        { u"icon", V::icon },
        { u"pill", V::pill },
    } };
    return fromTable(raw, table);
}

std::optional<KavloButtonSize> kavloButtonSizeFromRawValue(QStringView raw)
{
    using S = KavloButtonSize;
    static constexpr std::array<std::pair<const char16_t *, S>, 3> table { {
        { u"small", S::small },
        { u"medium", S::medium },
        { u"large", S::large },
    } };
    return fromTable(raw, table);
}

std::optional<KavloButtonContext> kavloButtonContextFromRawValue(QStringView raw)
{
    using C = KavloButtonContext;
    static constexpr std::array<std::pair<const char16_t *, C>, 2> table { {
        { u"standard", C::standard },
        { u"toolbarGroup", C::toolbarGroup },
    } };
    return fromTable(raw, table);
}

QString toRawValue(KavloControlShape shape)
{
    switch (shape) {
    case KavloControlShape::roundedRectangle:
        return QStringLiteral("roundedRectangle");
    case KavloControlShape::circle:
        return QStringLiteral("circle");
    case KavloControlShape::capsule:
        return QStringLiteral("capsule");
    }
    // Reached only by a value outside the enum. Leaving out a default case lets compilers warn
    // when a new shape is not handled above.
    return {};
}

KavloButtonMetrics kavloButtonMetrics(KavloButtonVariant variant, KavloButtonSize size, KavloButtonContext context)
{
    const bool group = context == KavloButtonContext::toolbarGroup;
    KavloButtonMetrics metrics;
    switch (size) {
    case KavloButtonSize::small:
        // The values follow the field order of KavloButtonMetrics: label style, tracking, symbol
        // size, height, horizontal padding, minimum width. A toolbar group changes only the height
        // and the padding.
        metrics = { KavloTextStyle::caption1, 0.2, 12, group ? 28.0 : 30.0, group ? 8.0 : 10.0, 0 };
        break;
    case KavloButtonSize::medium:
        metrics = { KavloTextStyle::subheadline, 0, 14, group ? 32.0 : 38.0, group ? 10.0 : 12.0, 0 };
        break;
    case KavloButtonSize::large:
        metrics = { KavloTextStyle::bodyBold, 0, 16, group ? 38.0 : 46.0, group ? 12.0 : 16.0, 0 };
        break;
    }
    // Must follow the switch, which assigns the whole struct and would overwrite these fields. A
    // large icon button in a toolbar group gets height 38, so its minimum width is 38 and its
    // padding drops from 12 to 0.
    if (variant == KavloButtonVariant::icon) {
        metrics.horizontalPadding = 0;
        metrics.minimumWidth = metrics.height;
    }
    return metrics;
}

namespace detail {

// The raised look of the standard context; a ghost button at rest has no surface at all.
void raisedControl(KavloButtonLook &look, KavloButtonVariant variant, bool hovered, bool dark)
{
    using V = KavloButtonVariant;
    using R = KavloSurfaceRole;
    // The resting ghost has to be tested first, since the later ghost branch no longer looks at
    // the hover state.
    if (variant == V::ghost && !hovered)
        look.surfaceRole = std::nullopt;
    else if (variant == V::primary)
        look.surfaceRole = R::selection;
    else if (variant == V::ghost)
        look.surfaceRole = R::chrome;
    else
        look.surfaceRole = R::pill;
    look.intensity = hovered ? 1.0 : 0.92;
    look.shadowOpacity = dark ? (hovered ? 0.16 : 0.12) : (hovered ? 0.08 : 0.05);
    look.shadowRadius = hovered ? 12 : 8;
    look.shadowY = hovered ? 7 : 4;
}

// Inside a toolbar group the buttons choose a calmer surface of their own, and even a ghost button
// stands on one.
void toolbarGroupControl(KavloButtonLook &look, KavloButtonVariant variant, bool hovered, bool dark)
{
    using V = KavloButtonVariant;
    using R = KavloSurfaceRole;
    if (variant == V::primary)
        look.surfaceRole = R::selection;
    else if (variant == V::pill)
        look.surfaceRole = R::pill;
    else
        look.surfaceRole = hovered ? R::pill : R::chrome;
    look.intensity = hovered ? 1.0 : 0.68;
    look.shadowOpacity = dark ? (hovered ? 0.14 : 0.08) : (hovered ? 0.06 : 0.03);
    look.shadowRadius = hovered ? 9 : 4;
    look.shadowY = hovered ? 5 : 2;
}

} // namespace detail

// Builds one end of the hover transition; recompute calls it once for each end. Colours and shape
// come from the variant, then the context's helper fills in surface, intensity and shadow, and the
// highlights are derived from the intensity last.
KavloButtonLook kavloButtonLook(
    const KavloThemeProtocol &theme, KavloButtonVariant variant, KavloButtonContext context, bool hovered)
{
    using V = KavloButtonVariant;
    using R = KavloSurfaceRole;
    const bool dark = theme.isDark();
    const bool group = context == KavloButtonContext::toolbarGroup;
    KavloButtonLook look;

    const auto white = KavloColorValue::white(1.0);
    switch (variant) {
    case V::primary:
        look.nativeForegroundColor = theme.foreground(R::selection);
        look.foregroundColor = white;
        break;
    case V::secondary:
        look.nativeForegroundColor = theme.textPrimary();
        look.foregroundColor = theme.textPrimary();
        break;
    case V::ghost:
        look.nativeForegroundColor = hovered ? theme.textPrimary() : theme.textSecondary();
        look.foregroundColor = look.nativeForegroundColor;
        break;
    case V::destructive:
        look.nativeForegroundColor = theme.error();
        look.foregroundColor = theme.error();
        break;
    case V::icon:
        look.nativeForegroundColor = theme.textPrimary();
        look.foregroundColor = hovered ? theme.textPrimary() : theme.textSecondary();
        break;
    case V::pill:
        look.nativeForegroundColor = theme.textPrimary();
        look.foregroundColor = white;
        break;
    }

    look.shape = variant == V::pill ? KavloControlShape::capsule
        : variant == V::icon        ? KavloControlShape::circle
                                    : KavloControlShape::roundedRectangle;
    look.cornerRadius = 12;

    if (group)
        detail::toolbarGroupControl(look, variant, hovered, dark);
    else
        detail::raisedControl(look, variant, hovered, dark);
    // The helper sets intensity and shadow even when it chooses no surface, so they are cleared
    // here. This has to happen before the intensity is read below, or a resting ghost button would
    // carry highlights without a surface.
    if (!look.surfaceRole) {
        look.intensity = 0;
        look.shadowOpacity = 0;
        look.shadowRadius = 0;
        look.shadowY = 0;
    }

    // Every highlight scales with the intensity. For a resting secondary button in the standard
    // context of a light theme, k is 0.92, so the first edge stop gets the factor 0.92 * 0.82 =
    // 0.7544 and the black one 0.92 * 0.08 = 0.0736.
    const double k = look.intensity;
    look.edgeLineWidth = hovered ? 1.15 : 1.0;
    look.edgeStops = {
        theme.glassHighlightPrimary().withFactor(k * (dark ? 0.72 : 0.82)),
        theme.glassHighlightSecondary().withFactor(k * (dark ? 0.34 : 0.28)),
        KavloColorValue::black(k * (dark ? 0.24 : 0.08)),
    };
    look.topStop = theme.glassHighlightPrimary().withFactor(k * (dark ? 0.65 : 0.78));
    return look;
}

QString kavloButtonAccessibilityLabel(const QString &accessibilityLabel, const QString &label, const QString &icon)
{
    if (!accessibilityLabel.isEmpty())
        return accessibilityLabel;
    if (!label.isEmpty())
        return label;
    // Works on a copy because replace changes the string in place. An icon named "chevron.left" is
    // read as "chevron left".
    if (!icon.isEmpty())
        return QString(icon).replace(QLatin1Char('.'), QLatin1Char(' '));
    return QStringLiteral("Button");
}

double kavloButtonScale(KavloButtonContext context, bool hovered, bool enabled)
{
    if (!hovered || !enabled)
        return 1.0;
    return context == KavloButtonContext::toolbarGroup ? 1.02 : 1.01;
}

KavloButtonStyle::KavloButtonStyle(QObject *parent)
    : QObject(parent)
{
    // Passing this as the receiver ends the connection when the style is destroyed. The call to
    // recompute below fills the metrics and looks before the first getter runs, as their defaults
    // belong to no variant.
    connect(KavloThemeObject::instance(), &KavloThemeObject::themeChanged, this, &KavloButtonStyle::recompute);
    recompute();
}

// Each setter stores its value before calling recompute, which reads the members. Equal values
// return early, so a binding that writes the same value again emits nothing. Label, icon,
// accessibility label and enabled do not affect the stored looks but take the same path to reach
// the changed signal.
#define KAVLO_BUTTON_SETTER(Setter, member, Type)                                                                      \
    void KavloButtonStyle::Setter(Type value)                                                                          \
    {                                                                                                                  \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        member = value;                                                                                                \
        recompute();                                                                                                   \
    }

KAVLO_BUTTON_SETTER(setVariant, m_variant, const QString &)
KAVLO_BUTTON_SETTER(setSize, m_size, const QString &)
KAVLO_BUTTON_SETTER(setContext, m_context, const QString &)
KAVLO_BUTTON_SETTER(setEnabled, m_enabled, bool)
KAVLO_BUTTON_SETTER(setLabel, m_label, const QString &)
KAVLO_BUTTON_SETTER(setIcon, m_icon, const QString &)
KAVLO_BUTTON_SETTER(setAccessibilityLabel, m_accessibilityLabel, const QString &)

#undef KAVLO_BUTTON_SETTER

void KavloButtonStyle::setHoverAmount(double amount)
{
    const double clamped = std::clamp(amount, 0.0, 1.0);
    // Compared after clamping, so a step to 1.2 while the amount is already 1 emits nothing.
    if (clamped == m_hoverAmount)
        return;
    // The stored looks do not depend on the hover amount, so a signal is enough and recompute is
    // not needed at each animation step.
    m_hoverAmount = clamped;
    emit changed();
}

KavloButtonVariant KavloButtonStyle::parsedVariant() const
{
    // An unknown name is logged and drawn as primary, whereas unknown sizes and contexts fall back
    // silently to medium and standard.
    if (const auto variant = kavloButtonVariantFromRawValue(m_variant))
        return *variant;
    qCWarning(lcButton, "[KavloButton] unknown variant \"%s\"", qPrintable(m_variant));
    return KavloButtonVariant::primary;
}

KavloButtonContext KavloButtonStyle::parsedContext() const
{
    return kavloButtonContextFromRawValue(m_context).value_or(KavloButtonContext::standard);
}

void KavloButtonStyle::recompute()
{
    // Both looks are rebuilt whatever the hover amount is, since the getters may need either end
    // at any time.
    const auto size = kavloButtonSizeFromRawValue(m_size).value_or(KavloButtonSize::medium);
    const auto &theme = KavloThemeObject::instance()->theme();
    m_metrics = kavloButtonMetrics(parsedVariant(), size, parsedContext());
    m_rest = kavloButtonLook(theme, parsedVariant(), parsedContext(), false);
    m_hover = kavloButtonLook(theme, parsedVariant(), parsedContext(), true);
    emit changed();
}

QColor KavloButtonStyle::surfaceColor(const KavloColorValue &rest, const KavloColorValue &hovered) const
{
    const auto *theme = KavloThemeObject::instance();
    // Without a resting surface, the whole surface is faded by surfaceOpacity. Mixing here as well
    // would fade it twice: at a hover amount of 0.5, a highlight mixed up from nothing would be at
    // half strength and then drawn at half opacity, leaving a quarter.
    if (!m_rest.surfaceRole)
        return theme->resolve(hovered);
    return KavloColor::mixed(theme->resolve(rest), theme->resolve(hovered), m_hoverAmount);
}

bool KavloButtonStyle::showsLabel() const
{
    // An icon button hides its label, but accessibleName still uses it.
    return !m_label.isEmpty() && parsedVariant() != KavloButtonVariant::icon;
}

QColor KavloButtonStyle::nativeForegroundColor() const
{
    const auto *theme = KavloThemeObject::instance();
    return KavloColor::mixed(
        theme->resolve(m_rest.nativeForegroundColor), theme->resolve(m_hover.nativeForegroundColor), m_hoverAmount);
}

QColor KavloButtonStyle::labelColor() const
{
    // Each end readable on the surface it stands on (none: the window), then mixed.
    const auto *theme = KavloThemeObject::instance();
    // The two ends may stand on different surfaces, so each is adjusted against its own. A
    // standard ghost button is checked against the window at rest and against chrome when hovered.
    const auto readable = [theme](const KavloButtonLook &look) {
        const QString role = look.surfaceRole ? toRawValue(*look.surfaceRole) : QStringLiteral("window");
        return theme->readableOn(theme->resolve(look.nativeForegroundColor), role);
    };
    return KavloColor::mixed(readable(m_rest), readable(m_hover), m_hoverAmount);
}

QColor KavloButtonStyle::foregroundColor() const
{
    const auto *theme = KavloThemeObject::instance();
    return KavloColor::mixed(
        theme->resolve(m_rest.foregroundColor), theme->resolve(m_hover.foregroundColor), m_hoverAmount);
}

QString KavloButtonStyle::surfaceRole() const
{
    return fromLook().surfaceRole ? toRawValue(*fromLook().surfaceRole) : QString();
}

QString KavloButtonStyle::surfaceToRole() const
{
    // Empty for a ghost button in the standard context, because its surface fades in rather than
    // changing role. A non-empty result also switches on surfaceBlend.
    if (!m_rest.surfaceRole || !m_hover.surfaceRole || *m_rest.surfaceRole == *m_hover.surfaceRole)
        return {};
    return toRawValue(*m_hover.surfaceRole);
}

QColor KavloButtonStyle::shadowColor() const
{
    // For a button with no resting surface this is already the hovered shadow, as fromLook falls
    // back to that look.
    return QColor::fromRgbF(0, 0, 0, float(fromLook().shadowOpacity));
}

QColor KavloButtonStyle::toShadowColor() const
{
    return QColor::fromRgbF(0, 0, 0, float(m_hover.shadowOpacity));
}

double KavloButtonStyle::edgeLineWidth() const
{
    // A surface that fades in keeps its hovered width of 1.15 throughout. Otherwise the width
    // grows with the hover: at 0.5 it is 1.0 + 0.15 * 0.5 = 1.075.
    if (!m_rest.surfaceRole)
        return m_hover.edgeLineWidth;
    return m_rest.edgeLineWidth + (m_hover.edgeLineWidth - m_rest.edgeLineWidth) * m_hoverAmount;
}

QVariantList KavloButtonStyle::edgeStops() const
{
    QVariantList stops;
    for (std::size_t i = 0; i < m_hover.edgeStops.size(); ++i)
        stops.append(QVariant::fromValue(surfaceColor(m_rest.edgeStops[i], m_hover.edgeStops[i])));
    return stops;
}

QVariantList KavloButtonStyle::topStops() const
{
    return { QVariant::fromValue(surfaceColor(m_rest.topStop, m_hover.topStop)),
        QVariant::fromValue(QColor(255, 255, 255, 0)) };
}

double KavloButtonStyle::scale() const
{
    // Asks for the fully hovered scale and covers the way there by the hover amount. In a toolbar
    // group at 0.5 that is 1.0 + 0.02 * 0.5 = 1.01; a disabled button stays at 1.
    const double hovered = kavloButtonScale(parsedContext(), true, m_enabled);
    return 1.0 + (hovered - 1.0) * m_hoverAmount;
}

} // namespace kavlo
