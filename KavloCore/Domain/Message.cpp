/*
 * Converts a message to a JSON object and back under eleven shared keys. Two members stay out of
 * the JSON, decorationsKnown and updatedAt, so a decoded message has their defaults: true and no
 * time. A message whose decorationsKnown was false therefore does not compare equal after a round
 * trip, while a lost updatedAt makes no difference to equality.
 */
#include "KavloCore/Domain/Message.h"

namespace kavlo {

Json toJson(const Message &message)
{
    JsonObjectWriter writer;
    writer.field("id", message.id())
        .field("conversationID", message.conversationID())
        .field("authorID", message.authorID())
        .field("body", message.body)
        .field("createdAt", message.createdAt)
        .field("replyCount", message.replyCount)
        .field("isEdited", message.isEdited)
        .field("attachments", message.attachments)
        .field("linkedTaskID", message.linkedTaskID)
        .field("parentMessageID", message.parentMessageID)
        .field("mentionedUserIDs", message.mentionedUserIDs);
    return writer.take();
}

template <> Message fromJson<Message>(const Json &json)
{
    // All eleven values are passed, absent optionals included, which selects the full constructor.
    // The linked task and parent message have the same type, so their order matters and the
    // compiler cannot check it.
    const JsonObjectReader reader(json);
    // Braced initialisation evaluates the fields in order, so the first failing key is reported.
    return Message {
        reader.required<QUuid>("id"),
        reader.required<QUuid>("conversationID"),
        reader.required<QUuid>("authorID"),
        reader.required<QString>("body"),
        reader.required<Timestamp>("createdAt"),
        reader.required<qint64>("replyCount"),
        reader.required<bool>("isEdited"),
        reader.required<QList<MessageAttachment>>("attachments"),
        reader.optional<QUuid>("linkedTaskID"),
        reader.optional<QUuid>("parentMessageID"),
        reader.required<QList<QUuid>>("mentionedUserIDs"),
    };
}

} // namespace kavlo
