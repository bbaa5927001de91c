// Loading a workspace into the model and taking it out again, and the small pieces of the chat side
// that loading and the session need.

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Async/TaskGroup.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloFeatures/AppModel/KavloAppModelChatHost.h"
#include "KavloFeatures/AppModel/KavloAppModelParts.h"
#include "KavloFeatures/Chat/Model/MentionedUserIDs.h"

#include <QPointer>

#include <algorithm>

namespace kavlo {

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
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
    m_workspaceAdministration->resetInviteAccess();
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
        m_deferredWorkspaceHydrationTask = m_jobs.start([self, id, token](std::stop_token stop) -> QCoro::Task<void> {
            if (self)
                co_await self->hydrateDeferredWorkspaceDataIfNeeded(id, token, stop);
        });
    }
    track(QStringLiteral("workspace_load_succeeded"), properties);
    co_return true;
}

namespace {

// The fetched pages' messages by conversation, as a snapshot carries them.
QHash<QUuid, QList<Message>> messagesOf(const QHash<QUuid, MessagePage> &pages)
{
    QHash<QUuid, QList<Message>> messages;
    for (auto it = pages.cbegin(); it != pages.cend(); ++it)
        messages.insert(it.key(), it.value().messages);
    return messages;
}

} // namespace

QCoro::Task<QHash<QUuid, MessagePage>> KavloAppModel::initialConversationMessagePages(QList<Conversation> conversations,
    std::shared_ptr<ConversationRepository> repository, int pageSize, std::stop_token stopToken)
{
    // A workspace with hundreds of conversations must not open hundreds of requests at once: a
    // few run side by side, and each answer starts the next request in list order. One failure
    // fails the whole map; the requests still running are stopped and waited for first.
    std::vector<TaskGroupChild<MessagePage>> loads;
    loads.reserve(size_t(conversations.size()));
    for (const Conversation &conversation : std::as_const(conversations)) {
        const QUuid id = conversation.id();
        loads.push_back([repository, id, pageSize](
                            std::stop_token) { return repository->messagesPage(id, std::nullopt, pageSize); });
    }
    QCoro::Task<std::vector<MessagePage>> group
        = runTaskGroup<MessagePage>(workspaceSnapshotMessageLoadConcurrency, std::move(loads), std::move(stopToken));
    const std::vector<MessagePage> pages = co_await std::move(group);
    QHash<QUuid, MessagePage> pagesByConversation;
    for (qsizetype i = 0; i < conversations.size(); ++i)
        pagesByConversation.insert(conversations.at(i).id(), pages.at(size_t(i)));
    co_return QHash<QUuid, MessagePage>(pagesByConversation);
}

QHash<QUuid, ConversationPaginationState> KavloAppModel::conversationPaginationMap(
    const QHash<QUuid, MessagePage> &pages)
{
    QHash<QUuid, ConversationPaginationState> states;
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        ConversationPaginationState state;
        state.hasOlderMessages = it.value().hasMore;
        // The next older page starts before the oldest top-level message, as everywhere in the
        // chat; the page's own cursor is not needed.
        for (const Message &message : it.value().messages) {
            if (!message.parentMessageID && (!state.oldestLoadedAt || message.createdAt < *state.oldestLoadedAt))
                state.oldestLoadedAt = message.createdAt;
        }
        states.insert(it.key(), state);
    }
    return states;
}

// Both loaders build the snapshot aside and touch no model state: the install is one step of its
// own. Their fetches run as one group, so the first failure stops the others (no page request
// starts after it), waits for those already running, and is then the loader's error.

QCoro::Task<WorkspaceSnapshot> KavloAppModel::workspacePrimarySnapshot(QUuid workspaceID)
{
    const QPointer<KavloAppModel> self(this);
    const KavloServiceContainer services = m_services;
    const auto snapshot = std::make_shared<WorkspaceSnapshot>();
    snapshot->workspaceID = workspaceID;
    std::vector<TaskGroupChild<void>> fetches;
    fetches.push_back([services, workspaceID, snapshot](std::stop_token) -> QCoro::Task<void> {
        snapshot->workspaceMembers = co_await services.workspaceRepository()->workspaceMembers(workspaceID);
    });
    fetches.push_back([services, workspaceID, snapshot, self](std::stop_token stop) -> QCoro::Task<void> {
        snapshot->conversations = co_await services.conversationRepository()->conversations(workspaceID);
        if (!self)
            throw CancellationError();
        // Only the conversation on screen gets its first page now (the selection as it is once the
        // list is known); the others follow in the background.
        QList<Conversation> shown;
        if (const auto selected = self->m_selection.conversationID()) {
            for (const Conversation &conversation : std::as_const(snapshot->conversations)) {
                if (conversation.id() == *selected) {
                    shown.append(conversation);
                    break;
                }
            }
        }
        QCoro::Task<QHash<QUuid, MessagePage>> loading
            = initialConversationMessagePages(shown, services.conversationRepository(), messagePageSize, stop);
        const QHash<QUuid, MessagePage> pages = co_await std::move(loading);
        snapshot->messagesByConversation = messagesOf(pages);
        snapshot->paginationByConversation = conversationPaginationMap(pages);
    });
    QCoro::Task<void> all = runTaskGroup<void>(fetches.size(), std::move(fetches));
    co_await std::move(all);
    co_return WorkspaceSnapshot(*snapshot);
}

QCoro::Task<WorkspaceSnapshot> KavloAppModel::workspaceSnapshot(QUuid workspaceID)
{
    const KavloServiceContainer services = m_services;
    const auto snapshot = std::make_shared<WorkspaceSnapshot>();
    snapshot->workspaceID = workspaceID;
    std::vector<TaskGroupChild<void>> fetches;
    fetches.push_back([services, workspaceID, snapshot](std::stop_token) -> QCoro::Task<void> {
        snapshot->workspaceMembers = co_await services.workspaceRepository()->workspaceMembers(workspaceID);
    });
    fetches.push_back([services, workspaceID, snapshot](std::stop_token stop) -> QCoro::Task<void> {
        snapshot->conversations = co_await services.conversationRepository()->conversations(workspaceID);
        // The pages start as soon as the conversations are known, while the other lists load.
        QCoro::Task<QHash<QUuid, MessagePage>> loading = initialConversationMessagePages(
            snapshot->conversations, services.conversationRepository(), messagePageSize, stop);
        const QHash<QUuid, MessagePage> pages = co_await std::move(loading);
        snapshot->messagesByConversation = messagesOf(pages);
        snapshot->paginationByConversation = conversationPaginationMap(pages);
    });
    fetches.push_back([services, workspaceID, snapshot](std::stop_token) -> QCoro::Task<void> {
        snapshot->projects = co_await services.taskRepository()->projects(workspaceID);
    });
    fetches.push_back([services, workspaceID, snapshot](std::stop_token) -> QCoro::Task<void> {
        snapshot->tasks = co_await services.taskRepository()->tasks(workspaceID);
    });
    fetches.push_back([services, workspaceID, snapshot](std::stop_token) -> QCoro::Task<void> {
        snapshot->notifications = co_await services.notificationRepository()->notifications(workspaceID);
    });
    fetches.push_back([services, workspaceID, snapshot](std::stop_token) -> QCoro::Task<void> {
        snapshot->searchResults = co_await services.searchRepository()->recent(workspaceID);
    });
    QCoro::Task<void> all = runTaskGroup<void>(fetches.size(), std::move(fetches));
    co_await std::move(all);
    co_return WorkspaceSnapshot(*snapshot);
}

namespace {

// One fetch of the deferred hydration: its value, or nothing when it failed. Failures stay quiet:
// what did not arrive stays as the first install left it.
template <typename T> QCoro::Task<std::optional<T>> outcomeOf(QCoro::Task<T> fetch)
{
    std::optional<T> value;
    try {
        value.emplace(co_await std::move(fetch));
    } catch (...) {
    }
    co_return std::optional<T>(std::move(value));
}

} // namespace

QCoro::Task<void> KavloAppModel::hydrateDeferredWorkspaceDataIfNeeded(
    QUuid workspaceID, int expectedReloadGeneration, std::stop_token stopToken)
{
    const QPointer<KavloAppModel> self(this);
    const KavloServiceContainer services = m_services;
    // The conversations still without a first page: every one but the one on screen, which came
    // with the first install (or which the chat has loaded since).
    const std::optional<QUuid> selected = m_selection.conversationID();
    QList<Conversation> deferred;
    for (const Conversation &conversation : m_chat->conversations()->conversations()) {
        if (conversation.id() != selected && !m_chat->isFirstPageLoaded(conversation.id()))
            deferred.append(conversation);
    }
    // Five fetches side by side, each succeeding or failing on its own.
    QCoro::Task<std::optional<QList<Project>>> projectsFetch
        = outcomeOf(services.taskRepository()->projects(workspaceID));
    QCoro::Task<std::optional<QList<Task>>> tasksFetch = outcomeOf(services.taskRepository()->tasks(workspaceID));
    QCoro::Task<std::optional<QList<NotificationItem>>> notificationsFetch
        = outcomeOf(services.notificationRepository()->notifications(workspaceID));
    QCoro::Task<std::optional<QList<SearchResult>>> recentFetch
        = outcomeOf(services.searchRepository()->recent(workspaceID));
    QCoro::Task<std::optional<QHash<QUuid, MessagePage>>> pagesFetch = outcomeOf(
        initialConversationMessagePages(deferred, services.conversationRepository(), messagePageSize, stopToken));
    const std::optional<QList<Project>> projects = co_await std::move(projectsFetch);
    const std::optional<QList<Task>> tasks = co_await std::move(tasksFetch);
    const std::optional<QList<NotificationItem>> notifications = co_await std::move(notificationsFetch);
    const std::optional<QList<SearchResult>> recent = co_await std::move(recentFetch);
    const std::optional<QHash<QUuid, MessagePage>> pages = co_await std::move(pagesFetch);

    // Installed only while this load is still the current one, with no wait from here on.
    if (!self || stopToken.stop_requested() || self->m_reloadGeneration != expectedReloadGeneration
        || self->m_selectedWorkspaceID != workspaceID)
        co_return;
    if (pages)
        self->mergeConversationPageMap(*pages);
    else
        self->preloadConversationPagesInBackground(deferred, expectedReloadGeneration, workspaceID);
    if (projects)
        self->m_tasksController->installProjects(*projects);
    // Installing repairs the task selection and reloads the selected task's details.
    if (tasks)
        self->m_tasksController->installTasks(*tasks);
    if (notifications)
        self->installNotifications(*notifications);
    if (recent)
        self->m_search->searchResults()->replace(*recent);
}

void KavloAppModel::preloadConversationPagesInBackground(
    QList<Conversation> conversations, int expectedReloadGeneration, QUuid workspaceID)
{
    // One more try for the pages the hydration could not load, on its own; it ends quietly when it
    // fails too, and its pages are dropped when another load or workspace came meanwhile.
    const QPointer<KavloAppModel> self(this);
    m_jobs.start(
        [self, conversations, expectedReloadGeneration, workspaceID](std::stop_token stop) -> QCoro::Task<void> {
            if (!self)
                co_return;
            QCoro::Task<std::optional<QHash<QUuid, MessagePage>>> loading = outcomeOf(initialConversationMessagePages(
                conversations, self->m_services.conversationRepository(), messagePageSize, stop));
            const std::optional<QHash<QUuid, MessagePage>> pages = co_await std::move(loading);
            if (!pages || !self || stop.stop_requested() || self->m_reloadGeneration != expectedReloadGeneration
                || self->m_selectedWorkspaceID != workspaceID)
                co_return;
            self->mergeConversationPageMap(*pages);
        });
}

void KavloAppModel::mergeConversationPageMap(const QHash<QUuid, MessagePage> &pages)
{
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        // A first page the chat loaded meanwhile (the user opened the conversation) is newer than
        // this one, and older pages may hang off it: merging this one over it would bring back
        // stale copies and reset its paging. The chat's page merge keeps what live updates added.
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
    // The directory indexes the members with the signed-in user's own profile merged in.
    m_workspaceAdministration->setMemberDirectory(snapshot.workspaceMembers, profiles);
    // The chat side installs the conversations, their first pages and paging state; on a reinstall
    // of the open workspace it keeps the sends still running or failed.
    m_chat->installWorkspace(ChatWorkspaceSnapshot { snapshot.workspaceID, snapshot.conversations,
        snapshot.messagesByConversation, snapshot.paginationByConversation });
    m_taskLiveUpdates->reset();
    m_notificationLiveUpdates->reset();
    // Each list resets once. Installing the tasks repairs the task selection (a listed task stays,
    // else the first) and reloads its attachments and activity; the editors close.
    m_tasksController->installProjects(snapshot.projects);
    m_tasksController->installTasks(snapshot.tasks);
    m_tasksController->resetEditors();
    m_workspaceAdministration->resetWorkspaceAdminState();
    installNotifications(snapshot.notifications);
    m_search->searchResults()->replace(snapshot.searchResults);

    // A conversation that is gone takes the selection back to the dashboard.
    if (const auto conversationID = m_selection.conversationID();
        conversationID && !isConversationListed(*conversationID))
        setSelection(SidebarSelection::dashboard());

    chatViewWorkspaceInstalled();
    markAllConversationRenderStateDirty();
    // A request to open a task's source survives the install its own navigation causes: it checks
    // by itself that its workspace is still the open one. Only user moves end it.
    setPendingChatDeepLinkFocusTarget(std::nullopt);
    startLiveUpdateStreams(snapshot.workspaceID);
    m_pushSync->schedulePushDeviceTokenSyncIfNeeded(true);
    m_routing->applyPendingNotificationRouteIfPossible();
}

void KavloAppModel::clearWorkspaceCollections()
{
    m_deferredWorkspaceHydrationTask.cancel();
    m_deferredWorkspaceHydrationTask = {};
    stopLiveUpdateStreams();
    m_pushSync->cancel();
    invalidateOpenTaskSourceRequest();
    setWorkspaces({});
    setMemberships({});
    m_workspaceAdministration->setMemberDirectory({}, {});
    m_chat->clearWorkspace();
    m_taskLiveUpdates->reset();
    m_notificationLiveUpdates->reset();
    chatViewWorkspaceCleared();
    // Lists, selection, the selected task's details and both editors; then the admin sheet.
    m_tasksController->clearWorkspaceCollections();
    m_workspaceAdministration->resetWorkspaceAdminState();
    installNotifications({});
    m_search->clearResults();
    setChatLiveUpdatesPauseDetail(std::nullopt);
    setTaskLiveUpdatesPauseDetail(std::nullopt);
    setNotificationLiveUpdatesPauseDetail(std::nullopt);
    setPendingChatDeepLinkFocusTarget(std::nullopt);
    m_workspaceAdministration->rebuildMemberIndex();
    setSelection(SidebarSelection::dashboard());
    setSelectedWorkspaceID(std::nullopt);
}

void KavloAppModel::clearWorkspaceData(bool clearIdentity)
{
    clearWorkspaceCollections();
    if (!clearIdentity)
        return;
    m_routing->clearRoutes();
    setCurrentUser(std::nullopt);
    m_workspaceAdministration->rebuildMemberIndex();
    m_profileForm->clear();
    m_workspaceSetup->resetWorkspaceSetupState(true);
}

void KavloAppModel::dismissTransientChrome()
{
    m_search->cancelScheduledSearchRefresh();
    m_search->setIsSearchPresented(false);
    setIsNotificationsPresented(false);
    m_search->setSearchQuery(QString());
    m_chatSheets->dismissChatComposer();
    m_search->cancelScheduledSearchRefresh();
    m_search->invalidateSearchRequests();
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
    if (!m_workspaceSetup->workspaceSetupName().trimmed().isEmpty())
        return;
    // The slug follows the name while it is blank or still the name's own.
    m_workspaceSetup->updateWorkspaceSetupName(suggestedWorkspaceSetupName(user.displayName, user.email));
}

// MARK: Chat engine seams
//
// The chat engine keeps the conversations' timelines, threads, others' typing, read state and the
// three change streams; the chat view parts keep the drafts, own typing, rendered rows and sheets.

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
    m_taskLiveUpdates->start(workspaceID);
    m_notificationLiveUpdates->start(workspaceID);
}

void KavloAppModel::stopLiveUpdateStreams()
{
    m_chat->stopLiveUpdates();
    m_taskLiveUpdates->stop();
    m_notificationLiveUpdates->stop();
}

bool KavloAppModel::isConversationListed(const QUuid &conversationID) const
{
    return m_chat->conversations()->find(conversationID) != nullptr;
}

// MARK: Events the chat engine's streams deliver

void KavloAppModel::applyTaskEvent(const TaskEvent &event)
{
    // One row each: an upsert inserts or moves its row (a task of another workspace is dropped),
    // a removal removes it and moves the selection to the first task when it was selected.
    switch (event.kind()) {
    case TaskEvent::Kind::taskUpserted: {
        const Task &task = event.task();
        if (task.workspaceID() != m_selectedWorkspaceID)
            return;
        m_tasksController->upsertTaskLocally(task);
        // A task filed under a project this list has never seen (made on another device): the
        // catalog is reloaded so the task's project can be shown and chosen.
        const QList<Project> &known = projects();
        if (std::none_of(known.cbegin(), known.cend(), [&](const Project &p) { return p.id() == task.projectID; }))
            m_tasksController->refreshProjectsForCurrentWorkspaceIfPossible(task.projectID);
        // The open task changed elsewhere: its attachments and activity may have too. The panel
        // keeps what it shows until the new lists arrive.
        if (m_tasksController->selectedTaskID() == task.id())
            m_tasksController->refreshSelectedTaskSupplementalData(false);
        return;
    }
    case TaskEvent::Kind::taskRemoved:
        if (m_tasksController->task(event.taskID()))
            m_tasksController->removeTaskLocally(event.taskID());
        return;
    }
}

void KavloAppModel::applyNotificationEvent(const NotificationEvent &event)
{
    // One row each: an upsert inserts the notification at its place or changes (and moves) its
    // row; a removal removes it. Another workspace's notification is not shown here.
    if (const auto item = event.notification()) {
        if (item->workspaceID() != m_selectedWorkspaceID)
            return;
        m_notifications->upsert(*item);
    } else if (const auto id = event.notificationID()) {
        if (!m_notifications->remove(*id))
            return;
    } else {
        return;
    }
    emit notificationsChanged();
}

} // namespace kavlo
