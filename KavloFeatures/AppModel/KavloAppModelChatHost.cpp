/*
 * Gives the chat engine what it needs of the application model: identity and selection, services,
 * and effects such as toasts, reloads and read marks. Each call asks the model afresh, so answers
 * follow a change of user or selection. Services are lent without ownership, and deleting staged
 * files also works once the composer is gone.
 */
#include "KavloFeatures/AppModel/KavloAppModelChatHost.h"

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
    // With nobody signed in there is no ID, rather than a null one.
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

// The reference keeps nothing alive: it is valid only while the services still hold the
// repository, so fetch it again instead of storing it.
ConversationRepository &KavloAppModelChatHost::conversationRepository()
{
    return *m_model.m_services.conversationRepository();
}

UploadService &KavloAppModelChatHost::uploadService()
{
    return *m_model.m_services.uploadService();
}

// A pointer where the other services are references, because it may be null; the caller has to
// check it.
BackendReachability *KavloAppModelChatHost::backendReachability()
{
    return m_model.m_services.backendReachability().get();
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
    // The two flags mean that a successful load does not commit the selection and that heavy
    // hydration is not deferred.
    return m_model.loadWorkspace(workspaceID, false, false);
}

bool KavloAppModelChatHost::hasUnreadNotification(
    const SearchResultDestination &destination, const QUuid &workspaceID) const
{
    return m_model.workspaceNotifications()->list()->hasUnread(destination, workspaceID);
}

void KavloAppModelChatHost::markNotificationsReadLocally(
    const SearchResultDestination &destination, const QUuid &workspaceID)
{
    m_model.workspaceNotifications()->markReadLocally(destination, workspaceID);
}

// The destination is taken by value and moved on, so the task need not refer to the caller's
// object.
QCoro::Task<void> KavloAppModelChatHost::syncNotificationReadState(
    SearchResultDestination destination, QUuid workspaceID, bool shouldShowToast)
{
    return m_model.workspaceNotifications()->readMarks().syncReadState(
        std::move(destination), workspaceID, shouldShowToast);
}

// Needs a living composer, unlike deleteStagedFiles().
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
