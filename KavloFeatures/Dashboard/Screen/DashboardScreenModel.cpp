/*
 * Gathers the values of a DashboardScreenContext into DashboardInputs, has dashboardSnapshot turn
 * them into the map QML reads, and passes the view's actions back to the context. A change in the
 * context goes through scheduleRefresh(), which queues a refresh() on the event loop; refresh()
 * derives the whole snapshot again and emits snapshotChanged only when it differs. Beside that
 * path, appeared() and disappeared() count the views on screen, and that count decides whether a
 * refresh also asks for the workspace's members. Without a context the inputs are empty and the
 * actions do nothing.
 */
#include "KavloFeatures/Dashboard/Screen/DashboardScreenModel.h"

#include "KavloCore/Foundation/UserTimeZone.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloCore/Services/NotificationRepository.h"
#include "KavloFeatures/Administration/Model/WorkspaceAdministration.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/Model/ConversationListModel.h"
#include "KavloFeatures/Dashboard/Screen/DashboardPresenter.h"
#include "KavloFeatures/Tasks/Model/TaskRules.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"

#include <QLocale>

#include <algorithm>

namespace kavlo {

namespace {

std::optional<QUuid> idFromText(const QString &text)
{
    // A UUID written in braces has 38 characters, and the 36 between the braces are what is
    // parsed; text of another shape goes to the parser as it stands.
    if (text.size() == 38 && text.startsWith(u'{') && text.endsWith(u'}'))
        return parseUUID(QStringView(text).mid(1, 36));
    return parseUUID(text);
}

} // namespace

DashboardInputs dashboardInputs(const DashboardScreenContext &context, const DashboardDateTexts &dates)
{
    const DashboardScreenParts &parts = context.parts();
    DashboardInputs inputs;
    inputs.selectedWorkspace = context.selectedWorkspace();
    inputs.selectedMembershipRole = context.selectedMembershipRole();
    if (parts.administration) {
        inputs.members = parts.administration->members();
        inputs.membersByID = parts.administration->membersByID();
    }
    if (parts.conversations)
        inputs.conversations = parts.conversations->conversations();
    for (const Conversation &conversation : std::as_const(inputs.conversations)) {
        if (conversation.kind == ConversationKind::channel)
            ++inputs.channelCount;
        else
            ++inputs.directMessageCount;
    }
    // Only the threads the panel shows need their previews.
    for (qsizetype i = 0; i < inputs.conversations.size() && i < DashboardLimits::recentThreads; ++i) {
        const QUuid id = inputs.conversations.at(i).id();
        // Without a chat engine the thread still gets an entry, an empty list, so the snapshot
        // finds a list for it and not a missing key.
        inputs.messagesByConversation.insert(
            id, parts.chat ? parts.chat->messagesByConversation(id) : QList<Message>());
    }
    // The figures by the rules every screen uses, so a tile and the sidebar's counter never
    // disagree.
    inputs.unreadConversationCount = int(TaskRules::unreadConversationCount(inputs.conversations));
    // Of long lists, only what the dashboard shows is copied: the tiles count the whole lists.
    if (parts.tasks) {
        const QList<Task> &tasks = parts.tasks->tasks();
        inputs.activeTasks = priorityQueueCandidates(tasks);
        inputs.activeTaskCount = parts.tasks->openTaskCount();
        inputs.upcomingTasks = TaskRules::firstUpcomingTasks(tasks, DashboardLimits::upcomingTasks);
        inputs.allTasksDone = parts.tasks->allTasksDone();
        inputs.dueSoonTaskCount = parts.tasks->dueSoonTaskCount();
        inputs.projects = parts.tasks->projects();
    }
    qsizetype unread = 0;
    const QList<NotificationItem> notifications = context.notifications();
    for (const NotificationItem &notification : notifications) {
        if (!notification.isUnread)
            continue;
        // The count is compared before it goes up and rises also past the limit: of 6 unread
        // notifications, those met at 0 to 3 are kept, and the count still ends at 6.
        if (unread++ < DashboardLimits::notifications)
            inputs.unreadNotifications.append(notification);
    }
    inputs.unreadNotificationCount = unread;
    // The list is read unread first and cut at its limit: one that reached a read notification
    // holds every unread one, one that did not may stop short of them.
    inputs.unreadNotificationsMayBeMore = unread >= NotificationRepository::listLimit && unread == notifications.size();
    inputs.canOpenChatFromDashboard = context.canOpenChatFromDashboard();
    const QList<Project> projects = inputs.projects;
    // The lookup holds its own copy of the list, so it keeps working when the inputs are moved or
    // their projects change. A task whose project is not in the list gets none.
    inputs.projectForTask = [projects](const Task &task) -> std::optional<Project> {
        for (const Project &project : projects) {
            if (project.id() == task.projectID)
                return project;
        }
        return std::nullopt;
    };
    inputs.formatDate = [&dates](const Timestamp &date) { return dates.dueDate(date); };
    inputs.formatTime = [&dates](const Timestamp &time) { return dates.lastActivity(time); };
    return inputs;
}

DashboardScreenModel::DashboardScreenModel(QObject *parent)
    : QObject(parent)
{
    // Fills the snapshot from empty inputs, so QML finds its keys before a context is set.
    refresh();
}

DashboardScreenModel::~DashboardScreenModel() = default;

DashboardScreenContext *DashboardScreenModel::context() const
{
    return m_context.data();
}

void DashboardScreenModel::setContext(DashboardScreenContext *context)
{
    if (m_context == context)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_context = context;
    // Another context may have the same workspace selected; forgetting the last fetch lets the
    // refresh below ask for the members again if a view is on screen.
    m_hasRefreshedMembers = false;
    if (context)
        m_connections.append(connect(context, &DashboardScreenContext::changed, this, [this] { scheduleRefresh(); }));
    // Derived before the signal, so whoever handles contextChanged already reads the new context's
    // snapshot.
    refresh();
    emit contextChanged();
}

void DashboardScreenModel::scheduleRefresh()
{
    // The exchange sets the flag and returns what it was: of three changes in one turn, the first
    // queues a refresh and the other two stop here.
    if (std::exchange(m_refreshScheduled, true))
        return;
    QMetaObject::invokeMethod(this, &DashboardScreenModel::refresh, Qt::QueuedConnection);
}

void DashboardScreenModel::refresh()
{
    // Cleared before deriving, so a change reported from here on queues a new refresh. A direct
    // call does not withdraw a refresh already queued; that one derives again and stays silent if
    // nothing differs.
    m_refreshScheduled = false;
    QVariantMap next;
    if (m_context) {
        const QTimeZone timeZone = userTimeZone();
        // The inputs keep a reference to the date texts through their formatters. They are gone at
        // the end of this statement, before a later call can replace the texts.
        next = dashboardSnapshot(dashboardInputs(*m_context, dateTexts(QLocale(), timeZone)));
        refreshMembersIfWorkspaceChanged();
    } else {
        next = dashboardSnapshot(DashboardInputs {});
    }
    if (next == m_snapshot)
        return;
    m_snapshot = std::move(next);
    emit snapshotChanged();
}

const DashboardDateTexts &DashboardScreenModel::dateTexts(const QLocale &locale, const QTimeZone &timeZone)
{
    // The returned reference holds until a call with another locale or zone replaces the object.
    if (!m_dateTexts || !m_dateTexts->isFor(locale, timeZone))
        m_dateTexts = std::make_unique<DashboardDateTexts>(locale, timeZone);
    return *m_dateTexts;
}

void DashboardScreenModel::appeared()
{
    ++m_shownViews;
    // Makes the check below fetch even if the workspace is the one fetched last.
    m_hasRefreshedMembers = false;
    if (m_context)
        refreshMembersIfWorkspaceChanged();
}

void DashboardScreenModel::disappeared()
{
    // Held at zero, so a surplus call cannot make the next appeared() end at a count of 0 and skip
    // its fetch.
    m_shownViews = std::max(0, m_shownViews - 1);
}

// Reads m_context without a check, so callers must make sure that it is set.
void DashboardScreenModel::refreshMembersIfWorkspaceChanged()
{
    // The member list is fetched again each time the dashboard comes on screen and for each workspace
    // selected while it shows. The fetch starts on the next turn: its result changes the model, which
    // would otherwise be announced in the middle of this refresh.
    const std::optional<QUuid> workspaceID = m_context->selectedWorkspaceID();
    if (m_shownViews == 0 || (m_hasRefreshedMembers && workspaceID == m_refreshedWorkspaceID))
        return;
    m_hasRefreshedMembers = true;
    // Remembered also when no workspace is selected, so a workspace chosen later differs from it
    // and is fetched. Going from A to B and back to A while shown fetches three times.
    m_refreshedWorkspaceID = workspaceID;
    if (!workspaceID)
        return;
    // The administration may be deleted before the queued call runs, so the call holds a guarded
    // pointer and checks it then.
    QPointer<WorkspaceAdministration> administration(m_context->parts().administration);
    QMetaObject::invokeMethod(
        this,
        [administration] {
            if (administration)
                administration->startRefreshingWorkspaceMembers();
        },
        Qt::QueuedConnection);
}

void DashboardScreenModel::openTasks()
{
    if (m_context)
        m_context->openTasks();
}

void DashboardScreenModel::openChatFromDashboard()
{
    if (m_context)
        m_context->openChatFromDashboard();
}

void DashboardScreenModel::selectTask(const QString &taskID)
{
    // Text that gives no ID does nothing, as does a missing context or tasks part.
    if (const auto id = idFromText(taskID); id && m_context && m_context->parts().tasks)
        m_context->parts().tasks->selectTask(*id);
}

void DashboardScreenModel::openTaskSource(const QString &taskID)
{
    if (const auto id = idFromText(taskID); id && m_context)
        m_context->openTaskSource(*id);
}

void DashboardScreenModel::selectConversation(const QString &conversationID)
{
    if (const auto id = idFromText(conversationID); id && m_context)
        m_context->selectConversation(*id);
}

void DashboardScreenModel::openNotification(const QString &notificationID)
{
    if (const auto id = idFromText(notificationID); id && m_context)
        m_context->openNotification(*id);
}

} // namespace kavlo

// The type of the model property is complete only here.
#include "moc_DashboardScreenModel.cpp"
