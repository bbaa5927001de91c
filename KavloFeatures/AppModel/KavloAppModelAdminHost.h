#pragma once
//! The application model as the host of workspace setup and administration.

#include "KavloFeatures/Administration/Model/WorkspaceAdminHost.h"

namespace kavlo {

class KavloAppModel;

// Answers from the model's session, workspace list, memberships and current container, and runs
// the model's own workspace loading and start-up for the setup and administration parts.
class KavloAppModelAdminHost final : public WorkspaceAdminHost {
public:
    explicit KavloAppModelAdminHost(KavloAppModel &model)
        : m_model(model)
    {
    }

    [[nodiscard]] KavloAppPhase appPhase() const override;
    void setAppPhase(KavloAppPhase phase) override;
    [[nodiscard]] std::optional<UserProfile> currentUser() const override;
    [[nodiscard]] std::optional<QUuid> selectedWorkspaceID() const override;
    [[nodiscard]] QList<Workspace> workspaces() const override;
    [[nodiscard]] QList<WorkspaceMembership> memberships() const override;
    void setWorkspaces(QList<Workspace> workspaces) override;
    void setMemberships(QList<WorkspaceMembership> memberships) override;
    [[nodiscard]] std::optional<QString> appURLScheme() const override;

    [[nodiscard]] std::shared_ptr<WorkspaceRepository> workspaceRepository() const override;
    [[nodiscard]] std::shared_ptr<ConversationRepository> conversationRepository() const override;
    [[nodiscard]] bool supportsTaskMutation() const override;

    [[nodiscard]] std::optional<QString> bootstrapErrorMessage() const override;
    void setBootstrapErrorMessage(std::optional<QString> message) override;
    void showToast(std::optional<ToastState> toast) override;

    QCoro::Task<bool> loadWorkspace(
        QUuid workspaceID, bool commitSelectionOnSuccess, bool deferHeavyHydration) override;
    QCoro::Task<void> bootstrap() override;
    void markAllConversationRenderStateDirty() override;

private:
    KavloAppModel &m_model;
};

} // namespace kavlo
