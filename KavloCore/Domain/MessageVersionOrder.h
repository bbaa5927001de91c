#pragma once
//! Which of two copies of one message the backend holds now: the one rule by which the chat engine,
//! a workspace install and the conversation stream keep a copy or take another.

#include "KavloCore/Foundation/Timestamp.h"

#include <optional>

namespace kavlo {

//! What the rule reads of a copy beside how it was read: when the backend last changed it, by its own
//! clock, and whether it was edited.
struct MessageCopyStamp {
    std::optional<Timestamp> updatedAt;
    bool isEdited = false;
};

//! How the read that brought a copy stands to the moment the other copy was heard here.
enum class MessageCopyReadOrder {
    //! It cannot be told: the read was out when the other copy came (a page, a pass of the stream
    //! that another path overtook), or it was a realtime frame, which can lag behind a read.
    unordered,
    //! It began after the other copy was heard, so after the backend had stored that one: what it
    //! read is what the backend held later, whatever the backend's clock read when it stamped it.
    readAfterOther,
};

// The backend's clock can be stepped back (an NTP step of the database host), so an edit made after
// a copy was read may carry an update time before that copy's. The stamps decide only between copies
// whose reads cannot be ordered. An edited copy is never older than an unedited one: an edit is never
// undone, so whichever stamp they carry and however they were read (a read served by a copy of the
// database that lags behind gives the words from before the edit), the edited words came later.

//! Whether the backend changed `copy` before `other`: an unedited copy of an edited one; else never
//! when it was read after `other` was heard; else an earlier update time where both carry one.
//! (A reply count the backend lowers, a reply removed, moves no update time: a copy that counts fewer
//! replies is not an older one.)
[[nodiscard]] bool wasChangedBefore(
    const MessageCopyStamp &copy, const MessageCopyStamp &other, MessageCopyReadOrder order) noexcept;

//! Whether `copy` is a later version of the message than `other`. `differs`: they differ in what they
//! show; `ranksHigher`: at equal stamps, the order that makes every order of arrival end on the same
//! copy puts `copy` after `other` (false when they are alike). An edited copy over an unedited one;
//! else, read after `other` was heard, whenever it differs or carries a later stamp; else the later
//! stamp, and at equal stamps (two writes of one transaction, a count the backend keeps without
//! touching the time) by `ranksHigher`.
[[nodiscard]] bool isNewerMessageCopy(const MessageCopyStamp &copy, const MessageCopyStamp &other,
    MessageCopyReadOrder order, bool differs, bool ranksHigher) noexcept;

} // namespace kavlo
