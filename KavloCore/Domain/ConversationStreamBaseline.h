#pragma once
//! Where a consumer of a workspace's conversation stream stands when it opens the stream: what it
//! shows, so that the stream tells it whatever changed since its own reads, not since the stream's.

#include "KavloCore/Domain/Conversation.h"
#include "KavloCore/Foundation/Timestamp.h"

#include <QList>

#include <chrono>

namespace kavlo {

// A snapshot is read before the stream that follows it starts. Whatever the backend stores in
// between is neither in the snapshot nor news to a stream that counts what is stored when it starts
// as known; a stream given the baseline counts only the baseline as known and begins with a pass
// that announces every difference.
//
// The backend stamps a row with its transaction's start and shows it at commit, seconds later at
// most, so `messagesSince` is a time the backend gave before the consumer's reads of messages began
// (the newest last activity of its conversation list, read before any page) or the newest time a
// stream has delivered to it since while in touch (what comes while a stream is out of touch may
// overtake rows it has not read), and the stream announces every message created or changed from
// `lookBack` before it: what the consumer already holds among them it skips by id. A consumer whose
// baseline moves on with what it was delivered has only what it may have missed read again.
struct ConversationStreamBaseline {
    //! How far before `messagesSince` a row may be stamped and still commit after it: the one bound
    //! on how long before its commit a row is stamped, which every read "since a time" of the streams
    //! rests on. The backend stamps a row with its transaction's start and ends a statement that runs
    //! past its statement timeout; a message's write is one statement, so its row commits within that
    //! limit of its stamp. The hosted backend ends a signed-in user's statement after 8 s (an
    //! anonymous one's after 3 s) unless the project raises it; 30 s covers that with room for a
    //! commit that waits on a lock or a slow disk after the statement itself is through. A row stamped longer
    //! before its commit (a statement timeout raised past this, a backend clock set back by minutes
    //! between two writes) is beyond it: a stream opened from a later time may miss it.
    static constexpr std::chrono::seconds lookBack { 30 };
    //! Earlier than any message (0001-01-01T00:00:00Z, so it still reads as a date in a filter): the
    //! time of a consumer that knows of no activity at all.
    static constexpr Timestamp distantPast = Timestamp::fromMicrosecondsSinceEpoch(-62'135'596'800'000'000);

    //! The conversations as the consumer shows them, unread counts included.
    QList<Conversation> conversations;
    //! A backend time the consumer holds every message committed before: one from before its reads
    //! of messages began, or the newest a stream delivered to it in touch or said it caught up to.
    Timestamp messagesSince;

    //! The earliest creation or change time of a row that may have committed after `messagesSince`.
    [[nodiscard]] Timestamp messagesFloor() const;
    //! The baseline of a consumer that read `conversations` before any of their messages.
    [[nodiscard]] static ConversationStreamBaseline readBefore(QList<Conversation> conversations);

    friend bool operator==(const ConversationStreamBaseline &, const ConversationStreamBaseline &) = default;
};

} // namespace kavlo
