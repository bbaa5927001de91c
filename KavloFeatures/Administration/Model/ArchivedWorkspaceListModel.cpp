/*
 * Gives views a workspace's id as text, its name and its slug under fixed role names. The name
 * also answers `Qt::DisplayRole`; a role outside these yields an invalid QVariant.
 */
#include "KavloFeatures/Administration/Model/ArchivedWorkspaceListModel.h"

#include "KavloCore/Foundation/Uuid.h"

namespace kavlo {

QHash<int, QByteArray> ArchivedWorkspaceListModel::roleNames() const
{
    return { { IDRole, "workspaceID" }, { NameRole, "name" }, { SlugRole, "slug" } };
}

QVariant ArchivedWorkspaceListModel::value(const Workspace &workspace, int role) const
{
    switch (role) {
    case IDRole:
        return uppercaseUUIDString(workspace.id());
    case Qt::DisplayRole:
    case NameRole:
        return workspace.name;
    case SlugRole:
        return workspace.slug;
    default:
        return {};
    }
}

} // namespace kavlo
