// Moving between the screens of a loaded workspace and routing to a destination in any workspace.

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
    m_taskSources->invalidate();
    setPendingChatDeepLinkFocusTarget(std::nullopt);
    m_chat->closeThread();
    setSelection(selection);
}

void KavloAppModel::selectConversation(QUuid conversationID, bool clearPendingChatDeepLinkFocus)
{
    if (!isWorkspaceReady())
        return;
    if (!m_chat->conversations()->find(conversationID))
        return;
    if (const auto current = m_selection.conversationID(); current && *current != conversationID)
        m_chatComposer->clearTypingState(*current);
    if (clearPendingChatDeepLinkFocus) {
        m_taskSources->invalidate();
        setPendingChatDeepLinkFocusTarget(std::nullopt);
    }
    m_chat->closeThread();
    setSelection(SidebarSelection::conversation(conversationID));
    m_chat->hydrateConversationMessagesIfNeeded(conversationID);
    m_chat->markConversationReadLocally(conversationID);
    m_chat->syncConversationReadState(conversationID, true);
}

std::optional<ChatComposerSheet> KavloAppModel::preferredDashboardChatComposerSheet() const
{
    if (const auto membership = m_workspaceAdministration->selectedMembership();
        membership && WorkspacePermissionRules::isOwnerOrAdmin(membership->role))
        return ChatComposerSheet::newChannel();
    if (!m_chatScreen->directMessageCandidates().isEmpty())
        return ChatComposerSheet::newDirectMessage();
    return std::nullopt;
}

bool KavloAppModel::canOpenChatFromDashboard() const
{
    return m_chat->conversations()->rowCount() > 0 || preferredDashboardChatComposerSheet().has_value();
}

void KavloAppModel::openChatFromDashboard()
{
    if (!isWorkspaceReady())
        return;
    if (m_chat->conversations()->rowCount() > 0) {
        // A copy: selecting re-sorts and republishes the list the id would otherwise point into.
        const QUuid first = m_chat->conversations()->conversations().first().id();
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

} // namespace kavlo
