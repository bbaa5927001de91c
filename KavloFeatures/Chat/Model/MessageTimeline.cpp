#include "KavloFeatures/Chat/Model/MessageTimeline.h"

#include "KavloFeatures/Chat/Model/MessageOrder.h"

#include <algorithm>
#include <atomic>

namespace kavlo {

const Message *MessageTimeline::find(const QUuid &id) const
{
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

qsizetype MessageTimeline::indexAtOrAfter(Timestamp createdAt, const QUuid &id) const
{
    const auto at = std::lower_bound(m_messages.cbegin(), m_messages.cend(), std::pair(createdAt, id),
        [](const Message &message, const std::pair<Timestamp, QUuid> &probe) {
            return message.createdAt != probe.first ? message.createdAt < probe.first
                                                    : messageIDPrecedes(message.id(), probe.second);
        });
    return qsizetype(at - m_messages.cbegin());
}

std::optional<QUuid> MessageTimeline::earliestLinkedTaskID(const std::function<bool(const QUuid &)> &isWanted) const
{
    std::optional<QUuid> earliestMessage;
    const LinkedTask *earliest = nullptr;
    for (auto linked = m_linkedTaskByMessageID.cbegin(); linked != m_linkedTaskByMessageID.cend(); ++linked) {
        if (!isWanted(linked->taskID))
            continue;
        if (!earliest
            || (linked->createdAt != earliest->createdAt ? linked->createdAt < earliest->createdAt
                                                         : messageIDPrecedes(linked.key(), *earliestMessage))) {
            earliest = &*linked;
            earliestMessage = linked.key();
        }
    }
    return earliest ? std::optional(earliest->taskID) : std::nullopt;
}

void MessageTimeline::indexLinkedTask(const Message &message)
{
    if (message.linkedTaskID)
        m_linkedTaskByMessageID.insert(message.id(), LinkedTask { *message.linkedTaskID, message.createdAt });
    else
        m_linkedTaskByMessageID.remove(message.id());
}

MessageTimeline::Store::iterator MessageTimeline::lowerBound(const Message &probe)
{
    // Both ends first: live messages land at the new end and older pages at the old end.
    if (m_messages.empty() || messagePrecedes(m_messages.back(), probe))
        return m_messages.end();
    if (!messagePrecedes(m_messages.front(), probe))
        return m_messages.begin();
    // Otherwise the place is nearly always a few steps from one end (a page's later messages land
    // just after its first, a late live message just before the newest). Galloping from both ends
    // at once brackets it in steps of 1, 2, 4, ... and only the bracket is searched, so a long
    // timeline is touched near its ends instead of across its length, as one binary search over
    // the whole list would (every probe of which is a cache miss in a long one).
    const std::size_t size = m_messages.size();
    std::size_t low = 0; // m_messages[low] precedes the probe
    std::size_t high = size - 1; // m_messages[high] does not
    for (std::size_t step = 1; high - low > 1; step *= 2) {
        if (step >= high)
            break;
        if (!messagePrecedes(m_messages[step], probe)) {
            high = step;
            break;
        }
        low = step;
        const std::size_t fromBack = size - 1 - step;
        if (fromBack <= low)
            break;
        if (messagePrecedes(m_messages[fromBack], probe)) {
            low = fromBack;
            break;
        }
        high = fromBack;
    }
    return std::lower_bound(
        m_messages.begin() + qsizetype(low + 1), m_messages.begin() + qsizetype(high), probe, messagePrecedes);
}

MessageTimeline::Store::iterator MessageTimeline::positionOf(const QUuid &id)
{
    const auto createdAt = m_createdAtByID.constFind(id);
    Q_ASSERT(createdAt != m_createdAtByID.cend());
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

void MessageTimeline::insertNew(Message message, ReplyStanding standing)
{
    noteChanged(message.id());
    m_createdAtByID.insert(message.id(), message.createdAt);
    const auto at = lowerBound(message);
    const auto inserted = m_messages.insert(at, std::move(message));
    indexLinkedTask(*inserted);
    if (!inserted->parentMessageID)
        rebaseRoot(*inserted, false);
    noteAdded(*inserted, standing);
}

bool MessageTimeline::upsert(Message message)
{
    const auto held = m_createdAtByID.constFind(message.id());
    if (held == m_createdAtByID.cend()) {
        insertNew(std::move(message));
        return true;
    }
    noteChanged(message.id());
    auto position = positionOf(message.id());
    if (position->parentMessageID != message.parentMessageID) {
        // A message that changes its thread is counted again under its new root.
        remove(message.id());
        insertNew(std::move(message));
        return false;
    }
    if (*held == message.createdAt) {
        *position = std::move(message);
        indexLinkedTask(*position);
        if (!position->parentMessageID)
            rebaseRoot(*position, true);
        return false;
    }
    m_messages.erase(position);
    m_createdAtByID.insert(message.id(), message.createdAt);
    const auto inserted = m_messages.insert(lowerBound(message), std::move(message));
    indexLinkedTask(*inserted);
    if (!inserted->parentMessageID)
        rebaseRoot(*inserted, true);
    return false;
}

bool MessageTimeline::upsertUnsent(Message message)
{
    if (contains(message.id()))
        return upsert(std::move(message));
    insertNew(std::move(message), ReplyStanding::onTop);
    return true;
}

bool MessageTimeline::remove(const QUuid &id)
{
    if (!m_createdAtByID.contains(id))
        return false;
    noteChanged(id);
    auto position = positionOf(id);
    const Message removed = std::move(*position);
    m_messages.erase(position);
    m_createdAtByID.remove(id);
    m_linkedTaskByMessageID.remove(id);
    noteRemoved(removed);
    return true;
}

void MessageTimeline::replace(const QUuid &replacingID, Message message)
{
    const Message *replaced = replacingID != message.id() ? find(replacingID) : nullptr;
    if (!replaced || !message.parentMessageID || replaced->parentMessageID != message.parentMessageID) {
        if (replaced)
            remove(replacingID);
        upsert(std::move(message));
        return;
    }
    // One reply under two ids: the message takes the place the replaced row had in its root's
    // count. When the message is already held (its echo came first), the two were counted apart
    // and now count once: inside the base if either was, else on top.
    const QUuid root = *message.parentMessageID;
    const auto tally = m_tallies.constFind(root);
    const bool replacedOnTop = tally != m_tallies.cend() && tally->seen.contains(replacingID);
    remove(replacingID);
    if (!contains(message.id())) {
        insertNew(std::move(message), replacedOnTop ? ReplyStanding::onTop : ReplyStanding::withinBase);
        return;
    }
    if (!replacedOnTop) {
        if (const auto held = m_tallies.find(root); held != m_tallies.end())
            held->seen.remove(message.id());
    }
    upsert(std::move(message));
    writeRootCount(root);
}

void MessageTimeline::mergePage(const QList<Message> &page, bool pageWins)
{
    for (const Message &message : page) {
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

void MessageTimeline::noteAdded(const Message &message, ReplyStanding standing)
{
    if (!message.parentMessageID)
        return;
    const QUuid root = *message.parentMessageID;
    ++m_heldReplies[root];
    ReplyTally &tally = m_tallies[root];
    switch (standing) {
    case ReplyStanding::byArrival:
        // The root's count already told of a reply that had not arrived: this is one of those.
        if (tally.anticipated > 0)
            --tally.anticipated;
        else
            tally.seen.insert(message.id());
        break;
    case ReplyStanding::onTop:
        tally.seen.insert(message.id());
        break;
    case ReplyStanding::withinBase:
        break;
    }
    writeRootCount(root);
}

void MessageTimeline::noteRemoved(const Message &message)
{
    if (message.parentMessageID) {
        const QUuid root = *message.parentMessageID;
        if (--m_heldReplies[root] <= 0)
            m_heldReplies.remove(root);
        if (const auto tally = m_tallies.find(root); tally != m_tallies.end())
            tally->seen.remove(message.id());
        writeRootCount(root);
    }
}

void MessageTimeline::rebaseRoot(Message &root, bool wasHeld)
{
    // The root came from outside this list: its count is the backend's and covers what was seen.
    // A held root that comes back counting more than it showed tells of replies not seen yet (its
    // update can arrive before the reply that caused it); those are anticipated, not added again.
    // Most messages have no replies; they get no tally until one arrives.
    const auto tally = m_tallies.find(root.id());
    const qint64 shown = tally == m_tallies.end() ? 0 : tally->base + tally->seen.size();
    const qint64 anticipatedBefore = tally == m_tallies.end() ? 0 : tally->anticipated;
    const qint64 anticipated = wasHeld ? std::max<qint64>(0, anticipatedBefore + root.replyCount - shown) : 0;
    if (tally == m_tallies.end()) {
        if (root.replyCount != 0)
            m_tallies.insert(root.id(), ReplyTally { root.replyCount, anticipated, {} });
        return;
    }
    tally->base = root.replyCount;
    tally->anticipated = anticipated;
    tally->seen.clear();
}

void MessageTimeline::writeRootCount(const QUuid &rootID)
{
    if (!m_createdAtByID.contains(rootID))
        return;
    noteChanged(rootID);
    positionOf(rootID)->replyCount = displayedReplyCount(rootID);
}

std::optional<QList<QUuid>> MessageTimeline::changesSince(quint64 serial) const
{
    if (serial < m_changeLogBase || serial > changeSerial())
        return std::nullopt;
    return m_changeLog.mid(qsizetype(serial - m_changeLogBase));
}

void MessageTimeline::noteChanged(const QUuid &id)
{
    // Bounded by the list's own size (and a floor for small lists), so the log never costs more
    // memory than the messages it describes.
    if (m_changeLog.size() >= std::max<qsizetype>(4096, 2 * size())) {
        m_changeLogBase += quint64(m_changeLog.size());
        m_changeLog.clear();
    }
    m_changeLog.append(id);
}

quint64 MessageTimeline::nextIdentity()
{
    static std::atomic<quint64> next { 1 };
    return next.fetch_add(1, std::memory_order_relaxed);
}

} // namespace kavlo
