/*
 * Decides from its arguments alone what a viewer may do with a member, which members and roles
 * apply, and how workspace slugs and invite links are formed. The functions keep no state, so the
 * caller must pass a role and an owner count taken from the same member list. The role check is
 * derived from the list of role options, while removal has its own parallel switch that must be
 * kept in step with it.
 */
#include "KavloFeatures/Administration/Model/WorkspacePermissionRules.h"

#include "KavloCore/Input/WorkspaceSlugFormatter.h"

#include <QSet>
#include <QUrlQuery>

namespace kavlo::WorkspacePermissionRules {

namespace {

const QList<WorkspaceRole> everyRole { WorkspaceRole::owner, WorkspaceRole::admin, WorkspaceRole::member };

} // namespace

QList<WorkspaceRole> roleOptions(std::optional<WorkspaceRole> viewerRole, WorkspaceRole targetRole, int ownerCount)
{
    if (!viewerRole)
        return {};
    switch (*viewerRole) {
    case WorkspaceRole::owner:
        if (isLastOwner(targetRole, ownerCount))
            return { WorkspaceRole::owner };
        return everyRole;
    case WorkspaceRole::admin:
        // An admin is offered only the role the member already has, so asking to make that member
        // an admin is refused.
        if (targetRole == WorkspaceRole::member)
            return { WorkspaceRole::member };
        return {};
    case WorkspaceRole::member:
        return {};
    }
    return {};
}

// True also for the role the target already holds, so a true result does not mean that anything
// would change.
bool canUpdateRole(
    std::optional<WorkspaceRole> viewerRole, WorkspaceRole targetRole, int ownerCount, WorkspaceRole role)
{
    return roleOptions(viewerRole, targetRole, ownerCount).contains(role);
}

bool canRemoveMember(std::optional<WorkspaceRole> viewerRole, WorkspaceRole targetRole, int ownerCount)
{
    if (!viewerRole)
        return false;
    switch (*viewerRole) {
    case WorkspaceRole::owner:
        return !isLastOwner(targetRole, ownerCount);
    case WorkspaceRole::admin:
        return targetRole == WorkspaceRole::member;
    case WorkspaceRole::member:
        return false;
    }
    return false;
}

std::optional<WorkspaceMembership> selectedMembership(const QList<WorkspaceMembership> &memberships,
    const std::optional<QUuid> &workspaceID, const std::optional<QUuid> &userID)
{
    if (!workspaceID || !userID)
        return std::nullopt;
    for (const WorkspaceMembership &membership : memberships) {
        if (membership.workspaceID() == *workspaceID && membership.userID() == *userID)
            return membership;
    }
    return std::nullopt;
}

// Matches by substring, ignoring case, and tests owner first: "Admin and Owner" gives owner,
// "Administrator" gives admin, and an empty title gives member.
WorkspaceRole inferredWorkspaceRole(const QString &roleTitle)
{
    const QString folded = roleTitle.trimmed().toLower();
    if (folded.contains(u"owner"))
        return WorkspaceRole::owner;
    if (folded.contains(u"admin"))
        return WorkspaceRole::admin;
    return WorkspaceRole::member;
}

QList<WorkspaceMember> effectiveWorkspaceMembers(
    const QList<WorkspaceMember> &workspaceMembers, const QList<UserProfile> &members)
{
    // The two lists are never mixed: one listed member is enough to ignore the profiles and their
    // inferred roles.
    if (!workspaceMembers.isEmpty())
        return workspaceMembers;
    QList<WorkspaceMember> inferred;
    inferred.reserve(members.size());
    for (const UserProfile &profile : members)
        inferred.append(WorkspaceMember(profile, inferredWorkspaceRole(profile.roleTitle)));
    return inferred;
}

int ownerCount(const QList<WorkspaceMember> &members)
{
    return int(std::count_if(members.cbegin(), members.cend(),
        [](const WorkspaceMember &member) { return member.role == WorkspaceRole::owner; }));
}

// Keeps the first entry for each id and the original order.
QList<WorkspaceMember> uniqueMembers(const QList<WorkspaceMember> &members)
{
    QList<WorkspaceMember> unique;
    QSet<QUuid> seen;
    for (const WorkspaceMember &member : members) {
        if (!seen.contains(member.id())) {
            seen.insert(member.id());
            unique.append(member);
        }
    }
    return unique;
}

QString resolvedWorkspaceSetupSlug(const QString &name, const QString &slug)
{
    const QString trimmedSlug = slug.trimmed();
    if (!trimmedSlug.isEmpty())
        return WorkspaceSlugFormatter::normalize(trimmedSlug);
    return WorkspaceSlugFormatter::normalize(name);
}

QString slugFollowingName(const QString &oldName, const QString &newName, const QString &slug)
{
    // The slug follows the name while it is blank or still equals what the old name produces; once
    // edited by hand it stays.
    if (slug.trimmed().isEmpty() || slug == WorkspaceSlugFormatter::normalize(oldName))
        return WorkspaceSlugFormatter::normalize(newName);
    return slug;
}

std::optional<QUrl> workspaceInviteURL(const std::optional<QString> &scheme, const QString &token)
{
    if (!scheme || scheme->isEmpty())
        return std::nullopt;
    QUrl url;
    url.setScheme(*scheme);
    url.setHost(QStringLiteral("join"));
    QUrlQuery query;
    // Encode everything the query grammar does not allow verbatim, "&", "=", "+" and "#" included,
    // so that a token can never add or cut a query item.
    query.setQueryItems({ { QStringLiteral("invite"), QString::fromUtf8(QUrl::toPercentEncoding(token)) } });
    url.setQuery(query);
    // A scheme that QUrl rejects ends here as nullopt instead of a broken link.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace kavlo::WorkspacePermissionRules
