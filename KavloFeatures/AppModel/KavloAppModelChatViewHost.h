#pragma once
//! The application model as the host of the chat screens' side (composer, rows, sheets, downloads,
//! archiving).

#include "KavloFeatures/Chat/View/ChatViewHost.h"

#include <QHash>
#include <QSet>

namespace kavlo {

//! What a change of the task list changed of the task titles rows show: the tasks whose title (or
//! presence) changed, and the messages whose task made from them is another or titled otherwise.
struct LinkedTaskTitleChanges {
    QSet<QUuid> taskIDs;
    QSet<QUuid> sourceMessageIDs;

    [[nodiscard]] bool isEmpty() const { return taskIDs.isEmpty() && sourceMessageIDs.isEmpty(); }
    //! Whether the row of `message` may show another linked task title.
    [[nodiscard]] bool affects(const Message &message) const
    {
        return (message.linkedTaskID && taskIDs.contains(*message.linkedTaskID))
            || sourceMessageIDs.contains(message.id());
    }
};

class KavloAppModel;

// Answers the chat view parts' questions from the model's session, selection, member index, tasks
// and current container, and passes their requests (selection, toasts, reloads) to the model.
class KavloAppModelChatViewHost final : public ChatViewHost {
public:
    explicit KavloAppModelChatViewHost(KavloAppModel &model);

    [[nodiscard]] KavloAppPhase appPhase() const override;
    [[nodiscard]] std::optional<QUuid> selectedWorkspaceID() const override;
    [[nodiscard]] std::optional<QUuid> currentUserID() const override;
    [[nodiscard]] std::optional<QUuid> selectedConversationID() const override;
    void selectConversation(const QUuid &conversationID, bool clearPendingChatDeepLinkFocus) override;
    void selectDashboard() override;

    [[nodiscard]] QList<UserProfile> members() const override;
    [[nodiscard]] std::optional<UserProfile> memberProfile(const QUuid &userID) const override;
    [[nodiscard]] std::optional<QString> linkedTaskTitle(const Message &message) const override;
    [[nodiscard]] QList<Task> tasks() const override;
    [[nodiscard]] QString displayName(const Conversation &conversation) const override;
    [[nodiscard]] bool isWorkspaceManager() const override;

    [[nodiscard]] std::optional<ChatViewFocusTarget> pendingChatDeepLinkFocusTarget() const override;
    void clearPendingChatDeepLinkFocus() override;

    [[nodiscard]] ConversationRepository &conversationRepository() override;
    [[nodiscard]] UploadService &uploadService() override;

    void showToast(const ToastState &toast) override;

    QCoro::Task<bool> loadWorkspace(
        std::optional<QUuid> workspaceID, bool commitSelectionOnSuccess, bool deferHeavyHydration) override;

    //! What changed of the titles rows show since the last call, read from the tasks controller's
    //! indexes as they are.
    [[nodiscard]] LinkedTaskTitleChanges takeLinkedTaskTitleChanges();

private:
    KavloAppModel &m_model;
    // The titles rows showed at the last task list change: by task, and by the message a task was
    // made from (the task the controller's index keeps for it, as rows show it).
    QHash<QUuid, QString> m_shownTitleByTaskID;
    QHash<QUuid, QString> m_shownTitleBySourceMessageID;
};

} // namespace kavlo
