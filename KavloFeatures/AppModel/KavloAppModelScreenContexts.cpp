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

bool KavloAppModelChatCommands::isWorkspaceManager() const
{
    const std::optional<WorkspaceMembership> membership = m_model.workspaceAdministration()->selectedMembership();
    return membership && WorkspacePermissionRules::isOwnerOrAdmin(membership->role);
}

QString KavloAppModelChatCommands::displayName(const Conversation &conversation) const
{
    const std::optional<UserProfile> &user = m_model.currentUser();
    return conversationDisplayName(conversation, user ? std::optional(user->id()) : std::nullopt,
        m_model.workspaceAdministration()->membersByID());
}

void KavloAppModelChatCommands::showToast(const ToastState &toast)
{
    m_model.toasts()->setToast(toast);
}

bool KavloAppModelChatCommands::supportsWorkspaceSearch() const
{
    return m_model.supportsWorkspaceSearch();
}

bool KavloAppModelChatCommands::canCreateTaskFromMessage() const
{
    return m_model.canCreateTaskFromMessage();
}

void KavloAppModelChatCommands::presentSearch()
{
    m_model.workspaceSearch()->presentSearch();
}

void KavloAppModelChatCommands::selectTask(const QUuid &taskID)
{
    m_model.tasksController()->selectTask(taskID);
}

void KavloAppModelChatCommands::presentTaskEditorFromMessage(const QUuid &messageID)
{
    m_model.tasksController()->presentTaskEditorFromMessage(messageID);
}

void KavloAppModelChatCommands::openURL(const QUrl &url)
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

std::optional<Workspace> KavloAppModelDashboardContext::selectedWorkspace() const
{
    const std::optional<QUuid> &workspaceID = m_model.selectedWorkspaceID();
    std::optional<Workspace> selected;
    for (const Workspace &workspace : m_model.workspaces()) {
        if (workspace.id() == workspaceID)
            selected = workspace;
    }
    return selected;
}

std::optional<WorkspaceRole> KavloAppModelDashboardContext::selectedMembershipRole() const
{
    const std::optional<WorkspaceMembership> membership = m_model.workspaceAdministration()->selectedMembership();
    return membership ? std::optional(membership->role) : std::nullopt;
}

QList<NotificationItem> KavloAppModelDashboardContext::notifications() const
{
    return m_model.notificationList()->values();
}

bool KavloAppModelDashboardContext::canOpenChatFromDashboard() const
{
    return m_model.canOpenChatFromDashboard();
}

void KavloAppModelDashboardContext::openTasks()
{
    m_model.setSelection(SidebarSelection::tasks());
}

void KavloAppModelDashboardContext::openChatFromDashboard()
{
    m_model.openChatFromDashboard();
}

void KavloAppModelDashboardContext::openTaskSource(const QUuid &taskID)
{
    m_model.taskSourceOpener()->open(taskID);
}

void KavloAppModelDashboardContext::selectConversation(const QUuid &conversationID)
{
    m_model.selectConversation(conversationID);
}

void KavloAppModelDashboardContext::openNotification(const QUuid &notificationID)
{
    for (const NotificationItem &notification : m_model.notificationList()->values()) {
        if (notification.id() != notificationID)
            continue;
        m_model.open(notification);
        return;
    }
}

// MARK: Settings

KavloAppModelSettingsContext::KavloAppModelSettingsContext(KavloAppModel &model)
    : m_model(model)
{
}

ProfileDraftForm *KavloAppModelSettingsContext::profileDraftForm() const
{
    return m_model.profileDraftForm();
}

ConversationListModel *KavloAppModelSettingsContext::conversations() const
{
    return m_model.chat().conversations();
}

KavloAppPhase KavloAppModelSettingsContext::appPhase() const
{
    return m_model.appPhase();
}

KavloServiceMode KavloAppModelSettingsContext::serviceMode() const
{
    return m_model.serviceMode();
}

std::optional<UserProfile> KavloAppModelSettingsContext::currentUser() const
{
    return m_model.currentUser();
}

QList<Workspace> KavloAppModelSettingsContext::workspaces() const
{
    return m_model.workspaces();
}

std::optional<QUuid> KavloAppModelSettingsContext::selectedWorkspaceID() const
{
    return m_model.selectedWorkspaceID();
}

std::optional<WorkspaceMembership> KavloAppModelSettingsContext::selectedMembership() const
{
    return m_model.workspaceAdministration()->selectedMembership();
}

QList<UserProfile> KavloAppModelSettingsContext::members() const
{
    return m_model.workspaceAdministration()->members();
}

QList<Project> KavloAppModelSettingsContext::projects() const
{
    return m_model.tasksController()->projects();
}

bool KavloAppModelSettingsContext::isSigningOut() const
{
    return m_model.isSigningOut();
}

bool KavloAppModelSettingsContext::canSubmitProfile() const
{
    return m_model.canSubmitProfile();
}

bool KavloAppModelSettingsContext::hasUnsavedProfileChanges() const
{
    return m_model.hasUnsavedProfileChanges();
}

bool KavloAppModelSettingsContext::canSignOut() const
{
    return m_model.canSignOut();
}

bool KavloAppModelSettingsContext::canSwitchToPreviewFallback() const
{
    return m_model.canSwitchToPreviewFallback();
}

bool KavloAppModelSettingsContext::supportsNotifications() const
{
    return m_model.supportsNotifications();
}

bool KavloAppModelSettingsContext::canManagePushNotifications() const
{
    return m_model.canManagePushNotifications();
}

bool KavloAppModelSettingsContext::pushNotificationsEnabled() const
{
    return m_model.pushNotificationsEnabled();
}

bool KavloAppModelSettingsContext::compactSidebarEnabled() const
{
    return m_model.compactSidebarEnabled();
}

void KavloAppModelSettingsContext::setCompactSidebarEnabled(bool enabled)
{
    m_model.setCompactSidebarEnabled(enabled);
}

void KavloAppModelSettingsContext::setPushNotificationsEnabled(bool enabled)
{
    m_model.setPushNotificationsEnabled(enabled);
}

void KavloAppModelSettingsContext::resetProfileDrafts()
{
    m_model.resetProfileDrafts();
}

void KavloAppModelSettingsContext::updateProfileDisplayName(const QString &displayName)
{
    m_model.updateProfileDisplayName(displayName);
}

void KavloAppModelSettingsContext::updateProfileHandle(const QString &handle)
{
    m_model.updateProfileHandle(handle);
}

void KavloAppModelSettingsContext::updateProfileRoleTitle(const QString &roleTitle)
{
    m_model.updateProfileRoleTitle(roleTitle);
}

void KavloAppModelSettingsContext::updateProfileStatusLine(const QString &statusLine)
{
    m_model.updateProfileStatusLine(statusLine);
}

void KavloAppModelSettingsContext::updateProfileAvatarImageData(std::optional<QByteArray> imageData)
{
    m_model.updateProfileAvatarImageData(std::move(imageData));
}

void KavloAppModelSettingsContext::rejectProfileAvatarImage(const QString &message)
{
    m_model.rejectProfileAvatarImage(message);
}

void KavloAppModelSettingsContext::saveProfile()
{
    m_model.saveProfile();
}

void KavloAppModelSettingsContext::signOut()
{
    m_model.signOut();
}

void KavloAppModelSettingsContext::usePreviewFallback()
{
    m_model.usePreviewFallback();
}

} // namespace kavlo
