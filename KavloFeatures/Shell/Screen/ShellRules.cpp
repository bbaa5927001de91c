/*
 * Gives QML invokable calls over the sidebar's density, row look and arrangement rules, with
 * results as variant maps, strings and numbers. The methods keep no state and forward to
 * SidebarDensity, SidebarRowPresentation or ShellGates, so the rules themselves are changed there.
 * Only the translation of arguments happens here: script lists become lists of doubles, and marker
 * values become empty optionals.
 */
#include "KavloFeatures/Shell/Screen/ShellRules.h"

#include "KavloFeatures/Shell/Screen/ShellGates.h"
#include "KavloFeatures/Shell/Screen/SidebarDensity.h"
#include "KavloFeatures/Shell/Screen/SidebarRowPresentation.h"

namespace kavlo {

namespace {

// An entry that does not convert to a number becomes 0 instead of being dropped, so positions in
// the result match those in the input.
QList<double> numbers(const QVariantList &values)
{
    QList<double> out;
    out.reserve(values.size());
    for (const QVariant &value : values)
        out.append(value.toDouble());
    return out;
}

} // namespace

ShellRules::ShellRules(QObject *parent)
    : QObject(parent)
{
}

QVariantMap ShellRules::regularDensity() const
{
    return SidebarDensity::regular().toVariantMap();
}

QVariantMap ShellRules::densityBetween(double compactAmount) const
{
    // Regular is the start and compact the end, so 0.5 gives a shell width of 234, halfway from
    // 248 to 220.
    return SidebarDensity::variantMapBetween(SidebarDensity::regular(), SidebarDensity::compact(), compactAmount);
}

QVariantMap ShellRules::rowLook(bool isSelected, bool isHovered) const
{
    return SidebarRowPresentation::look(isSelected, isHovered).toVariantMap();
}

QVariantMap ShellRules::rowBlend(double selectedAmount, double hoveredAmount) const
{
    return SidebarRowPresentation::blend(selectedAmount, hoveredAmount).toVariantMap();
}

QVariantMap ShellRules::rowHighlight(double intensity, bool isDark) const
{
    return SidebarRowPresentation::highlight(intensity, isDark).toVariantMap();
}

QString ShellRules::rowAccessibilityValue(const QString &subtitle, double badge, bool isSelected) const
{
    // The cast to qint64 drops a fraction, so 2.9 is read as 2. A badge of 0 is passed on as a
    // value, and accessibilityValue then leaves it out.
    return SidebarRowPresentation::accessibilityValue(subtitle.isEmpty() ? std::nullopt : std::optional(subtitle),
        badge < 0 ? std::nullopt : std::optional(qint64(badge)), isSelected);
}

QString ShellRules::rowAccessibilityHint(const QString &title, bool isSelected) const
{
    return SidebarRowPresentation::accessibilityHint(title, isSelected);
}

QString ShellRules::rowAccessibilityDescription(const QString &value, const QString &hint) const
{
    return SidebarRowPresentation::accessibilityDescription(value, hint);
}

double ShellRules::rowWidth(const QVariantList &itemWidths, double spacing) const
{
    return ShellGates::rowWidth(numbers(itemWidths), spacing);
}

int ShellRules::firstArrangementThatFits(const QVariantList &widths, double available) const
{
    return ShellGates::firstArrangementThatFits(numbers(widths), available);
}

} // namespace kavlo
