/*
 * Three proxies decide row by row, through the roles of their source model, what the dashboard
 * lists show. The two task views share one test for open tasks, and the upcoming view adds a due
 * date condition and its own sort.
 */
#include "KavloFeatures/Dashboard/Model/DashboardTaskViews.h"

#include "KavloFeatures/Tasks/Model/TaskListModel.h"

namespace kavlo {

namespace {

bool isOpen(const QAbstractItemModel *source, int row, const QModelIndex &parent)
{
    return !source->index(row, 0, parent).data(TaskListModel::IsDoneRole).toBool();
}

} // namespace

bool ActiveTasksModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    return isOpen(sourceModel(), sourceRow, sourceParent);
}

UpcomingTasksModel::UpcomingTasksModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // Dynamic sorting takes effect only once `sort` has named a column, so both calls are needed
    // for rows to stay ordered as the source changes.
    setDynamicSortFilter(true);
    setSortRole(TaskListModel::DueDateRole);
    sort(0, Qt::AscendingOrder);
}

bool UpcomingTasksModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // Rows without a due date must go here: `lessThan` would read an invalid value as 0.
    return isOpen(sourceModel(), sourceRow, sourceParent)
        && sourceModel()->index(sourceRow, 0, sourceParent).data(TaskListModel::DueDateRole).isValid();
}

bool UpcomingTasksModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // The proxy sorts stably, so equal due dates keep the order of the task list.
    return left.data(TaskListModel::DueDateRole).toLongLong() < right.data(TaskListModel::DueDateRole).toLongLong();
}

bool UnreadNotificationsModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // The role is found by name, so the source may give it any number; a source without it shows
    // no rows.
    const int role = sourceModel()->roleNames().key(QByteArrayLiteral("isUnread"), -1);
    return role >= 0 && sourceModel()->index(sourceRow, 0, sourceParent).data(role).toBool();
}

} // namespace kavlo
