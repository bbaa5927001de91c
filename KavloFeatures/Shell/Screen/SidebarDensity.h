#pragma once
//! The sixteen layout values of the sidebar, in a regular and a compact set.

#include <QVariantMap>

namespace kavlo {

struct SidebarDensity {
    double shellWidth = 248;
    double sectionSpacing = 18;
    double groupSpacing = 10;
    double rowSpacing = 4;
    double rowHorizontalPadding = 8;
    double rowVerticalPadding = 8;
    double rowMinHeight = 34;
    double rowIconSize = 13;
    double rowIconWidth = 18;
    bool showsRowSubtitles = true;
    double workspaceSpacing = 12;
    double workspacePadding = 14;
    double metricMinHeight = 72;
    double footerSpacing = 12;
    double avatarSize = 32;
    double avatarIconSize = 13;

    //! The set used when the compact sidebar setting is off, and wherever no sidebar chose one.
    [[nodiscard]] static SidebarDensity regular() { return {}; }
    [[nodiscard]] static SidebarDensity compact();
    [[nodiscard]] static SidebarDensity forCompactSetting(bool compactSidebarEnabled)
    {
        return compactSidebarEnabled ? compact() : regular();
    }

    //! A row's minimum height including its vertical padding (50 regular, 40 compact).
    [[nodiscard]] double rowFrameMinHeight() const { return rowMinHeight + 2 * rowVerticalPadding; }

    //! The values by field name, for the QML views, with `rowFrameMinHeight` and
    //! `rowSubtitleAmount` (1 where rows show subtitles, else 0).
    [[nodiscard]] QVariantMap toVariantMap() const;
    //! The values `amount` (0 to 1) of the way from `from` to `to`, as a change of density animates:
    //! every length between the two, and `rowSubtitleAmount` between them too, so subtitles fade and
    //! give up their room as they go (`showsRowSubtitles` holds while any of them shows).
    [[nodiscard]] static QVariantMap variantMapBetween(
        const SidebarDensity &from, const SidebarDensity &to, double amount);

    friend bool operator==(const SidebarDensity &, const SidebarDensity &) = default;
};

} // namespace kavlo
