/*
 * Decides whether a message or an update still has to be reported, and records what has been seen.
 * The tests only read, so recording is a separate step for the caller. Each boundary pairs a
 * latest time with the ids at exactly that time, which keeps messages sharing a timestamp apart.
 */
#include "KavloData/Supabase/Conversations/ConversationEventStreamState.h"

namespace kavlo {

bool ConversationEventStreamState::isMessageAlreadyDelivered(const QUuid &id, Timestamp createdAt) const
{
    if (createdAt < latestDeliveredMessageTimestamp)
        return true;
    // With the boundary at 10:00 and only A recorded, A is a repeat, but B created at 10:00 is
    // new.
    if (createdAt == latestDeliveredMessageTimestamp && deliveredMessageIDsAtLatestTimestamp.contains(id))
        return true;
    return recentlyDeliveredMessageIDs.contains(id);
}

bool ConversationEventStreamState::isMessageIDAlreadyAnnounced(const QUuid &id) const
{
    return recentlyDeliveredMessageIDs.contains(id) || deliveredMessageIDsAtLatestTimestamp.contains(id)
        || knownMessageRowsByID.contains(id);
}

void ConversationEventStreamState::trackDeliveredMessage(const QUuid &id, Timestamp createdAt)
{
    if (createdAt > latestDeliveredMessageTimestamp) {
        latestDeliveredMessageTimestamp = createdAt;
        // Ids from the former boundary time can go: anything earlier is now caught by its time
        // alone.
        deliveredMessageIDsAtLatestTimestamp = { id };
    } else if (createdAt == latestDeliveredMessageTimestamp) {
        deliveredMessageIDsAtLatestTimestamp.insert(id);
    }
    // Also runs for a message older than the boundary, which moves no time but is remembered by
    // id.
    recentlyDeliveredMessageIDs.insert(id);
    recentlyDeliveredMessageOrder.push_back(id);
    while (qsizetype(recentlyDeliveredMessageOrder.size()) > recentlyDeliveredMessageLimit) {
        recentlyDeliveredMessageIDs.remove(recentlyDeliveredMessageOrder.front());
        recentlyDeliveredMessageOrder.pop_front();
    }
}

bool ConversationEventStreamState::shouldEmitMessageUpdate(const MessageRow &row) const
{
    const auto known = knownMessageRowsByID.constFind(row.id);
    if (known == knownMessageRowsByID.constEnd())
        return true;
    // The row is compared, not stored: a differing row keeps answering true until
    // knownMessageRowsByID is updated.
    return known->body != row.body || known->parentMessageID != row.parentMessageID
        || known->replyCount != row.replyCount || known->isEdited != row.isEdited || known->updatedAt != row.updatedAt
        || known->conversationID != row.conversationID || known->authorID != row.authorID;
}

void ConversationEventStreamState::observeMessageUpdate(const QUuid &id, Timestamp updatedAt)
{
    if (updatedAt > latestObservedMessageUpdateTimestamp) {
        latestObservedMessageUpdateTimestamp = updatedAt;
        messageIDsAtLatestUpdateTimestamp = { id };
    } else if (updatedAt == latestObservedMessageUpdateTimestamp) {
        messageIDsAtLatestUpdateTimestamp.insert(id);
    }
}

} // namespace kavlo
