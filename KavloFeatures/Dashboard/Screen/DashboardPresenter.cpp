/*
 * Pure functions that turn workspace data into what the dashboard shows: layout sizes, the
 * featured task and its queue, and the texts with their fallbacks. `priorityQueueCandidates`
 * shortens the full task list to those open tasks that can matter, and `featuredTask` and
 * `queuedTasks` then give the same answer on the short list as on all open tasks. Nothing is kept
 * between calls, so results depend on the arguments alone, including the order of the lists.
 */
#include "KavloFeatures/Dashboard/Screen/DashboardPresenter.h"

#include "KavloFeatures/Tasks/Model/TaskRules.h"

#include <algorithm>

namespace kavlo {

DashboardLayout dashboardLayout(double availableWidth, double availableHeight)
{
    DashboardLayout layout;
    // Widths below 960 are laid out as 960 while `minimumWidth` keeps the real width, so at 800
    // the two differ.
    layout.layoutWidth = std::max(availableWidth, 960.0);
    layout.isTwoColumn = layout.layoutWidth >= 1280.0;
    // The rail takes 29% of the layout width within its bounds: 960 gives 278.4, raised to 308;
    // 1100 gives 319; 1280 gives 371.2, cut to 360.
    layout.railWidth = std::clamp(layout.layoutWidth * 0.29, 308.0, 360.0);
    layout.minimumWidth = availableWidth;
    layout.minimumHeight = std::max(availableHeight, 860.0);
    return layout;
}

// The order of the searches is the ranking: a task with a source message wins even when one with
// only a source conversation stands before it. The first task is the last resort, and an empty
// list features none.
std::optional<Task> featuredTask(const QList<Task> &activeTasks)
{
    const auto bySourceMessage = std::find_if(
        activeTasks.cbegin(), activeTasks.cend(), [](const Task &task) { return task.sourceMessageID.has_value(); });
    if (bySourceMessage != activeTasks.cend())
        return *bySourceMessage;
    const auto bySourceConversation = std::find_if(activeTasks.cbegin(), activeTasks.cend(),
        [](const Task &task) { return task.sourceConversationID.has_value(); });
    if (bySourceConversation != activeTasks.cend())
        return *bySourceConversation;
    if (activeTasks.isEmpty())
        return std::nullopt;
    return activeTasks.first();
}

// The featured task may stand anywhere in the list, so it is left out by id, not by position. With
// A, B and C where only C has a source message, C is featured and A, B are queued in list order.
QList<Task> queuedTasks(const QList<Task> &activeTasks)
{
    const auto featured = featuredTask(activeTasks);
    QList<Task> queued;
    if (!featured)
        return queued;
    for (const Task &task : activeTasks) {
        if (queued.size() == DashboardLimits::queuedTasks)
            break;
        if (task.id() != featured->id())
            queued.append(task);
    }
    return queued;
}

// Takes tasks of any status and keeps their order, which both the ranking and the queue rely on.
QList<Task> priorityQueueCandidates(const QList<Task> &tasks)
{
    // The featured task and those queued after it can only come from the first active tasks, the
    // first with a source message and the first with a source conversation.
    constexpr qsizetype leading = DashboardLimits::queuedTasks + 1;
    QList<Task> candidates;
    qsizetype active = 0;
    bool hasSourceMessage = false;
    bool hasSourceConversation = false;
    for (const Task &task : tasks) {
        if (!TaskRules::isOpen(task))
            continue;
        // One more than the queue holds, because the featured task may be among the leading ones
        // and leaves a gap. With a queue of 3, the first 4 open tasks are kept.
        const bool first = active < leading;
        // The flags still describe the tasks before this one, so only the first task of each kind
        // is picked up beyond the leading ones. A task that meets several conditions is still
        // added once.
        const bool bySourceMessage = !hasSourceMessage && task.sourceMessageID.has_value();
        const bool bySourceConversation = !hasSourceConversation && task.sourceConversationID.has_value();
        if (first || bySourceMessage || bySourceConversation)
            candidates.append(task);
        ++active;
        hasSourceMessage = hasSourceMessage || bySourceMessage;
        hasSourceConversation = hasSourceConversation || bySourceConversation;
        // A task with a source message is featured before any other: nothing later can show.
        if (active >= leading && hasSourceMessage)
            break;
    }
    return candidates;
}

QString conversationPreview(const Conversation &conversation, const QList<Message> *loadedMessages)
{
    // Null and an empty list both fall back to the topic. A last message with an empty body does
    // not: the preview is then empty.
    if (loadedMessages && !loadedMessages->isEmpty())
        return loadedMessages->last().body;
    return conversation.topic;
}

QString dashboardTitle(const std::optional<Workspace> &workspace)
{
    return workspace ? workspace->name : QStringLiteral("Workspace");
}

QString dashboardSubtitle(const std::optional<Workspace> &workspace)
{
    return workspace ? workspace->tagline : QStringLiteral("Chat and task coordination for the current team.");
}

QString priorityQueueSubtitle(const std::optional<Workspace> &workspace)
{
    return workspace ? workspace->heroTitle : QStringLiteral("The main work shaping this workspace right now.");
}

QString dashboardProjectName(const std::optional<Project> &project)
{
    return project ? project->name : QStringLiteral("Project");
}

QString dashboardAssigneeName(const Task &task, const QHash<QUuid, UserProfile> &membersByID)
{
    // An assignee id that is not in the hash reads the same as no assignee.
    if (task.assigneeID) {
        const auto member = membersByID.constFind(*task.assigneeID);
        if (member != membersByID.cend())
            return member->displayName;
    }
    return QStringLiteral("Unassigned");
}

QString queueTaskMetaLine(const QString &projectName, const QString &assigneeName)
{
    return projectName + QStringLiteral(" \u2022 ") + assigneeName;
}

QString compactTaskDueText(const std::optional<QString> &dueDate)
{
    return dueDate.value_or(QStringLiteral("No date"));
}

std::optional<QString> conversationUnreadText(qint64 unreadCount)
{
    // Zero and negative counts have no text, so the caller can tell "nothing unread" from a
    // number.
    if (unreadCount < 1)
        return std::nullopt;
    return QString::number(unreadCount);
}

QString conversationUnreadSpokenText(qint64 unreadCount)
{
    // Built from the pill's text, so the spoken form is empty exactly when there is no pill, and
    // `dashboardAccessibleLabel` drops empty texts.
    const std::optional<QString> pill = conversationUnreadText(unreadCount);
    return pill ? *pill + QStringLiteral(" unread") : QString();
}

QString dashboardAccessibleLabel(const QStringList &texts)
{
    QStringList spoken;
    for (const QString &text : texts) {
        // Skipping empty parts avoids stray separators: "Design", "" and "3 unread" give "Design,
        // 3 unread".
        if (!text.isEmpty())
            spoken.append(text);
    }
    return spoken.join(QStringLiteral(", "));
}

QString dashboardSubtaskSpokenText(const QString &title, bool isDone)
{
    // Without this an untitled subtask would be spoken as ", done".
    if (title.isEmpty())
        return {};
    return title + (isDone ? QStringLiteral(", done") : QStringLiteral(", not done"));
}

DashboardEmptyState priorityQueueEmptyState(bool workspaceHasTasks)
{
    // Tells a workspace whose tasks are all finished from one that has none yet; it applies when
    // the queue is empty.
    if (workspaceHasTasks)
        return { QStringLiteral("All tasks completed"),
            QStringLiteral("This workspace has no remaining active work in the priority queue.") };
    return { QStringLiteral("No active tasks"),
        QStringLiteral("Create the first task to anchor work coming out of a channel or direct message.") };
}

QList<DashboardMetric> dashboardMetrics(const DashboardCounts &counts)
{
    // The order here is the order of the returned tiles. A "+" after the unread notifications
    // marks the count as a lower bound: 50 with the flag set reads "50+".
    return {
        { QStringLiteral("Open Tasks"), QString::number(counts.activeTasks),
            QString::number(counts.projects) + QStringLiteral(" active projects") },
        { QStringLiteral("Unread Threads"), QString::number(counts.unreadConversations),
            QString::number(counts.channels) + QStringLiteral(" channels and ") + QString::number(counts.directMessages)
                + QStringLiteral(" DMs") },
        { QStringLiteral("Due Soon"), QString::number(counts.dueSoonTasks),
            QStringLiteral("Within the next 48 hours") },
        { QStringLiteral("Notifications"),
            QString::number(counts.unreadNotifications)
                + (counts.unreadNotificationsMayBeMore ? QStringLiteral("+") : QString()),
            QStringLiteral("Inbox items still unread") },
    };
}

QString dashboardMemberCount(qsizetype members)
{
    return QString::number(members) + QStringLiteral(" members");
}

// One flag sets both the state and the label, so the two cannot disagree.
DashboardOpenChatAction dashboardOpenChatAction(bool canOpenChatFromDashboard)
{
    return { canOpenChatFromDashboard,
        canOpenChatFromDashboard ? QStringLiteral("Open chat") : QStringLiteral("No conversation available to open") };
}

} // namespace kavlo
