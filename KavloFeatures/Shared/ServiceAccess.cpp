/*
 * Answers what the client may offer by combining the plain fields of one value, with no state
 * changed. Most live-only answers test the mode first, and the optional configuration is tested
 * before it is read.
 */
#include "KavloFeatures/Shared/ServiceAccess.h"

namespace kavlo {

bool ServiceAccess::canSwitchToPreviewFallback() const
{
    return mode == KavloServiceMode::liveScaffold && liveConfiguration && liveConfiguration->allowsPreviewFallback;
}

bool ServiceAccess::canSignInWithSupabase() const
{
    return mode == KavloServiceMode::liveScaffold && liveConfiguration && liveConfiguration->isSupabaseConfigured();
}

std::optional<QString> ServiceAccess::signInUnavailableReason() const
{
    // None has two meanings here: sign-in works, or the question does not apply outside a
    // configured live mode.
    if (mode != KavloServiceMode::liveScaffold || !liveConfiguration || canSignInWithSupabase())
        return std::nullopt;
    return liveConfiguration->refusedAddressSummary();
}

bool ServiceAccess::canSignOut() const
{
    return mode == KavloServiceMode::liveScaffold && hasCurrentUser && !isSigningOut;
}

bool ServiceAccess::canManagePushNotifications() const
{
    return mode == KavloServiceMode::liveScaffold && supportsNotifications() && isWorkspaceReady
        && hasSelectedWorkspace;
}

bool ServiceAccess::canCreateTaskFromMessage() const
{
    // The mode is not tested, so a preview backend that supports task changes qualifies too.
    return isWorkspaceReady && supportsTaskMutation() && hasSelectedWorkspace && hasProjects;
}

QString ServiceAccess::serviceStatusSummary() const
{
    // Live mode without a configuration falls through to the mode's own text.
    if (mode == KavloServiceMode::liveScaffold && liveConfiguration)
        return liveConfiguration->statusSummary();
    return summary(mode);
}

} // namespace kavlo
