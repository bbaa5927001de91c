#include "KavloFeatures/Tasks/View/TaskCalendarModel.h"

#include "KavloCore/Foundation/Uuid.h"

#include <algorithm>

namespace kavlo {

TaskCalendarModel::TaskCalendarModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void TaskCalendarModel::setTasks(
    const QList<Task> &tasks, const QList<Project> &projects, const QTimeZone &zone, const QLocale &locale)
{
    QList<Group> groups;
    for (const TaskDateGroup &group : TasksScreenPresenter::groupedDates(tasks, zone, locale)) {
        QVariantList rows;
        rows.reserve(group.value.size());
        for (const Task &task : group.value) {
            rows.append(QVariantMap {
                { QStringLiteral("taskId"), task.id().toString(QUuid::WithoutBraces) },
                { QStringLiteral("title"), task.title },
                { QStringLiteral("meta"),
                    TasksScreenPresenter::calendarRowMeta(TasksScreenPresenter::project(task, projects)) },
                { QStringLiteral("trailing"), TasksScreenPresenter::calendarRowTrailing(task, zone, locale) },
            });
        }
        groups.append({ group.key, rows });
    }

    const bool sameDays = groups.size() == m_groups.size()
        && std::equal(groups.cbegin(), groups.cend(), m_groups.cbegin(),
            [](const Group &a, const Group &b) { return a.key == b.key; });
    if (sameDays) {
        for (int row = 0; row < groups.size(); ++row) {
            if (groups.at(row).rows == m_groups.at(row).rows)
                continue;
            m_groups[row].rows = groups.at(row).rows;
            emit dataChanged(index(row), index(row), { rowsRole });
        }
        return;
    }
    beginResetModel();
    m_groups = std::move(groups);
    endResetModel();
}

QVariantMap TaskCalendarModel::placeOfTask(const QString &taskID) const
{
    const std::optional<QUuid> id = parseUUID(taskID);
    if (!id)
        return {};
    for (int group = 0; group < m_groups.size(); ++group) {
        const QVariantList &rows = m_groups.at(group).rows;
        for (int row = 0; row < rows.size(); ++row) {
            if (parseUUID(rows.at(row).toMap().value(QStringLiteral("taskId")).toString()) == id)
                return { { QStringLiteral("group"), group }, { QStringLiteral("row"), row } };
        }
    }
    return {};
}

int TaskCalendarModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_groups.size());
}

QVariant TaskCalendarModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Group &group = m_groups.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case keyRole:
        return group.key;
    case rowsRole:
        return group.rows;
    default:
        return {};
    }
}

QHash<int, QByteArray> TaskCalendarModel::roleNames() const
{
    return {
        { keyRole, "key" },
        { rowsRole, "rows" },
    };
}

} // namespace kavlo
