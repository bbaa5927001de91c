#pragma once
//! The loaded messages of one timeline or thread, in message order, with an id index and the
//! thread reply counts of its roots.

#include "KavloCore/Domain/Message.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <deque>
#include <optional>

namespace kavlo {

// Built for timelines of any length: a lookup by id is a hash probe, a message is placed by binary
// search, and inserting at either end (live messages at the new end, older pages at the old end)
// moves nothing else. No operation copies, scans or sorts the whole list.
//
// Reply counts. A root message's `replyCount` shows the count the backend last gave for it (the
// base: its `replyCount` when the root entered this list or was replaced from outside) plus the
// distinct replies that reached this list since. A reply that is replaced by another id (a local
// row by its stored message) stops counting, so an own reply whose echo arrived first counts once.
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

    //! Puts the message in: a held copy with the same creation time is replaced in place, one with
    //! another creation time is moved to the new place. Returns true when the id was new.
    bool upsert(Message message);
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

private:
    using Store = std::deque<Message>;

    [[nodiscard]] Store::iterator lowerBound(const Message &probe);
    [[nodiscard]] Store::iterator positionOf(const QUuid &id);
    void insertNew(Message message);
    void noteAdded(const Message &message);
    void noteRemoved(const Message &message);
    void rebaseRoot(Message &root);
    void writeRootCount(const QUuid &rootID);

    struct ReplyTally {
        qint64 base = 0;
        QSet<QUuid> seen;
    };

    Store m_messages;
    QHash<QUuid, Timestamp> m_createdAtByID;
    QHash<QUuid, qint64> m_heldReplies;
    QHash<QUuid, ReplyTally> m_tallies;
};

} // namespace kavlo
