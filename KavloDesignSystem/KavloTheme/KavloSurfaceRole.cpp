/*
 * Converts surface roles to and from their text names through one table that is read in both
 * directions.
 */
#include "KavloDesignSystem/KavloTheme/KavloSurfaceRole.h"

namespace kavlo {

namespace {

// Must keep the order of the enum and of kavloSurfaceRoleAllCases, since the conversions go by
// index: sidebar is 1 in all three.
constexpr std::array<const char16_t *, 14> rawValues {
    u"window",
    u"sidebar",
    u"header",
    u"chrome",
    u"pill",
    u"elevated",
    u"selection",
    u"overlay",
    u"inspector",
    u"composer",
    u"content",
    u"messageIncoming",
    u"messageOutgoing",
    u"taskCard",
};

} // namespace

QString toRawValue(KavloSurfaceRole role)
{
    return QString::fromUtf16(rawValues[std::size_t(role)]);
}

std::optional<KavloSurfaceRole> kavloSurfaceRoleFromRawValue(QStringView raw)
{
    for (std::size_t i = 0; i < rawValues.size(); ++i) {
        if (raw == QStringView(rawValues[i]))
            return kavloSurfaceRoleAllCases[i];
    }
    return std::nullopt;
}

} // namespace kavlo
