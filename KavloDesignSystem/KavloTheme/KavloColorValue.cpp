/*
 * Turns a palette colour into a drawable one, putting in the given accent, with both alphas
 * multiplied, where it is named.
 */
#include "KavloDesignSystem/KavloTheme/KavloColorValue.h"

namespace kavlo {

QColor KavloColorValue::resolved(const QColor &accentColor) const
{
    if (source == Source::accent) {
        QColor result = accentColor.toRgb();
        result.setAlphaF(float(result.alphaF() * opacity));
        return result;
    }
    return QColor::fromRgbF(float(red), float(green), float(blue), float(opacity));
}

} // namespace kavlo
