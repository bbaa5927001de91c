/*
 * Gives the texts of each workspace role and answers what a role may do. The permission checks are
 * pure functions of their arguments: invites and members share one owner-or-admin test, while
 * archiving asks for an owner.
 */
#include "KavloCore/Domain/WorkspaceRole.h"

namespace kavlo {

QString toRawValue(WorkspaceRole role)
{
    switch (role) {
    case WorkspaceRole::owner:
        return QStringLiteral("owner");
    case WorkspaceRole::admin:
        return QStringLiteral("admin");
    case WorkspaceRole::member:
        return QStringLiteral("member");
    }
    Q_UNREACHABLE();
    return {};
}

QString id(WorkspaceRole role)
{
    return toRawValue(role);
}

QString title(WorkspaceRole role)
{
    switch (role) {
    case WorkspaceRole::owner:
        return QStringLiteral("Owner");
    case WorkspaceRole::admin:
        return QStringLiteral("Admin");
    case WorkspaceRole::member:
        return QStringLiteral("Member");
    }
    Q_UNREACHABLE();
    return {};
}

bool isOwnerOrAdmin(std::optional<WorkspaceRole> role)
{
    // An empty optional equals no role, so both comparisons are false and no separate check is
    // needed.
    return role == WorkspaceRole::owner || role == WorkspaceRole::admin;
}

bool canManageInvites(WorkspaceRole role)
{
    return isOwnerOrAdmin(role);
}

bool canManageMembers(WorkspaceRole role)
{
    return isOwnerOrAdmin(role);
}

bool canArchiveWorkspace(WorkspaceRole role)
{
    return role == WorkspaceRole::owner;
}

bool isLastOwner(WorkspaceRole role, int ownerCount)
{
    // An owner with a count of 1 is the last one, with 2 is not; a count of 0 also gives true for
    // an owner.
    return role == WorkspaceRole::owner && ownerCount < 2;
}

} // namespace kavlo
