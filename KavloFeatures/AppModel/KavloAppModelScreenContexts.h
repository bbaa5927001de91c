#pragma once
//! The application model as the screens' contexts: what each screen model reads and runs beyond
//! the parts it is given.

#include "KavloFeatures/Chat/View/ChatScreenContext.h"
#include "KavloFeatures/Dashboard/Model/DashboardScreenContext.h"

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

} // namespace kavlo
