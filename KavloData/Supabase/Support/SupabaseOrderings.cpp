/*
 * Puts domain objects and wire rows into their fixed orders with stable sorts. A comparator tests
 * its keys in turn and returns at the first difference, often ending with the id so that the
 * result does not depend on arrival order. Text and id keys go through a collator built once per
 * call, which keeps the rules constant during a sort. Tasks have one shared comparator, so that
 * the search for a single task's row agrees with the full sort.
 */
#include "KavloData/Supabase/Support/SupabaseOrderings.h"

#include "KavloCore/Foundation/Uuid.h"

#include <QCollator>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <vector>

namespace kavlo {

namespace {

// The one collator behind every text comparison of these orders.
class TextOrder final {
public:
    // The current locale is read here, once per object. A list sorted under one locale may not
    // count as sorted for an object made after the locale changed.
    TextOrder()
        : m_collator(QLocale())
    {
        m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    }

    //! <0 when `left` goes first, 0 when the collation reports them the same, >0 otherwise.
    [[nodiscard]] int compare(const QString &left, const QString &right) const
    {
        return m_collator.compare(left, right);
    }
    [[nodiscard]] bool before(const QString &left, const QString &right) const { return compare(left, right) < 0; }
    [[nodiscard]] bool idBefore(const QUuid &left, const QUuid &right) const
    {
        // Ids are compared as collated text, not by `QUuid`'s own operator, so the two orders must
        // not be mixed on one list.
        return before(uppercaseUUIDString(left), uppercaseUUIDString(right));
    }

private:
    QCollator m_collator;
};

//! Optional dates: any date before none, dates by `earlierFirst`; -1, 0 or 1 like a comparison.
int compareOptionalDates(const std::optional<Timestamp> &left, const std::optional<Timestamp> &right, bool earlierFirst)
{
    // A missing date is settled before `earlierFirst` is looked at, which keeps undated elements
    // last in both directions.
    if (left && !right)
        return -1;
    if (!left && right)
        return 1;
    // Either both dates are present or both are missing by now, so testing `left` alone guards
    // both dereferences.
    if (!left || *left == *right)
        return 0;
    // With `earlierFirst` false, 10:00 against 12:00 gives (true == false), so the result is 1 and
    // the later time goes first.
    return (*left < *right) == earlierFirst ? -1 : 1;
}

int compareRoles(WorkspaceRole left, WorkspaceRole right)
{
    // Declared from most to least privileged.
    return int(left) - int(right);
}

bool memberBefore(const TextOrder &order, WorkspaceRole leftRole, const UserProfile &left, WorkspaceRole rightRole,
    const UserProfile &right)
{
    if (const int roles = compareRoles(leftRole, rightRole); roles != 0)
        return roles < 0;
    if (const int names = order.compare(left.displayName, right.displayName); names != 0)
        return names < 0;
    return order.idBefore(left.id(), right.id());
}

// `before` must be a strict weak ordering: it has to return false for elements that tie, or the
// sort's behaviour is undefined.
template <typename T, typename Before> void stableSort(QList<T> &list, Before before)
{
    std::stable_sort(list.begin(), list.end(), before);
}

} // namespace

void sortWorkspacesByName(QList<Workspace> &workspaces)
{
    const TextOrder order;
    stableSort(workspaces, [&](const Workspace &a, const Workspace &b) { return order.before(a.name, b.name); });
}

void sortArchivedWorkspaces(QList<Workspace> &workspaces)
{
    // Keys fixed before sorting, so that the order is a strict weak ordering: the collated name,
    // then where the exact spelling first appeared, then the id. Names are collated in their
    // composed form, so canonically equivalent spellings always land in one group.
    struct Keyed {
        QString spelling;
        // Shared by all workspaces of one exact spelling, so it serves as the group's key.
        qsizetype firstOfSpelling;
        qsizetype index;
    };
    const TextOrder order;
    QHash<QString, qsizetype> firstIndexBySpelling;
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(workspaces.size()));
    for (qsizetype i = 0; i < workspaces.size(); ++i) {
        QString spelling = workspaces.at(i).name.normalized(QString::NormalizationForm_C);
        // Yields `i` itself at the first sight of a spelling and the stored index afterwards:
        // alpha, Alpha, alpha get 0, 1, 0. The insertion then rewrites the same value for a known
        // spelling. Both steps need `spelling` before it is moved into `keyed`.
        const qsizetype first = firstIndexBySpelling.value(spelling, i);
        firstIndexBySpelling.insert(spelling, first);
        keyed.push_back({ std::move(spelling), first, i });
    }
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed &a, const Keyed &b) {
        if (const int names = order.compare(a.spelling, b.spelling); names != 0)
            return names < 0;
        // Different spellings never share a first index, so passing this test means the spelling
        // is the same, and ids are compared only inside one group.
        if (a.firstOfSpelling != b.firstOfSpelling)
            return a.firstOfSpelling < b.firstOfSpelling;
        return order.idBefore(workspaces.at(a.index).id(), workspaces.at(b.index).id());
    });
    // The comparator reads ids from `workspaces` by index, so that list has to stay untouched
    // until the sort is done; the result is therefore gathered in a second list.
    QList<Workspace> sorted;
    sorted.reserve(workspaces.size());
    for (const Keyed &entry : keyed)
        sorted.append(workspaces.at(entry.index));
    workspaces = std::move(sorted);
}

void sortMembershipsByWorkspaceID(QList<WorkspaceMembership> &memberships)
{
    const TextOrder order;
    stableSort(memberships, [&](const WorkspaceMembership &a, const WorkspaceMembership &b) {
        return order.idBefore(a.workspaceID(), b.workspaceID());
    });
}

void sortWorkspaceMembers(QList<WorkspaceMember> &members)
{
    const TextOrder order;
    stableSort(members, [&](const WorkspaceMember &a, const WorkspaceMember &b) {
        return memberBefore(order, a.role, a.profile, b.role, b.profile);
    });
}

void sortMemberProfiles(QList<std::pair<WorkspaceRole, UserProfile>> &members)
{
    const TextOrder order;
    stableSort(members,
        [&](const auto &a, const auto &b) { return memberBefore(order, a.first, a.second, b.first, b.second); });
}

void sortConversationsByActivity(QList<Conversation> &conversations)
{
    const TextOrder order;
    stableSort(conversations, [&](const Conversation &a, const Conversation &b) {
        if (a.lastActivityAt != b.lastActivityAt)
            return a.lastActivityAt > b.lastActivityAt;
        return order.before(a.name, b.name);
    });
}

void sortArchivedChannels(QList<Conversation> &channels)
{
    const TextOrder order;
    stableSort(channels, [&](const Conversation &a, const Conversation &b) {
        // The false asks for the latest date first. Two undated channels give 0 and fall through
        // to the name.
        if (const int archived = compareOptionalDates(a.archivedAt, b.archivedAt, false); archived != 0)
            return archived < 0;
        return order.before(a.name, b.name);
    });
}

void sortIDs(QList<QUuid> &ids)
{
    const TextOrder order;
    stableSort(ids, [&](const QUuid &a, const QUuid &b) { return order.idBefore(a, b); });
}

void sortMessagesByCreation(QList<Message> &messages)
{
    stableSort(messages, [](const Message &a, const Message &b) { return a.createdAt < b.createdAt; });
}

void sortProjectsByName(QList<Project> &projects)
{
    const TextOrder order;
    stableSort(projects, [&](const Project &a, const Project &b) { return order.before(a.name, b.name); });
}

void sortMessageAttachmentRows(QList<MessageAttachmentRow> &rows)
{
    const TextOrder order;
    stableSort(rows, [&](const MessageAttachmentRow &a, const MessageAttachmentRow &b) {
        if (a.createdAt != b.createdAt)
            return a.createdAt < b.createdAt;
        return order.idBefore(a.id, b.id);
    });
}

namespace {

// Both `sortTasks` and `sortedTaskRow` use this. A changed key here changes both together, which
// the binary searches rely on.
bool taskBefore(const TextOrder &order, const Task &a, const Task &b)
{
    if (const int due = compareOptionalDates(a.dueDate, b.dueDate, true); due != 0)
        return due < 0;
    if (a.updatedAt != b.updatedAt)
        return a.updatedAt > b.updatedAt;
    return order.idBefore(a.id(), b.id());
}

} // namespace

void sortTasks(QList<Task> &tasks)
{
    const TextOrder order;
    stableSort(tasks, [&](const Task &a, const Task &b) { return taskBefore(order, a, b); });
}

// `skipped` must be negative or a valid row. For due days 1, 2, 3, 4 with row 1 skipped and a task
// now due on day 5, the left search gives 1 and the right search 2, so the task takes row 3 of 1,
// 3, 4, 5.
qsizetype sortedTaskRow(const QList<Task> &sorted, const Task &task, qsizetype skipped)
{
    // The rows before `skipped` and those after it are each in order: the task goes after every row
    // of either that comes before it.
    const TextOrder order;
    const auto before = [&](const Task &row, const Task &placed) { return taskBefore(order, row, placed); };
    const qsizetype split = skipped >= 0 ? skipped : sorted.size();
    // `lower_bound` stops at the first row that does not come before the task, so the task is
    // placed ahead of a row that ties with it.
    const qsizetype left = std::lower_bound(sorted.cbegin(), sorted.cbegin() + split, task, before) - sorted.cbegin();
    if (skipped < 0)
        return left;
    const auto rightBegin = sorted.cbegin() + skipped + 1;
    // Adding the counts is right because the remaining rows are in order as a whole: if the left
    // search stops short of `split`, no row on the right comes before the task and the second
    // count is 0.
    return left + (std::lower_bound(rightBegin, sorted.cend(), task, before) - rightBegin);
}

void sortTaskAttachments(QList<TaskAttachment> &attachments)
{
    const TextOrder order;
    stableSort(attachments, [&](const TaskAttachment &a, const TaskAttachment &b) {
        if (const int created = compareOptionalDates(a.createdAt, b.createdAt, false); created != 0)
            return created < 0;
        return order.idBefore(a.id(), b.id());
    });
}

void sortTaskSubtaskRows(QList<TaskSubtaskRow> &rows)
{
    const TextOrder order;
    stableSort(rows, [&](const TaskSubtaskRow &a, const TaskSubtaskRow &b) {
        if (a.position != b.position)
            return a.position < b.position;
        if (a.createdAt != b.createdAt)
            return a.createdAt < b.createdAt;
        return order.idBefore(a.id, b.id);
    });
}

void sortNotifications(QList<NotificationItem> &notifications)
{
    const TextOrder order;
    stableSort(notifications, [&](const NotificationItem &a, const NotificationItem &b) {
        // The two flags differ here, so `a` goes first exactly when it is the unread one.
        if (a.isUnread != b.isUnread)
            return a.isUnread;
        if (a.createdAt != b.createdAt)
            return a.createdAt > b.createdAt;
        return order.idBefore(a.id(), b.id());
    });
}

} // namespace kavlo
