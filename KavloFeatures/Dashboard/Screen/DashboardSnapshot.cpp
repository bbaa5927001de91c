#include "KavloFeatures/Dashboard/Screen/DashboardSnapshot.h"

#include "KavloCore/Domain/NotificationType.h"
#include "KavloCore/Domain/TaskPriority.h"
#include "KavloCore/Domain/TaskStatus.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloFeatures/Dashboard/Screen/DashboardPresenter.h"

namespace kavlo {

namespace {

QVariantMap taskMap(const Task &task, const DashboardInputs &inputs)
{
    QVariantList subtasks;
    for (const TaskSubtask &subtask : task.subtasks) {
        subtasks.append(QVariantMap { { QStringLiteral("id"), uppercaseUUIDString(subtask.id()) },
            { QStringLiteral("title"), subtask.title }, { QStringLiteral("isDone"), subtask.isDone } });
    }
    const std::optional<Project> project = inputs.projectForTask ? inputs.projectForTask(task) : std::nullopt;
    return {
        { QStringLiteral("id"), uppercaseUUIDString(task.id()) },
        { QStringLiteral("title"), task.title },
        { QStringLiteral("detail"), task.detail },
        { QStringLiteral("status"), title(task.status) },
        { QStringLiteral("priority"), title(task.priority) },
        { QStringLiteral("projectName"), dashboardProjectName(project) },
        { QStringLiteral("assigneeName"), dashboardAssigneeName(task, inputs.membersByID) },
        { QStringLiteral("dueDateText"),
            task.dueDate && inputs.formatDate ? inputs.formatDate(*task.dueDate) : QString() },
        { QStringLiteral("hasSourceConversation"), task.sourceConversationID.has_value() },
        { QStringLiteral("subtasks"), subtasks },
    };
}

template <typename T, typename F> QVariantList firstMapped(const QList<T> &list, int limit, F &&map)
{
    QVariantList result;
    for (qsizetype i = 0; i < list.size() && i < limit; ++i)
        result.append(map(list.at(i)));
    return result;
}

} // namespace

QVariantMap dashboardSnapshot(const DashboardInputs &inputs)
{
    QVariantMap snapshot;
    snapshot.insert(QStringLiteral("title"), dashboardTitle(inputs.selectedWorkspace));
    snapshot.insert(QStringLiteral("subtitle"), dashboardSubtitle(inputs.selectedWorkspace));
    if (inputs.selectedMembershipRole) {
        snapshot.insert(QStringLiteral("roleCapsule"),
            QVariantMap { { QStringLiteral("title"), title(*inputs.selectedMembershipRole) },
                { QStringLiteral("value"), dashboardMemberCount(inputs.members.size()) } });
    }

    DashboardCounts counts;
    counts.activeTasks = inputs.activeTasks.size();
    counts.projects = inputs.projects.size();
    counts.unreadConversations = inputs.unreadConversationCount;
    counts.channels = inputs.channelCount;
    counts.directMessages = inputs.directMessageCount;
    counts.dueSoonTasks = inputs.dueSoonTaskCount;
    counts.unreadNotifications = inputs.unreadNotifications.size();
    QVariantList metrics;
    for (const DashboardMetric &metric : dashboardMetrics(counts)) {
        metrics.append(QVariantMap { { QStringLiteral("title"), metric.title },
            { QStringLiteral("value"), metric.value }, { QStringLiteral("detail"), metric.detail } });
    }
    snapshot.insert(QStringLiteral("metrics"), metrics);

    snapshot.insert(QStringLiteral("priorityQueueSubtitle"), priorityQueueSubtitle(inputs.selectedWorkspace));
    if (const auto featured = featuredTask(inputs.activeTasks))
        snapshot.insert(QStringLiteral("featuredTask"), taskMap(*featured, inputs));
    const QList<Task> queued = queuedTasks(inputs.activeTasks);
    snapshot.insert(QStringLiteral("queuedTasks"),
        firstMapped(queued, DashboardLimits::queuedTasks, [&](const Task &t) { return taskMap(t, inputs); }));
    const DashboardEmptyState empty = priorityQueueEmptyState(!inputs.tasks.isEmpty() && inputs.activeTasks.isEmpty());
    snapshot.insert(QStringLiteral("emptyQueue"),
        QVariantMap { { QStringLiteral("title"), empty.title }, { QStringLiteral("detail"), empty.detail } });

    snapshot.insert(QStringLiteral("recentThreads"),
        firstMapped(inputs.conversations, DashboardLimits::recentThreads, [&](const Conversation &c) {
            const auto loaded = inputs.messagesByConversation.constFind(c.id());
            const QList<Message> *messages = loaded == inputs.messagesByConversation.cend() ? nullptr : &loaded.value();
            return QVariantMap { { QStringLiteral("id"), uppercaseUUIDString(c.id()) },
                { QStringLiteral("name"), c.name }, { QStringLiteral("kind"), toRawValue(c.kind) },
                { QStringLiteral("unreadCount"), c.unreadCount },
                { QStringLiteral("preview"), conversationPreview(c, messages) } };
        }));
    snapshot.insert(QStringLiteral("upcomingTasks"),
        firstMapped(
            inputs.upcomingTasks, DashboardLimits::upcomingTasks, [&](const Task &t) { return taskMap(t, inputs); }));
    snapshot.insert(QStringLiteral("notifications"),
        firstMapped(inputs.unreadNotifications, DashboardLimits::notifications, [](const NotificationItem &n) {
            return QVariantMap { { QStringLiteral("id"), uppercaseUUIDString(n.id()) },
                { QStringLiteral("title"), n.title }, { QStringLiteral("body"), n.body },
                { QStringLiteral("type"), toRawValue(n.type) } };
        }));
    snapshot.insert(
        QStringLiteral("team"), firstMapped(inputs.members, DashboardLimits::teamMembers, [](const UserProfile &m) {
            return QVariantMap { { QStringLiteral("id"), uppercaseUUIDString(m.id()) },
                { QStringLiteral("displayName"), m.displayName }, { QStringLiteral("statusLine"), m.statusLine },
                { QStringLiteral("roleTitle"), m.roleTitle }, { QStringLiteral("avatarSymbol"), m.avatarSymbol } };
        }));
    const DashboardOpenChatAction openChat = dashboardOpenChatAction(inputs.canOpenChatFromDashboard);
    snapshot.insert(QStringLiteral("openChat"),
        QVariantMap { { QStringLiteral("isEnabled"), openChat.isEnabled }, { QStringLiteral("help"), openChat.help } });
    return snapshot;
}

} // namespace kavlo
