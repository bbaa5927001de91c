#pragma once
//! The memory of one live conversation stream: what its consumer was told, so each change reaches
//! it once, whichever path (realtime or polling) saw it first.

#include "KavloCore/Domain/Conversation.h"
#include "KavloCore/Foundation/Timestamp.h"
#include "KavloData/Supabase/Realtime/SupabaseRealtimePostgresChange.h"
#include "KavloData/Supabase/Wire/MessageRecords.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <deque>

namespace kavlo {

//! A message row change from the realtime channel, waiting for the next batch flush.
struct PendingRealtimeMessageChange {
    MessageRow row;
    SupabaseRealtimePostgresChangeEventType eventType = SupabaseRealtimePostgresChangeEventType::insert;
    //! An attachment of the message changed: report the message again even if its row did not.
    bool forceUpdateEmission = false;
};

// Owned by the stream's producer and lent to one operation at a time, so nothing here is guarded.
//
// Two boundaries keep polls from announcing what was already announced: the creation time of the
// newest message announced as created (with the ids at exactly that time) and the newest update
// time seen (with its ids). Both only move forward. The recent ids (at most
// `recentlyDeliveredMessageLimit`) and the rows in `knownMessageRowsByID` catch a message that
// arrives twice, through realtime and a poll.
struct ConversationEventStreamState {
    static constexpr qsizetype recentlyDeliveredMessageLimit = 2048;
    //! Earlier than any message: the starting value of both boundaries (0001-01-01T00:00:00Z, so
    //! it still reads as a date in a filter).
    static constexpr Timestamp distantPast = Timestamp::fromMicrosecondsSinceEpoch(-62'135'596'800'000'000);

    explicit ConversationEventStreamState(QUuid currentUserID)
        : currentUserID(currentUserID)
    {
    }

    QUuid currentUserID;
    QHash<QUuid, Conversation> knownConversations;
    QHash<QUuid, Timestamp> knownReadTimestamps;
    QHash<QUuid, MessageRow> knownMessageRowsByID;
    QList<PendingRealtimeMessageChange> pendingRealtimeMessageChanges;
    Timestamp latestDeliveredMessageTimestamp = distantPast;
    QSet<QUuid> deliveredMessageIDsAtLatestTimestamp;
    Timestamp latestObservedMessageUpdateTimestamp = distantPast;
    QSet<QUuid> messageIDsAtLatestUpdateTimestamp;
    QSet<QUuid> recentlyDeliveredMessageIDs;
    std::deque<QUuid> recentlyDeliveredMessageOrder;
    QSet<QUuid> inFlightConversationRefreshes;

    //! The poll's test: created before the creation boundary, or at it with a boundary id, or among
    //! the recent ids. (A poll reads from the boundary on, so an older row is not new to it.)
    [[nodiscard]] bool isMessageAlreadyDelivered(const QUuid &id, Timestamp createdAt) const;
    //! The realtime test: by id only. A realtime insert older than the boundary is a message that
    //! was committed late or missed while the socket was down, never a repeat, so its time says
    //! nothing about whether the consumer has it.
    [[nodiscard]] bool isMessageIDAlreadyAnnounced(const QUuid &id) const;
    //! Records a message announced as created: moves the creation boundary forward and remembers
    //! the id among the recent ones (the oldest go beyond the limit).
    void trackDeliveredMessage(const QUuid &id, Timestamp createdAt);
    //! Whether an updated row differs from the row last reported for its id in anything the
    //! consumer sees (body, parent, reply count, edited flag, update time, conversation, author).
    [[nodiscard]] bool shouldEmitMessageUpdate(const MessageRow &row) const;
    //! Moves the update boundary forward to `updatedAt`, or adds the id at an equal time.
    void observeMessageUpdate(const QUuid &id, Timestamp updatedAt);
};

} // namespace kavlo
