// The preview store's messages, threads, read state and typing. Only the current user may send,
// mark read or type. A conversation is readable when its workspace is accessible and it is public or
// lists the current user; its own archive state does not matter (archived channels stay readable
// and writable).

#include "KavloData/Mock/KavloMockStore.h"
#include "KavloData/Mock/MockAccessError.h"
#include "KavloData/StoreCore/StoreConversationRules.h"

#include <algorithm>
#include <utility>

namespace kavlo {

using detail::distinctIDs;
using detail::typingIndicationLifetime;

// --- The per-conversation message log ------------------------------------------------------------

void KavloMockStore::MessageLog::append(Message message)
{
    added.push_back(std::move(message));
    index(size() - 1);
}

void KavloMockStore::MessageLog::adopt(QList<Message> messages)
{
    Q_ASSERT(size() == 0);
    seeded = std::move(messages);
    // Sized once: growing by doubling would hold two copies of each index for a moment. Each gets
    // room for the sends to come besides the history, so the first sends after seeding do not
    // copy an index as long as the history (the id index's buckets always leave that room).
    const auto room = [](std::size_t count) { return count + std::max<std::size_t>(count / 8, 256); };
    timeline.reserve(room(std::size_t(seeded.size())));
    roots.reserve(room(std::size_t(std::count_if(
        seeded.cbegin(), seeded.cend(), [](const Message &message) { return !message.parentMessageID; }))));
    firstPositionByID.reserve(seeded.size());
    for (qsizetype position = 0; position < seeded.size(); ++position)
        index(position);
}

QList<Message> KavloMockStore::MessageLog::records() const
{
    QList<Message> all;
    all.reserve(size());
    all.append(seeded);
    all.append(QList<Message>(added.cbegin(), added.cend()));
    return all;
}

void KavloMockStore::MessageLog::index(qsizetype position)
{
    const Message &stored = at(position);
    if (!firstPositionByID.contains(stored.id()))
        firstPositionByID.insert(stored.id(), position);
    insertOrdered(timeline, position);
    if (stored.parentMessageID)
        insertOrdered(repliesByRoot[*stored.parentMessageID], position);
    else
        insertOrdered(roots, position);
}

void KavloMockStore::MessageLog::insertOrdered(PositionIndex &index, qsizetype position) const
{
    // The newest arrival goes after every message of the same time, so equal times keep arrival
    // order. Messages arrive in time order, so this is an append in all but odd cases: the last
    // entry is looked at first, and only an older arrival searches.
    const Timestamp createdAt = at(position).createdAt;
    if (index.empty() || !(createdAt < at(index.back()).createdAt)) {
        index.push_back(position);
        return;
    }
    const auto place = std::upper_bound(index.begin(), index.end(), createdAt,
        [this](Timestamp time, qsizetype other) { return time < at(other).createdAt; });
    index.insert(place, position);
}

MessagePage KavloMockStore::MessageLog::page(
    const PositionIndex &index, std::optional<Timestamp> before, int limit) const
{
    const auto byTime = [this](qsizetype position, Timestamp time) { return at(position).createdAt < time; };
    // The candidates are index[0, end): those created strictly before the cursor.
    const auto end = before ? std::lower_bound(index.begin(), index.end(), *before, byTime) : index.end();
    const auto count = end - index.begin();
    const auto size = std::max<qsizetype>(limit, 1);
    auto start = count > size ? end - size : index.begin();
    // The next page's cursor is the oldest time on this page, and a cursor excludes every message
    // at exactly its time. A page that cut through a run of messages sharing that time would make
    // the rest of the run unreachable, so the page takes the whole run, even beyond `limit`.
    if (start != index.begin()) {
        const Timestamp oldest = at(*start).createdAt;
        start = std::lower_bound(index.begin(), start, oldest, byTime);
    }
    QList<Message> messages;
    messages.reserve(end - start);
    for (auto it = start; it != end; ++it)
        messages.append(at(*it));
    const bool hasMore = start != index.begin();
    std::optional<Timestamp> nextBefore;
    if (!messages.isEmpty())
        nextBefore = messages.constFirst().createdAt;
    return MessagePage(std::move(messages), hasMore, nextBefore);
}

// --- Operations -----------------------------------------------------------------------------------------

QList<Message> KavloMockStore::messages(QUuid conversationID) const
{
    if (!readableConversation(conversationID))
        throw MockAccessError::conversationAccessDenied();
    QList<Message> result;
    const auto log = m_messagesByConversation.constFind(conversationID);
    if (log == m_messagesByConversation.constEnd())
        return result;
    result.reserve(qsizetype(log->timeline.size()));
    for (const qsizetype position : log->timeline)
        result.append(log->at(position));
    return result;
}

MessagePage KavloMockStore::messagesPage(QUuid conversationID, std::optional<Timestamp> before, int limit) const
{
    if (!readableConversation(conversationID))
        throw MockAccessError::conversationAccessDenied();
    const auto log = m_messagesByConversation.constFind(conversationID);
    if (log == m_messagesByConversation.constEnd())
        return MessagePage({}, false);
    return log->page(log->roots, before, limit);
}

MessagePage KavloMockStore::threadMessagesPage(
    QUuid conversationID, QUuid rootMessageID, std::optional<Timestamp> before, int limit) const
{
    if (!readableConversation(conversationID))
        throw MockAccessError::conversationAccessDenied();
    // The root is not looked up: an unknown root, or one of another conversation, has no replies here.
    const auto log = m_messagesByConversation.constFind(conversationID);
    if (log == m_messagesByConversation.constEnd())
        return MessagePage({}, false);
    const auto replies = log->repliesByRoot.constFind(rootMessageID);
    if (replies == log->repliesByRoot.constEnd())
        return MessagePage({}, false);
    return log->page(*replies, before, limit);
}

Message KavloMockStore::sendMessage(const MessageDraft &draft, QUuid conversationID, QUuid authorID)
{
    if (authorID != m_currentUserID)
        throw MockAccessError::impersonationDenied();
    if (!readableConversation(conversationID))
        throw MockAccessError::conversationAccessDenied();

    const Message message(QUuid::createUuid(), conversationID, authorID, draft.body, now(), 0, false, draft.attachments,
        std::nullopt, draft.replyToMessageID, distinctIDs(draft.mentionedUserIDs));
    m_messagesByConversation[conversationID].append(message);

    Conversation *const conversation = storedConversation(conversationID);
    const QUuid workspaceID = conversation->workspaceID();
    // The root's new reply count goes out first, so a thread view never shows a reply its root
    // does not count yet.
    if (draft.replyToMessageID)
        refreshThreadReplyCount(*draft.replyToMessageID, conversationID, workspaceID);
    // Any send, a thread reply included, moves the conversation to the top and counts as read.
    conversation->lastActivityAt = message.createdAt;
    conversation->unreadCount = 0;
    emitConversationEvent(ConversationEvent::conversationUpserted(listedConversation(*conversation)), workspaceID);
    emitConversationEvent(ConversationEvent::messageCreated(message), workspaceID);
    return message;
}

void KavloMockStore::refreshThreadReplyCount(QUuid rootMessageID, QUuid conversationID, QUuid workspaceID)
{
    const auto log = m_messagesByConversation.find(conversationID);
    if (log == m_messagesByConversation.end() || log->size() == 0)
        return;
    const auto replies = log->repliesByRoot.constFind(rootMessageID);
    const auto count = replies == log->repliesByRoot.constEnd() ? 0 : qint64(replies->size());
    const auto root = log->firstPositionByID.constFind(rootMessageID);
    if (root == log->firstPositionByID.constEnd())
        return; // a reply to a message this conversation does not hold is stored all the same
    // Recounted, not incremented: the count follows the replies whatever it said before.
    Message &stored = log->at(*root);
    stored.replyCount = count;
    emitConversationEvent(ConversationEvent::messageUpdated(stored), workspaceID);
}

void KavloMockStore::markConversationRead(QUuid conversationID, QUuid userID)
{
    if (userID != m_currentUserID)
        throw MockAccessError::impersonationDenied();
    if (!readableConversation(conversationID))
        throw MockAccessError::conversationAccessDenied();
    Conversation *const conversation = storedConversation(conversationID);
    conversation->unreadCount = 0;
    emitConversationEvent(ConversationEvent::readStateUpdated(conversationID, 0, now()), conversation->workspaceID());
}

void KavloMockStore::setTypingState(QUuid conversationID, QUuid userID, bool isTyping)
{
    if (userID != m_currentUserID)
        throw MockAccessError::impersonationDenied();
    const std::optional<QUuid> workspace = workspaceID(conversationID);
    if (!workspace || !membership(*workspace, userID))
        throw MockAccessError::conversationAccessDenied();
    const Conversation *const conversation = storedConversation(conversationID);
    if (!conversation || !canAccessWorkspace(conversation->workspaceID())
        || (conversation->isPrivate && !conversation->participantIDs.contains(userID)))
        throw MockAccessError::conversationAccessDenied();

    const TypingKey key { conversationID, userID };
    std::optional<Timestamp> expiresAt;
    if (isTyping) {
        expiresAt = now() + typingIndicationLifetime;
        m_typingExpirations.insert(key, *expiresAt);
    } else {
        m_typingExpirations.remove(key);
    }
    emitConversationEvent(
        ConversationEvent::typingStateChanged(conversationID, userID, isTyping, expiresAt), *workspace);
}

} // namespace kavlo
