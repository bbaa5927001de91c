#pragma once
//! The preview conversation repository with teammates writing: their messages come on the change
//! stream among the store's own events.

#include "KavloCore/Async/Clock.h"
#include "KavloCore/Services/ConversationRepository.h"

#include <QHash>
#include <QList>
#include <QUuid>

#include <memory>

namespace kavlo::bench {

// The preview store takes messages from the signed-in member only, so what teammates write cannot
// come from it. This repository answers every call with the store's repository it wraps, and each
// stream it opens hands on the store's stream with teammates' messages put in as a backend would
// announce them: the conversation as listed with its new activity and one more unread message, then
// the message itself, as the store announces a message sent to it. What the client does with them
// is what it does with any change on the stream: its batches, its list and its screens.
class TeammateConversationRepository final : public ConversationRepository {
public:
    //! `conversations` as the store lists them (public channels with every member), read once; each
    //! teammate's message moves its copy on. `currentUserID` is the signed-in member, who is no teammate.
    TeammateConversationRepository(std::shared_ptr<ConversationRepository> store, std::shared_ptr<Clock> clock,
        QList<Conversation> conversations, QUuid currentUserID);
    ~TeammateConversationRepository() override;

    //! A message in the conversation by its first participant other than the signed-in member,
    //! announced on every stream open now; the message as announced. Its time is the clock's now,
    //! after every earlier one.
    Message postAsTeammate(const QUuid &conversationID);

    //! The streams open now (the client opens one per workspace it shows).
    [[nodiscard]] int openStreamCount() const;

    QCoro::Task<QList<Conversation>> conversations(QUuid workspaceID, std::stop_token stopToken = {}) override;
    QCoro::Task<QList<Conversation>> archivedChannels(QUuid workspaceID) override;
    QCoro::Task<Conversation> createChannel(QUuid workspaceID, ChannelDraft draft) override;
    QCoro::Task<Conversation> updateChannel(QUuid channelID, QUuid workspaceID, ChannelDraft draft) override;
    QCoro::Task<Conversation> archiveChannel(QUuid channelID, QUuid workspaceID) override;
    QCoro::Task<Conversation> restoreChannel(QUuid channelID, QUuid workspaceID) override;
    QCoro::Task<Conversation> openDirectMessage(QUuid workspaceID, QList<QUuid> participantIDs) override;
    QCoro::Task<QList<Message>> messages(QUuid conversationID) override;
    QCoro::Task<std::optional<Message>> message(QUuid conversationID, QUuid id) override;
    QCoro::Task<std::optional<Message>> sourceLookupMessage(QUuid conversationID, QUuid id) override;
    QCoro::Task<MessagePage> messagesPage(
        QUuid conversationID, std::optional<Timestamp> before, int limit, std::stop_token stopToken = {}) override;
    QCoro::Task<MessagePage> threadMessagesPage(
        QUuid conversationID, QUuid rootMessageID, std::optional<Timestamp> before, int limit) override;
    QCoro::Task<Message> sendMessage(
        MessageDraft draft, QUuid conversationID, QUuid authorID, std::stop_token stopToken = {}) override;
    QCoro::Task<> markConversationRead(QUuid conversationID, QUuid userID) override;
    QCoro::Task<> setTypingState(QUuid conversationID, QUuid userID, bool isTyping) override;
    AsyncStream<ConversationEvent> conversationEvents(
        QUuid workspaceID, std::optional<ConversationStreamBaseline> baseline = std::nullopt) override;

private:
    struct Streams;

    std::shared_ptr<ConversationRepository> m_store;
    std::shared_ptr<Clock> m_clock;
    QHash<QUuid, Conversation> m_conversations;
    QUuid m_currentUserID;
    Timestamp m_lastPosted;
    std::shared_ptr<Streams> m_streams;
};

} // namespace kavlo::bench
