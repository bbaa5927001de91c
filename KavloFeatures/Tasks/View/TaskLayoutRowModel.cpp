#include "KavloFeatures/Tasks/View/TaskLayoutRowModel.h"

#include "KavloCore/Foundation/Uuid.h"

#include <QSet>

#include <algorithm>

namespace kavlo {

TaskLayoutRowModel::TaskLayoutRowModel(std::optional<TaskStatus> status, QObject *parent)
    : QAbstractListModel(parent)
    , m_status(status)
{
}

void TaskLayoutRowModel::setTasks(const QList<Task> &tasks)
{
    QList<Task> kept;
    kept.reserve(tasks.size());
    for (const Task &task : tasks) {
        if (!m_status || task.status == *m_status)
            kept.append(task);
    }

    // The common cases first: a first fill, and the same tasks in the same order with some edited.
    if (m_tasks.isEmpty() || kept.isEmpty()) {
        if (m_tasks.isEmpty() && kept.isEmpty())
            return;
        beginResetModel();
        m_tasks = std::move(kept);
        rebuildIndex();
        endResetModel();
        return;
    }
    const bool sameRows = kept.size() == m_tasks.size()
        && std::equal(kept.cbegin(), kept.cend(), m_tasks.cbegin(),
            [](const Task &a, const Task &b) { return a.id() == b.id(); });
    if (sameRows) {
        for (int row = 0; row < kept.size(); ++row) {
            if (kept.at(row) == m_tasks.at(row))
                continue;
            m_tasks[row] = kept.at(row);
            emit dataChanged(index(row), index(row));
        }
        return;
    }

    QSet<QUuid> keptIDs;
    keptIDs.reserve(kept.size());
    for (const Task &task : std::as_const(kept))
        keptIDs.insert(task.id());

    // Rows that stay must keep their order, and only a few rows may come or go; anything else (a
    // reordering, another workspace's list) is cheaper for the view as one reset.
    QList<QUuid> staying;
    qsizetype removed = 0;
    for (const Task &task : std::as_const(m_tasks)) {
        if (keptIDs.contains(task.id()))
            staying.append(task.id());
        else
            ++removed;
    }
    QList<QUuid> stayingInNewOrder;
    for (const Task &task : std::as_const(kept)) {
        if (m_rowByID.contains(task.id()))
            stayingInNewOrder.append(task.id());
    }
    const qsizetype inserted = kept.size() - stayingInNewOrder.size();
    constexpr qsizetype mostRowsMovedOneByOne = 32;
    if (staying != stayingInNewOrder || removed + inserted > mostRowsMovedOneByOne) {
        beginResetModel();
        m_tasks = std::move(kept);
        rebuildIndex();
        endResetModel();
        return;
    }

    // Removed from the end, so the rows before each one keep their numbers.
    for (int row = int(m_tasks.size()) - 1; row >= 0; --row) {
        if (keptIDs.contains(m_tasks.at(row).id()))
            continue;
        beginRemoveRows({}, row, row);
        m_tasks.removeAt(row);
        endRemoveRows();
    }
    // What is left is the staying rows in their new order: walk the new list, updating changed
    // rows in place and inserting the new ones where they belong.
    for (int row = 0; row < kept.size(); ++row) {
        if (row < m_tasks.size() && m_tasks.at(row).id() == kept.at(row).id()) {
            if (m_tasks.at(row) == kept.at(row))
                continue;
            m_tasks[row] = kept.at(row);
            emit dataChanged(index(row), index(row));
            continue;
        }
        beginInsertRows({}, row, row);
        m_tasks.insert(row, kept.at(row));
        endInsertRows();
    }
    if (removed + inserted > 0)
        rebuildIndex();
}

void TaskLayoutRowModel::rebuildIndex()
{
    m_rowByID.clear();
    m_rowByID.reserve(m_tasks.size());
    for (int row = 0; row < m_tasks.size(); ++row)
        m_rowByID.insert(m_tasks.at(row).id(), row);
}

void TaskLayoutRowModel::setPresentation(MembersByID membersByID, QTimeZone zone, QLocale locale)
{
    m_membersByID = std::move(membersByID);
    m_zone = std::move(zone);
    m_locale = std::move(locale);
    if (!m_tasks.isEmpty())
        emit dataChanged(
            index(0), index(int(m_tasks.size()) - 1), { dueTextRole, assigneeNameRole, spokenDescriptionRole });
}

int TaskLayoutRowModel::rowOf(const QUuid &id) const
{
    return m_rowByID.value(id, -1);
}

int TaskLayoutRowModel::rowOfTask(const QString &taskID) const
{
    const std::optional<QUuid> id = parseUUID(taskID);
    return id ? rowOf(*id) : -1;
}

int TaskLayoutRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_tasks.size());
}

QVariant TaskLayoutRowModel::data(const QModelIndex &index, int role) const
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
    case spokenDescriptionRole:
        return TasksScreenPresenter::cardDescription(title(task.status), title(task.priority),
            TasksScreenPresenter::assigneeName(task, m_membersByID),
            TasksScreenPresenter::dueText(task, m_zone, m_locale), task.attachmentCount, task.detail);
    default:
        return {};
    }
}

QHash<int, QByteArray> TaskLayoutRowModel::roleNames() const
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
        { spokenDescriptionRole, "spokenDescription" },
    };
}

} // namespace kavlo
