/*
 * Turns a project row into the values QML reads by role name, so a role added to the name table
 * needs its own case in value() as well.
 */
#include "KavloFeatures/Tasks/View/ProjectManagementRowModel.h"

namespace kavlo {

QHash<int, QByteArray> ProjectManagementRowModel::roleNames() const
{
    return { { IDRole, "projectID" }, { NameRole, "name" }, { SummaryRole, "summary" },
        { IsSelectedRole, "isSelected" }, { TaskCountTextRole, "taskCountText" } };
}

QVariant ProjectManagementRowModel::value(const ProjectListRow &row, int role) const
{
    switch (role) {
    case IDRole:
        // The form the card hands back to `beginEditingProject`.
        return row.projectID.toString(QUuid::WithoutBraces);
    case Qt::DisplayRole:
    case NameRole:
        return row.name;
    case SummaryRole:
        return row.summary;
    case IsSelectedRole:
        return row.isSelected;
    // The numeric taskCount has no role of its own; views get only the finished text.
    case TaskCountTextRole:
        return row.taskCountText;
    default:
        return {};
    }
}

} // namespace kavlo
