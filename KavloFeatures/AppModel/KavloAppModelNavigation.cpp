// Moving between the screens of a loaded workspace and routing to a destination in any workspace.

#include "KavloFeatures/AppModel/KavloAppModelParts.h"

#include <QPointer>

namespace kavlo {

using namespace std::chrono_literals;

// MARK: Top-level navigation and conversations

void KavloAppModel::navigateToDashboard()
{
    // Without a ready workspace the request is dropped silently, as in the two methods below.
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
    // The conversation being left is read from m_selection, so this has to run before setSelection
    // replaces it.
    if (const auto conversationID = m_selection.conversationID())
        m_chatComposer->clearTypingState(*conversationID);
    m_taskSources->invalidate();
    setPendingChatDeepLinkFocusTarget(std::nullopt);
    m_chat->closeThread();
    setSelection(selection);
}

// The flag separates an ordinary selection, which drops a pending focus target, from a deep link's
// arrival, which passes false so that its target survives the selection.
void KavloAppModel::selectConversation(QUuid conversationID, bool clearPendingChatDeepLinkFocus)
{
    if (!isWorkspaceReady())
        return;
    // An ID that the loaded conversations do not contain leaves the selection and the open thread
    // as they were.
    if (!m_chat->conversations()->find(conversationID))
        return;
    // Selecting the conversation that is already open keeps its typing state; only a move from one
    // conversation to another clears it.
    if (const auto current = m_selection.conversationID(); current && *current != conversationID)
        m_chatComposer->clearTypingState(*current);
    if (clearPendingChatDeepLinkFocus) {
        m_taskSources->invalidate();
        setPendingChatDeepLinkFocusTarget(std::nullopt);
    }
    m_chat->closeThread();
    setSelection(SidebarSelection::conversation(conversationID));
    // These calls follow setSelection, so they work on the conversation now selected. It is marked
    // read locally first, then the read state is synced.
    m_chat->hydrateConversationMessagesIfNeeded(conversationID);
    m_chat->markConversationReadLocally(conversationID);
    m_chat->syncConversationReadState(conversationID, true);
}

// MARK: Routing to a destination

QCoro::Task<bool> KavloAppModel::navigate(SearchResultDestination destination, QUuid workspaceID)
{
    // The destination is captured by value because a workspace load may suspend before route runs.
    return navigateInWorkspace(workspaceID, [destination](KavloAppModel &model) { model.route(destination); });
}

QCoro::Task<bool> KavloAppModel::navigateToConversationPreservingPendingFocus(
    QUuid conversationID, QUuid workspaceID, std::stop_token stopToken)
{
    return navigateInWorkspace(
        workspaceID, [conversationID](KavloAppModel &model) { model.selectConversation(conversationID, false); },
        std::move(stopToken));
}

// Runs arrive once the wanted workspace is the open one. The result is true only if arrive ran;
// false means that the load failed, a stop was requested or the model is gone. True does not prove
// that the destination existed, since selectConversation ignores unknown IDs.
QCoro::Task<bool> KavloAppModel::navigateInWorkspace(
    QUuid workspaceID, std::function<void(KavloAppModel &)> arrive, std::stop_token stopToken)
{
    QPointer<KavloAppModel> self(this);
    m_search->dismissSearch();
    setIsNotificationsPresented(false);
    // When the workspace is already open nothing is loaded, and arrive runs without suspending
    // first.
    if (m_selectedWorkspaceID != workspaceID) {
        QCoro::Task<bool> loading = loadWorkspace(workspaceID, true, false, stopToken);
        const bool loaded = co_await std::move(loading);
        // The model is tested before any further use, because it may have been destroyed during
        // the load.
        if (!self || !loaded)
            co_return false;
    }
    // Stopped while the workspace loaded (the user moved on): what they chose since stands.
    if (stopToken.stop_requested())
        co_return false;
    arrive(*self);
    co_return true;
}

void KavloAppModel::route(const SearchResultDestination &destination)
{
    // The conversation and task kinds dereference their optional ID, so a destination of either
    // kind must carry the matching one.
    switch (destination.kind()) {
    case SearchResultDestination::Kind::conversation:
        selectConversation(*destination.conversationID(), true);
        break;
    case SearchResultDestination::Kind::task:
        m_tasksController->selectTask(*destination.taskID());
        break;
    case SearchResultDestination::Kind::dashboard:
        transitionToTopLevelSelection(SidebarSelection::dashboard());
        break;
    case SearchResultDestination::Kind::settings:
        transitionToTopLevelSelection(SidebarSelection::settings());
        break;
    }
    // Also when the screen stays (another task of the tasks screen): the window cannot tell a
    // destination opened from a selection made on the screen itself.
    emit destinationOpened();
}

} // namespace kavlo
