#pragma once
//! What the client may offer right now, given the backend it runs against and where the session is.

#include "KavloData/Configuration/KavloLiveConfiguration.h"
#include "KavloData/Configuration/KavloServiceCapabilities.h"
#include "KavloData/Configuration/KavloServiceMode.h"

#include <QString>

#include <optional>

namespace kavlo {

// A plain value the application model fills from its own state on each read; the screens and
// sheets ask it instead of repeating the rules. Live-only commands need the live mode; the
// backend's capabilities gate search, notifications and task changes.
struct ServiceAccess {
    KavloServiceMode mode = KavloServiceMode::preview;
    std::optional<KavloLiveConfiguration> liveConfiguration;
    KavloServiceCapabilities capabilities { false, false, false };
    //! The app is in its ready phase (a workspace is loaded and shown).
    bool isWorkspaceReady = false;
    bool hasCurrentUser = false;
    bool isSigningOut = false;
    bool hasSelectedWorkspace = false;
    //! The open workspace lists at least one project.
    bool hasProjects = false;

    [[nodiscard]] bool canSwitchToPreviewFallback() const;
    [[nodiscard]] bool canSignInWithSupabase() const;
    //! Why sign-in cannot be offered in the live mode, when the settings say what is wrong with
    //! them (a backend address given but refused); none otherwise.
    [[nodiscard]] std::optional<QString> signInUnavailableReason() const;
    [[nodiscard]] bool canSignOut() const;
    [[nodiscard]] bool supportsWorkspaceSearch() const { return capabilities.supportsWorkspaceSearch; }
    [[nodiscard]] bool supportsNotifications() const { return capabilities.supportsNotifications; }
    [[nodiscard]] bool supportsTaskMutation() const { return capabilities.supportsTaskMutation; }
    //! Push registration is a live-mode matter of the open workspace.
    [[nodiscard]] bool canManagePushNotifications() const;
    [[nodiscard]] bool canCreateTaskFromMessage() const;
    //! The live configuration's own sentence in the live mode, else the mode's.
    [[nodiscard]] QString serviceStatusSummary() const;
};

} // namespace kavlo
