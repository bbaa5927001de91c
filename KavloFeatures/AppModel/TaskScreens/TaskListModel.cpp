/*
 * Feeds a list view with tasks, optionally narrowed to one status. setTasks filters the incoming
 * list, then either patches the changed rows in place or resets the whole model. data answers each
 * role from the kept tasks, together with the members, zone and locale last given to
 * setPresentation. The row lookup by ID is rebuilt only on a reset, because patching leaves the ID
 * in each row as it was.
 */
#include "KavloFeatures/AppModel/TaskScreens/TaskListModel.h"

#include <algorithm>

namespace kavlo {

TaskListModel::TaskListModel(std::optional<TaskStatus> status, QObject *parent)
    : QAbstractListModel(parent)
    , m_status(status)
{
}

void TaskListModel::setTasks(const QList<Task> &tasks)
{
    QList<Task> kept;
    kept.reserve(tasks.size());
    for (const Task &task : tasks) {
        if (!m_status || task.status == *m_status)
            kept.append(task);
    }

    // The same IDs in the same order allow patching, which spares the view a reset and so keeps
    // its selection. Rows A, B against B, A count as different and go through the reset.
    const bool sameRows = kept.size() == m_tasks.size()
        && std::equal(kept.cbegin(), kept.cend(), m_tasks.cbegin(),
            [](const Task &a, const Task &b) { return a.id() == b.id(); });
    if (sameRows) {
        for (int row = 0; row < kept.size(); ++row) {
            if (kept.at(row) == m_tasks.at(row))
                continue;
            m_tasks[row] = kept.at(row);
            const QModelIndex changed = index(row);
            emit dataChanged(changed, changed);
        }
        return;
    }

    beginResetModel();
    m_tasks = std::move(kept);
    m_rowByID.clear();
    m_rowByID.reserve(m_tasks.size());
    for (int row = 0; row < m_tasks.size(); ++row)
        m_rowByID.insert(m_tasks.at(row).id(), row);
    endResetModel();
}

void TaskListModel::setPresentation(MembersByID membersByID, QTimeZone zone, QLocale locale)
{
    m_membersByID = std::move(membersByID);
    m_zone = std::move(zone);
    m_locale = std::move(locale);
    // An empty model has no first or last index to report. Only the two roles computed from these
    // values are named.
    if (!m_tasks.isEmpty())
        emit dataChanged(index(0), index(int(m_tasks.size()) - 1), { dueTextRole, assigneeNameRole });
}

int TaskListModel::rowOf(const QUuid &id) const
{
    // A task dropped by the status filter gives -1, just like an unknown ID.
    return m_rowByID.value(id, -1);
}

int TaskListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row of this flat list, and rows have no children.
    return parent.isValid() ? 0 : int(m_tasks.size());
}

QVariant TaskListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Task &task = m_tasks.at(index.row());
    switch (role) {
    case idRole:
        return task.id().toString(QUuid::WithoutBraces);
    case Qt::DisplayRole:
    case titleRole:
        return task.title;
    case detailRole:
        return task.detail;
    case statusTitleRole:
        return title(task.status);
    case priorityTitleRole:
        return title(task.priority);
    case attachmentCountRole:
        return task.attachmentCount;
    case dueTextRole:
        if (const auto text = TasksScreenPresenter::dueText(task, m_zone, m_locale))
            return *text;
        return {};
    case assigneeNameRole:
        return TasksScreenPresenter::assigneeName(task, m_membersByID);
    default:
        return {};
    }
}

QHash<int, QByteArray> TaskListModel::roleNames() const
{
    return {
        { idRole, "taskId" },
        { titleRole, "title" },
        { detailRole, "detail" },
        { statusTitleRole, "statusTitle" },
        { priorityTitleRole, "priorityTitle" },
        { attachmentCountRole, "attachmentCount" },
        { dueTextRole, "dueText" },
        { assigneeNameRole, "assigneeName" },
    };
}

} // namespace kavlo
