#pragma once
//! The eight workspace commands of the menu bar: titles, shortcuts and when each is enabled.

#include "KavloCore/Domain/WorkspaceRole.h"

#include <QList>
#include <QString>

#include <optional>

namespace kavlo {

enum class MenuCommand {
    newChannel,
    newDirectMessage,
    newTask,
    openSearch,
    showDashboard,
    showTasks,
    showSettings,
    markNotificationsRead,
};

//! What the rules read of the focused window's model. `hasModel` false stands for no focused
//! window: every command is then disabled.
struct MenuCommandInputs {
    bool hasModel = false;
    bool isWorkspaceReady = false;
    std::optional<WorkspaceRole> selectedMembershipRole;
    bool supportsTaskMutation = false;
    bool hasProjects = false;
    bool supportsWorkspaceSearch = false;
    bool supportsNotifications = false;
};

struct MenuCommandInfo {
    MenuCommand command;
    QString id; //!< stable name the QML menu uses
    QString title;
    QString shortcut; //!< in QKeySequence's portable form; Ctrl stands where the Mac has Command
};

namespace MenuCommandRules {

//! The commands in menu order.
[[nodiscard]] const QList<MenuCommandInfo> &commands();
[[nodiscard]] std::optional<MenuCommand> commandForID(const QString &id);
[[nodiscard]] bool isEnabled(MenuCommand command, const MenuCommandInputs &inputs);

} // namespace MenuCommandRules

} // namespace kavlo
