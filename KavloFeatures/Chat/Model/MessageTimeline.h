#pragma once
//! The loaded messages of one timeline or thread, in message order, with an id index and the
//! thread reply counts of its roots.

#include "KavloCore/Domain/Message.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <deque>
#include <functional>
#include <optional>

namespace kavlo {

// Built for timelines of any length: a lookup by id is a hash probe, a message is placed by binary
// search, and inserting at either end (live messages at the new end, older pages at the old end)
// moves nothing else. No operation copies, scans or sorts the whole list.
//
// Reply counts. A root message's `replyCount` shows the count the backend last gave for it (the
// base: its `replyCount` when the root entered this list or was replaced from outside) plus the
// distinct replies that reached this list since. Each reply counts once whatever the arrival
// order: when a held root comes back with a higher count than it shows, the difference is replies
// the backend has and this list has not seen yet, and the next that many replies to arrive are
// taken as those (already in the base) instead of being added again. A reply replaced by another
// id (a local row by its stored message) hands its place in the count to that message, so an own
// reply whose stored copy or echo arrived in either order counts once.
class MessageTimeline {
public:
    [[nodiscard]] qsizetype size() const noexcept { return qsizetype(m_messages.size()); }
    [[nodiscard]] bool isEmpty() const noexcept { return m_messages.empty(); }
    [[nodiscard]] const Message &at(qsizetype index) const { return m_messages.at(std::size_t(index)); }
    [[nodiscard]] const Message &first() const { return m_messages.front(); }
    [[nodiscard]] const Message &last() const { return m_messages.back(); }
    [[nodiscard]] bool contains(const QUuid &id) const { return m_createdAtByID.contains(id); }
    //! The held copy with that id, or null.
    [[nodiscard]] const Message *find(const QUuid &id) const;
    [[nodiscard]] QList<Message> toList() const;
    //! The index of the first message at or after (`createdAt`, `id`) in message order, whether or
    //! not that message is held; size() when every message comes before it.
    [[nodiscard]] qsizetype indexAtOrAfter(Timestamp createdAt, const QUuid &id) const;
    //! The task linked by the earliest message (in message order) whose linked task `isWanted`.
    [[nodiscard]] std::optional<QUuid> earliestLinkedTaskID(const std::function<bool(const QUuid &)> &isWanted) const;

    //! Puts the message in: a held copy with the same creation time is replaced in place, one with
    //! another creation time is moved to the new place. Returns true when the id was new.
    bool upsert(Message message);
    //! Puts in a message the backend does not hold yet (an own row still sending). As a reply it
    //! counts on top of its root's count, never as one of the replies that count told of and
    //! that have not arrived: those are stored, and this one is not. Returns true when the id was new.
    bool upsertUnsent(Message message);
    //! Drops the message with that id; false when there was none.
    bool remove(const QUuid &id);
    //! Drops `replacingID` (when held), then upserts `message`.
    void replace(const QUuid &replacingID, Message message);
    //! Merges a page: with `pageWins` a held copy is replaced by the page's, otherwise it stays.
    void mergePage(const QList<Message> &page, bool pageWins);

    //! The replies to `rootID` that this list holds (the reply-count index of one root).
    [[nodiscard]] qint64 heldReplyCount(const QUuid &rootID) const { return m_heldReplies.value(rootID); }
    [[nodiscard]] const QHash<QUuid, qint64> &heldReplyCounts() const noexcept { return m_heldReplies; }
    //! The count a root shows: the backend's count plus the distinct replies seen since.
    [[nodiscard]] qint64 displayedReplyCount(const QUuid &rootID) const;

    // Change log, for views that update only the rows that changed. Every id written (inserted,
    // replaced, moved, removed, or given a new reply count) is appended. The log is bounded: once it
    // outgrows the list it is dropped, and a reader that is that far behind rebuilds instead.
    //! The position after the last entry; a reader remembers it and later asks what came since.
    [[nodiscard]] quint64 changeSerial() const noexcept { return m_changeLogBase + quint64(m_changeLog.size()); }
    //! The ids written since `serial` (with repeats), or nothing when the log no longer reaches back
    //! that far or `serial` belongs to another list.
    [[nodiscard]] std::optional<QList<QUuid>> changesSince(quint64 serial) const;
    //! Tells lists apart: a new list gets a new identity, a copy keeps it.
    [[nodiscard]] quint64 identity() const noexcept { return m_identity; }

private:
    using Store = std::deque<Message>;

    [[nodiscard]] Store::iterator lowerBound(const Message &probe);
    [[nodiscard]] Store::iterator positionOf(const QUuid &id);
    //! How a reply entering the list is counted: by the arrival rule, on top of its root's base,
    //! or as already inside the base.
    enum class ReplyStanding { byArrival, onTop, withinBase };

    void insertNew(Message message, ReplyStanding standing = ReplyStanding::byArrival);
    void noteAdded(const Message &message, ReplyStanding standing);
    void noteRemoved(const Message &message);
    //! `wasHeld`: the root was in the list before, so the count it showed is known.
    void rebaseRoot(Message &root, bool wasHeld);
    void writeRootCount(const QUuid &rootID);

    struct ReplyTally {
        qint64 base = 0;
        //! Replies counted in the base that have not reached the list yet.
        qint64 anticipated = 0;
        //! Replies counted on top of the base.
        QSet<QUuid> seen;
    };

    void noteChanged(const QUuid &id);
    //! Keeps the linked-task index in step with the held copy of a message.
    void indexLinkedTask(const Message &message);

    Store m_messages;
    quint64 m_identity = nextIdentity();
    quint64 m_changeLogBase = 0;
    QList<QUuid> m_changeLog;
    [[nodiscard]] static quint64 nextIdentity();
    QHash<QUuid, Timestamp> m_createdAtByID;
    QHash<QUuid, qint64> m_heldReplies;
    QHash<QUuid, ReplyTally> m_tallies;
    // The few messages that link a task, so finding one never walks the whole list.
    struct LinkedTask {
        QUuid taskID;
        Timestamp createdAt;
    };
    QHash<QUuid, LinkedTask> m_linkedTaskByMessageID;
};

} // namespace kavlo
