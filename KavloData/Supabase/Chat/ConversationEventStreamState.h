#pragma once
//! The memory of one live conversation stream: what its consumer was told, so each change reaches
//! it once, whichever path (realtime or polling) saw it first.

#include "KavloCore/Domain/Conversation.h"
#include "KavloCore/Domain/ConversationStreamBaseline.h"
#include "KavloCore/Domain/MessageAttachment.h"
#include "KavloCore/Domain/MessageVersionOrder.h"
#include "KavloCore/Foundation/Timestamp.h"
#include "KavloData/Supabase/Realtime/SupabaseRealtimePostgresChange.h"
#include "KavloData/Supabase/Wire/MessageRecords.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <deque>
#include <utility>

namespace kavlo {

//! A message row change from the realtime channel, waiting for the next batch flush.
struct PendingRealtimeMessageChange {
    MessageRow row;
    SupabaseRealtimePostgresChangeEventType eventType = SupabaseRealtimePostgresChangeEventType::insert;
    //! An attachment of the message changed: report the message again even if its row did not.
    bool forceUpdateEmission = false;
};

//! What a message carries beside its row: the users it mentions and its attachments.
struct MessageDecorations {
    QList<QUuid> mentionedUserIDs;
    QList<MessageAttachment> attachments;

    [[nodiscard]] bool isEmpty() const { return mentionedUserIDs.isEmpty() && attachments.isEmpty(); }
    friend bool operator==(const MessageDecorations &, const MessageDecorations &) = default;
};

//! Ids with a time each, remembered while their time lies within a window below a boundary: a
//! set for the lookups and the ids in the order they came, so the old ones go cheaply.
class TimeWindowedIDs final {
public:
    [[nodiscard]] bool contains(const QUuid &id) const { return m_times.contains(id); }
    [[nodiscard]] qsizetype size() const { return m_times.size(); }
    void insert(const QUuid &id, Timestamp time);
    //! Forgets the ids older than `floor`, oldest first in the order they came: an old id that came
    //! after a newer one stays until the newer one goes too.
    void forgetOlderThan(Timestamp floor);

private:
    QHash<QUuid, Timestamp> m_times;
    std::deque<std::pair<QUuid, Timestamp>> m_order;
};

// Owned by the stream's producer and lent to one operation at a time, so nothing here is guarded.
//
// Delivered means the consumer got it. Two boundaries say how far the reads of catch-up passes
// got: the newest creation time of a message announced as created, and the newest update time of
// a row seen. A pass reads again from `catchUpLookBack` before each boundary, so a row that
// commits after a pass read past its time (a transaction that began earlier) is still found, and
// drops by id what the consumer already has. So the ids of the announced messages are remembered
// for as long as their creation time lies within that window, and no longer.
//
// The boundaries move only with what a catch-up pass read, and with realtime rows while no
// catch-up is owed. While one is owed (the socket was down, or a change could not be read),
// realtime rows are delivered and remembered by id but move nothing: the rows the socket missed
// lie behind them, and the pass that reads them must still start before them.
struct ConversationEventStreamState {
    //! How far before a boundary a catch-up pass reads again. A statement on the backend runs for
    //! seconds at most, so a row commits well within this of its creation or update time.
    static constexpr std::chrono::seconds catchUpLookBack = ConversationStreamBaseline::lookBack;
    //! Earlier than any message: the starting value of both boundaries (0001-01-01T00:00:00Z, so
    //! it still reads as a date in a filter).
    static constexpr Timestamp distantPast = ConversationStreamBaseline::distantPast;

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
    Timestamp latestObservedMessageUpdateTimestamp = distantPast;
    //! The update boundary as priming found it, and the ids at exactly that time: a message from
    //! before the stream whose row is no newer was already there for the consumer to read.
    Timestamp primedMessageUpdateTimestamp = distantPast;
    QSet<QUuid> messageIDsAtPrimedUpdateTimestamp;
    //! The messages announced as created (and those priming found), within the look-back window.
    TimeWindowedIDs deliveredMessageIDs;
    //! The attachment boundary: the newest creation time of an attachment row a pass read, and the
    //! attachment ids seen within the look-back window.
    Timestamp latestObservedAttachmentTimestamp = distantPast;
    TimeWindowedIDs observedAttachmentIDs;
    //! Messages whose mentions or attachments the consumer may not have as they are stored: their
    //! read failed, an attachment of theirs changed and the message could not be read, or a pass
    //! found an attachment row not seen yet. The next passes read them until one succeeds and
    //! report those whose decorations differ from what the consumer was shown.
    QList<QUuid> owedDecorationMessageIDs;
    //! The decorations each message was last reported with, for the messages reported with any:
    //! what an outage's deletions are checked against, and what an update carries while the
    //! decorations cannot be read.
    QHash<QUuid, MessageDecorations> shownDecorationsByMessage;
    //! Whether rows may have been missed since the last catch-up pass that succeeded.
    bool catchUpOwed = true;
    QSet<QUuid> inFlightConversationRefreshes;

    //! Begins from what a consumer holds rather than from what is stored: its conversations are
    //! known and every boundary stands at its baseline, with nothing remembered as delivered, so
    //! the next pass announces every difference and every row since the baseline's floor.
    void beginFrom(const ConversationStreamBaseline &baseline);

    //! Where a catch-up pass starts reading created messages.
    [[nodiscard]] Timestamp messageCreationFloor() const { return floorBelow(latestDeliveredMessageTimestamp); }
    //! Where a catch-up pass starts reading changed messages.
    [[nodiscard]] Timestamp messageUpdateFloor() const { return floorBelow(latestObservedMessageUpdateTimestamp); }
    //! How far the consumer has every message created or changed, once a catch-up pass has read
    //! the backend and while none is owed: the older of the two boundaries, from which a stream
    //! opened later would read as this one does.
    [[nodiscard]] Timestamp messagesDeliveredThrough() const
    {
        return std::min(latestDeliveredMessageTimestamp, latestObservedMessageUpdateTimestamp);
    }
    //! Where a catch-up pass starts reading attachment rows.
    [[nodiscard]] Timestamp attachmentFloor() const { return floorBelow(latestObservedAttachmentTimestamp); }

    //! The poll's test: announced (by id), or created before the window a pass reads, which was
    //! read by an earlier pass or was there before the stream began.
    [[nodiscard]] bool isMessageAlreadyDelivered(const QUuid &id, Timestamp createdAt) const;
    //! The realtime test: by id only. A realtime insert older than the window was committed late,
    //! never a repeat, so its time says nothing about whether the consumer has it.
    [[nodiscard]] bool isMessageIDAlreadyAnnounced(const QUuid &id) const;
    //! Records a message announced as created; with `movesBoundary`, moves the creation boundary
    //! forward to its time. Ids that fall out of the window are forgotten.
    void trackDeliveredMessage(const QUuid &id, Timestamp createdAt, bool movesBoundary = true);
    //! Whether a realtime row may be shown over the one last reported for its id: it differs and is
    //! not older (`isNewerMessageRow`, its read unordered: a frame can lag behind a pass). Always
    //! true when nothing is known for the id.
    [[nodiscard]] bool shouldEmitMessageUpdate(const MessageRow &row) const;
    //! The order of `shouldEmitMessageUpdate` and of the passes (`isNewerMessageCopy`): whether `row`
    //! differs from `shown` and is not older. An edited row is never older than an unedited one. A
    //! pass reads after every row the stream was told of before it began
    //! (`MessageCopyReadOrder::readAfterOther`), so what else it reads that differs is newer whatever
    //! its stamp. Otherwise a later update time; at the same time, a higher reply count, then the
    //! greater text, so that every order of arrival ends on the same row.
    [[nodiscard]] static bool isNewerMessageRow(
        const MessageRow &row, const MessageRow &shown, MessageCopyReadOrder order = MessageCopyReadOrder::unordered);
    //! Whether an update of a message the stream never reported (one from before it began) is new
    //! to the consumer: changed after priming.
    [[nodiscard]] bool isUnreportedMessageChangedSincePriming(const MessageRow &row) const;
    //! With `movesBoundary`, moves the update boundary forward to `updatedAt`.
    void observeMessageUpdate(Timestamp updatedAt, bool movesBoundary = true);
    //! Remembers an attachment row seen; with `movesBoundary`, moves the attachment boundary.
    void observeAttachment(const QUuid &id, Timestamp createdAt, bool movesBoundary = true);
    //! Remembers that a message's decorations must be read and, when they changed, reported again.
    void oweDecorations(const QUuid &messageID);
    //! Whether a later pass has reads to make up for: missed rows, or decorations.
    [[nodiscard]] bool hasOwedReads() const { return catchUpOwed || !owedDecorationMessageIDs.isEmpty(); }
    //! The decorations the consumer was last shown for a message (none known: empty).
    [[nodiscard]] MessageDecorations shownDecorations(const QUuid &messageID) const
    {
        return shownDecorationsByMessage.value(messageID);
    }
    //! Records the decorations a message was just reported with.
    void recordShownDecorations(const QUuid &messageID, MessageDecorations decorations);

private:
    [[nodiscard]] static Timestamp floorBelow(Timestamp boundary);
};

} // namespace kavlo
