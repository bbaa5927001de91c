#pragma once
//! The application model as the chat engine's host.

#include "KavloFeatures/Chat/Model/ChatEngineHost.h"

namespace kavlo {

class KavloAppModel;

// Answers the engine's questions from the model's session, selection and current container, and
// passes the engine's requests (toasts, reloads, notification marks, composer clean-up) to the
// model.
class KavloAppModelChatHost final : public ChatEngineHost {
public:
    explicit KavloAppModelChatHost(KavloAppModel &model)
        : m_model(model)
    {
    }

    [[nodiscard]] KavloAppPhase appPhase() const override;
    [[nodiscard]] std::optional<QUuid> selectedWorkspaceID() const override;
    [[nodiscard]] std::optional<QUuid> currentUserID() const override;
    [[nodiscard]] std::optional<QUuid> selectedConversationID() const override;
    void selectDashboard() override;

    [[nodiscard]] ConversationRepository &conversationRepository() override;
    [[nodiscard]] UploadService &uploadService() override;
    [[nodiscard]] BackendReachability *backendReachability() override;
    [[nodiscard]] KavloTelemetry &telemetry() override;

    void showToast(const ToastState &toast) override;

    QCoro::Task<bool> reloadWorkspace(std::optional<QUuid> workspaceID) override;
    [[nodiscard]] bool hasUnreadNotification(
        const SearchResultDestination &destination, const QUuid &workspaceID) const override;
    void markNotificationsReadLocally(const SearchResultDestination &destination, const QUuid &workspaceID) override;
    QCoro::Task<void> syncNotificationReadState(
        SearchResultDestination destination, QUuid workspaceID, bool shouldShowToast) override;
    QList<PendingComposerAttachmentDraft> discardComposerState(const QUuid &conversationID) override;
    void deleteStagedFiles(const QList<PendingComposerAttachmentDraft> &drafts) override;

private:
    KavloAppModel &m_model;
};

} // namespace kavlo
