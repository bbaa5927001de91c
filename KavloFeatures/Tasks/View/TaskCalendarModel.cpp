/*
 * Keeps one group per due day, each owning a row model of that day's tasks, and exposes the groups
 * as list entries. Each call to setTasks groups the tasks by day, then either rebuilds everything
 * or merges the new days into the shown ones, passing the tasks of a day that stays on to its
 * existing row model. Lookups and data() read the same group list.
 */
#include "KavloFeatures/Tasks/View/TaskCalendarModel.h"

#include "KavloCore/Foundation/Uuid.h"

namespace kavlo {

namespace {

// Days in calendar order, the undated tasks (an invalid day) after every day.
bool comesBefore(QDate a, QDate b)
{
    // An invalid QDate compares less than a valid one, so a plain comparison would put the undated
    // group first.
    if (a.isValid() != b.isValid())
        return a.isValid();
    return a < b;
}

} // namespace

TaskCalendarModel::TaskCalendarModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

TaskCalendarModel::~TaskCalendarModel() = default;

TaskCalendarModel::Group TaskCalendarModel::makeGroup(const TaskDateGroup &day, const QList<Project> &projects)
{
    Group group;
    group.day = day.day;
    group.key = day.key;
    // No status means the row model keeps every task of the day. Presentation and projects are set
    // while it is still empty, so they announce no row changes.
    group.rows = new TaskLayoutRowModel(std::nullopt, this);
    group.rows->setPresentation({}, m_zone, m_locale);
    group.rows->setProjects(projects);
    group.rows->setTasks(day.value);
    return group;
}

void TaskCalendarModel::release(Group &group)
{
    // A view may still hold the rows while it takes the group's entry down.
    if (group.rows)
        group.rows->deleteLater();
    group.rows = nullptr;
}

void TaskCalendarModel::setTasks(
    const QList<Task> &tasks, const QList<Project> &projects, const QTimeZone &zone, const QLocale &locale)
{
    const QList<TaskDateGroup> days = TasksScreenPresenter::groupedDates(tasks, zone, locale);

    // The flag makes the first call take this path even when the zone and locale equal the
    // defaults.
    if (!m_hasPresentation || zone != m_zone || locale != m_locale) {
        // Every date reads anew.
        beginResetModel();
        // Clearing the list drops only pointers; without this the old row models would live on as
        // children until the model itself goes.
        for (Group &group : m_groups)
            release(group);
        m_groups.clear();
        // Set before the groups are made, because makeGroup reads both.
        m_zone = zone;
        m_locale = locale;
        m_hasPresentation = true;
        for (const TaskDateGroup &day : days)
            m_groups.append(makeGroup(day, projects));
        endResetModel();
        return;
    }

    // Both lists run in day order: one walk pairs the days that stay, and takes out and puts in the
    // others where they stand.
    qsizetype row = 0;
    // With days 3, 5 and 9 shown and 5 and 7 coming in, 3 is removed, 5 is updated in place, 7 is
    // inserted before 9, and 9 is left for the removal after the loop.
    for (const TaskDateGroup &day : days) {
        while (row < m_groups.size() && comesBefore(m_groups.at(row).day, day.day)) {
            beginRemoveRows({}, int(row), int(row));
            release(m_groups[row]);
            m_groups.removeAt(row);
            endRemoveRows();
        }
        // Two invalid days compare equal, so the undated group is also kept and updated in place.
        if (row < m_groups.size() && m_groups.at(row).day == day.day) {
            m_groups.at(row).rows->setProjects(projects);
            m_groups.at(row).rows->setTasks(day.value);
        } else {
            beginInsertRows({}, int(row), int(row));
            m_groups.insert(row, makeGroup(day, projects));
            endInsertRows();
        }
        ++row;
    }
    if (row < m_groups.size()) {
        beginRemoveRows({}, int(row), int(m_groups.size() - 1));
        for (qsizetype gone = row; gone < m_groups.size(); ++gone)
            release(m_groups[gone]);
        m_groups.remove(row, m_groups.size() - row);
        endRemoveRows();
    }
}

QVariantMap TaskCalendarModel::placeOfTask(const QString &taskID) const
{
    const std::optional<QUuid> id = parseUUID(taskID);
    if (!id)
        return {};
    for (int group = 0; group < m_groups.size(); ++group) {
        // Each group answers from its own index by id, with -1 for a task it does not hold, so the
        // cost grows with the number of days.
        const int row = m_groups.at(group).rows->rowOf(*id);
        if (row >= 0)
            return { { QStringLiteral("group"), group }, { QStringLiteral("row"), row } };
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
        return QVariant::fromValue(static_cast<QObject *>(group.rows));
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
