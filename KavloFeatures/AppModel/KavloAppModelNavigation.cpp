// Moving between the screens of a loaded workspace, routing to a destination in any workspace, and
// opening the message a task was made from.

#include "KavloFeatures/Administration/Model/WorkspacePermissionRules.h"
#include "KavloFeatures/AppModel/KavloAppModelParts.h"

#include <QPointer>

#include <algorithm>

namespace kavlo {

using namespace std::chrono_literals;

// MARK: Top-level navigation and conversations

void KavloAppModel::navigateToDashboard()
{
    if (isWorkspaceReady())
        transitionToTopLevelSelection(SidebarSelection::dashboard());
}

void KavloAppModel::navigateToTasks()
{
    if (isWorkspaceReady())
        transitionToTopLevelSelection(SidebarSelection::tasks());
}

void KavloAppModel::navigateToSettings()
{
    if (isWorkspaceReady())
        transitionToTopLevelSelection(SidebarSelection::settings());
}

void KavloAppModel::transitionToTopLevelSelection(const SidebarSelection &selection)
{
    if (const auto conversationID = m_selection.conversationID())
        m_chatComposer->clearTypingState(*conversationID);
    invalidateOpenTaskSourceRequest();
    setPendingChatDeepLinkFocusTarget(std::nullopt);
    m_chat->closeThread();
    setSelection(selection);
}

void KavloAppModel::selectConversation(QUuid conversationID, bool clearPendingChatDeepLinkFocus)
{
    if (!isWorkspaceReady())
        return;
    if (!isConversationListed(conversationID))
        return;
    if (const auto current = m_selection.conversationID(); current && *current != conversationID)
        m_chatComposer->clearTypingState(*current);
    if (clearPendingChatDeepLinkFocus) {
        invalidateOpenTaskSourceRequest();
        setPendingChatDeepLinkFocusTarget(std::nullopt);
    }
    m_chat->closeThread();
    setSelection(SidebarSelection::conversation(conversationID));
    hydrateConversationMessagesIfNeeded(conversationID);
    markConversationReadLocally(conversationID);
    syncConversationReadState(conversationID, true);
}

void KavloAppModel::invalidateOpenTaskSourceRequest()
{
    ++m_openTaskSourceRequestGeneration;
    m_openTaskSourceTask.cancel();
    m_openTaskSourceTask = {};
    m_openTaskSourceTaskID.reset();
}

std::optional<ChatComposerSheet> KavloAppModel::preferredDashboardChatComposerSheet() const
{
    if (const auto membership = selectedMembership();
        membership && WorkspacePermissionRules::isOwnerOrAdmin(membership->role))
        return ChatComposerSheet::newChannel();
    if (!m_chatScreen->directMessageCandidates().isEmpty())
        return ChatComposerSheet::newDirectMessage();
    return std::nullopt;
}

bool KavloAppModel::canOpenChatFromDashboard() const
{
    return conversations()->rowCount() > 0 || preferredDashboardChatComposerSheet().has_value();
}

void KavloAppModel::openChatFromDashboard()
{
    if (!isWorkspaceReady())
        return;
    if (conversations()->rowCount() > 0) {
        // A copy: selecting re-sorts and republishes the list the id would otherwise point into.
        const QUuid first = conversations()->conversations().first().id();
        selectConversation(first);
        return;
    }
    const std::optional<ChatComposerSheet> sheet = preferredDashboardChatComposerSheet();
    if (!sheet)
        return;
    if (sheet->kind() == ChatComposerSheet::Kind::newChannel)
        m_chatSheets->presentNewChannelComposer();
    else
        m_chatSheets->presentNewDirectMessageComposer();
}

// MARK: Routing to a destination

QCoro::Task<bool> KavloAppModel::navigate(SearchResultDestination destination, QUuid workspaceID)
{
    QPointer<KavloAppModel> self(this);
    m_search->dismissSearch();
    setIsNotificationsPresented(false);
    if (m_selectedWorkspaceID == workspaceID) {
        route(destination);
        co_return true;
    }
    const bool loaded = co_await loadWorkspace(workspaceID, true, false);
    if (!self || !loaded)
        co_return false;
    self->route(destination);
    co_return true;
}

void KavloAppModel::route(const SearchResultDestination &destination)
{
    switch (destination.kind()) {
    case SearchResultDestination::Kind::conversation:
        selectConversation(*destination.conversationID(), true);
        return;
    case SearchResultDestination::Kind::task:
        m_tasksController->selectTask(*destination.taskID());
        return;
    case SearchResultDestination::Kind::dashboard:
        transitionToTopLevelSelection(SidebarSelection::dashboard());
        return;
    case SearchResultDestination::Kind::settings:
        transitionToTopLevelSelection(SidebarSelection::settings());
        return;
    }
}

QCoro::Task<bool> KavloAppModel::navigateToConversationPreservingPendingFocus(QUuid conversationID, QUuid workspaceID)
{
    QPointer<KavloAppModel> self(this);
    m_search->dismissSearch();
    setIsNotificationsPresented(false);
    if (m_selectedWorkspaceID == workspaceID) {
        selectConversation(conversationID, false);
        co_return true;
    }
    const bool loaded = co_await loadWorkspace(workspaceID, true, false);
    if (!self)
        co_return false;
    if (loaded)
        self->selectConversation(conversationID, false);
    co_return loaded;
}

// MARK: Opening a task's source message

void KavloAppModel::openTaskSource(const QUuid &taskID)
{
    if (!isWorkspaceReady())
        return;
    const std::optional<Task> found = m_tasksController->task(taskID);
    if (!found || !found->sourceConversationID)
        return;
    if (m_openTaskSourceTaskID == taskID && !m_openTaskSourceTask.isFinished())
        return;
    invalidateOpenTaskSourceRequest();
    const int generation = m_openTaskSourceRequestGeneration;
    m_openTaskSourceTaskID = taskID;
    const Task task = *found;
    QPointer<KavloAppModel> self(this);
    m_openTaskSourceTask = m_jobs.start([self, task, generation](std::stop_token stop) -> QCoro::Task<void> {
        if (!self)
            co_return;
        co_await self->openTaskSource(task, generation, stop);
        if (self && self->m_openTaskSourceRequestGeneration == generation) {
            self->m_openTaskSourceTask = {};
            self->m_openTaskSourceTaskID.reset();
        }
    });
}

QCoro::Task<void> KavloAppModel::openTaskSource(Task task, int requestGeneration, std::stop_token stopToken)
{
    QPointer<KavloAppModel> self(this);
    bool navigated = false;
    // Stale once a newer request or a user move moved the counter, or once the workspace the
    // navigation opened is no longer the open one.
    const auto stale = [&] {
        return !self || stopToken.stop_requested() || self->m_openTaskSourceRequestGeneration != requestGeneration
            || (navigated && self->m_selectedWorkspaceID != task.workspaceID());
    };
    if (stale() || !task.sourceConversationID)
        co_return;
    const QUuid conversationID = *task.sourceConversationID;
    std::optional<ChatDeepLinkFocusTarget> target;
    if (task.sourceMessageID)
        target = ChatDeepLinkFocusTarget::timeline(conversationID, *task.sourceMessageID);

    // The lookup runs while the navigation is under way; its answer is awaited afterwards.
    std::optional<QCoro::Task<std::optional<Message>>> lookup;
    if (task.sourceMessageID)
        lookup.emplace(resolveTaskSourceMessage(*task.sourceMessageID, conversationID));

    setPendingChatDeepLinkFocusTarget(target);
    const bool opened = co_await navigateToConversationPreservingPendingFocus(conversationID, task.workspaceID());
    navigated = true;
    if (!self || self->m_openTaskSourceRequestGeneration != requestGeneration || stopToken.stop_requested())
        co_return;
    if (!opened) {
        self->setPendingChatDeepLinkFocusTarget(std::nullopt);
        co_return;
    }
    if (stale())
        co_return;
    self->setPendingChatDeepLinkFocusTarget(target);
    if (!task.sourceMessageID) {
        self->applyTaskSourceConversationFallbackToast();
        co_return;
    }
    const std::optional<Message> found = co_await std::move(*lookup);
    if (!found) {
        if (!stale())
            self->applyTaskSourceConversationFallbackToast();
        co_return;
    }
    if (stale())
        co_return;
    if (!found->parentMessageID) {
        if (found->id() == *task.sourceMessageID)
            self->setPendingChatDeepLinkFocusTarget(ChatDeepLinkFocusTarget::timeline(conversationID, found->id()));
        co_return;
    }
    const QUuid rootID = *found->parentMessageID;
    const auto rootLoaded = [&] {
        const MessageTimeline *loaded = self->m_chat->messages(conversationID);
        return loaded && loaded->find(rootID);
    };
    if (!rootLoaded()) {
        std::optional<Message> root;
        try {
            const std::shared_ptr<ConversationRepository> repository = self->m_services.conversationRepository();
            root = co_await repository->sourceLookupMessage(conversationID, rootID);
        } catch (...) {
            // The outcome is decided by whether the root is loaded below.
        }
        if (root && !stale())
            self->upsertTaskSourceLookupMessage(*root, conversationID);
    }
    if (stale())
        co_return;
    if (rootLoaded()) {
        self->setPendingChatDeepLinkFocusTarget(ChatDeepLinkFocusTarget::thread(conversationID, rootID, found->id()));
        self->m_chat->openThread(rootID);
        co_await self->preloadTaskSourceThreadFocusMessage(conversationID, rootID, found->id());
        co_return;
    }
    self->applyTaskSourceConversationFallbackToast();
}

QCoro::Task<std::optional<Message>> KavloAppModel::resolveTaskSourceMessage(QUuid messageID, QUuid conversationID)
{
    if (const MessageTimeline *loaded = m_chat->messages(conversationID)) {
        if (const Message *message = loaded->find(messageID))
            co_return std::optional<Message>(*message);
    }
    QPointer<KavloAppModel> self(this);
    const std::shared_ptr<ConversationRepository> repository = m_services.conversationRepository();
    std::optional<Message> fetched;
    try {
        fetched = co_await repository->sourceLookupMessage(conversationID, messageID);
    } catch (...) {
        co_return std::optional<Message>();
    }
    if (!self || !fetched)
        co_return std::optional<Message>();
    self->upsertTaskSourceLookupMessage(*fetched, conversationID);
    if (fetched->parentMessageID) {
        const QUuid rootID = *fetched->parentMessageID;
        const MessageTimeline *loaded = self->m_chat->messages(conversationID);
        const bool rootLoaded = loaded && loaded->find(rootID);
        if (!rootLoaded) {
            std::optional<Message> root;
            try {
                root = co_await repository->sourceLookupMessage(conversationID, rootID);
            } catch (...) {
            }
            if (self && root)
                self->upsertTaskSourceLookupMessage(*root, conversationID);
        }
    }
    co_return std::optional<Message>(fetched);
}

void KavloAppModel::upsertTaskSourceLookupMessage(const Message &message, const QUuid &conversationID)
{
    // The chat side places it in its timeline (and a reply in its thread) without moving the
    // paging cursor, so the messages in between still load.
    if (message.conversationID() != conversationID)
        return;
    m_chat->insertLookedUpMessage(message);
}

QCoro::Task<void> KavloAppModel::preloadTaskSourceThreadFocusMessage(
    QUuid conversationID, QUuid rootMessageID, QUuid messageID)
{
    // Opening the thread loads its newest page; a reply older than that page is looked up on its
    // own so the focus finds it.
    if (const MessageTimeline *thread = m_chat->threadMessages(rootMessageID); thread && thread->find(messageID))
        co_return;
    QPointer<KavloAppModel> self(this);
    const std::shared_ptr<ConversationRepository> repository = m_services.conversationRepository();
    std::optional<Message> reply;
    try {
        reply = co_await repository->sourceLookupMessage(conversationID, messageID);
    } catch (...) {
        co_return;
    }
    if (self && reply && reply->parentMessageID == rootMessageID)
        self->upsertTaskSourceLookupMessage(*reply, conversationID);
}

void KavloAppModel::applyTaskSourceConversationFallbackToast()
{
    m_chat->closeThread();
    setPendingChatDeepLinkFocusTarget(std::nullopt);
    showToast(QStringLiteral("Source message unavailable"),
        QStringLiteral("Opened the conversation, but the exact source message could not be found."),
        QStringLiteral("exclamationmark.bubble"), ToastDismissBehavior::after(6s));
}

} // namespace kavlo
