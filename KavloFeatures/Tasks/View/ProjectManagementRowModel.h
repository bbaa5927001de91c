#pragma once
//! The project management card's rows as a list model: each project with its task count and whether
//! it is the one being edited.

#include "KavloFeatures/Shared/ValueListModel.h"
#include "KavloFeatures/Tasks/View/ProjectRowsPresenter.h"

namespace kavlo {

// A change of the projects, the tasks or the editor changes only the rows it touches, in place, so a
// row's delegate, and the keys it holds, outlive a rename, a new count or the row being chosen.
class ProjectManagementRowModel final : public ValueListModel<ProjectListRow> {
public:
    enum Roles {
        IDRole = Qt::UserRole + 1,
        NameRole,
        SummaryRole,
        IsSelectedRole,
        TaskCountTextRole,
    };

    using ValueListModel::ValueListModel;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QUuid rowID(const ProjectListRow &row) const override { return row.projectID; }
    QVariant value(const ProjectListRow &row, int role) const override;
};

} // namespace kavlo
