#pragma once
//! The dashboard's task lists and the unread notifications: filtered views over the models that
//! hold the rows, never copies of them.

#include <QByteArray>
#include <QSortFilterProxyModel>

namespace kavlo {

//! The open tasks (status not done), in the order of the task list.
class ActiveTasksModel final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};

//! The open tasks with a due date, earliest first; equal dates keep the task list's order.
class UpcomingTasksModel final : public QSortFilterProxyModel {
public:
    explicit UpcomingTasksModel(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};

//! The rows of a notification list whose role "isUnread" is true, in the list's order.
class UnreadNotificationsModel final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};

} // namespace kavlo
