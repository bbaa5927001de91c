/*
 * Answers what the chat and dashboard screens ask, and carries out their actions, by forwarding to
 * the application model and its controllers. Neither context keeps a copy of model state: each
 * getter reads the model when called, through a reference, so the model must outlive both
 * contexts. The chat context also turns model, task and engine signals into one changed signal
 * that tells the screen to read again. The dashboard context makes no such connections here and
 * gets its parts from its creator.
 */
#include "KavloFeatures/AppModel/KavloAppModelScreenContexts.h"

#include "KavloFeatures/Administration/Model/WorkspacePermissionRules.h"
#include "KavloFeatures/AppModel/KavloAppModelParts.h"
#include "KavloFeatures/Chat/Model/ConversationListModel.h"
#include "KavloFeatures/Search/Model/WorkspaceSearch.h"
#include "KavloFeatures/Shared/ToastSink.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"

#include <QDesktopServices>

namespace kavlo {

// MARK: Chat

KavloAppModelChatContext::KavloAppModelChatContext(KavloAppModel &model)
    : ChatScreenContext(ChatScreenParts { .engine = &model.chat(),
        .screenState = &model.chatScreen(),
        .composer = model.chatComposer(),
        .renderer = model.chatTimeline(),
        .timelineRows = model.timelineRows(),
        .threadRows = model.threadRows(),
        .downloads = model.chatDownloads(),
        .sheets = model.chatSheets() })
    , m_model(model)
{
    // What the chat screen shows of the model beyond its parts: the selection and what the rows
    // show of members and tasks, the role, a focus target, the stream's pause, mode and phase.
    for (const auto signal : { &KavloAppModel::selectionChanged, &KavloAppModel::membersChanged,
             &KavloAppModel::membershipsChanged, &KavloAppModel::pendingChatDeepLinkFocusTargetChanged,
             &KavloAppModel::serviceModeChanged, &KavloAppModel::appPhaseChanged, &KavloAppModel::composerTextChanged })
        connect(&model, signal, this, &ChatScreenContext::changed);
    // A separate loop is needed because these signals belong to another class, so their pointers
    // cannot share a list with the model's.
    for (const auto signal : { &TasksController::tasksChanged, &TasksController::projectsChanged })
        connect(model.tasksController(), signal, this, &ChatScreenContext::changed);
    // With this context as receiver, Qt removes the connections when it is destroyed.
    connect(&model.chat(), &ChatEngine::liveUpdatesPauseDetailChanged, this, &ChatScreenContext::changed);
}

// With no membership for the selected workspace the answer is false, so manager controls depend on
// a known owner or admin role.
bool KavloAppModelChatContext::isWorkspaceManager() const
{
    const std::optional<WorkspaceMembership> membership = m_model.workspaceAdministration()->selectedMembership();
    return membership && WorkspacePermissionRules::isOwnerOrAdmin(membership->role);
}

QString KavloAppModelChatContext::displayName(const Conversation &conversation) const
{
    // Only the user's ID is passed on. When nobody is signed in, the name is worked out with an
    // empty ID.
    const std::optional<UserProfile> &user = m_model.currentUser();
    return conversationDisplayName(conversation, user ? std::optional(user->id()) : std::nullopt,
        m_model.workspaceAdministration()->membersByID());
}

void KavloAppModelChatContext::showToast(const ToastState &toast)
{
    m_model.toasts()->setToast(toast);
}

// This and the next check ask the model's service access on each call, so the answer follows the
// current service rather than one remembered at construction.
bool KavloAppModelChatContext::supportsWorkspaceSearch() const
{
    return m_model.serviceAccess().supportsWorkspaceSearch();
}

bool KavloAppModelChatContext::canCreateTaskFromMessage() const
{
    return m_model.serviceAccess().canCreateTaskFromMessage();
}

void KavloAppModelChatContext::presentSearch()
{
    m_model.workspaceSearch()->presentSearch();
}

void KavloAppModelChatContext::selectTask(const QUuid &taskID)
{
    m_model.tasksController()->selectTask(taskID);
}

void KavloAppModelChatContext::presentTaskEditorFromMessage(const QUuid &messageID)
{
    m_model.tasksController()->presentTaskEditorFromMessage(messageID);
}

// Links go to the desktop's handler and not through the model; whether one could be opened is not
// reported back.
void KavloAppModelChatContext::openURL(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

// MARK: Dashboard

KavloAppModelDashboardContext::KavloAppModelDashboardContext(KavloAppModel &model, DashboardScreenParts parts)
    : DashboardScreenContext(parts)
    , m_model(model)
{
}

std::optional<QUuid> KavloAppModelDashboardContext::selectedWorkspaceID() const
{
    return m_model.selectedWorkspaceID();
}

// Looks the selected ID up in the workspace list. An empty optional equals no ID, so with nothing
// selected, or with an ID absent from the list, the result is empty.
std::optional<Workspace> KavloAppModelDashboardContext::selectedWorkspace() const
{
    const std::optional<QUuid> &workspaceID = m_model.selectedWorkspaceID();
    std::optional<Workspace> selected;
    for (const Workspace &workspace : m_model.workspaces()) {
        // The loop does not stop at a match, so if an ID occurred twice the later entry would be
        // returned.
        if (workspace.id() == workspaceID)
            selected = workspace;
    }
    return selected;
}

// An empty result means that there is no membership, which callers can tell apart from any actual
// role.
std::optional<WorkspaceRole> KavloAppModelDashboardContext::selectedMembershipRole() const
{
    const std::optional<WorkspaceMembership> membership = m_model.workspaceAdministration()->selectedMembership();
    return membership ? std::optional(membership->role) : std::nullopt;
}

QList<NotificationItem> KavloAppModelDashboardContext::notifications() const
{
    return m_model.workspaceNotifications()->list()->values();
}

bool KavloAppModelDashboardContext::canOpenChatFromDashboard() const
{
    return m_model.chatSheets()->canOpenChat();
}

// Sets the selection directly rather than through navigateToTasks, so the ready check and the
// steps of transitionToTopLevelSelection are not part of this path.
void KavloAppModelDashboardContext::openTasks()
{
    m_model.setSelection(SidebarSelection::tasks());
}

void KavloAppModelDashboardContext::openChatFromDashboard()
{
    m_model.chatSheets()->openChat();
}

void KavloAppModelDashboardContext::openTaskSource(const QUuid &taskID)
{
    m_model.taskSourceOpener()->open(taskID);
}

// The model's method applies its own checks: nothing happens if the workspace is not ready or the
// conversation is unknown.
void KavloAppModelDashboardContext::selectConversation(const QUuid &conversationID)
{
    m_model.selectConversation(conversationID);
}

void KavloAppModelDashboardContext::openNotification(const QUuid &notificationID)
{
    m_model.workspaceNotifications()->open(notificationID);
}

} // namespace kavlo
