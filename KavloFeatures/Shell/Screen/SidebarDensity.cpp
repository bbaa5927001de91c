/*
 * Supplies the compact set of sidebar measures, turns a set into a map keyed by field name, and
 * mixes two sets for an animation. The mixing works on the maps, not on the fields, so a number
 * added to the map is interpolated without further code, while a boolean needs its own step
 * afterwards.
 */
#include "KavloFeatures/Shell/Screen/SidebarDensity.h"

#include <algorithm>

namespace kavlo {

SidebarDensity SidebarDensity::compact()
{
    // Starts from the member defaults, which are the regular set, so a field not assigned below
    // would keep its regular value in the compact set.
    SidebarDensity d;
    d.shellWidth = 220;
    d.sectionSpacing = 12;
    d.groupSpacing = 6;
    d.rowSpacing = 2;
    d.rowHorizontalPadding = 6;
    d.rowVerticalPadding = 6;
    d.rowMinHeight = 28;
    d.rowIconSize = 12;
    d.rowIconWidth = 16;
    d.showsRowSubtitles = false;
    d.workspaceSpacing = 8;
    d.workspacePadding = 12;
    d.metricMinHeight = 58;
    d.footerSpacing = 8;
    d.avatarSize = 28;
    d.avatarIconSize = 12;
    return d;
}

QVariantMap SidebarDensity::toVariantMap() const
{
    return {
        { QStringLiteral("shellWidth"), shellWidth },
        { QStringLiteral("sectionSpacing"), sectionSpacing },
        { QStringLiteral("groupSpacing"), groupSpacing },
        { QStringLiteral("rowSpacing"), rowSpacing },
        { QStringLiteral("rowHorizontalPadding"), rowHorizontalPadding },
        { QStringLiteral("rowVerticalPadding"), rowVerticalPadding },
        { QStringLiteral("rowMinHeight"), rowMinHeight },
        { QStringLiteral("rowIconSize"), rowIconSize },
        { QStringLiteral("rowIconWidth"), rowIconWidth },
        { QStringLiteral("showsRowSubtitles"), showsRowSubtitles },
        { QStringLiteral("workspaceSpacing"), workspaceSpacing },
        { QStringLiteral("workspacePadding"), workspacePadding },
        { QStringLiteral("metricMinHeight"), metricMinHeight },
        { QStringLiteral("footerSpacing"), footerSpacing },
        { QStringLiteral("avatarSize"), avatarSize },
        { QStringLiteral("avatarIconSize"), avatarIconSize },
        { QStringLiteral("rowFrameMinHeight"), rowFrameMinHeight() },
        { QStringLiteral("rowSubtitleAmount"), showsRowSubtitles ? 1.0 : 0.0 },
    };
}

QVariantMap SidebarDensity::variantMapBetween(const SidebarDensity &from, const SidebarDensity &to, double amount)
{
    const double t = std::clamp(amount, 0.0, 1.0);
    // At either end the set's own map is returned, so the values are exact and free of rounding.
    if (t <= 0)
        return from.toVariantMap();
    if (t >= 1)
        return to.toVariantMap();
    const QVariantMap start = from.toVariantMap();
    const QVariantMap end = to.toVariantMap();
    QVariantMap values;
    for (auto it = start.cbegin(); it != start.cend(); ++it) {
        const double a = it.value().toDouble();
        // Both maps come from toVariantMap and so have the same keys; a key absent from end would
        // read as 0.
        const double b = end.value(it.key()).toDouble();
        // At t = 0.25 from regular to compact, shellWidth is 248 + (220 - 248) * 0.25 = 241, and
        // rowFrameMinHeight, going from 50 to 40, is 47.5.
        values.insert(it.key(), a + (b - a) * t);
    }
    // The loop has turned this boolean into a number, so it is replaced by a real one. From
    // regular to compact at 0.25 the subtitle amount is 0.75, which gives true; it turns false
    // only at the compact end.
    values.insert(
        QStringLiteral("showsRowSubtitles"), values.value(QStringLiteral("rowSubtitleAmount")).toDouble() > 0);
    return values;
}

} // namespace kavlo
