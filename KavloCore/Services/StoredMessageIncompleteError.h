#pragma once
//! A send that stored the message without all of what belongs to it (its mentions or attachments).

#include "KavloCore/Domain/Message.h"
#include "KavloCore/Foundation/KavloError.h"

namespace kavlo {

// Thrown by `ConversationRepository::sendMessage` when the message itself is stored but something
// that belongs to it could not be recorded. The message exists for every member: the caller shows
// `storedMessage()` as sent, never as a failed send to retry (a retry would store a second copy),
// and shows the description, which says what was not recorded.
class StoredMessageIncompleteError final : public KavloError {
public:
    StoredMessageIncompleteError(Message storedMessage, QString description);

    //! The message as stored: without what could not be recorded.
    [[nodiscard]] const Message &storedMessage() const noexcept { return m_storedMessage; }

private:
    Message m_storedMessage;
};

} // namespace kavlo
