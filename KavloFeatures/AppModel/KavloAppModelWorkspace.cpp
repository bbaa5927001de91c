// Loading a workspace into the model and taking it out again, and the small pieces of the task,
// setup and chat sides that loading and the session need.

#include "KavloCore/Async/WhenAll.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloCore/Input/WorkspaceSlugFormatter.h"
#include "KavloFeatures/AppModel/Chat/MentionedUserIDs.h"
#include "KavloFeatures/AppModel/Chat/NotificationReadState.h"
#include "KavloFeatures/AppModel/KavloAppModel.h"
#include "KavloFeatures/AppModel/KavloAppModelChatHost.h"

#include <QPointer>

#include <algorithm>

namespace kavlo {

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

ConversationPaginationState paginationOf(const MessagePage &page)
{
    ConversationPaginationState state;
    state.hasOlderMessages = page.hasMore;
    state.oldestLoadedAt = page.nextBefore;
    if (!state.oldestLoadedAt && !page.messages.isEmpty())
        state.oldestLoadedAt = page.messages.first().createdAt;
    return state;
}

} // namespace

// MARK: Loading

QCoro::Task<bool> KavloAppModel::loadWorkspace(
    std::optional<QUuid> workspaceID, bool commitSelectionOnSuccess, bool deferHeavyHydration)
{
    if (!workspaceID) {
        clearWorkspaceCollections();
        co_return false;
    }
    QPointer<KavloAppModel> self(this);
    const QUuid id = *workspaceID;
    const int token = ++m_reloadGeneration;
    setSelectedWorkspaceInviteToken(std::nullopt);
    setWorkspaceInviteTokenErrorMessage(std::nullopt);
    setIsRefreshingWorkspaceInviteToken(false);
    m_deferredWorkspaceHydrationTask.cancel();
    m_deferredWorkspaceHydrationTask = {};
    const QMap<QString, QString> properties { { QStringLiteral("workspace_id"), lowercaseUUIDString(id) },
        { QStringLiteral("commit_selection"), flag(commitSelectionOnSuccess) },
        { QStringLiteral("deferred_hydration"), flag(deferHeavyHydration) } };

    std::optional<WorkspaceSnapshot> snapshot;
    std::exception_ptr failure;
    try {
        if (deferHeavyHydration)
            snapshot = co_await workspacePrimarySnapshot(id);
        else
            snapshot = co_await workspaceSnapshot(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->m_reloadGeneration != token)
        co_return false;
    if (!commitSelectionOnSuccess && m_selectedWorkspaceID != id)
        co_return false;
    if (failure) {
        setBootstrapErrorMessage(describe(failure));
        showToast(QStringLiteral("Workspace reload failed"), describe(failure), QStringLiteral("rectangle.3.group"),
            ToastDismissBehavior::persistent());
        capture(failure, QStringLiteral("workspace_load_failed"), properties);
        co_return false;
    }
    if (commitSelectionOnSuccess)
        setSelectedWorkspaceID(id);
    apply(*snapshot);
    setBootstrapErrorMessage(std::nullopt);
    if (deferHeavyHydration) {
        m_deferredWorkspaceHydrationTask = m_jobs.start([self, id, token](std::stop_token) -> QCoro::Task<void> {
            if (self)
                co_await self->hydrateDeferredWorkspaceDataIfNeeded(id, token);
        });
    }
    track(QStringLiteral("workspace_load_succeeded"), properties);
    co_return true;
}

QCoro::Task<WorkspaceSnapshot> KavloAppModel::workspacePrimarySnapshot(QUuid workspaceID)
{
    const KavloServiceContainer services = m_services;
    const std::optional<QUuid> selectedConversation = m_selection.conversationID();
    QCoro::Task<QList<WorkspaceMember>> membersFetch = services.workspaceRepository()->workspaceMembers(workspaceID);
    QCoro::Task<QList<Conversation>> conversationsFetch = services.conversationRepository()->conversations(workspaceID);
    WorkspaceSnapshot snapshot;
    snapshot.workspaceID = workspaceID;
    std::exception_ptr failure;
    try {
        snapshot.workspaceMembers = co_await std::move(membersFetch);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        snapshot.conversations = co_await std::move(conversationsFetch);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    if (selectedConversation) {
        const bool listed = std::any_of(snapshot.conversations.cbegin(), snapshot.conversations.cend(),
            [&](const Conversation &conversation) { return conversation.id() == *selectedConversation; });
        if (listed) {
            const MessagePage page = co_await services.conversationRepository()->messagesPage(
                *selectedConversation, std::nullopt, messagePageSize);
            snapshot.messagesByConversation.insert(*selectedConversation, page.messages);
            snapshot.paginationByConversation.insert(*selectedConversation, paginationOf(page));
        }
    }
    co_return WorkspaceSnapshot(snapshot);
}

namespace {

// The first pages of `conversationIDs`, at most `concurrency` requests in flight; the first
// failure is rethrown once the running group has ended.
QCoro::Task<QHash<QUuid, MessagePage>> firstPages(
    std::shared_ptr<ConversationRepository> repository, QList<QUuid> conversationIDs, int concurrency, int pageSize)
{
    QHash<QUuid, MessagePage> pages;
    for (qsizetype start = 0; start < conversationIDs.size(); start += concurrency) {
        const QList<QUuid> group = conversationIDs.mid(start, concurrency);
        std::vector<QCoro::Task<MessagePage>> requests;
        for (const QUuid &id : group)
            requests.push_back(repository->messagesPage(id, std::nullopt, pageSize));
        const std::vector<MessagePage> answers = co_await whenAll(std::move(requests));
        for (qsizetype i = 0; i < group.size(); ++i)
            pages.insert(group.at(i), answers.at(size_t(i)));
    }
    co_return QHash<QUuid, MessagePage>(pages);
}

} // namespace

QCoro::Task<WorkspaceSnapshot> KavloAppModel::workspaceSnapshot(QUuid workspaceID)
{
    const KavloServiceContainer services = m_services;
    QCoro::Task<QList<WorkspaceMember>> membersFetch = services.workspaceRepository()->workspaceMembers(workspaceID);
    QCoro::Task<QList<Conversation>> conversationsFetch = services.conversationRepository()->conversations(workspaceID);
    QCoro::Task<QList<Project>> projectsFetch = services.taskRepository()->projects(workspaceID);
    QCoro::Task<QList<Task>> tasksFetch = services.taskRepository()->tasks(workspaceID);
    QCoro::Task<QList<NotificationItem>> notificationsFetch
        = services.notificationRepository()->notifications(workspaceID);
    QCoro::Task<QList<SearchResult>> recentFetch = services.searchRepository()->recent(workspaceID);
    WorkspaceSnapshot snapshot;
    snapshot.workspaceID = workspaceID;
    std::exception_ptr failure;
    const auto keepFirst = [&failure] {
        if (!failure)
            failure = std::current_exception();
    };
    try {
        snapshot.workspaceMembers = co_await std::move(membersFetch);
    } catch (...) {
        keepFirst();
    }
    try {
        snapshot.conversations = co_await std::move(conversationsFetch);
    } catch (...) {
        keepFirst();
    }
    try {
        snapshot.projects = co_await std::move(projectsFetch);
    } catch (...) {
        keepFirst();
    }
    try {
        snapshot.tasks = co_await std::move(tasksFetch);
    } catch (...) {
        keepFirst();
    }
    try {
        snapshot.notifications = co_await std::move(notificationsFetch);
    } catch (...) {
        keepFirst();
    }
    try {
        snapshot.searchResults = co_await std::move(recentFetch);
    } catch (...) {
        keepFirst();
    }
    if (failure)
        std::rethrow_exception(failure);
    QList<QUuid> conversationIDs;
    for (const Conversation &conversation : std::as_const(snapshot.conversations))
        conversationIDs.append(conversation.id());
    const QHash<QUuid, MessagePage> pages = co_await firstPages(
        services.conversationRepository(), conversationIDs, workspaceSnapshotMessageLoadConcurrency, messagePageSize);
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        snapshot.messagesByConversation.insert(it.key(), it.value().messages);
        snapshot.paginationByConversation.insert(it.key(), paginationOf(it.value()));
    }
    co_return WorkspaceSnapshot(snapshot);
}

QCoro::Task<void> KavloAppModel::hydrateDeferredWorkspaceDataIfNeeded(QUuid workspaceID, int expectedReloadGeneration)
{
    QPointer<KavloAppModel> self(this);
    const KavloServiceContainer services = m_services;
    const auto current = [self, workspaceID, expectedReloadGeneration] {
        return self && self->m_reloadGeneration == expectedReloadGeneration
            && self->m_selectedWorkspaceID == workspaceID;
    };
    // Each part on its own: one failure leaves the others.
    try {
        QList<Project> projects = co_await services.taskRepository()->projects(workspaceID);
        if (current())
            self->setProjects(projects);
    } catch (...) {
    }
    try {
        QList<Task> tasks = co_await services.taskRepository()->tasks(workspaceID);
        if (current()) {
            self->setTasks(tasks);
            self->m_tasksByID.clear();
            for (const Task &task : std::as_const(tasks))
                self->m_tasksByID.insert(task.id(), task);
            self->repairSelectedTask();
        }
    } catch (...) {
    }
    try {
        QList<NotificationItem> notifications = co_await services.notificationRepository()->notifications(workspaceID);
        if (current())
            self->setNotifications(notifications);
    } catch (...) {
    }
    try {
        QList<SearchResult> recent = co_await services.searchRepository()->recent(workspaceID);
        if (current())
            self->m_search.searchResults()->replace(recent);
    } catch (...) {
    }
    if (!current())
        co_return;
    QList<QUuid> pending;
    for (const Conversation &conversation : self->conversations()->conversations()) {
        if (!self->m_chat->isFirstPageLoaded(conversation.id()))
            pending.append(conversation.id());
    }
    try {
        const QHash<QUuid, MessagePage> pages = co_await firstPages(
            services.conversationRepository(), pending, workspaceSnapshotMessageLoadConcurrency, messagePageSize);
        if (!current())
            co_return;
        self->mergeConversationPageMap(pages);
    } catch (...) {
    }
}

void KavloAppModel::mergeConversationPageMap(const QHash<QUuid, MessagePage> &pages)
{
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        // A first page the chat loaded meanwhile is newer than this one.
        if (!m_chat->isFirstPageLoaded(it.key()))
            m_chat->mergeFirstPage(it.key(), it.value());
    }
    if (pages.isEmpty())
        return;
    markAllConversationRenderStateDirty();
    m_chatTimeline->pruneMessagePresentationCaches();
}

// MARK: Installing and clearing

void KavloAppModel::apply(const WorkspaceSnapshot &snapshot)
{
    stopLiveUpdateStreams();
    QList<UserProfile> profiles;
    for (const WorkspaceMember &member : snapshot.workspaceMembers)
        profiles.append(member.profile);
    setWorkspaceMembers(snapshot.workspaceMembers);
    setMembers(profiles);
    // The chat side installs the conversations, their first pages and paging state; on a reinstall
    // of the open workspace it keeps the sends still running or failed.
    m_chat->installWorkspace(ChatWorkspaceSnapshot { snapshot.workspaceID, snapshot.conversations,
        snapshot.messagesByConversation, snapshot.paginationByConversation });
    setProjects(snapshot.projects);
    setTasks(snapshot.tasks);
    m_tasksByID.clear();
    for (const Task &task : snapshot.tasks)
        m_tasksByID.insert(task.id(), task);
    setNotifications(snapshot.notifications);
    m_search.searchResults()->replace(snapshot.searchResults);

    // A conversation that is gone takes the selection back to the dashboard.
    if (const auto conversationID = m_selection.conversationID();
        conversationID && !isConversationListed(*conversationID))
        setSelection(SidebarSelection::dashboard());
    repairSelectedTask();

    rebuildMemberIndex();
    chatViewWorkspaceInstalled();
    markAllConversationRenderStateDirty();
    // A request to open a task's source survives the install its own navigation causes: it checks
    // by itself that its workspace is still the open one. Only user moves end it.
    setPendingChatDeepLinkFocusTarget(std::nullopt);
    startLiveUpdateStreams(snapshot.workspaceID);
    m_pushSync.schedulePushDeviceTokenSyncIfNeeded(true);
    applyPendingNotificationRouteIfPossible();
}

void KavloAppModel::repairSelectedTask()
{
    // The selected task stays when it is still listed; otherwise the first task is selected. Its
    // details load again either way.
    std::optional<QUuid> selectedTask = m_selectedTaskID;
    if (!selectedTask || !m_tasksByID.contains(*selectedTask))
        selectedTask = m_tasks.isEmpty() ? std::nullopt : std::optional(m_tasks.first().id());
    if (assignIfChanged(m_selectedTaskID, selectedTask))
        emit selectedTaskIDChanged();
    refreshSelectedTaskSupplementalData(true);
}

void KavloAppModel::clearWorkspaceCollections()
{
    m_deferredWorkspaceHydrationTask.cancel();
    m_deferredWorkspaceHydrationTask = {};
    stopLiveUpdateStreams();
    m_pushSync.cancel();
    invalidateOpenTaskSourceRequest();
    setWorkspaces({});
    setMemberships({});
    setMembers({});
    setWorkspaceMembers({});
    m_chat->clearWorkspace();
    chatViewWorkspaceCleared();
    setProjects({});
    setTasks({});
    m_tasksByID.clear();
    setNotifications({});
    m_search.clearResults();
    setSelectedTaskID(std::nullopt);
    setSelectedWorkspaceInviteToken(std::nullopt);
    setWorkspaceInviteTokenErrorMessage(std::nullopt);
    setIsRefreshingWorkspaceInviteToken(false);
    setChatLiveUpdatesPauseDetail(std::nullopt);
    setTaskLiveUpdatesPauseDetail(std::nullopt);
    setNotificationLiveUpdatesPauseDetail(std::nullopt);
    setPendingChatDeepLinkFocusTarget(std::nullopt);
    rebuildMemberIndex();
    setSelection(SidebarSelection::dashboard());
    setSelectedWorkspaceID(std::nullopt);
}

void KavloAppModel::clearWorkspaceData(bool clearIdentity)
{
    clearWorkspaceCollections();
    if (!clearIdentity)
        return;
    m_routing.clearRoutes();
    setCurrentUser(std::nullopt);
    rebuildMemberIndex();
    m_profileForm.clear();
    resetWorkspaceSetupState(true);
}

void KavloAppModel::dismissTransientChrome()
{
    m_search.cancelScheduledSearchRefresh();
    m_search.setIsSearchPresented(false);
    setIsNotificationsPresented(false);
    m_search.setSearchQuery(QString());
    m_chatSheets->dismissChatComposer();
    m_search.cancelScheduledSearchRefresh();
    m_search.invalidateSearchRequests();
}

std::optional<QUuid> KavloAppModel::resolvedSelectedWorkspaceID(const QList<Workspace> &workspaces) const
{
    if (workspaces.isEmpty())
        return std::nullopt;
    if (m_selectedWorkspaceID) {
        for (const Workspace &workspace : workspaces) {
            if (workspace.id() == *m_selectedWorkspaceID)
                return workspace.id();
        }
    }
    return workspaces.first().id();
}

void KavloAppModel::seedWorkspaceSetupDefaultsIfNeeded(const UserProfile &user)
{
    if (!m_workspaceSetupName.trimmed().isEmpty())
        return;
    const QString name = suggestedWorkspaceSetupName(user.displayName, user.email);
    setWorkspaceSetupName(name);
    if (m_workspaceSetupSlug.trimmed().isEmpty())
        setWorkspaceSetupSlug(WorkspaceSlugFormatter::normalize(name));
}

// MARK: Task and setup seams

void KavloAppModel::selectTask(const QUuid &taskID)
{
    if (!isWorkspaceReady())
        return;
    invalidateOpenTaskSourceRequest();
    transitionToTopLevelSelection(SidebarSelection::tasks());
    setSelectedTaskID(taskID);
}

std::optional<WorkspaceMembership> KavloAppModel::selectedMembership() const
{
    if (!m_currentUser || !m_selectedWorkspaceID)
        return std::nullopt;
    for (const WorkspaceMembership &membership : m_memberships) {
        if (membership.workspaceID() == *m_selectedWorkspaceID && membership.userID() == m_currentUser->id())
            return membership;
    }
    return std::nullopt;
}

void KavloAppModel::rebuildMemberIndex()
{
    m_membersByID.clear();
    for (const UserProfile &member : std::as_const(m_members))
        m_membersByID.insert(member.id(), member);
    // The signed-in user's own profile is the freshest copy of it.
    if (m_currentUser)
        m_membersByID.insert(m_currentUser->id(), *m_currentUser);
}

void KavloAppModel::resetWorkspaceSetupState(bool clearFields)
{
    setIsSettingUpWorkspace(false);
    setWorkspaceSetupErrorMessage(std::nullopt);
    if (!clearFields)
        return;
    setWorkspaceSetupMode(WorkspaceSetupMode::create);
    setWorkspaceSetupName(QString());
    setWorkspaceSetupSlug(QString());
    setWorkspaceSetupJoinToken(QString());
}

void KavloAppModel::updateWorkspaceSetupName(const QString &name)
{
    const QString previousSlug = WorkspaceSlugFormatter::normalize(m_workspaceSetupName);
    setWorkspaceSetupName(name);
    if (m_workspaceSetupSlug.trimmed().isEmpty() || m_workspaceSetupSlug == previousSlug)
        setWorkspaceSetupSlug(WorkspaceSlugFormatter::normalize(name));
    setWorkspaceSetupErrorMessage(std::nullopt);
}

void KavloAppModel::updateWorkspaceSetupSlug(const QString &slug)
{
    setWorkspaceSetupSlug(slug);
    setWorkspaceSetupErrorMessage(std::nullopt);
}

void KavloAppModel::updateWorkspaceSetupJoinToken(const QString &token)
{
    setWorkspaceSetupJoinToken(token);
    setWorkspaceSetupErrorMessage(std::nullopt);
}

void KavloAppModel::updateWorkspaceSetupMode(WorkspaceSetupMode mode)
{
    setWorkspaceSetupMode(mode);
    setWorkspaceSetupErrorMessage(std::nullopt);
}

// MARK: Chat engine seams
//
// The chat engine keeps the conversations' timelines, threads, others' typing, read state and the
// three change streams; the chat view parts keep the drafts, own typing, rendered rows and sheets.

void KavloAppModel::closeThread()
{
    m_chat->closeThread();
}

void KavloAppModel::openThread(const QUuid &rootMessageID)
{
    m_chat->openThread(rootMessageID);
}

void KavloAppModel::hydrateConversationMessagesIfNeeded(const QUuid &conversationID)
{
    m_chat->hydrateConversationMessagesIfNeeded(conversationID);
}

void KavloAppModel::markConversationReadLocally(const QUuid &conversationID)
{
    m_chat->markConversationReadLocally(conversationID);
}

void KavloAppModel::syncConversationReadState(const QUuid &conversationID, bool shouldShowToast)
{
    m_chat->syncConversationReadState(conversationID, shouldShowToast);
}

void KavloAppModel::markAllConversationRenderStateDirty()
{
    // Member names, avatars, the signed-in user or linked tasks changed: every cached row of every
    // timeline and thread is rebuilt on its next use, and the open lists refresh their rows.
    m_chat->markAllConversationRenderStateDirty();
    m_chatTimeline->markAllConversationRenderStateDirty();
    m_chatTimeline->markAllThreadRenderStateDirty();
}

void KavloAppModel::startLiveUpdateStreams(const QUuid &workspaceID)
{
    m_chat->startLiveUpdates(workspaceID);
}

void KavloAppModel::stopLiveUpdateStreams()
{
    m_chat->stopLiveUpdates();
}

bool KavloAppModel::isConversationListed(const QUuid &conversationID) const
{
    return m_chat->conversations()->find(conversationID) != nullptr;
}

// MARK: Events the chat engine's streams deliver

void KavloAppModel::applyTaskEvent(const TaskEvent &event)
{
    QList<Task> tasks = m_tasks;
    switch (event.kind()) {
    case TaskEvent::Kind::taskUpserted: {
        const Task &task = event.task();
        if (task.workspaceID() != m_selectedWorkspaceID)
            return;
        const auto existing = std::find_if(
            tasks.begin(), tasks.end(), [&](const Task &candidate) { return candidate.id() == task.id(); });
        if (existing != tasks.end())
            *existing = task;
        else
            tasks.append(task);
        m_tasksByID.insert(task.id(), task);
        break;
    }
    case TaskEvent::Kind::taskRemoved:
        if (tasks.removeIf([&](const Task &task) { return task.id() == event.taskID(); }) == 0)
            return;
        m_tasksByID.remove(event.taskID());
        break;
    }
    setTasks(tasks);
    if (m_selectedTaskID && !m_tasksByID.contains(*m_selectedTaskID))
        repairSelectedTask();
}

void KavloAppModel::applyNotificationEvent(const NotificationEvent &event)
{
    QList<NotificationItem> notifications = m_notifications;
    if (const auto item = event.notification()) {
        if (item->workspaceID() != m_selectedWorkspaceID)
            return;
        notifications.removeIf([&](const NotificationItem &existing) { return existing.id() == item->id(); });
        notifications.append(*item);
    } else if (const auto id = event.notificationID()) {
        if (notifications.removeIf([&](const NotificationItem &existing) { return existing.id() == *id; }) == 0)
            return;
    }
    setNotifications(sortedNotifications(notifications));
}

// MARK: Composer

void KavloAppModel::sendMessage()
{
    m_chatComposer->sendMessage();
}

} // namespace kavlo
