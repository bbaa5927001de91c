#include "KavloCore/Domain/ConversationStreamBaseline.h"

#include <algorithm>

namespace kavlo {

Timestamp ConversationStreamBaseline::messagesFloor() const
{
    return messagesSince < distantPast + lookBack ? distantPast : messagesSince - lookBack;
}

ConversationStreamBaseline ConversationStreamBaseline::readBefore(QList<Conversation> conversations)
{
    // A conversation's last activity is the backend's time of its newest message, given before the
    // list was read; a message that commits later is stamped no earlier than the look-back before it.
    Timestamp since = distantPast;
    for (const Conversation &conversation : std::as_const(conversations))
        since = std::max(since, conversation.lastActivityAt);
    return ConversationStreamBaseline { std::move(conversations), since };
}

} // namespace kavlo
