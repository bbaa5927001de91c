#pragma once
//! The application model as the settings page's and the profile gate's context.

#include "KavloFeatures/Settings/View/SettingsScreenContext.h"

namespace kavlo {

class KavloAppModel;

// The session, the open workspace, the window's settings, sign-out and the preview fallback; the
// profile drafts and the lists are the parts. Says `changed()` on each of the model's notices the
// page reads beyond its parts.
class KavloAppModelSettingsContext final : public SettingsScreenContext {
    Q_OBJECT

public:
    KavloAppModelSettingsContext(KavloAppModel &model, SettingsScreenParts parts);

    [[nodiscard]] KavloAppPhase appPhase() const override;
    [[nodiscard]] KavloServiceMode serviceMode() const override;
    [[nodiscard]] std::optional<UserProfile> currentUser() const override;
    [[nodiscard]] QList<Workspace> workspaces() const override;
    [[nodiscard]] std::optional<QUuid> selectedWorkspaceID() const override;
    [[nodiscard]] bool isSigningOut() const override;
    [[nodiscard]] bool canSignOut() const override;
    [[nodiscard]] bool canSwitchToPreviewFallback() const override;
    [[nodiscard]] bool supportsNotifications() const override;
    [[nodiscard]] bool canManagePushNotifications() const override;
    [[nodiscard]] bool pushNotificationsEnabled() const override;
    [[nodiscard]] bool compactSidebarEnabled() const override;
    void setCompactSidebarEnabled(bool enabled) override;
    void setPushNotificationsEnabled(bool enabled) override;
    void signOut() override;
    void usePreviewFallback() override;

private:
    KavloAppModel &m_model;
};

} // namespace kavlo
