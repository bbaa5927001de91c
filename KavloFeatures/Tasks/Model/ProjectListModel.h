/*
 * Declares a list model that adapts Project to ValueListModel by supplying each row's identity,
 * role names and values.
 */
#pragma once
//! The open workspace's projects in presentation order.

#include "KavloCore/Domain/Project.h"
#include "KavloFeatures/Shared/ValueListModel.h"

namespace kavlo {

class ProjectListModel final : public ValueListModel<Project> {
public:
    enum Roles {
        // Starts above Qt::UserRole so these numbers cannot collide with Qt's built-in roles.
        IDRole = Qt::UserRole + 1,
        NameRole,
        SummaryRole,
        PaletteKeyRole,
    };

    using ValueListModel::ValueListModel;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QUuid rowID(const Project &project) const override { return project.id(); }
    QVariant value(const Project &project, int role) const override;
};

} // namespace kavlo
