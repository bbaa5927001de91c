#pragma once
//! The one message order of the chat engine (creation time, then id text) and the list
//! operations that keep it.

#include "KavloCore/Domain/Message.h"
#include "KavloCore/Domain/MessageVersionOrder.h"

#include <QList>
#include <QUuid>

namespace kavlo {

// Message a comes before b when it was created earlier; at equal creation times when the
// upper-case text of its id sorts first under a case-insensitive, locale-aware comparison. For
// hexadecimal UUID texts that comparison is the plain character order (digits before letters),
// which is the numeric order of the UUID's fields: comparing the fields gives the same answer
// without building two strings per comparison.
[[nodiscard]] bool messageIDPrecedes(const QUuid &a, const QUuid &b) noexcept;
[[nodiscard]] bool messagePrecedes(const Message &a, const Message &b) noexcept;

//! The lower bound of `message` in `messages` (which is in message order), by binary search.
[[nodiscard]] qsizetype insertionIndex(const Message &message, const QList<Message> &messages);

//! The list with `message` put in: an element with its id and creation time is replaced in place;
//! one with its id and another creation time is removed and the message inserted at its place.
[[nodiscard]] QList<Message> upsertingMessageInSortedCollection(Message message, QList<Message> existingMessages);

//! Drops the first element with `replacingID`, then upserts `message`.
[[nodiscard]] QList<Message> replacingMessageInSortedCollection(
    const QUuid &replacingID, Message message, QList<Message> existingMessages);

//! Whether `copy` is a later version of one message than `other`, by the one rule of
//! `isNewerMessageCopy`: read after `other` was heard (`order`), whenever it differs; otherwise an
//! edited copy over an unedited one, then the later update time where both carry one and they
//! differ, and at the same time (or a copy that carries none) the greater reply count, then text,
//! so that whichever order two copies arrive in, the same one is kept. A copy is no newer than one
//! just like it.
[[nodiscard]] bool isNewerMessageVersion(
    const Message &copy, const Message &other, MessageCopyReadOrder order = MessageCopyReadOrder::unordered);
//! Whether the backend changed `copy` before `other` (`kavlo::wasChangedBefore` over their stamps):
//! never when it was read after `other` was heard.
[[nodiscard]] bool wasChangedBefore(
    const Message &copy, const Message &other, MessageCopyReadOrder order = MessageCopyReadOrder::unordered);

//! Both lists merged by id, in message order; on a shared id the copy from `incoming` wins.
[[nodiscard]] QList<Message> mergeMessages(const QList<Message> &existing, const QList<Message> &incoming);

} // namespace kavlo
