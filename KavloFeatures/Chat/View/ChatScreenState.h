#pragma once
//! What the sidebar, the chat screen and the sheets read besides the rendered rows: the channel and
//! direct-message lists, the selected conversation, paging of the timeline and the open thread,
//! who is typing, the message a deep link wants shown, and the task a conversation belongs to.

#include "KavloCore/Async/Clock.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/View/ChatViewHost.h"

#include <QList>
#include <QString>

#include <optional>

namespace kavlo {

//! The name the typing line shows for a person, or nothing when the profile has no presentable
//! one (a generated placeholder display name and a handle that is empty or only the id's prefix).
[[nodiscard]] std::optional<QString> resolvedTypingIndicatorName(const UserProfile &profile);
//! Whether `displayName` is the data layer's placeholder for a member without a name: "Member "
//! and the first 8 characters of the user's id.
[[nodiscard]] bool isGeneratedMemberFallbackDisplayName(const QString &displayName, const QUuid &userID);
//! "Ann is typing...", "Ann and someone are typing...", "3 people are typing...".
[[nodiscard]] std::optional<QString> typingSummary(const QList<UserProfile> &typingUsers);

// Every answer is computed on each read from state owned elsewhere; nothing is cached but the
// direct-message candidates, which sort every member and are made again only when the member list
// or the user is another.
class ChatScreenState final {
public:
    ChatScreenState(ChatEngine &engine, ChatViewHost &host, Clock &clock);

    [[nodiscard]] QList<Conversation> channels() const;
    [[nodiscard]] QList<Conversation> directMessages() const;
    [[nodiscard]] QList<UserProfile> directMessageCandidates() const;
    [[nodiscard]] std::optional<QUuid> selectedConversationID() const;
    [[nodiscard]] std::optional<Conversation> selectedConversation() const;

    [[nodiscard]] ConversationPaginationState selectedConversationPaginationState() const;
    [[nodiscard]] bool selectedConversationHasOlderMessages() const;
    [[nodiscard]] bool selectedConversationIsLoadingOlderMessages() const;
    [[nodiscard]] std::optional<QString> selectedConversationLoadErrorMessage() const;
    [[nodiscard]] ConversationPaginationState selectedThreadPaginationState() const;
    [[nodiscard]] bool selectedThreadHasOlderMessages() const;
    [[nodiscard]] bool selectedThreadIsLoadingOlderMessages() const;
    [[nodiscard]] std::optional<QString> selectedThreadLoadErrorMessage() const;
    [[nodiscard]] std::optional<Message> selectedThreadRootMessage() const;
    [[nodiscard]] QList<Message> selectedThreadMessages() const;

    [[nodiscard]] QList<UserProfile> selectedConversationTypingUsers() const;
    [[nodiscard]] std::optional<QString> selectedConversationTypingSummary() const;

    //! The message the pending deep link wants shown in a timeline (no root) or a thread.
    [[nodiscard]] std::optional<QUuid> pendingChatMessageFocus(
        const QUuid &conversationID, const std::optional<QUuid> &rootMessageID) const;
    //! The same answer; when there is one the pending focus ends.
    std::optional<QUuid> consumePendingChatMessageFocus(
        const QUuid &conversationID, const std::optional<QUuid> &rootMessageID);

    [[nodiscard]] std::optional<Task> relatedTask(const QUuid &conversationID) const;

private:
    ChatEngine &m_engine;
    ChatViewHost &m_host;
    Clock &m_clock;
    //! The candidates, and the member list (shared, not copied) and user they were made from.
    mutable QList<UserProfile> m_candidates;
    mutable QList<UserProfile> m_candidatesFrom;
    mutable std::optional<QUuid> m_candidatesFor;
};

} // namespace kavlo
