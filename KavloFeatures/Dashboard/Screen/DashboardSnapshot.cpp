/*
 * Turns DashboardInputs into one nested QVariantMap that holds everything the dashboard draws.
 * dashboardSnapshot picks the tasks, counts and list sections, and a function for each kind of
 * card or row turns one model value into a flat map of texts and flags. The wording and the
 * fallback texts come from the presenter's functions, while IDs leave as uppercase strings. Each
 * card or row also carries an accessibleName, joined from its texts so that it can be read as one
 * element. Nothing is kept between calls: the result depends on the inputs and the functions they
 * carry.
 */
#include "KavloFeatures/Dashboard/Screen/DashboardSnapshot.h"

#include "KavloCore/Domain/NotificationType.h"
#include "KavloCore/Domain/TaskPriority.h"
#include "KavloCore/Domain/TaskStatus.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloFeatures/Dashboard/Screen/DashboardPresenter.h"

namespace kavlo {

namespace {

// Calling an empty std::function throws, so inputs without a lookup are treated like a task whose
// project is gone, and the fallback name is shown.
QString projectNameOf(const Task &task, const DashboardInputs &inputs)
{
    return dashboardProjectName(inputs.projectForTask ? inputs.projectForTask(task) : std::nullopt);
}

// Keeps two cases apart: no value means that the task has no due date, while an empty text means
// that it has one but the inputs carry no formatter. The callers' hasDueDate flags and the "No
// date" text depend on this difference.
std::optional<QString> dueDateText(const Task &task, const DashboardInputs &inputs)
{
    if (!task.dueDate)
        return std::nullopt;
    return inputs.formatDate ? inputs.formatDate(*task.dueDate) : QString();
}

// Maps items from the front, in order, until the list or the limit ends: with a limit of 5, a list
// of 7 gives 5 entries and a list of 2 gives 2. Items past the limit are never mapped, so long
// lists cost no more than the rows shown.
template <typename T, typename F> QVariantList firstMapped(const QList<T> &list, int limit, F &&map)
{
    QVariantList result;
    for (qsizetype i = 0; i < list.size() && i < limit; ++i)
        result.append(map(list.at(i)));
    return result;
}

} // namespace

QVariantMap priorityTaskCardValues(const Task &task, const DashboardInputs &inputs)
{
    const QVariantList subtasks
        = firstMapped(task.subtasks, DashboardLimits::subtasks, [](const TaskSubtask &subtask) -> QVariant {
              return QVariantMap { { QStringLiteral("id"), uppercaseUUIDString(subtask.id()) },
                  { QStringLiteral("title"), subtask.title }, { QStringLiteral("isDone"), subtask.isDone } };
          });
    const std::optional<QString> due = dueDateText(task, inputs);
    const QString projectName = projectNameOf(task, inputs);
    const QString assigneeName = dashboardAssigneeName(task, inputs.membersByID);
    // The order here is the order in which the card is read out. Texts that may be empty, such as
    // the detail or a missing due date, can go in as they are, because dashboardAccessibleLabel
    // leaves empty ones out.
    QStringList spoken { projectName, task.title, title(task.status), task.detail, title(task.priority), assigneeName,
        due.value_or(QString()) };
    // Each subtask with the state its mark shows: the card is read as one element.
    for (const QVariant &subtask : subtasks) {
        // Read back from the list already cut to the limit, so a task with five subtasks has only
        // the three drawn ones spoken.
        const QVariantMap values = subtask.toMap();
        spoken.append(dashboardSubtaskSpokenText(
            values.value(QStringLiteral("title")).toString(), values.value(QStringLiteral("isDone")).toBool()));
    }
    return {
        { QStringLiteral("id"), uppercaseUUIDString(task.id()) },
        { QStringLiteral("title"), task.title },
        { QStringLiteral("detail"), task.detail },
        { QStringLiteral("status"), title(task.status) },
        { QStringLiteral("priority"), title(task.priority) },
        { QStringLiteral("projectName"), projectName },
        { QStringLiteral("assigneeName"), assigneeName },
        { QStringLiteral("hasDueDate"), due.has_value() },
        { QStringLiteral("dueDateText"), due.value_or(QString()) },
        { QStringLiteral("hasSourceConversation"), task.sourceConversationID.has_value() },
        { QStringLiteral("subtasks"), subtasks },
        { QStringLiteral("accessibleName"), dashboardAccessibleLabel(spoken) },
    };
}

QVariantMap queueTaskRowValues(const Task &task, const DashboardInputs &inputs)
{
    const std::optional<QString> due = dueDateText(task, inputs);
    // The joined line serves both as the visible text and as a single part of the spoken name, so
    // project and assignee are heard with the bullet between them, not as two parts.
    const QString meta
        = queueTaskMetaLine(projectNameOf(task, inputs), dashboardAssigneeName(task, inputs.membersByID));
    return {
        { QStringLiteral("id"), uppercaseUUIDString(task.id()) },
        { QStringLiteral("title"), task.title },
        { QStringLiteral("meta"), meta },
        { QStringLiteral("status"), title(task.status) },
        { QStringLiteral("hasDueDate"), due.has_value() },
        { QStringLiteral("dueDateText"), due.value_or(QString()) },
        { QStringLiteral("accessibleName"),
            dashboardAccessibleLabel({ task.title, meta, title(task.status), due.value_or(QString()) }) },
    };
}

QVariantMap compactTaskRowValues(const Task &task, const DashboardInputs &inputs)
{
    const QString projectName = projectNameOf(task, inputs);
    // This row has no due date flag: the text itself says "No date", and so does the spoken name.
    // In a queued row a missing date is simply left out of the name.
    const QString dueText = compactTaskDueText(dueDateText(task, inputs));
    return {
        { QStringLiteral("id"), uppercaseUUIDString(task.id()) },
        { QStringLiteral("title"), task.title },
        { QStringLiteral("projectName"), projectName },
        { QStringLiteral("status"), title(task.status) },
        { QStringLiteral("dueText"), dueText },
        { QStringLiteral("accessibleName"),
            dashboardAccessibleLabel({ task.title, projectName, title(task.status), dueText }) },
    };
}

QVariantMap conversationRowValues(
    const Conversation &conversation, const QString &preview, const DashboardInputs &inputs)
{
    // The pill shows the bare number while the spoken name says what it counts: for 3 unread
    // messages the row draws "3" and reads "3 unread". For 0 both texts are empty, and the name
    // skips the part.
    const QString unreadText = conversationUnreadText(conversation.unreadCount).value_or(QString());
    const QString lastActivityText = inputs.formatTime ? inputs.formatTime(conversation.lastActivityAt) : QString();
    return {
        { QStringLiteral("id"), uppercaseUUIDString(conversation.id()) },
        { QStringLiteral("name"), conversation.name },
        { QStringLiteral("symbol"), symbol(conversation.kind) },
        { QStringLiteral("unreadText"), unreadText },
        { QStringLiteral("lastActivityText"), lastActivityText },
        { QStringLiteral("preview"), preview },
        { QStringLiteral("accessibleName"),
            dashboardAccessibleLabel({ conversation.name, conversationUnreadSpokenText(conversation.unreadCount),
                lastActivityText, preview }) },
    };
}

// The unread state is passed only as a flag; the spoken name holds just the title and the body.
QVariantMap notificationRowValues(const NotificationItem &notification)
{
    return {
        { QStringLiteral("id"), uppercaseUUIDString(notification.id()) },
        { QStringLiteral("title"), notification.title },
        { QStringLiteral("body"), notification.body },
        { QStringLiteral("symbol"), symbol(notification.type) },
        { QStringLiteral("isUnread"), notification.isUnread },
        { QStringLiteral("accessibleName"), dashboardAccessibleLabel({ notification.title, notification.body }) },
    };
}

QVariantMap teamMemberRowValues(const UserProfile &member)
{
    return {
        { QStringLiteral("id"), uppercaseUUIDString(member.id()) },
        { QStringLiteral("displayName"), member.displayName },
        { QStringLiteral("statusLine"), member.statusLine },
        { QStringLiteral("roleTitle"), member.roleTitle },
        { QStringLiteral("avatarSymbol"), member.avatarSymbol },
        { QStringLiteral("avatarImageData"), member.avatarImageData ? QVariant(*member.avatarImageData) : QVariant() },
        { QStringLiteral("accessibleName"),
            dashboardAccessibleLabel({ member.displayName, member.statusLine, member.roleTitle }) },
    };
}

// DashboardScreenModel compares the result with the previous one to decide whether to announce it,
// so whatever is put in must compare by value and come out the same for the same inputs.
QVariantMap dashboardSnapshot(const DashboardInputs &inputs)
{
    QVariantMap snapshot;
    snapshot.insert(QStringLiteral("title"), dashboardTitle(inputs.selectedWorkspace));
    snapshot.insert(QStringLiteral("subtitle"), dashboardSubtitle(inputs.selectedWorkspace));
    // Without a role the key is left out altogether. The member count takes the whole list, though
    // the team section is cut: with 12 members the capsule says "12 members" above 5 rows.
    if (inputs.selectedMembershipRole) {
        snapshot.insert(QStringLiteral("roleCapsule"),
            QVariantMap { { QStringLiteral("title"), title(*inputs.selectedMembershipRole) },
                { QStringLiteral("value"), dashboardMemberCount(inputs.members.size()) } });
    }

    DashboardCounts counts;
    // The list may hold only the tasks the queue can show, so a given count wins over its size: 4
    // candidates with a count of 20 make the tile say 20. Whoever leaves the count out must pass
    // the whole list.
    counts.activeTasks = inputs.activeTaskCount.value_or(inputs.activeTasks.size());
    counts.projects = inputs.projects.size();
    counts.unreadConversations = inputs.unreadConversationCount;
    counts.channels = inputs.channelCount;
    counts.directMessages = inputs.directMessageCount;
    counts.dueSoonTasks = inputs.dueSoonTaskCount;
    // The same rule as for the active tasks: the size of the list counts only when no total is
    // given, as the list may be cut to the rows shown.
    counts.unreadNotifications = inputs.unreadNotificationCount.value_or(inputs.unreadNotifications.size());
    counts.unreadNotificationsMayBeMore = inputs.unreadNotificationsMayBeMore;
    QVariantList metrics;
    for (const DashboardMetric &metric : dashboardMetrics(counts)) {
        metrics.append(QVariantMap { { QStringLiteral("title"), metric.title },
            { QStringLiteral("value"), metric.value }, { QStringLiteral("detail"), metric.detail } });
    }
    snapshot.insert(QStringLiteral("metrics"), metrics);

    snapshot.insert(QStringLiteral("priorityQueueSubtitle"), priorityQueueSubtitle(inputs.selectedWorkspace));
    // The key is absent when no task can be featured, which is how the view can tell that the
    // emptyQueue texts apply.
    if (const auto featured = featuredTask(inputs.activeTasks))
        snapshot.insert(QStringLiteral("featuredTask"), priorityTaskCardValues(*featured, inputs));
    // Must get the same list as featuredTask above, since it leaves out the task that is featured
    // from that list.
    const QList<Task> queued = queuedTasks(inputs.activeTasks);
    snapshot.insert(QStringLiteral("queuedTasks"),
        firstMapped(
            queued, DashboardLimits::queuedTasks, [&](const Task &t) { return queueTaskRowValues(t, inputs); }));
    // Filled in also when a task is featured. The function asks whether the workspace has tasks,
    // and allTasksDone can answer because it is true only when there are some.
    const DashboardEmptyState empty = priorityQueueEmptyState(inputs.allTasksDone);
    snapshot.insert(QStringLiteral("emptyQueue"),
        QVariantMap { { QStringLiteral("title"), empty.title }, { QStringLiteral("detail"), empty.detail } });

    snapshot.insert(QStringLiteral("recentThreads"),
        firstMapped(inputs.conversations, DashboardLimits::recentThreads, [&](const Conversation &c) {
            // A constant lookup adds no entry for a thread that is not in the hash.
            const auto loaded = inputs.messagesByConversation.constFind(c.id());
            // Null stands for messages not loaded, which is not the same as a loaded but empty
            // list. The pointer leads into the inputs' own hash, so no messages are copied, and it
            // is used only while the inputs live.
            const QList<Message> *messages = loaded == inputs.messagesByConversation.cend() ? nullptr : &loaded.value();
            return conversationRowValues(c, conversationPreview(c, messages), inputs);
        }));
    // Cut here as well, because the inputs may carry all the upcoming tasks; the rows keep the
    // order of the list, earliest first.
    snapshot.insert(QStringLiteral("upcomingTasks"),
        firstMapped(inputs.upcomingTasks, DashboardLimits::upcomingTasks,
            [&](const Task &t) { return compactTaskRowValues(t, inputs); }));
    snapshot.insert(QStringLiteral("notifications"),
        firstMapped(inputs.unreadNotifications, DashboardLimits::notifications, notificationRowValues));
    snapshot.insert(
        QStringLiteral("team"), firstMapped(inputs.members, DashboardLimits::teamMembers, teamMemberRowValues));
    const DashboardOpenChatAction openChat = dashboardOpenChatAction(inputs.canOpenChatFromDashboard);
    snapshot.insert(QStringLiteral("openChat"),
        QVariantMap { { QStringLiteral("isEnabled"), openChat.isEnabled }, { QStringLiteral("help"), openChat.help } });
    return snapshot;
}

} // namespace kavlo
