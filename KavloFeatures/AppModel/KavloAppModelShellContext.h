/*
 * Fits the application model to the `ShellContext` interface, so that shell views depend on the
 * interface and not on the model. Getters report the model's present state, commands are passed on
 * to it, and its signals come out again as this context's own.
 */
#pragma once
//! The application model as the window shell's context.

#include "KavloFeatures/Shell/View/ShellContext.h"

namespace kavlo {

// Naming the class is enough here, because the header just stores and returns a reference. The
// .cpp needs the full type, and users of this header are spared the model's own.
class KavloAppModel;

// Reads and runs everything on the model; the model forwards its own notices to this context's.
class KavloAppModelShellContext final : public ShellContext {
    Q_OBJECT

public:
    // Connects to the model, its tasks controller and its notifications at once, so all three must
    // exist by this call.
    explicit KavloAppModelShellContext(KavloAppModel &model);

    //! The model this context shows (the program's view of the focused window's model).
    [[nodiscard]] KavloAppModel &model() const noexcept { return m_model; }

    [[nodiscard]] KavloAppPhase appPhase() const override;
    [[nodiscard]] std::optional<QString> bootstrapErrorMessage() const override;
    [[nodiscard]] QString serviceStatusSummary() const override;
    [[nodiscard]] std::optional<UserProfile> currentUser() const override;
    [[nodiscard]] bool canSignOut() const override;
    [[nodiscard]] bool canSignInWithSupabase() const override;
    [[nodiscard]] std::optional<QString> signInUnavailableReason() const override;
    [[nodiscard]] bool canSwitchToPreviewFallback() const override;
    [[nodiscard]] bool supportsTaskMutation() const override;
    [[nodiscard]] bool supportsWorkspaceSearch() const override;
    [[nodiscard]] bool supportsNotifications() const override;
    // Lists and hashes come back by value. Qt's containers share their data until one side writes,
    // so this is cheap, and a caller's copy stays as it was when the model moves on: fetch it
    // again after a notice.
    [[nodiscard]] QList<Workspace> workspaces() const override;
    [[nodiscard]] std::optional<QUuid> selectedWorkspaceID() const override;
    [[nodiscard]] std::optional<WorkspaceMembership> selectedMembership() const override;
    [[nodiscard]] bool isWorkspaceReady() const override;
    [[nodiscard]] QHash<QUuid, UserProfile> membersByID() const override;
    [[nodiscard]] QList<Project> projects() const override;
    [[nodiscard]] SidebarSelection selection() const override;
    [[nodiscard]] bool compactSidebarEnabled() const override;
    [[nodiscard]] QList<NotificationItem> unreadNotifications() const override;
    [[nodiscard]] bool isNotificationsPresented() const override;
    [[nodiscard]] std::optional<QString> notificationLiveUpdatesPauseDetail() const override;
    [[nodiscard]] std::optional<ToastState> toast() const override;
    void completeAuthenticationFromPastedLink() override;
    void usePreviewFallback() override;
    void retryBootstrap() override;
    void signOut() override;
    void switchWorkspace(const QUuid &workspaceID) override;
    void navigateToDashboard() override;
    void navigateToTasks() override;
    void navigateToSettings() override;
    void selectConversation(const QUuid &conversationID) override;
    void triggerNewChannelShortcut() override;
    void triggerNewDirectMessageShortcut() override;
    void triggerNewTaskShortcut() override;
    void markNotificationsRead() override;
    void retryNotificationLiveUpdates() override;
    void setIsNotificationsPresented(bool presented) override;
    void dismissToast() override;
    void openNotification(const QString &notificationID) override;
    // The one command here with an answer. A caller that drops the task learns neither the result
    // nor of an exception.
    QCoro::Task<bool> navigate(SearchResultDestination destination, QUuid workspaceID) override;

private:
    // Not owned, and a reference cannot be pointed elsewhere: showing another model takes another
    // context.
    KavloAppModel &m_model;
};

} // namespace kavlo
