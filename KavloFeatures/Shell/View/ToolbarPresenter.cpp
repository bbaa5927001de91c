/*
 * Builds the toolbar's button list afresh from the four values passed in and keeps no state, so
 * equal inputs give equal lists.
 */
#include "KavloFeatures/Shell/View/ToolbarPresenter.h"

namespace kavlo::ToolbarPresenter {

QList<ToolbarItem> items(
    KavloAppPhase phase, bool supportsWorkspaceSearch, bool supportsNotifications, bool hasUnreadNotifications)
{
    QList<ToolbarItem> result;
    if (phase != KavloAppPhase::ready)
        return result;
    if (supportsWorkspaceSearch) {
        result.append({ ToolbarAction::presentSearch, QStringLiteral("magnifyingglass"), QStringLiteral("Search"),
            QStringLiteral("Search the current workspace."), QStringLiteral("Search") });
    }
    if (supportsNotifications) {
        // Unread notifications change only the symbol; action, label and tooltip stay the same.
        // Appending after search fixes the order as search, then bell.
        result.append({ ToolbarAction::toggleNotifications,
            hasUnreadNotifications ? QStringLiteral("bell.badge") : QStringLiteral("bell"),
            QStringLiteral("Notifications"), QStringLiteral("Open unread notifications for the current workspace."),
            QStringLiteral("Notifications") });
    }
    return result;
}

} // namespace kavlo::ToolbarPresenter
