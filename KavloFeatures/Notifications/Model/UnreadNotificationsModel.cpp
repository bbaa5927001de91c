#include "KavloFeatures/Notifications/Model/UnreadNotificationsModel.h"

namespace kavlo {

void UnreadNotificationsModel::setSourceModel(QAbstractItemModel *source)
{
    // Known before the base class filters the new source's rows.
    m_unreadRole = source ? source->roleNames().key(QByteArrayLiteral("isUnread"), -1) : -1;
    QSortFilterProxyModel::setSourceModel(source);
}

bool UnreadNotificationsModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    return m_unreadRole >= 0 && sourceModel()->index(sourceRow, 0, sourceParent).data(m_unreadRole).toBool();
}

} // namespace kavlo
