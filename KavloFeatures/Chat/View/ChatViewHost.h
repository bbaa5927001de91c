#pragma once
//! What the chat screens' side of the model needs from the rest of the application model: the
//! session and selection, the member and task lookups, the role rule, toasts, navigation and the
//! workspace reload. The facade implements it; tests fake it.

#include "KavloCore/Domain/Conversation.h"
#include "KavloCore/Domain/Message.h"
#include "KavloCore/Domain/Task.h"
#include "KavloCore/Domain/UserProfile.h"
#include "KavloFeatures/Chat/Model/ChatEngineHost.h"
#include "KavloFeatures/Chat/View/ChatAttachmentDownloadsHost.h"
#include "KavloFeatures/Shared/KavloAppPhase.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo {

class ConversationRepository;

//! Where a deep link wants the chat to scroll: a message of a timeline, or of a thread.
struct ChatViewFocusTarget {
    QUuid conversationID;
    std::optional<QUuid> rootMessageID; // set for a message in a thread
    QUuid messageID;

    friend bool operator==(const ChatViewFocusTarget &, const ChatViewFocusTarget &) = default;
};

// Every call comes from the main thread. The open workspace, the storage service and the toast come
// with the downloads' host: a chat view host serves the attachment downloads too.
class ChatViewHost : public ChatAttachmentDownloadsHost {
public:
    ChatViewHost() = default;
    ~ChatViewHost() override = default;
    Q_DISABLE_COPY_MOVE(ChatViewHost)

    // Session and selection.
    [[nodiscard]] virtual KavloAppPhase appPhase() const = 0;
    [[nodiscard]] virtual std::optional<QUuid> currentUserID() const = 0;
    //! The conversation of the sidebar selection, when the selection is one.
    [[nodiscard]] virtual std::optional<QUuid> selectedConversationID() const = 0;
    virtual void selectConversation(const QUuid &conversationID, bool clearPendingChatDeepLinkFocus) = 0;
    virtual void selectDashboard() = 0;

    // Members and tasks.
    //! The workspace members, in the model's order.
    [[nodiscard]] virtual QList<UserProfile> members() const = 0;
    //! A profile from the member index (the signed-in user's own profile included).
    [[nodiscard]] virtual std::optional<UserProfile> memberProfile(const QUuid &userID) const = 0;
    //! The title of the task a message links to, or of the task made from it.
    [[nodiscard]] virtual std::optional<QString> linkedTaskTitle(const Message &message) const = 0;
    //! The open workspace's tasks, in presentation order.
    [[nodiscard]] virtual QList<Task> tasks() const = 0;
    //! The name the app shows for a conversation (a direct message is named after its people).
    [[nodiscard]] virtual QString displayName(const Conversation &conversation) const = 0;
    //! The owner or admin rule of the selected workspace's membership.
    [[nodiscard]] virtual bool isWorkspaceManager() const = 0;

    // Deep-link focus (owned by navigation).
    [[nodiscard]] virtual std::optional<ChatViewFocusTarget> pendingChatDeepLinkFocusTarget() const = 0;
    //! Cancels the focus escalation and clears the target.
    virtual void clearPendingChatDeepLinkFocus() = 0;

    // Services of the current container.
    [[nodiscard]] virtual ConversationRepository &conversationRepository() = 0;

    // Reload.
    virtual QCoro::Task<bool> loadWorkspace(
        std::optional<QUuid> workspaceID, bool commitSelectionOnSuccess, bool deferHeavyHydration)
        = 0;
};

} // namespace kavlo
