/*
 * Decides which rows are news to a stream's consumer. Boundaries advance as rows are tracked or
 * observed, and the floors that the next pass reads from are derived from them; rows inside that
 * overlap are told apart by id. Advancing the creation or attachment boundary also prunes its id
 * window, so the ids cover the span a pass reads again.
 */
#include "KavloData/Supabase/Chat/ConversationEventStreamState.h"

#include <tuple>

namespace kavlo {

void TimeWindowedIDs::insert(const QUuid &id, Timestamp time)
{
    const auto found = m_times.find(id);
    if (found != m_times.end()) {
        // A raised time leaves the queue entry where it is: each id has one entry there, and
        // `m_times` holds the time that counts.
        if (time > *found)
            *found = time;
        return;
    }
    m_times.insert(id, time);
    m_order.emplace_back(id, time);
}

void TimeWindowedIDs::forgetOlderThan(Timestamp floor)
{
    // With times 5, 3 and 9 in order of arrival, a floor of 4 removes nothing, as 5 blocks the 3
    // behind it; a floor of 6 removes both and stops at 9.
    while (!m_order.empty()) {
        const auto &[id, time] = m_order.front();
        const auto found = m_times.constFind(id);
        // A time raised since it came counts; the entry then waits like a newer one would.
        const Timestamp latest = found == m_times.constEnd() ? time : *found;
        if (latest >= floor)
            break;
        // `id` refers into the front entry, so that entry may be popped only after this.
        m_times.remove(id);
        m_order.pop_front();
    }
}

Timestamp ConversationEventStreamState::floorBelow(Timestamp boundary)
{
    // A boundary still at its starting value gives `distantPast` itself, not a time before it.
    return boundary - catchUpLookBack < distantPast ? distantPast : boundary - catchUpLookBack;
}

void ConversationEventStreamState::beginFrom(const ConversationStreamBaseline &baseline)
{
    knownConversations.clear();
    for (const Conversation &conversation : baseline.conversations)
        knownConversations.insert(conversation.id(), conversation);
    knownReadTimestamps.clear();
    latestDeliveredMessageTimestamp = baseline.messagesSince;
    // Must be set before `messageUpdateFloor()` is read below, which is derived from it.
    latestObservedMessageUpdateTimestamp = baseline.messagesSince;
    latestObservedAttachmentTimestamp = baseline.messagesSince;
    // Every change from the floor on is news, whatever message it is of.
    primedMessageUpdateTimestamp = messageUpdateFloor();
    // Empty, so a row stamped exactly at the floor counts as changed too.
    messageIDsAtPrimedUpdateTimestamp.clear();
    catchUpOwed = true;
}

bool ConversationEventStreamState::isMessageAlreadyDelivered(const QUuid &id, Timestamp createdAt) const
{
    return createdAt < messageCreationFloor() || isMessageIDAlreadyAnnounced(id);
}

bool ConversationEventStreamState::isMessageIDAlreadyAnnounced(const QUuid &id) const
{
    return deliveredMessageIDs.contains(id) || knownMessageRowsByID.contains(id);
}

void ConversationEventStreamState::trackDeliveredMessage(const QUuid &id, Timestamp createdAt, bool movesBoundary)
{
    deliveredMessageIDs.insert(id, createdAt);
    if (movesBoundary && createdAt > latestDeliveredMessageTimestamp) {
        latestDeliveredMessageTimestamp = createdAt;
        deliveredMessageIDs.forgetOlderThan(messageCreationFloor());
    }
}

bool ConversationEventStreamState::shouldEmitMessageUpdate(const MessageRow &row) const
{
    const auto known = knownMessageRowsByID.constFind(row.id);
    return known == knownMessageRowsByID.constEnd() || isNewerMessageRow(row, *known);
}

bool ConversationEventStreamState::isNewerMessageRow(
    const MessageRow &row, const MessageRow &shown, MessageCopyReadOrder order)
{
    // At the same update time: two writes of one transaction, or a count kept by the backend that
    // does not touch the time. Ordered so that whichever comes last, the same row wins.
    const auto key = [](const MessageRow &r) {
        // Compared from left to right: with all else equal, a row with 4 replies beats one with 3
        // whichever arrives second.
        return std::make_tuple(r.replyCount, r.isEdited, r.body, r.parentMessageID.value_or(QUuid()).toString(),
            r.conversationID.toString(), r.authorID.toString());
    };
    return isNewerMessageCopy({ row.updatedAt, row.isEdited }, { shown.updatedAt, shown.isEdited }, order,
        key(row) != key(shown), key(row) > key(shown));
}

bool ConversationEventStreamState::isUnreportedMessageChangedSincePriming(const MessageRow &row) const
{
    // At exactly the primed time the stamp cannot tell a row that priming saw from one it did not,
    // so the ids decide.
    if (row.updatedAt != primedMessageUpdateTimestamp)
        return row.updatedAt > primedMessageUpdateTimestamp;
    return !messageIDsAtPrimedUpdateTimestamp.contains(row.id);
}

void ConversationEventStreamState::observeMessageUpdate(Timestamp updatedAt, bool movesBoundary)
{
    if (movesBoundary && updatedAt > latestObservedMessageUpdateTimestamp)
        latestObservedMessageUpdateTimestamp = updatedAt;
}

void ConversationEventStreamState::observeAttachment(const QUuid &id, Timestamp createdAt, bool movesBoundary)
{
    observedAttachmentIDs.insert(id, createdAt);
    if (movesBoundary && createdAt > latestObservedAttachmentTimestamp) {
        latestObservedAttachmentTimestamp = createdAt;
        observedAttachmentIDs.forgetOlderThan(attachmentFloor());
    }
}

void ConversationEventStreamState::oweDecorations(const QUuid &messageID)
{
    if (!owedDecorationMessageIDs.contains(messageID))
        owedDecorationMessageIDs.append(messageID);
}

void ConversationEventStreamState::recordShownDecorations(const QUuid &messageID, MessageDecorations decorations)
{
    // Absent and empty read the same through `shownDecorations`, so only messages with something
    // to show take an entry.
    if (decorations.isEmpty())
        shownDecorationsByMessage.remove(messageID);
    else
        shownDecorationsByMessage.insert(messageID, std::move(decorations));
}

} // namespace kavlo
