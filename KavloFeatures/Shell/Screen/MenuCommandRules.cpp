/*
 * Keeps the menu's commands in one fixed table and decides from a snapshot of the window's state
 * whether each is enabled. The ids let a menu work with names, which `commandForID` turns back
 * into the enum that `isEnabled` takes. Nothing is remembered between calls, so the caller asks
 * again when its inputs change.
 */
#include "KavloFeatures/Shell/Screen/MenuCommandRules.h"

namespace kavlo::MenuCommandRules {

const QList<MenuCommandInfo> &commands()
{
    // Built on the first call and shared from then on, so the returned reference stays valid for
    // later callers.
    static const QList<MenuCommandInfo> table {
        { MenuCommand::newChannel, QStringLiteral("newChannel"), QStringLiteral("New Channel"),
            QStringLiteral("Ctrl+Shift+N") },
        { MenuCommand::newDirectMessage, QStringLiteral("newDirectMessage"), QStringLiteral("New Direct Message"),
            QStringLiteral("Ctrl+Shift+D") },
        { MenuCommand::newTask, QStringLiteral("newTask"), QStringLiteral("New Task"), QStringLiteral("Ctrl+Shift+T") },
        { MenuCommand::openSearch, QStringLiteral("openSearch"), QStringLiteral("Open Search"),
            QStringLiteral("Ctrl+K") },
        { MenuCommand::showDashboard, QStringLiteral("showDashboard"), QStringLiteral("Show Dashboard"),
            QStringLiteral("Ctrl+1") },
        { MenuCommand::showTasks, QStringLiteral("showTasks"), QStringLiteral("Show Tasks"), QStringLiteral("Ctrl+2") },
        { MenuCommand::showSettings, QStringLiteral("showSettings"), QStringLiteral("Show Settings"),
            QStringLiteral("Ctrl+,") },
        { MenuCommand::markNotificationsRead, QStringLiteral("markNotificationsRead"),
            QStringLiteral("Mark Notifications Read"), QStringLiteral("Ctrl+0") },
    };
    return table;
}

std::optional<MenuCommand> commandForID(const QString &id)
{
    // The match is exact and case-sensitive: "newTask" finds its command, "newtask" finds none.
    for (const MenuCommandInfo &info : commands()) {
        if (info.id == id)
            return info.command;
    }
    return std::nullopt;
}

bool isEnabled(MenuCommand command, const MenuCommandInputs &in)
{
    // The condition common to all commands: without a model the other inputs do not count,
    // whatever they hold.
    const bool ready = in.hasModel && in.isWorkspaceReady;
    switch (command) {
    case MenuCommand::newChannel:
        // The model's operation checks only the phase; the menu carries the role rule itself.
        return ready && isOwnerOrAdmin(in.selectedMembershipRole);
    case MenuCommand::newTask:
        // The operation does not look at the project list; a task needs a project to live in.
        return ready && in.supportsTaskMutation && in.hasProjects;
    case MenuCommand::openSearch:
        return ready && in.supportsWorkspaceSearch;
    case MenuCommand::markNotificationsRead:
        return ready && in.supportsNotifications;
    case MenuCommand::newDirectMessage:
    case MenuCommand::showDashboard:
    case MenuCommand::showTasks:
    case MenuCommand::showSettings:
        return ready;
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new command is left without a rule.
    return false;
}

} // namespace kavlo::MenuCommandRules
