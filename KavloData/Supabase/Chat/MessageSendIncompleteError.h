#pragma once
//! A message send whose message row was stored while some of what belongs to it was not.

#include "KavloCore/Foundation/KavloError.h"
#include "KavloData/Supabase/Wire/MessageRecords.h"

#include <QString>

#include <exception>

namespace kavlo {

// Thrown by the send of separate writes when the message itself is stored but its mentions or its
// attachments could not be recorded. Other members may already have seen the message, and a
// delete would not reach them, so the message stays: the caller shows `storedMessage()` as sent
// (never as a failed send to retry, which would store a second copy) and tells the user what was
// not recorded. The conversation repository passes it on as `StoredMessageIncompleteError`, with
// the message as stored, which the chat engine delivers. `cause()` is the first failure, for the
// diagnostics log.
class MessageSendIncompleteError final : public KavloError {
public:
    MessageSendIncompleteError(
        MessageRow storedMessage, bool mentionsMissing, bool attachmentsMissing, std::exception_ptr cause);

    [[nodiscard]] const MessageRow &storedMessage() const noexcept { return m_storedMessage; }
    [[nodiscard]] bool mentionsMissing() const noexcept { return m_mentionsMissing; }
    [[nodiscard]] bool attachmentsMissing() const noexcept { return m_attachmentsMissing; }
    [[nodiscard]] std::exception_ptr cause() const noexcept { return m_cause; }

private:
    MessageRow m_storedMessage;
    bool m_mentionsMissing;
    bool m_attachmentsMissing;
    std::exception_ptr m_cause;
};

} // namespace kavlo
