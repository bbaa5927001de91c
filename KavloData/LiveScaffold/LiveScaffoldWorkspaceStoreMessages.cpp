// The scaffold store's messages, threads, read state and typing. Only the signed-in user may send,
// mark read or type, and only in a conversation they can see (not archived, in a workspace they
// belong to, public or listing them).
//
// A conversation's messages are stored in creation order, and creation times strictly increase
// (see nextMessageTime), so the stored order is the time order every read hands out.

#include "KavloData/LiveScaffold/LiveScaffoldError.h"
#include "KavloData/LiveScaffold/LiveScaffoldWorkspaceStore.h"
#include "KavloData/StoreCore/StoreConversationRules.h"

#include <algorithm>
#include <utility>

namespace kavlo {

using detail::distinctIDs;
using detail::typingIndicationLifetime;

namespace {

const QString conversationNotAvailable = QStringLiteral("This conversation is not available in the scaffold.");

} // namespace

void LiveScaffoldWorkspaceStore::requireCurrentUser(QUuid userID) const
{
    if (userID != m_currentUserID)
        throw LiveScaffoldError::unavailable(QStringLiteral("Scaffold actions must use the signed-in scaffold user."));
}

const Conversation &LiveScaffoldWorkspaceStore::requireConversationAccess(QUuid conversationID, QUuid userID) const
{
    for (const QList<Conversation> &list : m_conversationsByWorkspace) {
        for (const Conversation &conversation : list) {
            if (conversation.id() != conversationID)
                continue;
            if (!canAccess(conversation, userID))
                throw LiveScaffoldError::unavailable(conversationNotAvailable);
            return conversation;
        }
    }
    throw LiveScaffoldError::unavailable(conversationNotAvailable);
}

const LiveScaffoldWorkspaceStore::MessageLog &LiveScaffoldWorkspaceStore::storedMessages(QUuid conversationID) const
{
    static const MessageLog none;
    const auto stored = m_messagesByConversation.constFind(conversationID);
    return stored == m_messagesByConversation.constEnd() ? none : *stored;
}

QList<Message> LiveScaffoldWorkspaceStore::messages(QUuid conversationID) const
{
    requireConversationAccess(conversationID, m_currentUserID);
    const MessageLog &stored = storedMessages(conversationID);
    return QList<Message>(stored.cbegin(), stored.cend());
}

template <typename Belongs>
MessagePage LiveScaffoldWorkspaceStore::page(
    const MessageLog &messages, std::optional<Timestamp> before, int limit, Belongs belongs)
{
    const qsizetype size = std::max(limit, 1);
    // The cursor excludes every message created at or after it.
    const auto end = before ? std::lower_bound(messages.cbegin(), messages.cend(), *before,
                         [](const Message &message, Timestamp time) { return message.createdAt < time; })
                            : messages.cend();
    // Walk back from the cursor, newest first, taking the page's messages, then look for one more
    // that would be left for an older page.
    QList<Message> newestFirst;
    bool hasMore = false;
    for (auto it = end; it != messages.cbegin();) {
        --it;
        if (!belongs(*it))
            continue;
        if (newestFirst.size() == size) {
            hasMore = true;
            break;
        }
        newestFirst.append(*it);
    }
    QList<Message> oldestFirst(newestFirst.crbegin(), newestFirst.crend());
    std::optional<Timestamp> nextBefore;
    if (!oldestFirst.isEmpty())
        nextBefore = oldestFirst.constFirst().createdAt;
    return MessagePage(std::move(oldestFirst), hasMore, nextBefore);
}

MessagePage LiveScaffoldWorkspaceStore::messagesPage(
    QUuid conversationID, std::optional<Timestamp> before, int limit) const
{
    requireConversationAccess(conversationID, m_currentUserID);
    return page(
        storedMessages(conversationID), before, limit, [](const Message &message) { return !message.parentMessageID; });
}

MessagePage LiveScaffoldWorkspaceStore::threadMessagesPage(
    QUuid conversationID, QUuid rootMessageID, std::optional<Timestamp> before, int limit) const
{
    requireConversationAccess(conversationID, m_currentUserID);
    // The root is not looked up: a root that is not stored simply has no replies here.
    return page(storedMessages(conversationID), before, limit,
        [&](const Message &message) { return message.parentMessageID == rootMessageID; });
}

Message LiveScaffoldWorkspaceStore::sendMessage(const MessageDraft &draft, QUuid conversationID, QUuid authorID)
{
    requireCurrentUser(authorID);
    const QUuid workspaceID = requireConversationAccess(conversationID, authorID).workspaceID();

    // The body is kept as typed, an empty one included.
    const Message message(QUuid::createUuid(), conversationID, authorID, draft.body, nextMessageTime(), 0, false,
        draft.attachments, std::nullopt, draft.replyToMessageID, distinctIDs(draft.mentionedUserIDs));
    appendMessage(message);
    // The root's new reply count goes out first, so a thread view never shows a reply its root does
    // not count yet.
    if (message.parentMessageID)
        refreshThreadReplyCount(*message.parentMessageID, conversationID, workspaceID);
    updateConversationActivity(conversationID, message.createdAt);
    // The sender has read up to their own message; no read-state event for that.
    m_readTimestamps.insert({ conversationID, authorID }, message.createdAt);
    emitConversationEvent(ConversationEvent::messageCreated(message), workspaceID);
    if (const std::optional<Conversation> updated = conversation(conversationID))
        emitConversationEvent(ConversationEvent::conversationUpserted(*updated), updated->workspaceID());
    return message;
}

void LiveScaffoldWorkspaceStore::appendMessage(const Message &message)
{
    MessageLog &log = m_messagesByConversation[message.conversationID()];
    MessageIndex &index = m_messageIndexes[message.conversationID()];
    if (!index.positionByID.contains(message.id()))
        index.positionByID.insert(message.id(), qsizetype(log.size()));
    if (message.parentMessageID)
        ++index.replyCountByParentID[*message.parentMessageID];
    log.push_back(message);
}

void LiveScaffoldWorkspaceStore::refreshThreadReplyCount(QUuid rootMessageID, QUuid conversationID, QUuid workspaceID)
{
    const auto index = m_messageIndexes.constFind(conversationID);
    if (index == m_messageIndexes.cend())
        return;
    const auto position = index->positionByID.constFind(rootMessageID);
    if (position == index->positionByID.cend())
        return; // a reply to a message this conversation does not hold is stored all the same
    // Recounted, not incremented: the count follows the replies whatever it said before.
    Message &stored = m_messagesByConversation[conversationID][std::size_t(*position)];
    stored.replyCount = index->replyCountByParentID.value(rootMessageID);
    emitConversationEvent(ConversationEvent::messageUpdated(stored), workspaceID);
}

void LiveScaffoldWorkspaceStore::markConversationRead(QUuid conversationID, QUuid userID)
{
    requireCurrentUser(userID);
    const QUuid workspaceID = requireConversationAccess(conversationID, userID).workspaceID();
    const MessageLog &stored = storedMessages(conversationID);
    // The newest message is the last one stored; a read time replaces any other, a later one too.
    const Timestamp readTime = stored.empty() ? now() : stored.back().createdAt;
    m_readTimestamps.insert({ conversationID, userID }, readTime);
    emitConversationEvent(
        ConversationEvent::readStateUpdated(conversationID, unreadCount(conversationID, userID), readTime),
        workspaceID);
}

void LiveScaffoldWorkspaceStore::setTypingState(QUuid conversationID, QUuid userID, bool isTyping)
{
    requireCurrentUser(userID);
    const QUuid workspaceID = requireConversationAccess(conversationID, userID).workspaceID();
    const ConversationReadKey key { conversationID, userID };
    std::optional<Timestamp> expiresAt;
    if (isTyping) {
        expiresAt = now() + typingIndicationLifetime;
        m_typingExpirations.insert(key, *expiresAt);
    } else {
        m_typingExpirations.remove(key);
    }
    emitConversationEvent(
        ConversationEvent::typingStateChanged(conversationID, userID, isTyping, expiresAt), workspaceID);
}

} // namespace kavlo
