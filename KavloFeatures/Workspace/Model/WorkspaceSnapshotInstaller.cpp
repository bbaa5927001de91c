#include "KavloFeatures/Workspace/Model/WorkspaceSnapshotInstaller.h"

#include "KavloFeatures/Administration/Model/WorkspaceAdministration.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/Model/ConversationListModel.h"
#include "KavloFeatures/Chat/Model/TaskSourceOpener.h"
#include "KavloFeatures/Chat/View/ChatTimelineRenderer.h"
#include "KavloFeatures/Notifications/Model/PushDeviceTokenSync.h"
#include "KavloFeatures/Notifications/Model/PushNotificationRouting.h"
#include "KavloFeatures/Notifications/Model/WorkspaceNotifications.h"
#include "KavloFeatures/Search/Model/WorkspaceSearch.h"
#include "KavloFeatures/Tasks/Model/TaskLiveUpdates.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "KavloFeatures/Workspace/Model/WorkspaceHydration.h"
#include "KavloFeatures/Workspace/Model/WorkspaceSnapshot.h"

namespace kavlo {

WorkspaceSnapshotInstaller::WorkspaceSnapshotInstaller(WorkspaceSnapshotInstallerParts parts, Host host)
    : m_parts(parts)
    , m_host(std::move(host))
{
}

void WorkspaceSnapshotInstaller::install(const WorkspaceSnapshot &snapshot)
{
    stopLiveUpdateStreams();
    QList<UserProfile> profiles;
    for (const WorkspaceMember &member : snapshot.workspaceMembers)
        profiles.append(member.profile);
    // The directory indexes the members with the signed-in user's own profile merged in.
    m_parts.administration->setMemberDirectory(snapshot.workspaceMembers, profiles);
    // The chat side installs the conversations, their first pages and paging state; on a reinstall
    // of the open workspace it keeps the sends still running or failed.
    m_parts.chat->installWorkspace(ChatWorkspaceSnapshot { snapshot.workspaceID, snapshot.conversations,
        snapshot.messagesByConversation, snapshot.paginationByConversation, snapshot.messagesReadBegan });
    m_parts.taskLiveUpdates->reset();
    m_parts.notifications->liveUpdates().reset();
    // Each list resets once. Installing the tasks repairs the task selection (a listed task stays,
    // else the first) and reloads its attachments and activity; the editors close.
    m_parts.tasks->installProjects(snapshot.projects);
    m_parts.tasks->installTasks(snapshot.tasks, !snapshot.listsDeferred);
    m_parts.tasks->resetEditors();
    m_parts.administration->resetWorkspaceAdminState();
    m_parts.notifications->install(snapshot.notifications, !snapshot.listsDeferred);
    m_parts.search->searchResults()->replace(snapshot.searchResults);

    // A conversation that is gone takes the selection back to the dashboard.
    if (const auto conversationID = m_host.selectedConversationID();
        conversationID && !m_parts.chat->conversations()->find(*conversationID))
        m_host.setSelection(SidebarSelection::dashboard());

    m_host.chatViewWorkspaceInstalled();
    markAllConversationRenderStateDirty();
    // A request to open a task's source survives the install its own navigation causes: it checks
    // by itself that its workspace is still the open one. Only user moves end it.
    m_host.setPendingChatDeepLinkFocusTarget(std::nullopt);
    startLiveUpdateStreams(snapshot.workspaceID);
    m_parts.pushSync->schedulePushDeviceTokenSyncIfNeeded(true);
    m_parts.routing->applyPendingNotificationRouteIfPossible();
    // Last, once the workspace is in place: every event and report from now on carries it.
    m_host.identifyWorkspace(snapshot.workspaceID);
}

void WorkspaceSnapshotInstaller::clear()
{
    m_parts.hydration->cancel();
    stopLiveUpdateStreams();
    m_parts.pushSync->workspaceCleared();
    m_parts.taskSources->invalidate();
    m_host.setWorkspaces({});
    m_host.setMemberships({});
    m_parts.administration->setMemberDirectory({}, {});
    m_parts.chat->clearWorkspace();
    m_parts.taskLiveUpdates->reset();
    m_parts.notifications->liveUpdates().reset();
    m_host.chatViewWorkspaceCleared();
    // Lists, selection, the selected task's details and both editors; then the admin sheet.
    m_parts.tasks->clearWorkspaceCollections();
    m_parts.administration->resetWorkspaceAdminState();
    m_parts.notifications->install({}, false);
    m_parts.search->clearResults();
    m_host.setPendingChatDeepLinkFocusTarget(std::nullopt);
    m_parts.administration->rebuildMemberIndex();
    m_host.setSelection(SidebarSelection::dashboard());
    m_host.setSelectedWorkspaceID(std::nullopt);
}

// The chat engine keeps the conversations' timelines, threads, others' typing, read state and the
// conversation stream; the chat view parts keep the drafts, own typing, rendered rows and sheets.

void WorkspaceSnapshotInstaller::markAllConversationRenderStateDirty()
{
    // Member names, avatars, the signed-in user or linked tasks changed: every cached row of every
    // timeline and thread is rebuilt on its next use, and the open lists refresh their rows.
    m_parts.chat->markAllConversationRenderStateDirty();
    m_parts.chatTimeline->markAllConversationRenderStateDirty();
    m_parts.chatTimeline->markAllThreadRenderStateDirty();
}

void WorkspaceSnapshotInstaller::startLiveUpdateStreams(const QUuid &workspaceID)
{
    m_parts.chat->startLiveUpdates(workspaceID);
    m_parts.taskLiveUpdates->start(workspaceID);
    m_parts.notifications->liveUpdates().start(workspaceID);
}

void WorkspaceSnapshotInstaller::stopLiveUpdateStreams()
{
    m_parts.chat->stopLiveUpdates();
    m_parts.taskLiveUpdates->stop();
    m_parts.notifications->liveUpdates().stop();
}

} // namespace kavlo
