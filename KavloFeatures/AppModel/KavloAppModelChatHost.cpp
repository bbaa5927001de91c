#include "KavloFeatures/AppModel/KavloAppModelChatHost.h"

#include "KavloData/Supabase/Notifications/LiveNotificationControls.h"
#include "KavloFeatures/AppModel/KavloAppModelParts.h"

namespace kavlo {

KavloAppPhase KavloAppModelChatHost::appPhase() const
{
    return m_model.appPhase();
}

std::optional<QUuid> KavloAppModelChatHost::selectedWorkspaceID() const
{
    return m_model.selectedWorkspaceID();
}

std::optional<QUuid> KavloAppModelChatHost::currentUserID() const
{
    if (const auto &user = m_model.currentUser())
        return user->id();
    return std::nullopt;
}

std::optional<QUuid> KavloAppModelChatHost::selectedConversationID() const
{
    return m_model.selection().conversationID();
}

void KavloAppModelChatHost::selectDashboard()
{
    m_model.setSelection(SidebarSelection::dashboard());
}

ConversationRepository &KavloAppModelChatHost::conversationRepository()
{
    return *m_model.m_services.conversationRepository();
}

UploadService &KavloAppModelChatHost::uploadService()
{
    return *m_model.m_services.uploadService();
}

TaskRepository &KavloAppModelChatHost::taskRepository()
{
    return *m_model.m_services.taskRepository();
}

NotificationRepository &KavloAppModelChatHost::notificationRepository()
{
    return *m_model.m_services.notificationRepository();
}

bool KavloAppModelChatHost::supportsNotifications() const
{
    return m_model.supportsNotifications();
}

LiveNotificationControls *KavloAppModelChatHost::liveNotificationControls()
{
    return dynamic_cast<LiveNotificationControls *>(m_model.m_services.notificationRepository().get());
}

KavloTelemetry &KavloAppModelChatHost::telemetry()
{
    return *m_model.m_telemetry;
}

void KavloAppModelChatHost::showToast(const ToastState &toast)
{
    m_model.toasts()->setToast(toast);
}

QCoro::Task<bool> KavloAppModelChatHost::reloadWorkspace(std::optional<QUuid> workspaceID)
{
    return m_model.loadWorkspace(workspaceID, false, false);
}

bool KavloAppModelChatHost::hasUnreadNotification(
    const SearchResultDestination &destination, const QUuid &workspaceID) const
{
    return m_model.m_notifications->hasUnread(destination, workspaceID);
}

void KavloAppModelChatHost::markNotificationsReadLocally(
    const SearchResultDestination &destination, const QUuid &workspaceID)
{
    if (m_model.m_notifications->markReadLocally(destination, workspaceID))
        emit m_model.notificationsChanged();
}

void KavloAppModelChatHost::replaceNotifications(QList<NotificationItem> notifications)
{
    // A reload of the open workspace's list: the rows that changed, not a reset.
    m_model.m_notifications->replace(std::move(notifications));
    emit m_model.notificationsChanged();
}

void KavloAppModelChatHost::applyTaskEvent(const TaskEvent &event)
{
    m_model.applyTaskEvent(event);
}

void KavloAppModelChatHost::applyNotificationEvent(const NotificationEvent &event)
{
    m_model.applyNotificationEvent(event);
}

QList<PendingComposerAttachmentDraft> KavloAppModelChatHost::discardComposerState(const QUuid &conversationID)
{
    return m_model.m_chatComposer->discardComposerState(conversationID);
}

void KavloAppModelChatHost::deleteStagedFiles(const QList<PendingComposerAttachmentDraft> &drafts)
{
    // The composer deletes staged copies where it stages them; while the model goes (the composer
    // first), the engine's own deletion runs.
    if (m_model.m_chatComposer)
        m_model.m_chatComposer->cleanupComposerAttachmentFiles(drafts);
    else
        ChatEngineHost::deleteStagedFiles(drafts);
}

} // namespace kavlo
