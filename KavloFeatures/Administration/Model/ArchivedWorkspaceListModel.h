/*
 * Fits workspaces into the shared value list: `rowID` supplies a row's identity and `value` its
 * data for a role. The roles start above `Qt::UserRole`, clear of the ones Qt reserves.
 */
#pragma once
//! The archived workspaces the signed-in user may restore.

#include "KavloCore/Domain/Workspace.h"
#include "KavloFeatures/Shared/ValueListModel.h"

namespace kavlo {

class ArchivedWorkspaceListModel final : public ValueListModel<Workspace> {
public:
    enum Roles {
        IDRole = Qt::UserRole + 1,
        NameRole,
        SlugRole,
    };

    using ValueListModel::ValueListModel;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QUuid rowID(const Workspace &workspace) const override { return workspace.id(); }
    QVariant value(const Workspace &workspace, int role) const override;
};

} // namespace kavlo
