/*
 * Works out how a sidebar row looks and what its accessibility text says. One function holds the
 * fixed values of the four selection and hover states, and the blend weighs those states by two
 * animation amounts, taking the badge radius and highlight intensity from the same table. The text
 * functions build the value and the hint separately, and a further one combines such a pair into a
 * description. Results meant for QML are turned into maps keyed by field name.
 */
#include "KavloFeatures/Shell/Screen/SidebarRowPresentation.h"

#include "KavloCore/Foundation/SpokenText.h"

#include <QStringList>

#include <algorithm>

namespace kavlo {

// The keys are the names QML looks up, so renaming one here breaks its readers without a C++
// compile error.
QVariantMap SidebarRowLook::toVariantMap() const
{
    return {
        { QStringLiteral("iconColor"), iconColor },
        { QStringLiteral("badgeForeground"), badgeForeground },
        { QStringLiteral("badgeRole"), badgeRole },
        { QStringLiteral("badgeRadius"), badgeRadius },
        { QStringLiteral("badgeOutline"), badgeOutline },
        { QStringLiteral("backgroundRole"), backgroundRole },
        { QStringLiteral("highlightIntensity"), highlightIntensity },
        { QStringLiteral("shadowOpacityLight"), shadowOpacityLight },
        { QStringLiteral("shadowOpacityDark"), shadowOpacityDark },
        { QStringLiteral("shadowRadius"), shadowRadius },
        { QStringLiteral("shadowY"), shadowY },
    };
}

QVariantMap SidebarRowHighlight::toVariantMap() const
{
    return {
        { QStringLiteral("edgePrimary"), edgePrimary },
        { QStringLiteral("edgeSecondary"), edgeSecondary },
        { QStringLiteral("edgeShade"), edgeShade },
        { QStringLiteral("topPrimary"), topPrimary },
    };
}

QVariantMap SidebarRowBlend::toVariantMap() const
{
    return {
        { QStringLiteral("backgroundOpacity"), backgroundOpacity },
        { QStringLiteral("backgroundSelection"), backgroundSelection },
        { QStringLiteral("highlightIntensity"), highlightIntensity },
        { QStringLiteral("hoveredShadow"), hoveredShadow },
        { QStringLiteral("selectedShadow"), selectedShadow },
        { QStringLiteral("selectedHoveredShadow"), selectedHoveredShadow },
        { QStringLiteral("badgePill"), badgePill },
        { QStringLiteral("badgeRadius"), badgeRadius },
        { QStringLiteral("badgeOutlineOpacity"), badgeOutlineOpacity },
    };
}

namespace SidebarRowPresentation {

SidebarRowLook look(bool isSelected, bool isHovered)
{
    const QString accent = QStringLiteral("accent");
    const QString primary = QStringLiteral("textPrimary");
    const QString secondary = QStringLiteral("textSecondary");
    // The combined state is tested first, since either single test below would also match it. The
    // braces fill SidebarRowLook in its declared order, so moving or inserting a field there
    // shifts every value in these returns.
    if (isSelected && isHovered)
        return { accent, primary, QStringLiteral("pill"), 11, true, QStringLiteral("selection"), 1.14, 0.07, 0.2, 8,
            4 };
    if (isSelected)
        return { accent, primary, QStringLiteral("pill"), 11, false, QStringLiteral("selection"), 1.0, 0.045, 0.14, 6,
            3 };
    if (isHovered)
        return { primary, primary, QStringLiteral("pill"), 12, false, QStringLiteral("chrome"), 0.72, 0.03, 0.09, 4,
            2 };
    return { secondary, secondary, QStringLiteral("elevated"), 12, false, QString(), 0, 0, 0, 0, 0 };
}

SidebarRowBlend blend(double selectedAmount, double hoveredAmount)
{
    // Clamping keeps the four weights below from going negative when an animation overshoots its
    // range, and they add up to 1.
    const double s = std::clamp(selectedAmount, 0.0, 1.0);
    const double h = std::clamp(hoveredAmount, 0.0, 1.0);
    // How much the row is in each state.
    const double neither = (1 - s) * (1 - h);
    // With s = 0.25 and h = 0.5 the weights are 0.375 neither, 0.375 hovered, 0.125 selected and
    // 0.125 both.
    const double hovered = (1 - s) * h;
    const double selected = s * (1 - h);
    const double both = s * h;
    const SidebarRowLook rest = look(false, false);
    const SidebarRowLook hoverLook = look(false, true);
    const SidebarRowLook selectedLook = look(true, false);
    const SidebarRowLook bothLook = look(true, true);

    SidebarRowBlend result;
    result.backgroundOpacity = 1 - neither;
    // The background's values are those of the states that have one, in their shares; while it
    // only fades in or out it keeps the look of the state it comes from or goes to.
    const double shown = result.backgroundOpacity;
    // Nothing is shown only when both amounts are 0; the guard then avoids dividing by zero and
    // picks the hovered look behind a fully transparent background. Otherwise the shares add up to
    // 1: a row with only h = 0.3 has a hovered share of 1, so its highlight stays at 0.72 while
    // its opacity is 0.3.
    const double hoveredShare = shown > 0 ? hovered / shown : 1;
    const double selectedShare = shown > 0 ? selected / shown : 0;
    const double bothShare = shown > 0 ? both / shown : 0;
    // Both selected states use the selection background, so their shares add. For s = 0.25 and h =
    // 0.5, shown is 0.625 and the shares are 0.6, 0.2 and 0.2, which gives 0.4 here and a
    // highlight intensity of 0.86 below.
    result.backgroundSelection = selectedShare + bothShare;
    result.highlightIntensity = hoveredShare * hoverLook.highlightIntensity
        + selectedShare * selectedLook.highlightIntensity + bothShare * bothLook.highlightIntensity;
    result.hoveredShadow = hoveredShare;
    result.selectedShadow = selectedShare;
    result.selectedHoveredShadow = bothShare;
    result.badgePill = 1 - neither;
    // The badge is there at rest too, so its radius uses the raw weights with the resting state
    // included. The same amounts give 0.75 * 12 + 0.25 * 11 = 11.75.
    result.badgeRadius = neither * rest.badgeRadius + hovered * hoverLook.badgeRadius
        + selected * selectedLook.badgeRadius + both * bothLook.badgeRadius;
    // Only the combined state has an outline in look. This relation is written out here, not read
    // from badgeOutline, so a change there has to be repeated here.
    result.badgeOutlineOpacity = both;
    return result;
}

SidebarRowHighlight highlight(double k, bool isDark)
{
    // The factors follow the declared order edgePrimary, edgeSecondary, edgeShade, topPrimary.
    // They scale linearly with k and are not clamped: the intensity 1.14 gives a dark edgePrimary
    // of 0.8208.
    if (isDark)
        return { k * 0.72, k * 0.34, k * 0.24, k * 0.65 };
    return { k * 0.82, k * 0.28, k * 0.08, k * 0.78 };
}

QString accessibilityValue(const std::optional<QString> &subtitle, const std::optional<qint64> &badge, bool isSelected)
{
    // Only parts with something to say are added, so the join leaves no stray separators: subtitle
    // "Design", badge 3 and a selected row give "Design, 3 unread, Selected", and with no parts
    // the result is empty.
    QStringList parts;
    if (subtitle && !subtitle->isEmpty())
        parts.append(*subtitle);
    if (badge && *badge > 0)
        parts.append(QString::number(*badge) + QStringLiteral(" unread"));
    if (isSelected)
        parts.append(QStringLiteral("Selected"));
    return parts.join(QStringLiteral(", "));
}

QString accessibilityHint(const QString &title, bool isSelected)
{
    if (isSelected)
        return QStringLiteral("Current selection.");
    return QStringLiteral("Open ") + title + u'.';
}

QString accessibilityDescription(const QString &value, const QString &hint)
{
    return spokenSentences({ value, hint });
}

std::optional<qint64> unreadBadge(qint64 unreadCount)
{
    if (unreadCount > 0)
        return unreadCount;
    return std::nullopt;
}

QString tasksSubtitle(qsizetype openCount)
{
    // QString::number adds no digit grouping, so 1200 reads "1200 open items".
    return QString::number(openCount) + QStringLiteral(" open items");
}

QString newChannelSubtitle(bool canCreateChannels)
{
    // The flag picks the wording only; nothing here enables or disables the row.
    return canCreateChannels ? QStringLiteral("Create a channel") : QStringLiteral("Owner/admin only");
}

} // namespace SidebarRowPresentation

} // namespace kavlo
