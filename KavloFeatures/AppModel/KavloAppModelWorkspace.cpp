// Loading a workspace into the model and taking it out again, and the small pieces of the task,
// setup and chat sides that loading and the session need.

#include "KavloCore/Async/WhenAll.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloCore/Input/WorkspaceSlugFormatter.h"
#include "KavloFeatures/AppModel/KavloAppModel.h"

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
    for (const Conversation &conversation : std::as_const(self->m_conversations)) {
        if (!self->m_messagesByConversation.contains(conversation.id()))
            pending.append(conversation.id());
    }
    try {
        const QHash<QUuid, MessagePage> pages = co_await firstPages(
            services.conversationRepository(), pending, workspaceSnapshotMessageLoadConcurrency, messagePageSize);
        if (!current())
            co_return;
        for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
            // A page the chat loaded meanwhile is newer than this one.
            if (self->m_messagesByConversation.contains(it.key()))
                continue;
            self->m_messagesByConversation.insert(it.key(), it.value().messages);
            self->m_messagePaginationByConversation.insert(it.key(), paginationOf(it.value()));
        }
        emit self->messagesByConversationChanged();
    } catch (...) {
    }
}

// MARK: Installing and clearing

void KavloAppModel::apply(const WorkspaceSnapshot &snapshot)
{
    // The chat engine installs its own state of these conversations and pages here.
    stopLiveUpdateStreams();
    QList<UserProfile> profiles;
    for (const WorkspaceMember &member : snapshot.workspaceMembers)
        profiles.append(member.profile);
    setWorkspaceMembers(snapshot.workspaceMembers);
    setMembers(profiles);
    setConversations(snapshot.conversations);
    m_messagesByConversation = snapshot.messagesByConversation;
    m_messagePaginationByConversation = snapshot.paginationByConversation;
    emit messagesByConversationChanged();
    setProjects(snapshot.projects);
    setTasks(snapshot.tasks);
    m_tasksByID.clear();
    for (const Task &task : snapshot.tasks)
        m_tasksByID.insert(task.id(), task);
    setNotifications(snapshot.notifications);
    m_search.searchResults()->replace(snapshot.searchResults);

    // A conversation that is gone takes the selection back to the dashboard.
    if (const auto conversationID = m_selection.conversationID()) {
        const bool listed = std::any_of(m_conversations.cbegin(), m_conversations.cend(),
            [&](const Conversation &conversation) { return conversation.id() == *conversationID; });
        if (!listed)
            setSelection(SidebarSelection::dashboard());
    }
    if (m_activeThreadRootMessageID) {
        bool found = false;
        for (const QList<Message> &messages : std::as_const(m_messagesByConversation)) {
            found = found || std::any_of(messages.cbegin(), messages.cend(), [&](const Message &message) {
                return message.id() == *m_activeThreadRootMessageID;
            });
        }
        if (!found)
            setActiveThreadRootMessageID(std::nullopt);
    }
    repairSelectedTask();

    rebuildMemberIndex();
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
    setConversations({});
    m_messagesByConversation.clear();
    m_messagePaginationByConversation.clear();
    emit messagesByConversationChanged();
    setActiveThreadRootMessageID(std::nullopt);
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
    setPresentedChatComposerSheet(std::nullopt);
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
// The chat engine keeps the conversations' timelines, threads, typing, read state and the three
// change streams. Until it is installed here, these keep the parts of that state the session side
// reads: the open thread and the unread counts.

QList<UserProfile> KavloAppModel::directMessageCandidates() const
{
    QList<UserProfile> candidates;
    for (const UserProfile &member : m_members) {
        if (!m_currentUser || member.id() != m_currentUser->id())
            candidates.append(member);
    }
    return candidates;
}

void KavloAppModel::closeThread()
{
    setActiveThreadRootMessageID(std::nullopt);
}

void KavloAppModel::openThread(const QUuid &rootMessageID)
{
    setActiveThreadRootMessageID(rootMessageID);
}

void KavloAppModel::presentNewChannelComposer()
{
    if (isWorkspaceReady())
        setPresentedChatComposerSheet(ChatComposerSheet::newChannel());
}

void KavloAppModel::presentNewDirectMessageComposer()
{
    if (isWorkspaceReady())
        setPresentedChatComposerSheet(ChatComposerSheet::newDirectMessage());
}

void KavloAppModel::clearTypingState(const QUuid &conversationID)
{
    // The own typing state lives in the chat engine.
    Q_UNUSED(conversationID)
}

void KavloAppModel::hydrateConversationMessagesIfNeeded(const QUuid &conversationID)
{
    // First pages of conversations the load did not fetch come with the chat engine's page loader.
    Q_UNUSED(conversationID)
}

void KavloAppModel::markConversationReadLocally(const QUuid &conversationID)
{
    QList<Conversation> conversations = m_conversations;
    for (Conversation &conversation : conversations) {
        if (conversation.id() == conversationID)
            conversation.unreadCount = 0;
    }
    setConversations(conversations);
}

void KavloAppModel::syncConversationReadState(const QUuid &conversationID, bool shouldShowToast)
{
    // The read mark is sent by the chat engine, one request per conversation at a time.
    Q_UNUSED(conversationID)
    Q_UNUSED(shouldShowToast)
}

void KavloAppModel::markAllConversationRenderStateDirty()
{
    // The rendered timelines are the chat engine's cache.
}

void KavloAppModel::startLiveUpdateStreams(const QUuid &workspaceID)
{
    // The three change streams start here, in this order: conversation events, task events,
    // notification events, each with its resubscription after its delay.
    Q_UNUSED(workspaceID)
}

void KavloAppModel::stopLiveUpdateStreams()
{
    for (TaskHandle *handle : { &m_conversationEventsTask, &m_conversationEventsResubscribeTask, &m_taskEventsTask,
             &m_taskEventsResubscribeTask, &m_notificationEventsTask, &m_notificationEventsResubscribeTask }) {
        handle->cancel();
        *handle = {};
    }
}

} // namespace kavlo
