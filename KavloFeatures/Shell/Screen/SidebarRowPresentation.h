#pragma once
//! What a sidebar row shows besides its title: the texts read to assistive technology, the
//! subtitles of the fixed rows, and its look in each hover and selection state.

#include <QString>
#include <QVariantMap>

#include <optional>

namespace kavlo {

//! A row's colours, surfaces and shadow in one state. Colour names are theme members, except
//! "accent", the platform accent colour; an empty `backgroundRole` means no background.
struct SidebarRowLook {
    QString iconColor;
    QString badgeForeground;
    QString badgeRole;
    double badgeRadius = 12;
    bool badgeOutline = false;
    QString backgroundRole;
    double highlightIntensity = 0;
    double shadowOpacityLight = 0;
    double shadowOpacityDark = 0;
    double shadowRadius = 0;
    double shadowY = 0;

    [[nodiscard]] QVariantMap toVariantMap() const;
    friend bool operator==(const SidebarRowLook &, const SidebarRowLook &) = default;
};

//! A row part way through a change of its selection or hover: `selectedAmount` and `hoveredAmount`
//! run from 0 to 1 as the row becomes selected or hovered, and the row is that much in each of the
//! four states (bilinearly), so at the ends it is exactly one state's look. Colours mix the same way
//! (the four looks' colours, by the two amounts); this holds the rest.
struct SidebarRowBlend {
    //! The background's opacity: 0 only while neither selected nor hovered.
    double backgroundOpacity = 0;
    //! How far the background's glass has gone from `chrome` (hovered) to `selection`.
    double backgroundSelection = 0;
    double highlightIntensity = 0;
    //! How much of each background state's shadow shows (hovered only, selected, selected and
    //! hovered), together 1 while the background shows.
    double hoveredShadow = 0;
    double selectedShadow = 0;
    double selectedHoveredShadow = 0;
    //! How far the badge's glass has gone from `elevated` to `pill`.
    double badgePill = 0;
    double badgeRadius = 12;
    double badgeOutlineOpacity = 0;

    [[nodiscard]] QVariantMap toVariantMap() const;
};

//! The opacity factors of a row's two highlight strokes at intensity `k`.
struct SidebarRowHighlight {
    double edgePrimary = 0; //!< times the theme's glassHighlightPrimary opacity
    double edgeSecondary = 0; //!< times glassHighlightSecondary
    double edgeShade = 0; //!< opacity of the black end of the edge gradient
    double topPrimary = 0; //!< times glassHighlightPrimary, at the top of the rim

    [[nodiscard]] QVariantMap toVariantMap() const;
};

namespace SidebarRowPresentation {

[[nodiscard]] SidebarRowLook look(bool isSelected, bool isHovered);
[[nodiscard]] SidebarRowBlend blend(double selectedAmount, double hoveredAmount);
[[nodiscard]] SidebarRowHighlight highlight(double intensity, bool isDark);

//! Subtitle, "<n> unread" for a positive badge, and "Selected", joined with ", ".
[[nodiscard]] QString accessibilityValue(
    const std::optional<QString> &subtitle, const std::optional<qint64> &badge, bool isSelected);
//! "Current selection." or "Open <title>.".
[[nodiscard]] QString accessibilityHint(const QString &title, bool isSelected);
//! What a screen reader reads after the row's title and role: the value, then the hint. The
//! platform's accessibility bus carries no text value for a button, so both go in its description.
[[nodiscard]] QString accessibilityDescription(const QString &value, const QString &hint);

//! A conversation's badge: its unread count, only when positive.
[[nodiscard]] std::optional<qint64> unreadBadge(qint64 unreadCount);
//! "<n> open items" for any n: the wording has no singular form.
[[nodiscard]] QString tasksSubtitle(qsizetype openCount);
[[nodiscard]] QString newChannelSubtitle(bool canCreateChannels);

} // namespace SidebarRowPresentation

} // namespace kavlo
