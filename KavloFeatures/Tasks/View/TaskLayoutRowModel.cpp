#include "KavloFeatures/Tasks/View/TaskLayoutRowModel.h"

#include "KavloCore/Foundation/Uuid.h"

#include <QSet>

#include <algorithm>
#include <numeric>
#include <set>

namespace kavlo {

namespace {

// More separate runs of rows coming or going than this is another list rather than an edit of this
// one (another workspace's, a reload after a long absence): one reset is cheaper for the view than
// that many row edits, each of which moves every row after it.
constexpr qsizetype mostRunsChangedOneByOne = 32;
// More rows out of place than this is told as one reordering of the rows, which keeps every
// delegate: each move on its own would shift every row after it.
constexpr qsizetype mostRowsMovedOneByOne = 32;

// Positions in `ranks` of a longest run of increasing values: the rows that keep their order.
QList<bool> longestIncreasingRun(const QList<qsizetype> &ranks)
{
    // Patience sorting: `tails[k]` is the position of the smallest last value of a run of k + 1.
    QList<qsizetype> tails;
    QList<qsizetype> before(ranks.size(), -1);
    for (qsizetype i = 0; i < ranks.size(); ++i) {
        const auto place = std::lower_bound(tails.begin(), tails.end(), ranks.at(i),
            [&](qsizetype position, qsizetype rank) { return ranks.at(position) < rank; });
        if (place != tails.begin())
            before[i] = *(place - 1);
        if (place == tails.end())
            tails.append(i);
        else
            *place = i;
    }
    QList<bool> kept(ranks.size(), false);
    for (qsizetype i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = before.at(i))
        kept[i] = true;
    return kept;
}

} // namespace

TaskLayoutRowModel::TaskLayoutRowModel(std::optional<TaskStatus> status, QObject *parent)
    : QAbstractListModel(parent)
    , m_status(status)
{
}

void TaskLayoutRowModel::setTasks(const QList<Task> &tasks)
{
    QList<Task> kept;
    if (!m_status) {
        kept = tasks; // the whole list, shared with the caller's until either changes
    } else {
        for (const Task &task : tasks) {
            if (task.status == *m_status)
                kept.append(task);
        }
    }
    if (kept.isSharedWith(m_tasks))
        return;

    // A first fill, and an emptied list.
    if (m_tasks.isEmpty() || kept.isEmpty()) {
        if (m_tasks.isEmpty() && kept.isEmpty())
            return;
        replaceAll(std::move(kept));
        return;
    }

    // The common case: the same tasks in the same order, some of them edited.
    const bool sameRows = kept.size() == m_tasks.size()
        && std::equal(kept.cbegin(), kept.cend(), m_tasks.cbegin(),
            [](const Task &a, const Task &b) { return a.id() == b.id(); });
    if (sameRows) {
        QList<std::pair<int, QList<int>>> changed;
        for (int row = 0; row < kept.size(); ++row) {
            QList<int> roles = changedRoles(m_tasks.at(row), kept.at(row));
            if (!roles.isEmpty())
                changed.append({ row, std::move(roles) });
        }
        m_tasks = std::move(kept);
        for (const auto &[row, roles] : std::as_const(changed))
            emit dataChanged(index(row), index(row), roles);
        return;
    }

    QHash<QUuid, qsizetype> next;
    next.reserve(kept.size());
    for (qsizetype row = 0; row < kept.size(); ++row)
        next.insert(kept.at(row).id(), row);

    // Rows that go and rows that come, each in runs of neighbours.
    qsizetype runs = 0;
    qsizetype arriving = 0;
    for (qsizetype row = 0; row < m_tasks.size(); ++row) {
        if (!next.contains(m_tasks.at(row).id()) && (row == 0 || next.contains(m_tasks.at(row - 1).id())))
            ++runs;
    }
    for (qsizetype row = 0; row < kept.size(); ++row) {
        if (m_rowByID.contains(kept.at(row).id()))
            continue;
        ++arriving;
        if (row == 0 || m_rowByID.contains(kept.at(row - 1).id()))
            ++runs;
    }
    if (runs > mostRunsChangedOneByOne || arriving == kept.size()) {
        replaceAll(std::move(kept));
        return;
    }

    removeRowsNotIn(next);
    moveRowsInto(next);
    insertRowsOf(kept);
    // Every row now holds the task of the same row of the new list: what changed is redrawn.
    for (int row = 0; row < kept.size(); ++row) {
        const QList<int> roles = changedRoles(m_tasks.at(row), kept.at(row));
        m_tasks[row] = kept.at(row);
        if (!roles.isEmpty())
            emit dataChanged(index(row), index(row), roles);
    }
    m_tasks = std::move(kept);
    rebuildIndex();
}

void TaskLayoutRowModel::replaceAll(QList<Task> tasks)
{
    beginResetModel();
    m_tasks = std::move(tasks);
    rebuildIndex();
    endResetModel();
}

void TaskLayoutRowModel::removeRowsNotIn(const QHash<QUuid, qsizetype> &next)
{
    // From the end, so the rows before each run keep their numbers.
    for (qsizetype last = m_tasks.size() - 1; last >= 0; --last) {
        if (next.contains(m_tasks.at(last).id()))
            continue;
        qsizetype first = last;
        while (first > 0 && !next.contains(m_tasks.at(first - 1).id()))
            --first;
        beginRemoveRows({}, int(first), int(last));
        m_tasks.remove(first, last - first + 1);
        endRemoveRows();
        last = first;
    }
}

void TaskLayoutRowModel::moveRowsInto(const QHash<QUuid, qsizetype> &next)
{
    // The rows left are the staying ones in their old order; each one's rank is its place in the new
    // list. The longest run of them already in order stays put, and only the others move.
    QList<qsizetype> ranks;
    ranks.reserve(m_tasks.size());
    for (const Task &task : std::as_const(m_tasks))
        ranks.append(next.value(task.id()));
    const QList<bool> inPlace = longestIncreasingRun(ranks);
    QList<qsizetype> moving;
    for (qsizetype i = 0; i < ranks.size(); ++i) {
        if (!inPlace.at(i))
            moving.append(ranks.at(i));
    }
    if (moving.isEmpty())
        return;

    if (moving.size() > mostRowsMovedOneByOne) {
        // One reordering: the delegates stay, each showing its row's new task.
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        QList<qsizetype> order(m_tasks.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return ranks.at(a) < ranks.at(b); });
        QList<Task> sorted;
        sorted.reserve(m_tasks.size());
        QList<int> newRowOf(m_tasks.size());
        for (qsizetype row = 0; row < order.size(); ++row) {
            sorted.append(m_tasks.at(order.at(row)));
            newRowOf[order.at(row)] = int(row);
        }
        m_tasks = std::move(sorted);
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex &old : before)
            after.append(index(newRowOf.at(old.row())));
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        return;
    }

    // Each moving row, in the new order, goes right after the row ranked just before it among those
    // already in place.
    std::sort(moving.begin(), moving.end());
    std::set<qsizetype> placed;
    for (qsizetype i = 0; i < ranks.size(); ++i) {
        if (inPlace.at(i))
            placed.insert(ranks.at(i));
    }
    for (const qsizetype rank : std::as_const(moving)) {
        const qsizetype from = ranks.indexOf(rank);
        const auto after = placed.lower_bound(rank);
        qsizetype to = 0;
        if (after != placed.begin()) {
            const qsizetype predecessor = ranks.indexOf(*std::prev(after));
            to = from > predecessor ? predecessor + 1 : predecessor;
        }
        if (from != to) {
            // Qt names the destination as the row before which the moved row lands, in the old numbering.
            beginMoveRows({}, int(from), int(from), {}, int(to > from ? to + 1 : to));
            m_tasks.move(from, to);
            ranks.move(from, to);
            endMoveRows();
        }
        placed.insert(rank);
    }
}

void TaskLayoutRowModel::insertRowsOf(const QList<Task> &kept)
{
    // What is left is the staying rows in their new order: the new ones go where they belong, a run
    // of neighbours at a time.
    for (qsizetype row = 0; row < kept.size(); ++row) {
        if (m_rowByID.contains(kept.at(row).id()))
            continue;
        qsizetype end = row + 1;
        while (end < kept.size() && !m_rowByID.contains(kept.at(end).id()))
            ++end;
        beginInsertRows({}, int(row), int(end - 1));
        m_tasks.insert(row, end - row, kept.at(row)); // room for the run, then its tasks
        for (qsizetype i = row; i < end; ++i)
            m_tasks[i] = kept.at(i);
        endInsertRows();
        row = end - 1;
    }
}

QList<int> TaskLayoutRowModel::changedRoles(const Task &shown, const Task &next) const
{
    // What a row shows of its task, field by field; a change elsewhere (its subtasks, its update
    // time, its source) redraws nothing.
    // Texts copied from the same task share their characters: most rows compare in no time.
    const auto differs = [](const QString &a, const QString &b) { return !a.isSharedWith(b) && a != b; };
    QList<int> roles;
    const auto add = [&roles](std::initializer_list<int> more) {
        for (const int role : more) {
            if (!roles.contains(role))
                roles.append(role);
        }
    };
    if (differs(shown.title, next.title))
        add({ Qt::DisplayRole, titleRole });
    if (differs(shown.detail, next.detail))
        add({ detailRole, spokenDescriptionRole });
    if (shown.status != next.status)
        add({ statusTitleRole, spokenDescriptionRole });
    if (shown.priority != next.priority)
        add({ priorityTitleRole, spokenDescriptionRole });
    if (shown.attachmentCount != next.attachmentCount)
        add({ attachmentCountRole, spokenDescriptionRole });
    if (shown.dueDate != next.dueDate
        && TasksScreenPresenter::dueText(shown, m_zone, m_locale)
            != TasksScreenPresenter::dueText(next, m_zone, m_locale))
        add({ dueTextRole, spokenDescriptionRole, trailingRole });
    if (shown.projectID != next.projectID && metaOf(shown) != metaOf(next))
        add({ metaRole });
    if (shown.assigneeID != next.assigneeID
        && TasksScreenPresenter::assigneeName(shown, m_membersByID)
            != TasksScreenPresenter::assigneeName(next, m_membersByID))
        add({ assigneeNameRole, spokenDescriptionRole });
    return roles;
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
    // The same members, zone and locale change no text: nothing to redraw.
    if (membersByID.isSharedWith(m_membersByID) && zone == m_zone && locale == m_locale)
        return;
    m_membersByID = std::move(membersByID);
    m_zone = std::move(zone);
    m_locale = std::move(locale);
    if (!m_tasks.isEmpty())
        emit dataChanged(index(0), index(int(m_tasks.size()) - 1),
            { dueTextRole, assigneeNameRole, spokenDescriptionRole, trailingRole });
}

void TaskLayoutRowModel::setProjects(const QList<Project> &projects)
{
    if (projects.isSharedWith(m_projects))
        return;
    QHash<QUuid, QString> names;
    names.reserve(projects.size());
    for (const Project &project : projects) {
        if (!names.contains(project.id())) // the first of an id, as a lookup in the list finds it
            names.insert(project.id(), project.name);
    }
    m_projects = projects;
    if (names == m_projectNames)
        return;
    const QString unknown = TasksScreenPresenter::calendarRowMeta(std::nullopt);
    QList<int> changed;
    for (int row = 0; row < m_tasks.size(); ++row) {
        const QUuid &project = m_tasks.at(row).projectID;
        if (names.value(project, unknown) != m_projectNames.value(project, unknown))
            changed.append(row);
    }
    m_projectNames = std::move(names);
    for (const int row : std::as_const(changed))
        emit dataChanged(index(row), index(row), { metaRole });
}

QString TaskLayoutRowModel::metaOf(const Task &task) const
{
    const auto name = m_projectNames.constFind(task.projectID);
    return name != m_projectNames.cend() ? *name : TasksScreenPresenter::calendarRowMeta(std::nullopt);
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
    case metaRole:
        return metaOf(task);
    case trailingRole:
        return TasksScreenPresenter::calendarRowTrailing(task, m_zone, m_locale);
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
        { metaRole, "meta" },
        { trailingRole, "trailing" },
    };
}

} // namespace kavlo
