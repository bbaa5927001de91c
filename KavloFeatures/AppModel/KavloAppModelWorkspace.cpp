// Loading a workspace into the model and taking it out again, and the small pieces of the chat side
// that loading and the session need.

#include "KavloCore/Async/WhenAll.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloFeatures/AppModel/Chat/MentionedUserIDs.h"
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
            self->m_tasksController->installProjects(projects);
    } catch (...) {
    }
    try {
        QList<Task> tasks = co_await services.taskRepository()->tasks(workspaceID);
        // Installing repairs the task selection and reloads the selected task's details.
        if (current())
            self->m_tasksController->installTasks(tasks);
    } catch (...) {
    }
    try {
        QList<NotificationItem> notifications = co_await services.notificationRepository()->notifications(workspaceID);
        if (current())
            self->installNotifications(notifications);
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
    // Each list resets once. Installing the tasks repairs the task selection (a listed task stays,
    // else the first) and reloads its attachments and activity; the editors close.
    m_tasksController->installProjects(snapshot.projects);
    m_tasksController->installTasks(snapshot.tasks);
    m_tasksController->resetEditors();
    m_workspaceAdministration->resetWorkspaceAdminState();
    installNotifications(snapshot.notifications);
    m_search.searchResults()->replace(snapshot.searchResults);

    // A conversation that is gone takes the selection back to the dashboard.
    if (const auto conversationID = m_selection.conversationID();
        conversationID && !isConversationListed(*conversationID))
        setSelection(SidebarSelection::dashboard());

    markAllConversationRenderStateDirty();
    // A request to open a task's source survives the install its own navigation causes: it checks
    // by itself that its workspace is still the open one. Only user moves end it.
    setPendingChatDeepLinkFocusTarget(std::nullopt);
    startLiveUpdateStreams(snapshot.workspaceID);
    m_pushSync.schedulePushDeviceTokenSyncIfNeeded(true);
    applyPendingNotificationRouteIfPossible();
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
    m_workspaceAdministration->setMemberDirectory({}, {});
    m_chat->clearWorkspace();
    const QList<PendingComposerAttachmentDraft> stagedFiles = [&] {
        QList<PendingComposerAttachmentDraft> files;
        for (const auto &drafts : std::as_const(m_composerAttachmentDraftsByConversation))
            files.append(drafts);
        return files;
    }();
    m_composerAttachmentDraftsByConversation.clear();
    if (!stagedFiles.isEmpty())
        m_chatHost->deleteStagedFiles(stagedFiles);
    if (!std::exchange(m_composerDrafts, {}).isEmpty())
        emit composerTextChanged();
    // Lists, selection, the selected task's details and both editors; then the admin sheet.
    m_tasksController->clearWorkspaceCollections();
    m_workspaceAdministration->resetWorkspaceAdminState();
    installNotifications({});
    m_search.clearResults();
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
    m_workspaceSetup->resetWorkspaceSetupState(true);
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
    if (!m_workspaceSetup->workspaceSetupName().trimmed().isEmpty())
        return;
    // The slug follows the name while it is blank or still the name's own.
    m_workspaceSetup->updateWorkspaceSetupName(suggestedWorkspaceSetupName(user.displayName, user.email));
}

// MARK: Chat engine seams
//
// The chat engine keeps the conversations' timelines, threads, typing, read state and the three
// change streams. Until it is installed here, these keep the parts of that state the session side
// reads: the open thread and the unread counts.

QList<UserProfile> KavloAppModel::directMessageCandidates() const
{
    QList<UserProfile> candidates;
    for (const UserProfile &member : members()) {
        if (!m_currentUser || member.id() != m_currentUser->id())
            candidates.append(member);
    }
    return candidates;
}

void KavloAppModel::closeThread()
{
    m_chat->closeThread();
}

void KavloAppModel::openThread(const QUuid &rootMessageID)
{
    m_chat->openThread(rootMessageID);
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
    // The user's own typing announcements are not sent yet, so there is nothing to end.
    Q_UNUSED(conversationID)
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
    m_chat->markAllConversationRenderStateDirty();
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
    // One row each: an upsert inserts or moves its row (a task of another workspace is dropped),
    // a removal removes it and moves the selection to the first task when it was selected.
    switch (event.kind()) {
    case TaskEvent::Kind::taskUpserted:
        m_tasksController->upsertTaskLocally(event.task());
        return;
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
        m_notifications.upsert(*item);
    } else if (const auto id = event.notificationID()) {
        if (!m_notifications.remove(*id))
            return;
    } else {
        return;
    }
    emit notificationsChanged();
}

// MARK: Composer

QString KavloAppModel::composerText() const
{
    if (const auto conversationID = m_selection.conversationID())
        return m_composerDrafts.value(*conversationID);
    return {};
}

void KavloAppModel::setComposerText(const QString &text)
{
    const auto conversationID = m_selection.conversationID();
    if (!conversationID)
        return;
    const QString previous = m_composerDrafts.value(*conversationID);
    if (previous == text)
        return;
    if (text.isEmpty())
        m_composerDrafts.remove(*conversationID);
    else
        m_composerDrafts.insert(*conversationID, text);
    emit composerTextChanged();
}

bool KavloAppModel::canSendMessageInSelectedConversation() const
{
    const auto conversationID = m_selection.conversationID();
    if (!conversationID)
        return false;
    return !composerText().trimmed().isEmpty()
        || !m_composerAttachmentDraftsByConversation.value(*conversationID).isEmpty();
}

QList<PendingComposerAttachmentDraft> KavloAppModel::discardComposerState(const QUuid &conversationID)
{
    clearTypingState(conversationID);
    if (m_composerDrafts.remove(conversationID) > 0)
        emit composerTextChanged();
    return m_composerAttachmentDraftsByConversation.take(conversationID);
}

void KavloAppModel::sendMessage()
{
    if (m_appPhase != KavloAppPhase::ready || !m_selectedWorkspaceID || !m_currentUser)
        return;
    const auto conversationID = m_selection.conversationID();
    if (!conversationID || !isConversationListed(*conversationID))
        return;
    const QString body = m_composerDrafts.value(*conversationID).trimmed();
    const QList<PendingComposerAttachmentDraft> stagedFiles
        = m_composerAttachmentDraftsByConversation.value(*conversationID);
    // Without content the untrimmed draft stays in the composer.
    if (body.isEmpty() && stagedFiles.isEmpty())
        return;
    m_composerAttachmentDraftsByConversation.remove(*conversationID);
    if (m_composerDrafts.remove(*conversationID) > 0)
        emit composerTextChanged();
    clearTypingState(*conversationID);
    m_chat->sendComposedMessage(body, stagedFiles, parseMentionedUserIDs(body, members()));
}

} // namespace kavlo
