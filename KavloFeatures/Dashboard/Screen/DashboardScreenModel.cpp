#include "KavloFeatures/Dashboard/Screen/DashboardScreenModel.h"

#include "KavloCore/Foundation/Uuid.h"
#include "KavloFeatures/Administration/Model/WorkspaceAdministration.h"
#include "KavloFeatures/AppModel/KavloAppModel.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/Model/ConversationListModel.h"
#include "KavloFeatures/Dashboard/Screen/DashboardPresenter.h"
#include "KavloFeatures/Tasks/Model/TaskRules.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace kavlo {

namespace {

std::optional<QUuid> idFromText(const QString &text)
{
    if (text.size() == 38 && text.startsWith(u'{') && text.endsWith(u'}'))
        return parseUUID(QStringView(text).mid(1, 36));
    return parseUUID(text);
}

} // namespace

DashboardInputs dashboardInputs(
    const KavloAppModel &model, Timestamp now, const QTimeZone &timeZone, const QLocale &locale)
{
    DashboardInputs inputs;
    const std::optional<QUuid> workspaceID = model.selectedWorkspaceID();
    for (const Workspace &workspace : model.workspaces()) {
        if (workspace.id() == workspaceID)
            inputs.selectedWorkspace = workspace;
    }
    if (const auto membership = model.selectedMembership())
        inputs.selectedMembershipRole = membership->role;
    inputs.members = model.members();
    inputs.membersByID = model.membersByID();
    if (const ConversationListModel *conversations = model.conversations())
        inputs.conversations = conversations->conversations();
    for (const Conversation &conversation : std::as_const(inputs.conversations)) {
        if (conversation.kind == ConversationKind::channel)
            ++inputs.channelCount;
        else
            ++inputs.directMessageCount;
    }
    // Only the threads the panel shows need their previews.
    for (qsizetype i = 0; i < inputs.conversations.size() && i < DashboardLimits::recentThreads; ++i) {
        const QUuid id = inputs.conversations.at(i).id();
        inputs.messagesByConversation.insert(id, model.messages(id));
    }
    inputs.unreadConversationCount = int(TaskRules::unreadConversationCount(inputs.conversations));
    inputs.tasks = model.tasks();
    for (const Task &task : std::as_const(inputs.tasks)) {
        if (task.status != TaskStatus::done)
            inputs.activeTasks.append(task);
    }
    for (const Task &task : std::as_const(inputs.activeTasks)) {
        if (task.dueDate)
            inputs.upcomingTasks.append(task);
    }
    std::stable_sort(inputs.upcomingTasks.begin(), inputs.upcomingTasks.end(),
        [](const Task &a, const Task &b) { return *a.dueDate < *b.dueDate; });
    inputs.projects = model.projects();
    inputs.dueSoonTaskCount = TaskRules::dueSoonTaskCount(inputs.tasks, now, timeZone);
    for (const NotificationItem &notification : model.notifications()) {
        if (notification.isUnread)
            inputs.unreadNotifications.append(notification);
    }
    inputs.canOpenChatFromDashboard = model.canOpenChatFromDashboard();
    const QList<Project> projects = inputs.projects;
    inputs.projectForTask = [projects](const Task &task) -> std::optional<Project> {
        for (const Project &project : projects) {
            if (project.id() == task.projectID)
                return project;
        }
        return std::nullopt;
    };
    inputs.formatDate = [locale, timeZone](const Timestamp &date) {
        return locale.toString(date.toDateTime().toTimeZone(timeZone).date(), QStringLiteral("MMM d, yyyy"));
    };
    return inputs;
}

DashboardScreenModel::DashboardScreenModel(QObject *parent)
    : QObject(parent)
    , m_now([] { return Timestamp::fromDateTime(QDateTime::currentDateTimeUtc()); })
{
    refresh();
}

DashboardScreenModel::~DashboardScreenModel() = default;

KavloAppModel *DashboardScreenModel::appModel() const
{
    return m_model.data();
}

void DashboardScreenModel::setAppModel(KavloAppModel *appModel)
{
    if (m_model == appModel)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_model = appModel;
    m_hasRefreshedMembers = false;
    if (appModel) {
        const auto schedule = [this] { scheduleRefresh(); };
        for (auto signal :
            { &KavloAppModel::workspacesChanged, &KavloAppModel::membershipsChanged, &KavloAppModel::membersChanged,
                &KavloAppModel::projectsChanged, &KavloAppModel::tasksChanged, &KavloAppModel::notificationsChanged,
                &KavloAppModel::selectedWorkspaceIDChanged, &KavloAppModel::currentUserChanged })
            m_connections.append(connect(appModel, signal, this, schedule));
        ChatEngine &chat = appModel->chat();
        m_connections.append(connect(&chat, &ChatEngine::messagesChanged, this, schedule));
        if (ConversationListModel *conversations = appModel->conversations()) {
            m_connections.append(connect(conversations, &QAbstractItemModel::rowsInserted, this, schedule));
            m_connections.append(connect(conversations, &QAbstractItemModel::rowsRemoved, this, schedule));
            m_connections.append(connect(conversations, &QAbstractItemModel::rowsMoved, this, schedule));
            m_connections.append(connect(conversations, &QAbstractItemModel::modelReset, this, schedule));
            m_connections.append(connect(conversations, &QAbstractItemModel::dataChanged, this, schedule));
        }
    }
    refresh();
    emit appModelChanged();
}

void DashboardScreenModel::setNow(std::function<Timestamp()> now)
{
    m_now = std::move(now);
    refresh();
}

void DashboardScreenModel::scheduleRefresh()
{
    if (std::exchange(m_refreshScheduled, true))
        return;
    QMetaObject::invokeMethod(this, &DashboardScreenModel::refresh, Qt::QueuedConnection);
}

void DashboardScreenModel::refresh()
{
    m_refreshScheduled = false;
    QVariantMap next;
    if (m_model) {
        next = dashboardSnapshot(dashboardInputs(*m_model, m_now(), QTimeZone::systemTimeZone(), QLocale()));
        refreshMembersIfWorkspaceChanged();
    } else {
        next = dashboardSnapshot(DashboardInputs {});
    }
    if (next == m_snapshot)
        return;
    m_snapshot = std::move(next);
    emit snapshotChanged();
}

void DashboardScreenModel::refreshMembersIfWorkspaceChanged()
{
    // The member list is fetched again when the dashboard comes up and for each newly selected
    // workspace. The fetch starts on the next turn: its result changes the model, which would
    // otherwise be announced in the middle of this refresh.
    const std::optional<QUuid> workspaceID = m_model->selectedWorkspaceID();
    if (m_hasRefreshedMembers && workspaceID == m_refreshedWorkspaceID)
        return;
    m_hasRefreshedMembers = true;
    m_refreshedWorkspaceID = workspaceID;
    if (!workspaceID)
        return;
    QPointer<WorkspaceAdministration> administration(m_model->workspaceAdministration());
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
    // A direct write of the selection, as the shortcut is meant: no phase check of its own.
    if (m_model)
        m_model->setSelection(SidebarSelection::tasks());
}

void DashboardScreenModel::openChatFromDashboard()
{
    if (m_model)
        m_model->openChatFromDashboard();
}

void DashboardScreenModel::selectTask(const QString &taskID)
{
    if (const auto id = idFromText(taskID); id && m_model)
        m_model->selectTask(*id);
}

void DashboardScreenModel::openTaskSource(const QString &taskID)
{
    if (const auto id = idFromText(taskID); id && m_model)
        m_model->openTaskSource(*id);
}

void DashboardScreenModel::selectConversation(const QString &conversationID)
{
    if (const auto id = idFromText(conversationID); id && m_model)
        m_model->selectConversation(*id);
}

void DashboardScreenModel::openNotification(const QString &notificationID)
{
    const auto id = idFromText(notificationID);
    if (!id || !m_model)
        return;
    for (const NotificationItem &notification : m_model->notifications()) {
        if (notification.id() != *id)
            continue;
        m_model->open(notification);
        return;
    }
}

} // namespace kavlo

// The type of the model property is complete only here.
#include "moc_DashboardScreenModel.cpp"
