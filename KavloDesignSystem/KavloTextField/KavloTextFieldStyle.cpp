#include "KavloDesignSystem/KavloTextField/KavloTextFieldStyle.h"

#include "KavloDesignSystem/KavloTheme/KavloColor.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"

#include <algorithm>

namespace kavlo {

std::optional<KavloTextFieldSurfaceStyle> kavloTextFieldSurfaceStyleFromRawValue(QStringView raw)
{
    if (raw == u"glass")
        return KavloTextFieldSurfaceStyle::glass;
    if (raw == u"solid")
        return KavloTextFieldSurfaceStyle::solid;
    return std::nullopt;
}

KavloTextFieldLook kavloTextFieldLook(const KavloThemeProtocol &theme, const KavloTextFieldState &state)
{
    KavloTextFieldLook look;
    if (state.hasError) {
        look.labelColor = theme.error();
        look.iconColor = theme.error();
        // The error's cue on the field itself: its border in the error colour, as strong as the resting
        // outline it takes the place of, 3:1 against the sheet or page round it in both modes.
        look.borderColor = theme.error().withFactor(KavloColor::controlOutlineOpacity);
    } else if (state.focused) {
        look.labelColor = theme.accent().emphasisTint;
        look.iconColor = theme.accent().emphasisTint;
        // The accent, which the field draws as the focus ring does: shaded where the accent alone would
        // not keep 3:1 against the surfaces (`KavloTextFieldStyle::borderColor`).
        look.borderColor = theme.accent().tint;
    } else {
        look.labelColor = theme.textSecondary();
        look.iconColor = theme.textTertiary();
        // The outline is what tells the field from the surface it stands on, on glass or solid: the
        // theme's control outline, 3:1 against the sheet or page round it in both modes; hovering
        // brings it to full strength.
        look.borderColor = theme.textTertiary().withFactor(state.hovered ? 1.0 : KavloColor::controlOutlineOpacity);
    }
    // Focus adds a whole device pixel to the outline (outlines stand on whole pixels, so anything less
    // draws as the resting line): a field in error, which keeps its colour, shows its focus so too.
    look.borderWidth = state.focused ? 2.0 : 1.0;
    look.showsFloatingLabel = state.hasText || state.focused;
    look.showsInFieldPlaceholder = !look.showsFloatingLabel;
    look.solidFill = theme.isDark() ? KavloColorValue::rgbF(0.14, 0.15, 0.17, 0.76)
                                    : KavloColorValue::rgbF(0.97, 0.972, 0.976, 0.84);
    return look;
}

KavloTextFieldStyle::KavloTextFieldStyle(QObject *parent)
    : QObject(parent)
{
    connect(KavloThemeObject::instance(), &KavloThemeObject::themeChanged, this, &KavloTextFieldStyle::recompute);
    recompute();
}

void KavloTextFieldStyle::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    recompute();
}

void KavloTextFieldStyle::setHelperText(const QString &text)
{
    if (text == m_helperText)
        return;
    m_helperText = text;
    recompute();
}

void KavloTextFieldStyle::setPlaceholder(const QString &text)
{
    if (text == m_placeholder)
        return;
    m_placeholder = text;
    recompute();
}

void KavloTextFieldStyle::setFocusAmount(double amount)
{
    const double clamped = std::clamp(amount, 0.0, 1.0);
    if (clamped == m_focusAmount)
        return;
    m_focusAmount = clamped;
    emit changed();
}

void KavloTextFieldStyle::setHovered(bool hovered)
{
    if (hovered == m_state.hovered)
        return;
    m_state.hovered = hovered;
    recompute();
}

void KavloTextFieldStyle::setHasText(bool hasText)
{
    if (hasText == m_state.hasText)
        return;
    m_state.hasText = hasText;
    recompute();
}

void KavloTextFieldStyle::setSurfaceStyle(const QString &style)
{
    if (style == m_surfaceStyle)
        return;
    m_surfaceStyle = style;
    recompute();
}

void KavloTextFieldStyle::setRefused(bool refused)
{
    if (refused == m_refused)
        return;
    m_refused = refused;
    recompute();
}

void KavloTextFieldStyle::recompute()
{
    m_state.hasError = !m_error.isEmpty() || m_refused;
    m_state.surfaceStyle
        = kavloTextFieldSurfaceStyleFromRawValue(m_surfaceStyle).value_or(KavloTextFieldSurfaceStyle::glass);
    const auto &theme = KavloThemeObject::instance()->theme();
    KavloTextFieldState state = m_state;
    state.focused = false;
    m_unfocused = kavloTextFieldLook(theme, state);
    state.focused = true;
    m_focused = kavloTextFieldLook(theme, state);
    emit changed();
}

QColor KavloTextFieldStyle::mixed(KavloColorValue KavloTextFieldLook::*colour) const
{
    const auto *theme = KavloThemeObject::instance();
    return KavloColor::mixed(theme->resolve(m_unfocused.*colour), theme->resolve(m_focused.*colour), m_focusAmount);
}

QColor KavloTextFieldStyle::labelColor() const
{
    return mixed(&KavloTextFieldLook::labelColor);
}

QColor KavloTextFieldStyle::iconColor() const
{
    return mixed(&KavloTextFieldLook::iconColor);
}

QColor KavloTextFieldStyle::borderColor() const
{
    const auto *theme = KavloThemeObject::instance();
    if (m_state.hasError)
        return mixed(&KavloTextFieldLook::borderColor);
    return KavloColor::mixed(theme->resolve(m_unfocused.borderColor), theme->focusRing(), m_focusAmount);
}

double KavloTextFieldStyle::borderWidth() const
{
    return m_unfocused.borderWidth + (m_focused.borderWidth - m_unfocused.borderWidth) * m_focusAmount;
}

double KavloTextFieldStyle::floatingLabelAmount() const
{
    const double unfocused = m_unfocused.showsFloatingLabel ? 1.0 : 0.0;
    const double focused = m_focused.showsFloatingLabel ? 1.0 : 0.0;
    return unfocused + (focused - unfocused) * m_focusAmount;
}

double KavloTextFieldStyle::inFieldPlaceholderAmount() const
{
    const double unfocused = m_unfocused.showsInFieldPlaceholder ? 1.0 : 0.0;
    const double focused = m_focused.showsInFieldPlaceholder ? 1.0 : 0.0;
    return unfocused + (focused - unfocused) * m_focusAmount;
}

QColor KavloTextFieldStyle::footerColor() const
{
    const auto *theme = KavloThemeObject::instance();
    return m_error.isEmpty() ? theme->textTertiary() : theme->error();
}

QColor KavloTextFieldStyle::solidFill() const
{
    return KavloThemeObject::instance()->resolve(m_focused.solidFill);
}

} // namespace kavlo
