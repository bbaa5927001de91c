#pragma once
//! The live scaffold's channels, direct messages, messages, read state and typing, forwarded to
//! the scaffold store.

#include "KavloCore/Services/ConversationRepository.h"
#include "KavloData/LiveScaffold/LiveScaffoldWorkspaceStore.h"

#include <memory>

namespace kavlo {

// Every operation is the store's, with the caller's arguments; its errors pass through unchanged.
// message() and sourceLookupMessage() are the interface's own: a lookup in messages(), thread
// replies included.
class ScaffoldConversationRepository final : public ConversationRepository {
public:
    explicit ScaffoldConversationRepository(std::shared_ptr<LiveScaffoldWorkspaceStore> store);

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
    //! Registered with the store before it returns: every event from then on is delivered. Fails
    //! as the store's stream fails; one store registration per call.
    AsyncStream<ConversationEvent> conversationEvents(QUuid workspaceID) override;

private:
    std::shared_ptr<LiveScaffoldWorkspaceStore> m_store;
};

} // namespace kavlo
