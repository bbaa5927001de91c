#pragma once
//! The administration sheet's member rows as a list model: one row a member, kept while the member
//! stays listed.

#include "KavloFeatures/Shared/ValueListModel.h"

#include <QVariantMap>

namespace kavlo {

// Each row is what the sheet draws of one member (an entry of AdministrationSheetModel's
// `memberRows`), read by the role `member`. Replaced as the list changes, a member's row changes in
// place, moves as the list sorts again (a role change reorders it) and goes only with the member: the
// sheet's delegate for a member, and the role picker holding the keys in it, stay the same object
// through a change of role, and a reader does not hear the picker built anew.
class MemberRowListModel final : public ValueListModel<QVariantMap> {
public:
    enum Roles {
        MemberRole = Qt::UserRole + 1,
    };

    using ValueListModel::ValueListModel;
    QHash<int, QByteArray> roleNames() const override { return { { MemberRole, "member" } }; }

protected:
    QUuid rowID(const QVariantMap &row) const override { return QUuid(row.value(QStringLiteral("id")).toString()); }
    QVariant value(const QVariantMap &row, int role) const override
    {
        return role == MemberRole ? QVariant(row) : QVariant();
    }
};

} // namespace kavlo
