/*
 * Decides from a list of memberships alone who may do what in a workspace. Each rule first finds
 * the acting user's membership, so an outsider is refused before any role is weighed, then throws
 * or lets the call go on. Removal is judged as a role change, and leaving shares its last-owner
 * test. Returned positions index the list passed in, so the caller must use them before that list
 * is reordered or shortened.
 */
#include "KavloData/StoreCore/WorkspaceMembershipRules.h"

#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/LiveScaffold/WorkspaceSetupRepositoryError.h"

#include <algorithm>

namespace kavlo::detail {

namespace {

// The position of the user's first membership of the workspace; none is membershipNotFound.
qsizetype requireMembership(const QList<WorkspaceMembership> &memberships, QUuid workspaceID, QUuid userID)
{
    const qsizetype index = membershipIndex(memberships, workspaceID, userID);
    if (index < 0)
        throw WorkspaceSetupRepositoryError::membershipNotFound();
    return index;
}

} // namespace

qsizetype membershipIndex(const QList<WorkspaceMembership> &memberships, QUuid workspaceID, QUuid userID)
{
    for (qsizetype i = 0; i < memberships.size(); ++i) {
        if (memberships[i].workspaceID() == workspaceID && memberships[i].userID() == userID)
            return i;
    }
    return -1;
}

int ownerCount(const QList<WorkspaceMembership> &memberships, QUuid workspaceID)
{
    // Counts the memberships as they stand, before whatever change the caller is weighing.
    return int(std::count_if(memberships.cbegin(), memberships.cend(), [&](const WorkspaceMembership &m) {
        return m.workspaceID() == workspaceID && m.role == WorkspaceRole::owner;
    }));
}

QList<QUuid> memberIDs(const QList<WorkspaceMembership> &memberships, QUuid workspaceID)
{
    // A user with two memberships of the workspace is listed twice.
    QList<QUuid> ids;
    for (const WorkspaceMembership &m : memberships) {
        if (m.workspaceID() == workspaceID)
            ids.append(m.userID());
    }
    return ids;
}

UserProfile placeholderMemberProfile(QUuid memberID, WorkspaceRole role)
{
    // The handle is the same for every placeholder; only the shortened id in the name tells two of
    // them apart.
    return UserProfile(memberID, QStringLiteral("Member ") + shortUUIDString(memberID), QStringLiteral("@member"),
        QString(), title(role), QStringLiteral("person.crop.circle"), std::nullopt, QStringLiteral("Workspace member"),
        true);
}

void requireInviteAccess(const QList<WorkspaceMembership> &memberships, QUuid workspaceID, QUuid userID)
{
    // Looked up directly rather than through requireMembership, because an outsider must get
    // inviteNotFound here, not membershipNotFound.
    const qsizetype own = membershipIndex(memberships, workspaceID, userID);
    if (own < 0)
        throw WorkspaceSetupRepositoryError::inviteNotFound();
    if (memberships[own].role == WorkspaceRole::member)
        throw WorkspaceSetupRepositoryError::inviteAccessDenied();
}

qsizetype requireRoleChange(
    const QList<WorkspaceMembership> &memberships, QUuid workspaceID, QUuid actorID, QUuid memberID, WorkspaceRole role)
{
    // Actor and member may be the same user; both positions are then equal and the rules below
    // apply unchanged.
    const qsizetype actor = requireMembership(memberships, workspaceID, actorID);
    const qsizetype target = requireMembership(memberships, workspaceID, memberID);
    const WorkspaceRole current = memberships[target].role;
    switch (memberships[actor].role) {
    case WorkspaceRole::owner:
        // Keeping the owner role costs no owner, so it skips the count. A sole owner set to owner
        // passes, while the same owner set to admin is refused; with two owners, either may be
        // demoted.
        if (role != WorkspaceRole::owner && isLastOwner(current, ownerCount(memberships, workspaceID)))
            throw WorkspaceSetupRepositoryError::lastOwnerRequired();
        break;
    // Confirming a member changes no role, but requireMemberRemoval asks exactly this question, so
    // this branch is what lets an admin remove members.
    case WorkspaceRole::admin:
        // An admin may only confirm a member as a member.
        if (current != WorkspaceRole::member || role != WorkspaceRole::member)
            throw WorkspaceSetupRepositoryError::unauthorizedRoleTransition();
        break;
    // Holds even when members name themselves; giving up one's own membership goes through
    // requireLeave instead.
    case WorkspaceRole::member:
        throw WorkspaceSetupRepositoryError::unauthorizedRoleTransition();
    }
    // The position is the member's, not the actor's.
    return target;
}

qsizetype requireMemberRemoval(
    const QList<WorkspaceMembership> &memberships, QUuid workspaceID, QUuid actorID, QUuid memberID)
{
    // Exactly the moves a demotion to a plain member would be allowed: an owner may remove anyone
    // (themselves too) but the last owner, an admin only members, a member nobody.
    return requireRoleChange(memberships, workspaceID, actorID, memberID, WorkspaceRole::member);
}

qsizetype requireLeave(const QList<WorkspaceMembership> &memberships, QUuid workspaceID, QUuid userID)
{
    const qsizetype own = requireMembership(memberships, workspaceID, userID);
    // The count still includes the user: with two owners one may leave, after which the other may
    // not.
    if (isLastOwner(memberships[own].role, ownerCount(memberships, workspaceID)))
        throw WorkspaceSetupRepositoryError::lastOwnerRequired();
    return own;
}

void requireArchiveAccess(const QList<WorkspaceMembership> &memberships, QUuid workspaceID, QUuid userID)
{
    const qsizetype own = requireMembership(memberships, workspaceID, userID);
    // Admins are refused here, although requireChannelArchiveAccess lets them through.
    if (memberships[own].role != WorkspaceRole::owner)
        throw WorkspaceSetupRepositoryError::protectedArchiveAction();
}

void requireChannelArchiveAccess(const QList<WorkspaceMembership> &memberships, QUuid workspaceID, QUuid userID)
{
    const qsizetype own = requireMembership(memberships, workspaceID, userID);
    // Names the one refused role, so owners and admins both pass.
    if (memberships[own].role == WorkspaceRole::member)
        throw WorkspaceSetupRepositoryError::unauthorizedRoleTransition();
}

} // namespace kavlo::detail
