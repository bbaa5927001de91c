#include "KavloFeatures/Shell/Screen/SidebarDensity.h"

namespace kavlo {

SidebarDensity SidebarDensity::compact()
{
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
    };
}

} // namespace kavlo
