#include "KavloFeatures/Notifications/Model/UnreadNotificationsModel.h"

namespace kavlo {

bool UnreadNotificationsModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const int role = sourceModel()->roleNames().key(QByteArrayLiteral("isUnread"), -1);
    return role >= 0 && sourceModel()->index(sourceRow, 0, sourceParent).data(role).toBool();
}

} // namespace kavlo
