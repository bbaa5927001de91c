/*
 * Writes a message draft to JSON and reads it back under the same four keys.
 */
#include "KavloCore/Domain/MessageDraft.h"

namespace kavlo {

Json toJson(const MessageDraft &draft)
{
    JsonObjectWriter writer;
    writer.field("body", draft.body)
        .field("attachments", draft.attachments)
        .field("replyToMessageID", draft.replyToMessageID)
        .field("mentionedUserIDs", draft.mentionedUserIDs);
    return writer.take();
}

template <> MessageDraft fromJson<MessageDraft>(const Json &json)
{
    const JsonObjectReader reader(json);
    // Braces run these reads in the order written, so a bad body is reported before bad
    // attachments; the reply target alone may be absent.
    return MessageDraft {
        reader.required<QString>("body"),
        reader.required<QList<MessageAttachment>>("attachments"),
        reader.optional<QUuid>("replyToMessageID"),
        reader.required<QList<QUuid>>("mentionedUserIDs"),
    };
}

} // namespace kavlo
