/*
 * Decides what the sheet shows and requests, purely from the values passed in; nothing is stored
 * here. The role functions share currentRole, so the control's title, its options and the test for
 * a real change all go by the same member list.
 */
#include "KavloFeatures/Administration/View/WorkspaceAdministrationPresenter.h"

#include "KavloFeatures/Administration/Model/WorkspacePermissionRules.h"

#include <algorithm>

namespace kavlo::WorkspaceAdministrationPresenter {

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

MemberRoleControl memberRoleControl(const std::optional<WorkspaceRole> &viewerRole, const WorkspaceMember &member,
    const QList<WorkspaceMember> &members)
{
    MemberRoleControl control;
    control.title = title(currentRole(member, members));
    control.accessibilityLabel = QStringLiteral("Role for ") + member.profile.displayName;
    // The rule reads the role the list holds, which may be newer than the row's copy.
    const QList<WorkspaceRole> options = WorkspacePermissionRules::roleOptions(
        viewerRole, currentRole(member, members), WorkspacePermissionRules::ownerCount(members));
    // One option is no choice, so with fewer than two the control keeps its default of a fixed
    // pill, with only the title and label set.
    if (viewerRole && canManageMembers(*viewerRole) && options.size() >= 2) {
        control.isPicker = true;
        control.options = options;
    }
    return control;
}

std::optional<WorkspaceRole> roleChangeRequest(
    const WorkspaceMember &member, const QList<WorkspaceMember> &members, WorkspaceRole chosen)
{
    // Compared with the list, not the row's copy: if the row still says member but the list says
    // admin, choosing admin asks for nothing and choosing member makes a request.
    if (chosen == currentRole(member, members))
        return std::nullopt;
    return chosen;
}

bool shouldRequestInviteToken(
    const std::optional<WorkspaceRole> &viewerRole, bool hasInviteToken, bool hasInviteTokenError)
{
    // An error counts even while a token is held: an owner with a token and an error asks again,
    // one with a token and no error does not.
    return viewerRole && canManageInvites(*viewerRole) && (!hasInviteToken || hasInviteTokenError);
}

} // namespace kavlo::WorkspaceAdministrationPresenter
