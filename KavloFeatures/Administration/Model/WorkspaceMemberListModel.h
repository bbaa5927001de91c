#pragma once
//! The members the administration sheet lists, with their roles.

#include "KavloCore/Domain/WorkspaceMember.h"
#include "KavloFeatures/Shared/ValueListModel.h"

namespace kavlo {

class WorkspaceMemberListModel final : public ValueListModel<WorkspaceMember> {
public:
    enum Roles {
        IDRole = Qt::UserRole + 1,
        DisplayNameRole,
        HandleRole,
        EmailRole,
        RoleTitleRole,
        AvatarSymbolRole,
        WorkspaceRoleRole, // the raw value: "owner", "admin" or "member"
    };

    using ValueListModel::ValueListModel;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QUuid rowID(const WorkspaceMember &member) const override { return member.id(); }
    QVariant value(const WorkspaceMember &member, int role) const override;
};

} // namespace kavlo
