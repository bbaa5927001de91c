#pragma once
//! What the scroll controllers need of a scrolling list view and of the application model.

#include "KavloFeatures/Chat/Model/ConversationPaginationState.h"

#include <QUuid>

#include <optional>

namespace kavlo {

enum class ChatScrollEdge { top, centre, bottom };

// A list whose rows carry their message id as identity: the timeline or the thread list. The QML
// list view implements it; tests record the calls.
class ChatScrollView {
public:
    ChatScrollView() = default;
    ChatScrollView(const ChatScrollView &) = delete;
    ChatScrollView &operator=(const ChatScrollView &) = delete;
    virtual ~ChatScrollView();

    //! True when a row of the list carries `messageID`.
    [[nodiscard]] virtual bool hasRow(const QUuid &messageID) const = 0;
    //! Moves the list so the row sits at `edge` of the visible area. Only called for rows it has.
    virtual void scrollToRow(const QUuid &messageID, ChatScrollEdge edge, bool animated) = 0;
};

// The members of the application model that scrolling reads and calls. Reads are cheap and made on
// every trigger; nothing is cached by the controllers.
class ChatScrollModel {
public:
    ChatScrollModel() = default;
    ChatScrollModel(const ChatScrollModel &) = delete;
    ChatScrollModel &operator=(const ChatScrollModel &) = delete;
    virtual ~ChatScrollModel();

    [[nodiscard]] virtual std::optional<QUuid> pendingChatMessageFocus(
        const QUuid &conversationID, const std::optional<QUuid> &rootMessageID) const = 0;
    virtual std::optional<QUuid> consumePendingChatMessageFocus(
        const QUuid &conversationID, const std::optional<QUuid> &rootMessageID)
        = 0;

    //! Whether `renderedMessageRow(for:)` finds the root message in the selected conversation.
    [[nodiscard]] virtual bool hasRenderedMessageRow(const QUuid &messageID) const = 0;
    [[nodiscard]] virtual std::optional<QUuid> selectedConversationLastMessageID() const = 0;
    //! The oldest loaded row of the timeline: the first row of the first day group.
    [[nodiscard]] virtual std::optional<QUuid> selectedConversationFirstRowID() const = 0;
    [[nodiscard]] virtual ConversationPaginationState selectedConversationPaginationState() const = 0;

    //! The first and last loaded replies of the open thread (the root is not a reply).
    [[nodiscard]] virtual std::optional<QUuid> selectedThreadFirstRowID() const = 0;
    [[nodiscard]] virtual std::optional<QUuid> selectedThreadLastRowID() const = 0;
    [[nodiscard]] virtual bool selectedThreadHasRow(const QUuid &messageID) const = 0;
    [[nodiscard]] virtual ConversationPaginationState selectedThreadPaginationState() const = 0;

    virtual void loadOlderMessages() = 0;
    virtual void loadOlderThreadMessages() = 0;
    virtual void recordChatListRenderPass() = 0;
};

} // namespace kavlo
