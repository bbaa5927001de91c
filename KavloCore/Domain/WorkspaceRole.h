#pragma once
//! A member's role in one workspace, and what each role may do.

#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/RawValue.h"

#include <QHashFunctions>
#include <QMetaType>
#include <QString>

#include <array>
#include <optional>

namespace kavlo {

//! Declared from most to least privileged: member lists rank members in this order.
enum class WorkspaceRole { owner, admin, member };

[[nodiscard]] QString toRawValue(WorkspaceRole role);

template <>
inline constexpr std::array<WorkspaceRole, 3> allCases<WorkspaceRole> = { WorkspaceRole::owner, WorkspaceRole::admin,
    WorkspaceRole::member };

//! The role's identity in lists: its raw value.
[[nodiscard]] QString id(WorkspaceRole role);
//! "Owner", "Admin" or "Member".
[[nodiscard]] QString title(WorkspaceRole role);

//! Owner or admin: a role before `member`. No role (no membership) is neither.
[[nodiscard]] bool isOwnerOrAdmin(std::optional<WorkspaceRole> role);
//! Owners and admins manage the workspace's invites.
[[nodiscard]] bool canManageInvites(WorkspaceRole role);
//! Owners and admins manage the other members (their roles and memberships). The same rule as
//! `canManageInvites` today, but a separate permission: callers must ask the one they mean.
[[nodiscard]] bool canManageMembers(WorkspaceRole role);
//! Only owners archive a workspace.
[[nodiscard]] bool canArchiveWorkspace(WorkspaceRole role);
//! A workspace never loses its last owner: a member holding `role` is that last owner when they are
//! an owner and the workspace counts fewer than two (`ownerCount`, them included). A last owner may
//! not step down, be removed or leave.
[[nodiscard]] bool isLastOwner(WorkspaceRole role, int ownerCount);

inline size_t qHash(WorkspaceRole role, size_t seed = 0)
{
    return qHash(toRawValue(role), seed);
}

} // namespace kavlo

Q_DECLARE_METATYPE(kavlo::WorkspaceRole)
