/*
 * Pairs the stored message with the caller's description of what was not recorded.
 */
#include "KavloCore/Services/StoredMessageIncompleteError.h"

namespace kavlo {

StoredMessageIncompleteError::StoredMessageIncompleteError(Message storedMessage, QString description)
    : KavloError(std::move(description))
    , m_storedMessage(std::move(storedMessage))
{
}

} // namespace kavlo
