/*
 * Holds the task rows and keeps them sorted with as few row changes as it can. install() takes a
 * list in the order given and clears the m_inPresentationOrder flag; the first upsert(), remove()
 * or sortForPresentation() after that sorts everything and sets it. From then on upsert() only
 * looks for the one row's place, which is correct only while the flag tells the truth.
 */
#include "KavloFeatures/Tasks/Model/TaskListModel.h"

#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/Supabase/Support/SupabaseOrderings.h"

namespace kavlo {

namespace {

// Lists the ids in row order, leaving out one row. A skipped index of -1 matches no row, so the
// full list comes back.
QList<QUuid> idsWithout(const QList<Task> &tasks, qsizetype skipped)
{
    QList<QUuid> ids;
    ids.reserve(tasks.size());
    for (qsizetype row = 0; row < tasks.size(); ++row) {
        if (row != skipped)
            ids.append(tasks.at(row).id());
    }
    return ids;
}

} // namespace

QHash<int, QByteArray> TaskListModel::roleNames() const
{
    return {
        { IDRole, "taskID" },
        { TitleRole, "title" },
        { DetailRole, "detail" },
        { StatusRole, "status" },
        { StatusTitleRole, "statusTitle" },
        { StatusSymbolRole, "statusSymbol" },
        { PriorityRole, "priority" },
        { ProjectIDRole, "projectID" },
        { AssigneeIDRole, "assigneeID" },
        { DueDateRole, "dueDate" },
        { AttachmentCountRole, "attachmentCount" },
        { SubtaskCountRole, "subtaskCount" },
        { CompletedSubtaskCountRole, "completedSubtaskCount" },
        { IsDoneRole, "isDone" },
    };
}

QVariant TaskListModel::value(const Task &task, int role) const
{
    switch (role) {
    case IDRole:
        return uppercaseUUIDString(task.id());
    case Qt::DisplayRole:
    case TitleRole:
        return task.title;
    case DetailRole:
        return task.detail;
    case StatusRole:
        return toRawValue(task.status);
    case StatusTitleRole:
        return title(task.status);
    case StatusSymbolRole:
        return symbol(task.status);
    case PriorityRole:
        return toRawValue(task.priority);
    case ProjectIDRole:
        return uppercaseUUIDString(task.projectID);
    case AssigneeIDRole:
        // Without an assignee the role holds an invalid QVariant instead of an empty string.
        return task.assigneeID ? QVariant(uppercaseUUIDString(*task.assigneeID)) : QVariant();
    case DueDateRole:
        return task.dueDate ? QVariant(qlonglong(task.dueDate->microsecondsSinceEpoch())) : QVariant();
    case AttachmentCountRole:
        return qlonglong(task.attachmentCount);
    case SubtaskCountRole:
        return int(task.subtasks.size());
    case CompletedSubtaskCountRole:
        // Counted anew on each read, so it cannot drift from the subtasks.
        return int(std::count_if(
            task.subtasks.cbegin(), task.subtasks.cend(), [](const TaskSubtask &subtask) { return subtask.isDone; }));
    case IsDoneRole:
        return task.status == TaskStatus::done;
    default:
        return {};
    }
}

void TaskListModel::install(QList<Task> tasks)
{
    // The flag is cleared because the new rows come unsorted; left set, upsert() would search for
    // a place in a list that has no such order.
    m_inPresentationOrder = false;
    resetValues(std::move(tasks));
}

void TaskListModel::upsert(const Task &task)
{
    const qsizetype current = indexOfID(task.id());
    if (m_inPresentationOrder) {
        // The others stay in order: the task's row is found by its place among them.
        const qsizetype target = sortedTaskRow(values(), task, current);
        if (current < 0) {
            insertRowAt(target, task);
            return;
        }
        // The move comes first, so that target is already the task's own row when setRow() writes
        // the new values there.
        moveRow(current, target);
        setRow(target, task);
        return;
    }
    // First change since install(): the work is done on a copy, so the old order is still there to
    // compare with.
    QList<Task> next = values();
    if (current >= 0)
        next[current] = task;
    else
        next.append(task);
    sortTasks(next);
    m_inPresentationOrder = true;
    const qsizetype target
        = std::find_if(next.cbegin(), next.cend(), [&](const Task &t) { return t.id() == task.id(); }) - next.cbegin();
    // When the other rows keep their order, the change is one row's: an insert, or a move and an edit.
    if (idsWithout(values(), current) != idsWithout(next, target)) {
        replaceAll(std::move(next));
        return;
    }
    if (current < 0) {
        insertRowAt(target, task);
        return;
    }
    moveRow(current, target);
    setRow(target, task);
}

void TaskListModel::remove(const QUuid &taskID)
{
    // The sort follows even when no row has the id, so this call also puts a freshly installed
    // list in presentation order.
    removeID(taskID);
    sortForPresentation();
}

void TaskListModel::sortForPresentation()
{
    // A list in presentation order stays in it as a row goes.
    if (m_inPresentationOrder)
        return;
    QList<Task> sorted = values();
    sortTasks(sorted);
    m_inPresentationOrder = true;
    replaceAll(std::move(sorted));
}

} // namespace kavlo
