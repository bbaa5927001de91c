#include "KavloFeatures/Tasks/View/TaskLayoutRowModel.h"

#include "KavloCore/Foundation/Uuid.h"

namespace kavlo {

namespace {

// More separate runs of rows coming or going than this is another list rather than an edit of this
// one (another workspace's, a reload after a long absence): one reset is cheaper for the view than
// that many row edits, each of which moves every row after it.
constexpr qsizetype mostRunsChangedOneByOne = 32;
// More rows out of place than this is told as one reordering of the rows, which keeps every
// delegate: each move on its own would shift every row after it.
constexpr qsizetype mostTasksMovedOneByOne = 32;

} // namespace

TaskLayoutRowModel::TaskLayoutRowModel(std::optional<TaskStatus> status, QObject *parent)
    : ValueListModel(parent)
    , m_status(status)
{
    // The index by id follows the rows: connected first, it is marked out of date before any view
    // hears of a change and asks for a row.
    const auto stale = [this] { m_indexIsStale = true; };
    connect(this, &QAbstractItemModel::rowsInserted, this, stale);
    connect(this, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(this, &QAbstractItemModel::rowsMoved, this, stale);
    connect(this, &QAbstractItemModel::layoutChanged, this, stale);
    connect(this, &QAbstractItemModel::modelReset, this, stale);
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
    if (kept.isSharedWith(values()) || (kept.isEmpty() && values().isEmpty()))
        return;
    replaceAll(std::move(kept));
}

bool TaskLayoutRowModel::resetsFor(const ListChange &change) const
{
    // A first fill, an emptied list, and one with nothing in common with this one.
    if (change.before == 0 || change.after == 0 || change.kept == 0)
        return true;
    return change.runs > mostRunsChangedOneByOne;
}

qsizetype TaskLayoutRowModel::mostRowsMovedOneByOne() const
{
    return mostTasksMovedOneByOne;
}

std::optional<QList<int>> TaskLayoutRowModel::changedRoles(const Task &shown, const Task &next) const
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
    if (roles.isEmpty())
        return std::nullopt;
    return roles;
}

void TaskLayoutRowModel::rebuildIndex() const
{
    m_indexIsStale = false;
    const QList<Task> &tasks = values();
    m_rowByID.clear();
    m_rowByID.reserve(tasks.size());
    for (int row = 0; row < tasks.size(); ++row)
        m_rowByID.insert(tasks.at(row).id(), row);
}

void TaskLayoutRowModel::setPresentation(MembersByID membersByID, QTimeZone zone, QLocale locale)
{
    // The same members, zone and locale change no text: nothing to redraw.
    if (membersByID.isSharedWith(m_membersByID) && zone == m_zone && locale == m_locale)
        return;
    m_membersByID = std::move(membersByID);
    m_zone = std::move(zone);
    m_locale = std::move(locale);
    if (size() > 0)
        emit dataChanged(
            index(0), index(int(size()) - 1), { dueTextRole, assigneeNameRole, spokenDescriptionRole, trailingRole });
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
    const QList<Task> &tasks = values();
    for (int row = 0; row < tasks.size(); ++row) {
        const QUuid &project = tasks.at(row).projectID;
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
    if (m_indexIsStale)
        rebuildIndex();
    return m_rowByID.value(id, -1);
}

int TaskLayoutRowModel::rowOfTask(const QString &taskID) const
{
    const std::optional<QUuid> id = parseUUID(taskID);
    return id ? rowOf(*id) : -1;
}

QVariant TaskLayoutRowModel::value(const Task &task, int role) const
{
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
