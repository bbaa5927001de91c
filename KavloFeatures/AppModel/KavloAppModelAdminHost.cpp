/*
 * Lets workspace setup and administration work on the application model through a narrow
 * interface. Reads and writes go straight to the model and nothing is cached here, so the answers
 * follow the model's current state. Setting the phase does more than forward, as reaching ready
 * also releases a waiting notification route. Repositories are fetched from the model's services
 * at each call.
 */
#include "KavloFeatures/AppModel/KavloAppModelAdminHost.h"

#include "KavloData/Supabase/Session/SupabaseConfirmationLinks.h"
#include "KavloFeatures/AppModel/KavloAppModelParts.h"

namespace kavlo {

KavloAppPhase KavloAppModelAdminHost::appPhase() const
{
    return m_model.appPhase();
}

// The model gets the phase before the route is tried, so routing code that asks for the phase
// finds the new one. Every call with ready tries again, even if the model was ready before.
void KavloAppModelAdminHost::setAppPhase(KavloAppPhase phase)
{
    m_model.setAppPhase(phase);
    // A workspace set up or joined from a link settles like a finished start-up: a push route
    // that waited for a ready workspace opens now.
    if (phase == KavloAppPhase::ready)
        m_model.m_routing->applyPendingNotificationRouteIfPossible();
}

std::optional<UserProfile> KavloAppModelAdminHost::currentUser() const
{
    return m_model.currentUser();
}

std::optional<QUuid> KavloAppModelAdminHost::selectedWorkspaceID() const
{
    return m_model.selectedWorkspaceID();
}

QList<Workspace> KavloAppModelAdminHost::workspaces() const
{
    return m_model.workspaces();
}

QList<WorkspaceMembership> KavloAppModelAdminHost::memberships() const
{
    return m_model.memberships();
}

void KavloAppModelAdminHost::setWorkspaces(QList<Workspace> workspaces)
{
    m_model.setWorkspaces(workspaces);
}

void KavloAppModelAdminHost::setMemberships(QList<WorkspaceMembership> memberships)
{
    m_model.setMemberships(memberships);
}

std::optional<QString> KavloAppModelAdminHost::appURLScheme() const
{
    const QString scheme = resolvedAppURLScheme();
    // An empty scheme is reported as no value, so callers need only one test for absence.
    return scheme.isEmpty() ? std::nullopt : std::optional<QString>(scheme);
}

// The returned pointer shares ownership, so work in flight can keep the repository alive by
// holding it.
std::shared_ptr<WorkspaceRepository> KavloAppModelAdminHost::workspaceRepository() const
{
    return m_model.m_services.workspaceRepository();
}

std::shared_ptr<ConversationRepository> KavloAppModelAdminHost::conversationRepository() const
{
    return m_model.m_services.conversationRepository();
}

bool KavloAppModelAdminHost::supportsTaskMutation() const
{
    return m_model.serviceAccess().supportsTaskMutation();
}

std::optional<QString> KavloAppModelAdminHost::bootstrapErrorMessage() const
{
    return m_model.bootstrapErrorMessage();
}

void KavloAppModelAdminHost::setBootstrapErrorMessage(std::optional<QString> message)
{
    m_model.setBootstrapErrorMessage(message);
}

void KavloAppModelAdminHost::showToast(std::optional<ToastState> toast)
{
    m_model.toasts()->setToast(std::move(toast));
}

QCoro::Task<bool> KavloAppModelAdminHost::loadWorkspace(
    QUuid workspaceID, bool commitSelectionOnSuccess, bool deferHeavyHydration)
{
    // The model's own task is handed back, so the caller awaits the load itself and gets its
    // result unchanged.
    return m_model.loadWorkspace(workspaceID, commitSelectionOnSuccess, deferHeavyHydration);
}

QCoro::Task<void> KavloAppModelAdminHost::bootstrap()
{
    return m_model.bootstrap();
}

void KavloAppModelAdminHost::markAllConversationRenderStateDirty()
{
    m_model.workspaceSnapshotInstaller()->markAllConversationRenderStateDirty();
}

} // namespace kavlo
