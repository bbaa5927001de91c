#pragma once
//! The window toolbar's buttons for the model's phase, capabilities and unread notifications.

// The phase header uses ::qHash(int) without declaring it; this include declares it first.
#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloFeatures/Shared/KavloAppPhase.h"

#include <QList>
#include <QString>

namespace kavlo {

enum class ToolbarAction { presentSearch, toggleNotifications };

struct ToolbarItem {
    ToolbarAction action;
    QString symbol;
    QString accessibilityLabel;
    QString accessibilityHint;
    QString tooltip;

    friend bool operator==(const ToolbarItem &, const ToolbarItem &) = default;
};

namespace ToolbarPresenter {

//! The buttons in display order: none outside `ready`; search when the backend searches; the bell
//! (with its badge while anything is unread) when the backend has notifications.
[[nodiscard]] QList<ToolbarItem> items(
    KavloAppPhase phase, bool supportsWorkspaceSearch, bool supportsNotifications, bool hasUnreadNotifications);

} // namespace ToolbarPresenter

} // namespace kavlo
