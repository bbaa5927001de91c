/*
 * Exposes the fields of a workspace member to item views under named roles. The role table and the
 * value lookup cover the same roles, so a role added to one needs its counterpart in the other.
 */
#include "KavloFeatures/Administration/Model/WorkspaceMemberListModel.h"

#include "KavloCore/Foundation/Uuid.h"

namespace kavlo {

QHash<int, QByteArray> WorkspaceMemberListModel::roleNames() const
{
    return {
        { IDRole, "memberID" },
        { DisplayNameRole, "displayName" },
        { HandleRole, "handle" },
        { EmailRole, "email" },
        { RoleTitleRole, "roleTitle" },
        { AvatarSymbolRole, "avatarSymbol" },
        { WorkspaceRoleRole, "workspaceRole" },
    };
}

QVariant WorkspaceMemberListModel::value(const WorkspaceMember &member, int role) const
{
    switch (role) {
    case IDRole:
        return uppercaseUUIDString(member.id());
    // Shares the display name, so a view that asks only for Qt's standard role still shows text.
    case Qt::DisplayRole:
    case DisplayNameRole:
        return member.profile.displayName;
    case HandleRole:
        return member.profile.handle;
    case EmailRole:
        return member.profile.email;
    case RoleTitleRole:
        return member.profile.roleTitle;
    case AvatarSymbolRole:
        return member.profile.avatarSymbol;
    case WorkspaceRoleRole:
        return toRawValue(member.role);
    // An invalid QVariant is Qt's sign for "no data".
    default:
        return {};
    }
}

} // namespace kavlo
