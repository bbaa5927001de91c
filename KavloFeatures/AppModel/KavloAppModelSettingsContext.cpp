/*
 * Gives the settings page its view of the application model and passes the page's changes back.
 * Reads go straight to the model or its service access, with nothing cached, so a value is as
 * current as the call. Changes flow the other way: a setter or action runs on the model, and the
 * model's signals come back through changed, on which the page can read again. The model is held
 * by reference and must outlive this context.
 */
#include "KavloFeatures/AppModel/KavloAppModelSettingsContext.h"

#include "KavloFeatures/AppModel/KavloAppModel.h"

namespace kavlo {

// A getter added later for other model state needs that state's signal in this list, or the page
// will not hear of its changes.
KavloAppModelSettingsContext::KavloAppModelSettingsContext(KavloAppModel &model, SettingsScreenParts parts)
    : SettingsScreenContext(parts)
    , m_model(model)
{
    // The memberships and the selection decide the membership the page shows; the live
    // configuration decides whether sign-out and the preview fallback are offered.
    for (const auto signal : { &KavloAppModel::currentUserChanged, &KavloAppModel::isSigningOutChanged,
             &KavloAppModel::appPhaseChanged, &KavloAppModel::serviceModeChanged,
             &KavloAppModel::liveConfigurationChanged, &KavloAppModel::workspacesChanged,
             &KavloAppModel::selectedWorkspaceIDChanged, &KavloAppModel::membershipsChanged,
             &KavloAppModel::pushNotificationsEnabledChanged, &KavloAppModel::compactSidebarEnabledChanged })
        connect(&model, signal, this, &SettingsScreenContext::changed);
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

// True from the start of a sign-out until it ends, as the model's guarded mutation switches the
// flag on and off.
bool KavloAppModelSettingsContext::isSigningOut() const
{
    return m_model.isSigningOut();
}

// The model's signOut tests the same condition itself, so this answer decides what is offered and
// is not the only guard.
bool KavloAppModelSettingsContext::canSignOut() const
{
    return m_model.serviceAccess().canSignOut();
}

bool KavloAppModelSettingsContext::canSwitchToPreviewFallback() const
{
    return m_model.serviceAccess().canSwitchToPreviewFallback();
}

bool KavloAppModelSettingsContext::supportsNotifications() const
{
    return m_model.serviceAccess().supportsNotifications();
}

bool KavloAppModelSettingsContext::canManagePushNotifications() const
{
    return m_model.serviceAccess().canManagePushNotifications();
}

bool KavloAppModelSettingsContext::pushNotificationsEnabled() const
{
    return m_model.pushNotificationsEnabled();
}

bool KavloAppModelSettingsContext::compactSidebarEnabled() const
{
    return m_model.compactSidebarEnabled();
}

// Nothing is stored here, so the value read back is whatever the model holds after the call.
void KavloAppModelSettingsContext::setCompactSidebarEnabled(bool enabled)
{
    m_model.setCompactSidebarEnabled(enabled);
}

void KavloAppModelSettingsContext::setPushNotificationsEnabled(bool enabled)
{
    m_model.setPushNotificationsEnabled(enabled);
}

// Only starts the sign-out: the saved session is cleared asynchronously, and a failure is shown as
// a toast by the model rather than returned here.
void KavloAppModelSettingsContext::signOut()
{
    m_model.signOut();
}

void KavloAppModelSettingsContext::usePreviewFallback()
{
    m_model.usePreviewFallback();
}

} // namespace kavlo
