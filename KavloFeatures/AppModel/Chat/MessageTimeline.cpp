/*
 * Keeps messages sorted in a deque, with a hash from id to creation time that lets a binary search
 * find a message by its id. Both must hold the same ids and times, so each change updates them
 * together. New ids go through insertNew(), which also feeds the reply tallies; removals take them
 * back through noteRemoved(). After a reply comes or goes, the root's stored `replyCount` is
 * rewritten from its tally.
 */
#include "KavloFeatures/AppModel/Chat/MessageTimeline.h"

#include "KavloFeatures/AppModel/Chat/MessageOrder.h"

#include <algorithm>

namespace kavlo {

const Message *MessageTimeline::find(const QUuid &id) const
{
    // positionOf() requires a held id, so an unknown one has to leave here.
    if (!m_createdAtByID.contains(id))
        return nullptr;
    return &*const_cast<MessageTimeline *>(this)->positionOf(id);
}

QList<Message> MessageTimeline::toList() const
{
    QList<Message> list;
    list.reserve(size());
    for (const Message &message : m_messages)
        list.append(message);
    return list;
}

MessageTimeline::Store::iterator MessageTimeline::lowerBound(const Message &probe)
{
    // Both ends first: live messages land at the new end and older pages at the old end.
    if (m_messages.empty() || messagePrecedes(m_messages.back(), probe))
        return m_messages.end();
    if (!messagePrecedes(m_messages.front(), probe))
        return m_messages.begin();
    return std::lower_bound(m_messages.begin(), m_messages.end(), probe, messagePrecedes);
}

MessageTimeline::Store::iterator MessageTimeline::positionOf(const QUuid &id)
{
    const auto createdAt = m_createdAtByID.constFind(id);
    Q_ASSERT(createdAt != m_createdAtByID.cend());
    // The sort key is creation time, then id, and must agree with messagePrecedes(), which placed
    // the messages; otherwise the search would land on the wrong one.
    const auto key = [&](const Message &m) { return std::pair(m.createdAt, m.id()); };
    const auto target = std::pair(*createdAt, id);
    const auto precedes = [&](const Message &m, const std::pair<Timestamp, QUuid> &t) {
        return key(m).first != t.first ? key(m).first < t.first : messageIDPrecedes(m.id(), t.second);
    };
    if (m_messages.back().id() == id)
        return std::prev(m_messages.end());
    if (m_messages.front().id() == id)
        return m_messages.begin();
    return std::lower_bound(m_messages.begin(), m_messages.end(), target, precedes);
}

void MessageTimeline::insertNew(Message message)
{
    // The caller has made sure the id is not held yet; a second insert would put two copies in the
    // deque and count a reply twice.
    m_createdAtByID.insert(message.id(), message.createdAt);
    const auto at = lowerBound(message);
    const auto inserted = m_messages.insert(at, std::move(message));
    if (!inserted->parentMessageID)
        rebaseRoot(*inserted);
    noteAdded(*inserted);
}

bool MessageTimeline::upsert(Message message)
{
    const auto held = m_createdAtByID.constFind(message.id());
    if (held == m_createdAtByID.cend()) {
        insertNew(std::move(message));
        return true;
    }
    // Found through the indexed old time, so this must come before the index takes the new one.
    auto position = positionOf(message.id());
    if (position->parentMessageID != message.parentMessageID) {
        // A message that changes its thread is counted again under its new root.
        remove(message.id());
        insertNew(std::move(message));
        return false;
    }
    if (*held == message.createdAt) {
        *position = std::move(message);
        if (!position->parentMessageID)
            rebaseRoot(*position);
        return false;
    }
    // Only the time changed: the message moves, but its id and parent stay, so the reply tallies
    // need no update.
    m_messages.erase(position);
    m_createdAtByID.insert(message.id(), message.createdAt);
    const auto inserted = m_messages.insert(lowerBound(message), std::move(message));
    if (!inserted->parentMessageID)
        rebaseRoot(*inserted);
    return false;
}

bool MessageTimeline::remove(const QUuid &id)
{
    if (!m_createdAtByID.contains(id))
        return false;
    auto position = positionOf(id);
    // Taken out before the erase because noteRemoved() still needs its id and parent.
    const Message removed = std::move(*position);
    m_messages.erase(position);
    m_createdAtByID.remove(id);
    noteRemoved(removed);
    return true;
}

void MessageTimeline::replace(const QUuid &replacingID, Message message)
{
    if (replacingID != message.id())
        remove(replacingID);
    upsert(std::move(message));
}

void MessageTimeline::mergePage(const QList<Message> &page, bool pageWins)
{
    for (const Message &message : page) {
        // With `pageWins` false, a held copy that may be newer than the page is left alone, and so
        // is its root's tally.
        if (!pageWins && contains(message.id()))
            continue;
        upsert(message);
    }
}

qint64 MessageTimeline::displayedReplyCount(const QUuid &rootID) const
{
    const auto tally = m_tallies.constFind(rootID);
    return tally == m_tallies.cend() ? 0 : tally->base + tally->seen.size();
}

void MessageTimeline::noteAdded(const Message &message)
{
    if (!message.parentMessageID)
        return;
    const QUuid root = *message.parentMessageID;
    // The root need not be held: its tally builds up from base 0 until it arrives.
    ++m_heldReplies[root];
    m_tallies[root].seen.insert(message.id());
    writeRootCount(root);
}

void MessageTimeline::noteRemoved(const Message &message)
{
    if (message.parentMessageID) {
        const QUuid root = *message.parentMessageID;
        // Entries that reach zero are dropped, so heldReplyCounts() lists only roots with held
        // replies.
        if (--m_heldReplies[root] <= 0)
            m_heldReplies.remove(root);
        if (const auto tally = m_tallies.find(root); tally != m_tallies.end())
            tally->seen.remove(message.id());
        writeRootCount(root);
    }
}

void MessageTimeline::rebaseRoot(Message &root)
{
    // The root came from outside this list: its count is the backend's and covers what was seen.
    // Most messages have no replies; they get no tally until one arrives.
    const auto tally = m_tallies.find(root.id());
    if (tally == m_tallies.end()) {
        if (root.replyCount != 0)
            m_tallies.insert(root.id(), ReplyTally { root.replyCount, {} });
        return;
    }
    // Two replies seen before their root give 0 + 2; when the root then arrives with a count of 5,
    // it shows 5, not 7.
    tally->base = root.replyCount;
    tally->seen.clear();
}

void MessageTimeline::writeRootCount(const QUuid &rootID)
{
    if (!m_createdAtByID.contains(rootID))
        return;
    // Safe for the order, as the count is not part of the sort key.
    positionOf(rootID)->replyCount = displayedReplyCount(rootID);
}

} // namespace kavlo
