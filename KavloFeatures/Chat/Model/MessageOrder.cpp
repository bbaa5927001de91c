/*
 * Orders messages by creation time and then id, and keeps lists in that order through upsert,
 * replace and merge. The insertions binary search with the same comparison that sorts a merge, so
 * a list passed in must already be in this order. A separate pair of functions decides which of
 * two copies of one message is later, handing their stamps to the shared version rules.
 */
#include "KavloFeatures/Chat/Model/MessageOrder.h"

#include <QHash>

#include <algorithm>
#include <tuple>

namespace kavlo {

bool messageIDPrecedes(const QUuid &a, const QUuid &b) noexcept
{
    const auto key = [](const QUuid &u) { return std::tie(u.data1, u.data2, u.data3); };
    if (key(a) != key(b))
        return key(a) < key(b);
    // The last eight bytes decide only when the three leading fields are equal.
    return std::lexicographical_compare(std::begin(a.data4), std::end(a.data4), std::begin(b.data4), std::end(b.data4));
}

bool messagePrecedes(const Message &a, const Message &b) noexcept
{
    if (a.createdAt != b.createdAt)
        return a.createdAt < b.createdAt;
    return messageIDPrecedes(a.id(), b.id());
}

namespace {

MessageCopyStamp stampOf(const Message &message)
{
    return { message.updatedAt, message.isEdited };
}

} // namespace

bool isNewerMessageVersion(const Message &copy, const Message &other, MessageCopyReadOrder order)
{
    // At the same update time: a count the backend keeps without touching the time, or two writes
    // of one transaction.
    const auto key = [](const Message &m) { return std::tie(m.replyCount, m.isEdited, m.body); };
    // The tuple compares reply count first: at equal stamps, 3 replies rank above 2 whatever the
    // text says. The two key tests tell the shared rule whether the copies differ and whether this
    // one is greater.
    return isNewerMessageCopy(stampOf(copy), stampOf(other), order, key(copy) != key(other), key(other) < key(copy));
}

bool wasChangedBefore(const Message &copy, const Message &other, MessageCopyReadOrder order)
{
    return kavlo::wasChangedBefore(stampOf(copy), stampOf(other), order);
}

qsizetype insertionIndex(const Message &message, const QList<Message> &messages)
{
    return std::lower_bound(messages.cbegin(), messages.cend(), message, messagePrecedes) - messages.cbegin();
}

QList<Message> upsertingMessageInSortedCollection(Message message, QList<Message> existingMessages)
{
    const auto found = std::find_if(existingMessages.begin(), existingMessages.end(),
        [&](const Message &held) { return held.id() == message.id(); });
    if (found != existingMessages.end()) {
        // Same id and same time mean the same sort position, so overwriting in place cannot break
        // the order.
        if (found->createdAt == message.createdAt) {
            *found = std::move(message);
            return existingMessages;
        }
        existingMessages.erase(found);
    }
    // The index is taken before the message is moved from, since the search reads its time and id.
    const qsizetype index = insertionIndex(message, existingMessages);
    existingMessages.insert(index, std::move(message));
    return existingMessages;
}

QList<Message> replacingMessageInSortedCollection(
    const QUuid &replacingID, Message message, QList<Message> existingMessages)
{
    const auto found = std::find_if(existingMessages.begin(), existingMessages.end(),
        [&](const Message &held) { return held.id() == replacingID; });
    if (found != existingMessages.end())
        existingMessages.erase(found);
    // The message may already be held under its own id; the upsert then updates that element
    // instead of adding a second one.
    return upsertingMessageInSortedCollection(std::move(message), std::move(existingMessages));
}

QList<Message> mergeMessages(const QList<Message> &existing, const QList<Message> &incoming)
{
    QHash<QUuid, Message> byID;
    byID.reserve(existing.size() + incoming.size());
    for (const Message &message : existing)
        byID.insert(message.id(), message);
    for (const Message &message : incoming)
        byID.insert(message.id(), message);
    QList<Message> merged;
    merged.reserve(byID.size());
    for (const Message &message : std::as_const(byID))
        merged.append(message);
    // The hash yields its values in no useful order, so the merged list is sorted whole. Ids are
    // unique here, so no two elements tie and an unstable sort gives one result.
    std::sort(merged.begin(), merged.end(), messagePrecedes);
    return merged;
}

} // namespace kavlo
