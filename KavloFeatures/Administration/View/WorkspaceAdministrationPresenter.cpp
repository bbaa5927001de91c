#include "KavloFeatures/Administration/View/WorkspaceAdministrationPresenter.h"

#include <algorithm>

namespace kavlo::WorkspaceAdministrationPresenter {

namespace {

qsizetype ownerCount(const QList<WorkspaceMember> &members)
{
    return std::count_if(members.cbegin(), members.cend(),
        [](const WorkspaceMember &entry) { return entry.role == WorkspaceRole::owner; });
}

} // namespace

std::optional<QString> normalizedInviteValue(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    QString trimmed = value->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString secondaryMetadata(const UserProfile &profile)
{
    const QString handle = profile.handle.trimmed();
    const QString email = profile.email.trimmed();
    if (email.isEmpty())
        return handle;
    return handle + QStringLiteral(" \u2022 ") + email;
}

WorkspaceRole currentRole(const WorkspaceMember &member, const QList<WorkspaceMember> &members)
{
    const auto found = std::find_if(
        members.cbegin(), members.cend(), [&](const WorkspaceMember &entry) { return entry.id() == member.id(); });
    return found != members.cend() ? found->role : member.role;
}

QList<WorkspaceRole> roleOptions(const std::optional<WorkspaceRole> &viewerRole, const WorkspaceMember &member,
    const QList<WorkspaceMember> &members)
{
    if (!viewerRole)
        return {};
    const WorkspaceRole role = currentRole(member, members);
    switch (*viewerRole) {
    case WorkspaceRole::owner: {
        // The last owner cannot step down: the workspace would be left without one.
        if (role == WorkspaceRole::owner && ownerCount(members) < 2)
            return { WorkspaceRole::owner };
        return { WorkspaceRole::owner, WorkspaceRole::admin, WorkspaceRole::member };
    }
    case WorkspaceRole::admin:
        if (role == WorkspaceRole::member)
            return { WorkspaceRole::member };
        return {};
    case WorkspaceRole::member:
        break;
    }
    return {};
}

MemberRoleControl memberRoleControl(const std::optional<WorkspaceRole> &viewerRole, const WorkspaceMember &member,
    const QList<WorkspaceMember> &members)
{
    MemberRoleControl control;
    control.title = title(currentRole(member, members));
    control.accessibilityLabel = QStringLiteral("Role for ") + member.profile.displayName;
    const QList<WorkspaceRole> options = roleOptions(viewerRole, member, members);
    if (viewerRole && canManageMembers(*viewerRole) && options.size() >= 2) {
        control.isPicker = true;
        control.options = options;
    }
    return control;
}

bool canRemoveMember(const std::optional<WorkspaceRole> &viewerRole, const WorkspaceMember &member,
    const QList<WorkspaceMember> &members)
{
    if (!viewerRole)
        return false;
    const WorkspaceRole role = currentRole(member, members);
    switch (*viewerRole) {
    case WorkspaceRole::owner:
        return role != WorkspaceRole::owner || ownerCount(members) > 1;
    case WorkspaceRole::admin:
        return role == WorkspaceRole::member;
    case WorkspaceRole::member:
        break;
    }
    return false;
}

std::optional<WorkspaceRole> roleChangeRequest(
    const WorkspaceMember &member, const QList<WorkspaceMember> &members, WorkspaceRole chosen)
{
    if (chosen == currentRole(member, members))
        return std::nullopt;
    return chosen;
}

bool shouldRequestInviteToken(
    const std::optional<WorkspaceRole> &viewerRole, bool hasInviteToken, bool hasInviteTokenError)
{
    return viewerRole && canManageInvites(*viewerRole) && (!hasInviteToken || hasInviteTokenError);
}

} // namespace kavlo::WorkspaceAdministrationPresenter
