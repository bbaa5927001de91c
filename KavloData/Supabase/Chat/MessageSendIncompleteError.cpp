/*
 * Builds the error for a partly recorded send, choosing the user's message from the two flags
 * before the base class is constructed.
 */
#include "KavloData/Supabase/Chat/MessageSendIncompleteError.h"

namespace kavlo {

namespace {

QString describe(bool mentionsMissing, bool attachmentsMissing)
{
    // Tested first, since either single case would otherwise hide the other loss.
    if (mentionsMissing && attachmentsMissing)
        return QStringLiteral("Your message was sent, but its mentions and attachments could not be saved.");
    if (attachmentsMissing)
        return QStringLiteral("Your message was sent, but its attachments could not be saved.");
    // Also the answer when neither flag is set, so a caller sets at least one.
    return QStringLiteral("Your message was sent, but its mentions could not be saved.");
}

} // namespace

MessageSendIncompleteError::MessageSendIncompleteError(
    MessageRow storedMessage, bool mentionsMissing, bool attachmentsMissing, std::exception_ptr cause)
    : KavloError(describe(mentionsMissing, attachmentsMissing))
    , m_storedMessage(std::move(storedMessage))
    , m_mentionsMissing(mentionsMissing)
    , m_attachmentsMissing(attachmentsMissing)
    , m_cause(std::move(cause))
{
}

} // namespace kavlo
