#pragma once
//! What the signed-in user may do in the open workspace, as pure functions of the viewer's role
//! and the member directory, and the small derivations the setup form and the invite link need.

#include "KavloCore/Domain/UserProfile.h"
#include "KavloCore/Domain/WorkspaceMember.h"
#include "KavloCore/Domain/WorkspaceMembership.h"
#include "KavloCore/Domain/WorkspaceRole.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace kavlo::WorkspacePermissionRules {

// The viewer's role is the role of the signed-in user's membership in the open workspace; absent
// when there is no such membership, and then every rule that reads it refuses.

//! Owner or admin: the domain's rule, named here beside the rules built on it.
using kavlo::isOwnerOrAdmin;

//! The roles the viewer may give a member whose role is `targetRole`, in the order owner, admin,
//! member. `ownerCount` is the number of owners among the effective members. A sole owner is offered
//! only `owner` for themself, so a workspace never loses its last owner.
[[nodiscard]] QList<WorkspaceRole> roleOptions(
    std::optional<WorkspaceRole> viewerRole, WorkspaceRole targetRole, int ownerCount);

//! `role` is among the options for the target.
[[nodiscard]] bool canUpdateRole(
    std::optional<WorkspaceRole> viewerRole, WorkspaceRole targetRole, int ownerCount, WorkspaceRole role);

//! Owners remove anyone but the last owner; admins remove members; members remove nobody.
[[nodiscard]] bool canRemoveMember(std::optional<WorkspaceRole> viewerRole, WorkspaceRole targetRole, int ownerCount);

//! The membership of `userID` in `workspaceID`: the first listed; absent without either id.
[[nodiscard]] std::optional<WorkspaceMembership> selectedMembership(const QList<WorkspaceMembership> &memberships,
    const std::optional<QUuid> &workspaceID, const std::optional<QUuid> &userID);

//! A role read from a free-text role title: "owner" anywhere (any letter case) gives owner, else
//! "admin" gives admin, else member.
[[nodiscard]] WorkspaceRole inferredWorkspaceRole(const QString &roleTitle);

//! `workspaceMembers` when it is not empty, otherwise `members` with roles inferred from their role
//! titles; in stored order.
[[nodiscard]] QList<WorkspaceMember> effectiveWorkspaceMembers(
    const QList<WorkspaceMember> &workspaceMembers, const QList<UserProfile> &members);

//! The number of owners in `members`.
[[nodiscard]] int ownerCount(const QList<WorkspaceMember> &members);

//! A member list with each user id once: a backend that lists someone twice keeps the first entry.
[[nodiscard]] QList<WorkspaceMember> uniqueMembers(const QList<WorkspaceMember> &members);

//! The slug a setup submission uses: the typed slug, normalised, or the name's when the slug field
//! is blank. May be empty.
[[nodiscard]] QString resolvedWorkspaceSetupSlug(const QString &name, const QString &slug);

//! The slug field after the name changed from `oldName` to `newName`: it follows the name while it is
//! blank or still equals the old name's slug, and is left alone once the user typed their own.
[[nodiscard]] QString slugFollowingName(const QString &oldName, const QString &newName, const QString &slug);

//! `scheme`://join?invite=<token>, the token percent-encoded where the query needs it; absent
//! without a scheme or when no valid URL results.
[[nodiscard]] std::optional<QUrl> workspaceInviteURL(const std::optional<QString> &scheme, const QString &token);

} // namespace kavlo::WorkspacePermissionRules
