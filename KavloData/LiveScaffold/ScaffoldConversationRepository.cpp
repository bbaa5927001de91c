/*
 * Puts the store's synchronous calls behind a coroutine interface: each task makes one store call
 * and hands back its result. Nothing here suspends to wait, and QCoro starts a task at once, so
 * the store has already changed when the call returns. An exception from the store is kept in the
 * task and rethrown when it is awaited. Events take a separate path, as a stream relayed from the
 * store.
 */
#include "KavloData/LiveScaffold/ScaffoldConversationRepository.h"

#include "KavloData/Support/StoreEventRelay.h"

namespace kavlo {

ScaffoldConversationRepository::ScaffoldConversationRepository(std::shared_ptr<LiveScaffoldWorkspaceStore> store)
    : m_store(std::move(store))
{
    Q_ASSERT(m_store);
}

QCoro::Task<QList<Conversation>> ScaffoldConversationRepository::conversations(QUuid workspaceID)
{
    co_return m_store->conversations(workspaceID);
}

QCoro::Task<QList<Conversation>> ScaffoldConversationRepository::archivedChannels(QUuid workspaceID)
{
    co_return m_store->archivedChannels(workspaceID);
}

// The draft is taken by value because a coroutine keeps its own copy of such parameters, so the
// reference passed to the store stays valid.
QCoro::Task<Conversation> ScaffoldConversationRepository::createChannel(QUuid workspaceID, ChannelDraft draft)
{
    co_return m_store->createChannel(workspaceID, draft);
}

QCoro::Task<Conversation> ScaffoldConversationRepository::updateChannel(
    QUuid channelID, QUuid workspaceID, ChannelDraft draft)
{
    co_return m_store->updateChannel(channelID, workspaceID, draft);
}

QCoro::Task<Conversation> ScaffoldConversationRepository::archiveChannel(QUuid channelID, QUuid workspaceID)
{
    co_return m_store->archiveChannel(channelID, workspaceID);
}

QCoro::Task<Conversation> ScaffoldConversationRepository::restoreChannel(QUuid channelID, QUuid workspaceID)
{
    co_return m_store->restoreChannel(channelID, workspaceID);
}

QCoro::Task<Conversation> ScaffoldConversationRepository::openDirectMessage(
    QUuid workspaceID, QList<QUuid> participantIDs)
{
    co_return m_store->openDirectMessage(workspaceID, participantIDs);
}

QCoro::Task<QList<Message>> ScaffoldConversationRepository::messages(QUuid conversationID)
{
    co_return m_store->messages(conversationID);
}

// Without a cursor the page ends at the newest message. Passing a page's nextBefore, the creation
// time of its oldest message, as the next cursor fetches older ones without repeats. The store
// raises a limit below 1 to 1.
QCoro::Task<MessagePage> ScaffoldConversationRepository::messagesPage(
    QUuid conversationID, std::optional<Timestamp> before, int limit)
{
    co_return m_store->messagesPage(conversationID, before, limit);
}

QCoro::Task<MessagePage> ScaffoldConversationRepository::threadMessagesPage(
    QUuid conversationID, QUuid rootMessageID, std::optional<Timestamp> before, int limit)
{
    co_return m_store->threadMessagesPage(conversationID, rootMessageID, before, limit);
}

QCoro::Task<Message> ScaffoldConversationRepository::sendMessage(
    MessageDraft draft, QUuid conversationID, QUuid authorID)
{
    co_return m_store->sendMessage(draft, conversationID, authorID);
}

QCoro::Task<> ScaffoldConversationRepository::markConversationRead(QUuid conversationID, QUuid userID)
{
    // The store returns nothing here; the new unread count goes out through the event stream.
    m_store->markConversationRead(conversationID, userID);
    co_return;
}

QCoro::Task<> ScaffoldConversationRepository::setTypingState(QUuid conversationID, QUuid userID, bool isTyping)
{
    m_store->setTypingState(conversationID, userID, isTyping);
    co_return;
}

AsyncStream<ConversationEvent> ScaffoldConversationRepository::conversationEvents(QUuid workspaceID)
{
    // The store's stream is opened here, in this call, not inside the relay task a turn later:
    // events emitted in between (a message sent right after subscribing) would otherwise be lost.
    return detail::relayStoreEvents(m_store, m_store->conversationEvents(workspaceID));
}

} // namespace kavlo
