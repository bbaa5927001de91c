#pragma once
//! The preview channels, direct messages, messages, read state and typing, forwarded to the
//! preview store.

#include "KavloCore/Services/ConversationRepository.h"
#include "KavloData/Mock/KavloMockStore.h"

#include <memory>

namespace kavlo {

// Every operation is the store's, with the caller's arguments unchanged: the store decides
// whether an author or user id is acceptable. Errors are the store's, unchanged
// (MockConversationRepositoryError, MockAccessError, WorkspaceSetupRepositoryError).
//
// message() and sourceLookupMessage() are the interface's own: a lookup in messages(), thread
// replies included.
class MockConversationRepository final : public ConversationRepository {
public:
    explicit MockConversationRepository(std::shared_ptr<KavloMockStore> store);

    QCoro::Task<QList<Conversation>> conversations(QUuid workspaceID) override;
    QCoro::Task<QList<Conversation>> archivedChannels(QUuid workspaceID) override;
    QCoro::Task<Conversation> createChannel(QUuid workspaceID, ChannelDraft draft) override;
    QCoro::Task<Conversation> updateChannel(QUuid channelID, QUuid workspaceID, ChannelDraft draft) override;
    QCoro::Task<Conversation> archiveChannel(QUuid channelID, QUuid workspaceID) override;
    QCoro::Task<Conversation> restoreChannel(QUuid channelID, QUuid workspaceID) override;
    QCoro::Task<Conversation> openDirectMessage(QUuid workspaceID, QList<QUuid> participantIDs) override;
    QCoro::Task<QList<Message>> messages(QUuid conversationID) override;
    QCoro::Task<MessagePage> messagesPage(QUuid conversationID, std::optional<Timestamp> before, int limit) override;
    QCoro::Task<MessagePage> threadMessagesPage(
        QUuid conversationID, QUuid rootMessageID, std::optional<Timestamp> before, int limit) override;
    QCoro::Task<Message> sendMessage(MessageDraft draft, QUuid conversationID, QUuid authorID) override;
    QCoro::Task<> markConversationRead(QUuid conversationID, QUuid userID) override;
    QCoro::Task<> setTypingState(QUuid conversationID, QUuid userID, bool isTyping) override;
    //! Subscribed to the store before it returns: every event from then on is delivered.
    AsyncStream<ConversationEvent> conversationEvents(QUuid workspaceID) override;

private:
    std::shared_ptr<KavloMockStore> m_store;
};

} // namespace kavlo
