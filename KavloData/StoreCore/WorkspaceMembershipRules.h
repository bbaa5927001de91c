#pragma once
//! The membership lookups and member administration rules both in-memory stores apply.

#include "KavloCore/Domain/UserProfile.h"
#include "KavloCore/Domain/WorkspaceMembership.h"
#include "KavloCore/Domain/WorkspaceRole.h"

#include <QList>
#include <QUuid>

namespace kavlo::detail {

//! The position of the user's first membership of the workspace, or -1.
[[nodiscard]] qsizetype membershipIndex(const QList<WorkspaceMembership> &memberships, QUuid workspaceID, QUuid userID);
//! The owners among the workspace's memberships.
[[nodiscard]] int ownerCount(const QList<WorkspaceMembership> &memberships, QUuid workspaceID);
//! The user ids of the workspace's memberships, in stored order.
[[nodiscard]] QList<QUuid> memberIDs(const QList<WorkspaceMembership> &memberships, QUuid workspaceID);

//! Stands in for a member whose profile the store does not hold, showing the role's title.
[[nodiscard]] UserProfile placeholderMemberProfile(QUuid memberID, WorkspaceRole role);

// The rules below look only at the memberships (whether the workspace is archived plays no part),
// run their checks in a fixed order and throw the first failing one as
// WorkspaceSetupRepositoryError. They change nothing: a position they return is the one the caller
// may then change.

//! Owners and admins may see the invite token: no membership, inviteNotFound; a member,
//! inviteAccessDenied.
void requireInviteAccess(const QList<WorkspaceMembership> &memberships, QUuid workspaceID, QUuid userID);

//! The position of the member's membership whose role `actorID` may set to `role`:
//! membershipNotFound (the actor's, then the member's); then an owner may do anything but leave the
//! workspace without an owner (lastOwnerRequired), an admin may only confirm a member as a member
//! and a member may change nothing (unauthorizedRoleTransition).
[[nodiscard]] qsizetype requireRoleChange(const QList<WorkspaceMembership> &memberships, QUuid workspaceID,
    QUuid actorID, QUuid memberID, WorkspaceRole role);

//! The position of the membership `actorID` may remove, by the same rules: an owner may remove
//! anyone, themselves included, but the last owner; an admin only members; a member nobody.
[[nodiscard]] qsizetype requireMemberRemoval(
    const QList<WorkspaceMembership> &memberships, QUuid workspaceID, QUuid actorID, QUuid memberID);

//! The position of the user's own membership, which they may give up: membershipNotFound; the
//! workspace's only owner, lastOwnerRequired.
[[nodiscard]] qsizetype requireLeave(const QList<WorkspaceMembership> &memberships, QUuid workspaceID, QUuid userID);

//! Only owners archive and restore a workspace: membershipNotFound, then protectedArchiveAction.
void requireArchiveAccess(const QList<WorkspaceMembership> &memberships, QUuid workspaceID, QUuid userID);

//! Only owners and admins archive and restore channels: membershipNotFound, then
//! unauthorizedRoleTransition.
void requireChannelArchiveAccess(const QList<WorkspaceMembership> &memberships, QUuid workspaceID, QUuid userID);

} // namespace kavlo::detail
