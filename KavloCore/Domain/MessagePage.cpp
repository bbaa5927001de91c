/*
 * Writes a page of messages to JSON and reads it back under the same three keys.
 */
#include "KavloCore/Domain/MessagePage.h"

namespace kavlo {

Json toJson(const MessagePage &page)
{
    JsonObjectWriter writer;
    writer.field("messages", page.messages).field("hasMore", page.hasMore).field("nextBefore", page.nextBefore);
    return writer.take();
}

template <> MessagePage fromJson<MessagePage>(const Json &json)
{
    const JsonObjectReader reader(json);
    // The braced order must match the constructor's; an absent cursor is accepted here.
    return MessagePage {
        reader.required<QList<Message>>("messages"),
        reader.required<bool>("hasMore"),
        reader.optional<Timestamp>("nextBefore"),
    };
}

} // namespace kavlo
