/*
 * Puts the preview store behind an asynchronous conversation interface. Each request goes to the
 * store method of the same name with its arguments unchanged, and the result comes back through a
 * QCoro task. Rules and data stay in the store, which is held by shared pointer; this class adds
 * no checks of its own. Events are the exception to the task pattern: they are passed on as a
 * stream through a relay.
 */
#include "KavloData/Mock/MockConversationRepository.h"

#include "KavloData/Mock/MockEventRelay.h"

namespace kavlo {

MockConversationRepository::MockConversationRepository(std::shared_ptr<KavloMockStore> store)
    : m_store(std::move(store))
{
    // The methods below use the store without testing it, so a null pointer breaks the
    // precondition; the assertion checks this in debug builds.
    Q_ASSERT(m_store);
}

QCoro::Task<QList<Conversation>> MockConversationRepository::conversations(QUuid workspaceID)
{
    // An exception from the store is kept in the task and reaches the caller when the task is
    // awaited.
    co_return m_store->conversations(workspaceID);
}

QCoro::Task<QList<Conversation>> MockConversationRepository::archivedChannels(QUuid workspaceID)
{
    co_return m_store->archivedChannels(workspaceID);
}

QCoro::Task<Conversation> MockConversationRepository::createChannel(QUuid workspaceID, ChannelDraft draft)
{
    co_return m_store->createChannel(workspaceID, draft);
}

QCoro::Task<Conversation> MockConversationRepository::updateChannel(
    QUuid channelID, QUuid workspaceID, ChannelDraft draft)
{
    co_return m_store->updateChannel(channelID, workspaceID, draft);
}

QCoro::Task<Conversation> MockConversationRepository::archiveChannel(QUuid channelID, QUuid workspaceID)
{
    co_return m_store->archiveChannel(channelID, workspaceID);
}

QCoro::Task<Conversation> MockConversationRepository::restoreChannel(QUuid channelID, QUuid workspaceID)
{
    co_return m_store->restoreChannel(channelID, workspaceID);
}

QCoro::Task<Conversation> MockConversationRepository::openDirectMessage(QUuid workspaceID, QList<QUuid> participantIDs)
{
    co_return m_store->openDirectMessage(workspaceID, participantIDs);
}

QCoro::Task<QList<Message>> MockConversationRepository::messages(QUuid conversationID)
{
    co_return m_store->messages(conversationID);
}

QCoro::Task<MessagePage> MockConversationRepository::messagesPage(
    QUuid conversationID, std::optional<Timestamp> before, int limit)
{
    co_return m_store->messagesPage(conversationID, before, limit);
}

QCoro::Task<MessagePage> MockConversationRepository::threadMessagesPage(
    QUuid conversationID, QUuid rootMessageID, std::optional<Timestamp> before, int limit)
{
    co_return m_store->threadMessagesPage(conversationID, rootMessageID, before, limit);
}

QCoro::Task<Message> MockConversationRepository::sendMessage(MessageDraft draft, QUuid conversationID, QUuid authorID)
{
    co_return m_store->sendMessage(draft, conversationID, authorID);
}

QCoro::Task<> MockConversationRepository::markConversationRead(QUuid conversationID, QUuid userID)
{
    m_store->markConversationRead(conversationID, userID);
    // With no co_await in the body, this statement is what makes the function a coroutine.
    co_return;
}

QCoro::Task<> MockConversationRepository::setTypingState(QUuid conversationID, QUuid userID, bool isTyping)
{
    m_store->setTypingState(conversationID, userID, isTyping);
    co_return;
}

// Not a coroutine: the stream is returned directly, so an exception raised by the store here
// leaves the call itself.
AsyncStream<ConversationEvent> MockConversationRepository::conversationEvents(QUuid workspaceID)
{
    return detail::relayMockStoreEvents(m_store, m_store->conversationEvents(workspaceID));
}

} // namespace kavlo
