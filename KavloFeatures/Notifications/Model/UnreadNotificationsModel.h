#pragma once
//! The unread notifications: a filtered view over the list model that holds the rows, never a copy.

#include <QByteArray>
#include <QSortFilterProxyModel>

namespace kavlo {

//! The rows of a notification list whose role "isUnread" is true, in the list's order.
class UnreadNotificationsModel final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setSourceModel(QAbstractItemModel *source) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    // The source's "isUnread" role, looked up once per source rather than for every row filtered.
    int m_unreadRole = -1;
};

} // namespace kavlo
