/*
 * Each method here hands its arguments to the wrapped repository and returns that repository's own
 * task or stream, so a call behaves as if it had been made there directly. No method is a
 * coroutine: nothing is awaited, caught or copied out of an answer on the way, and errors reach
 * the caller from the inner task. A derived double overrides the calls it wants to change and
 * reaches the real ones through the shared inner pointer, as HeldConversationRepository does for
 * pages, lookups and sends. The change works from the outside only: calls the inner repository
 * makes on itself never come back through the override.
 */
#pragma once
//! A conversation repository that passes every call on to another one: the base of the test doubles
//! that change one or two calls of a real repository.

#include "KavloCore/Services/ConversationRepository.h"

#include <memory>

namespace kavlo::test {

// Left open for derivation, unlike the doubles built on it. A new pure virtual in
// ConversationRepository needs a forwarding method here, or every derived double becomes abstract
// too.
class ForwardingConversationRepository : public ConversationRepository {
public:
    // The pointer must not be null, because each call dereferences it unchecked. Doubles can
    // inherit this constructor with a using-declaration.
    explicit ForwardingConversationRepository(std::shared_ptr<ConversationRepository> inner)
        : m_inner(std::move(inner))
    {
    }

    // The default for the stop token is repeated because C++ takes default arguments from the
    // static type of the call, not from the overridden method.
    QCoro::Task<QList<Conversation>> conversations(QUuid workspaceID, std::stop_token stopToken = {}) override
    {
        return m_inner->conversations(workspaceID, std::move(stopToken));
    }
    QCoro::Task<QList<Conversation>> archivedChannels(QUuid workspaceID) override
    {
        return m_inner->archivedChannels(workspaceID);
    }
    QCoro::Task<Conversation> createChannel(QUuid workspaceID, ChannelDraft draft) override
    {
        return m_inner->createChannel(workspaceID, std::move(draft));
    }
    QCoro::Task<Conversation> updateChannel(QUuid channelID, QUuid workspaceID, ChannelDraft draft) override
    {
        return m_inner->updateChannel(channelID, workspaceID, std::move(draft));
    }
    QCoro::Task<Conversation> archiveChannel(QUuid channelID, QUuid workspaceID) override
    {
        return m_inner->archiveChannel(channelID, workspaceID);
    }
    QCoro::Task<Conversation> restoreChannel(QUuid channelID, QUuid workspaceID) override
    {
        return m_inner->restoreChannel(channelID, workspaceID);
    }
    QCoro::Task<Conversation> openDirectMessage(QUuid workspaceID, QList<QUuid> participantIDs) override
    {
        return m_inner->openDirectMessage(workspaceID, std::move(participantIDs));
    }
    QCoro::Task<QList<Message>> messages(QUuid conversationID) override { return m_inner->messages(conversationID); }
    QCoro::Task<std::optional<Message>> message(QUuid conversationID, QUuid id) override
    {
        return m_inner->message(conversationID, id);
    }
    QCoro::Task<std::optional<Message>> sourceLookupMessage(QUuid conversationID, QUuid id) override
    {
        return m_inner->sourceLookupMessage(conversationID, id);
    }
    // Cursor and limit go on unchanged, so an unset `before` keeps whatever meaning the wrapped
    // repository gives it.
    QCoro::Task<MessagePage> messagesPage(
        QUuid conversationID, std::optional<Timestamp> before, int limit, std::stop_token stopToken = {}) override
    {
        return m_inner->messagesPage(conversationID, before, limit, std::move(stopToken));
    }
    QCoro::Task<MessagePage> threadMessagesPage(
        QUuid conversationID, QUuid rootMessageID, std::optional<Timestamp> before, int limit) override
    {
        return m_inner->threadMessagesPage(conversationID, rootMessageID, before, limit);
    }
    QCoro::Task<Message> sendMessage(
        MessageDraft draft, QUuid conversationID, QUuid authorID, std::stop_token stopToken) override
    {
        return m_inner->sendMessage(std::move(draft), conversationID, authorID, std::move(stopToken));
    }
    QCoro::Task<> markConversationRead(QUuid conversationID, QUuid userID) override
    {
        return m_inner->markConversationRead(conversationID, userID);
    }
    QCoro::Task<> markConversationReadThrough(QUuid conversationID, QUuid userID, Timestamp readThrough) override
    {
        return m_inner->markConversationReadThrough(conversationID, userID, readThrough);
    }
    QCoro::Task<> setTypingState(QUuid conversationID, QUuid userID, bool isTyping) override
    {
        return m_inner->setTypingState(conversationID, userID, isTyping);
    }
    // The stream itself comes from the wrapped repository, so events do not pass through this
    // class one by one.
    AsyncStream<ConversationEvent> conversationEvents(
        QUuid workspaceID, std::optional<ConversationStreamBaseline> baseline = std::nullopt) override
    {
        return m_inner->conversationEvents(workspaceID, std::move(baseline));
    }

protected:
    // Protected so that overrides can call the real operation; sharing ownership lets a test keep
    // its own pointer to the same repository.
    std::shared_ptr<ConversationRepository> m_inner;
};

} // namespace kavlo::test
