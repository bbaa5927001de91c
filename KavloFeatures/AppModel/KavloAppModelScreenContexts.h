#pragma once
//! The application model as the screens' contexts: what each screen model reads and runs beyond
//! the parts it is given.

#include "KavloFeatures/Chat/View/ChatScreenContext.h"
#include "KavloFeatures/Dashboard/Model/DashboardScreenContext.h"
#include "KavloFeatures/Settings/View/SettingsScreenContext.h"

namespace kavlo {

class KavloAppModel;

// The chat screen's context: the chat view parts, the role rule, names and toasts of the open
// workspace, the search panel, the task side, and the desktop's handler for links.
class KavloAppModelChatContext final : public ChatScreenContext {
    Q_OBJECT

public:
    explicit KavloAppModelChatContext(KavloAppModel &model);

    [[nodiscard]] bool isWorkspaceManager() const override;
    [[nodiscard]] QString displayName(const Conversation &conversation) const override;
    void showToast(const ToastState &toast) override;
    [[nodiscard]] bool supportsWorkspaceSearch() const override;
    [[nodiscard]] bool canCreateTaskFromMessage() const override;
    void presentSearch() override;
    void selectTask(const QUuid &taskID) override;
    void presentTaskEditorFromMessage(const QUuid &messageID) override;
    void openURL(const QUrl &url) override;

private:
    KavloAppModel &m_model;
};

// The dashboard's context: the open workspace, its notifications, and the navigation behind the
// dashboard's controls.
class KavloAppModelDashboardContext final : public DashboardScreenContext {
    Q_OBJECT

public:
    KavloAppModelDashboardContext(KavloAppModel &model, DashboardScreenParts parts);

    [[nodiscard]] std::optional<QUuid> selectedWorkspaceID() const override;
    [[nodiscard]] std::optional<Workspace> selectedWorkspace() const override;
    [[nodiscard]] std::optional<WorkspaceRole> selectedMembershipRole() const override;
    [[nodiscard]] QList<NotificationItem> notifications() const override;
    [[nodiscard]] bool canOpenChatFromDashboard() const override;
    void openTasks() override;
    void openChatFromDashboard() override;
    void openTaskSource(const QUuid &taskID) override;
    void selectConversation(const QUuid &conversationID) override;
    void openNotification(const QUuid &notificationID) override;

private:
    KavloAppModel &m_model;
};

// The settings page's and profile gate's context: the session, the open workspace, the profile
// operations (which move the setup form's name along) and the window's settings.
class KavloAppModelSettingsContext final : public SettingsScreenContext {
    Q_OBJECT

public:
    explicit KavloAppModelSettingsContext(KavloAppModel &model);

    [[nodiscard]] ProfileDraftForm *profileDraftForm() const override;
    [[nodiscard]] ConversationListModel *conversations() const override;
    [[nodiscard]] KavloAppPhase appPhase() const override;
    [[nodiscard]] KavloServiceMode serviceMode() const override;
    [[nodiscard]] std::optional<UserProfile> currentUser() const override;
    [[nodiscard]] QList<Workspace> workspaces() const override;
    [[nodiscard]] std::optional<QUuid> selectedWorkspaceID() const override;
    [[nodiscard]] std::optional<WorkspaceMembership> selectedMembership() const override;
    [[nodiscard]] QList<UserProfile> members() const override;
    [[nodiscard]] QList<Project> projects() const override;
    [[nodiscard]] bool isSigningOut() const override;
    [[nodiscard]] bool canSubmitProfile() const override;
    [[nodiscard]] bool hasUnsavedProfileChanges() const override;
    [[nodiscard]] bool canSignOut() const override;
    [[nodiscard]] bool canSwitchToPreviewFallback() const override;
    [[nodiscard]] bool supportsNotifications() const override;
    [[nodiscard]] bool canManagePushNotifications() const override;
    [[nodiscard]] bool pushNotificationsEnabled() const override;
    [[nodiscard]] bool compactSidebarEnabled() const override;
    void setCompactSidebarEnabled(bool enabled) override;
    void setPushNotificationsEnabled(bool enabled) override;
    void resetProfileDrafts() override;
    void updateProfileDisplayName(const QString &displayName) override;
    void updateProfileHandle(const QString &handle) override;
    void updateProfileRoleTitle(const QString &roleTitle) override;
    void updateProfileStatusLine(const QString &statusLine) override;
    void updateProfileAvatarImageData(std::optional<QByteArray> imageData) override;
    void rejectProfileAvatarImage(const QString &message) override;
    void saveProfile() override;
    void signOut() override;
    void usePreviewFallback() override;

private:
    KavloAppModel &m_model;
};

} // namespace kavlo
