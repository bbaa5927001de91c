/*
 * Supplies the names and values through which views read a project's fields.
 */
#include "KavloFeatures/Tasks/Model/ProjectListModel.h"

#include "KavloCore/Foundation/Uuid.h"

namespace kavlo {

QHash<int, QByteArray> ProjectListModel::roleNames() const
{
    return { { IDRole, "projectID" }, { NameRole, "name" }, { SummaryRole, "summary" },
        { PaletteKeyRole, "paletteKey" } };
}

QVariant ProjectListModel::value(const Project &project, int role) const
{
    switch (role) {
    case IDRole:
        return uppercaseUUIDString(project.id());
    // Views that ask only for the display role get the name too.
    case Qt::DisplayRole:
    case NameRole:
        return project.name;
    case SummaryRole:
        return project.summary;
    case PaletteKeyRole:
        return project.paletteKey;
    // An unknown role yields an invalid QVariant.
    default:
        return {};
    }
}

} // namespace kavlo
