/*
 * Converts a conversation to a JSON object and back, field by field. Both functions spell out the
 * same ten keys, so a key renamed in one must be renamed in the other. Only archivedAt may be
 * absent on reading; whether a conversation is archived is not written separately, since it
 * follows from that date.
 */
#include "KavloCore/Domain/Conversation.h"

namespace kavlo {

Json toJson(const Conversation &conversation)
{
    JsonObjectWriter writer;
    // The two ids are read through accessors because they are private and fixed; a decoded
    // conversation gets them through its constructor.
    writer.field("id", conversation.id())
        .field("workspaceID", conversation.workspaceID())
        .field("name", conversation.name)
        .field("topic", conversation.topic)
        .field("kind", conversation.kind)
        .field("isPrivate", conversation.isPrivate)
        .field("participantIDs", conversation.participantIDs)
        .field("unreadCount", conversation.unreadCount)
        .field("lastActivityAt", conversation.lastActivityAt)
        .field("archivedAt", conversation.archivedAt);
    return writer.take();
}

template <> Conversation fromJson<Conversation>(const Json &json)
{
    const JsonObjectReader reader(json);
    // Braced initialisation evaluates the fields in order, so the first failing key is reported.
    return Conversation {
        reader.required<QUuid>("id"),
        reader.required<QUuid>("workspaceID"),
        reader.required<QString>("name"),
        reader.required<QString>("topic"),
        reader.required<ConversationKind>("kind"),
        reader.required<bool>("isPrivate"),
        reader.required<QList<QUuid>>("participantIDs"),
        reader.required<qint64>("unreadCount"),
        reader.required<Timestamp>("lastActivityAt"),
        reader.optional<Timestamp>("archivedAt"),
    };
}

} // namespace kavlo
