/*
 * Builds conversation events and gives access to what they carry. Each factory pairs a kind with
 * the one payload alternative that belongs to it, and the private constructor leaves no other way
 * to combine the two. The accessors rely on that pairing: they ask the variant for a type, and a
 * mismatch throws instead of returning a default. Callers therefore check the kind before they ask
 * for a payload.
 */
#include "KavloCore/Domain/ConversationEvent.h"

namespace kavlo {

ConversationEvent ConversationEvent::conversationUpserted(Conversation conversation)
{
    return ConversationEvent(Kind::conversationUpserted, std::move(conversation));
}

ConversationEvent ConversationEvent::conversationRemoved(QUuid conversationID)
{
    return ConversationEvent(Kind::conversationRemoved, conversationID);
}

ConversationEvent ConversationEvent::messageCreated(Message message)
{
    return ConversationEvent(Kind::messageCreated, std::move(message));
}

ConversationEvent ConversationEvent::messageUpdated(Message message)
{
    return ConversationEvent(Kind::messageUpdated, std::move(message));
}

ConversationEvent ConversationEvent::readStateUpdated(
    QUuid conversationID, qint64 unreadCount, std::optional<Timestamp> lastReadAt)
{
    return ConversationEvent(Kind::readStateUpdated, ReadState { conversationID, unreadCount, lastReadAt });
}

ConversationEvent ConversationEvent::typingStateChanged(
    QUuid conversationID, QUuid userID, bool isTyping, std::optional<Timestamp> expiresAt)
{
    return ConversationEvent(Kind::typingStateChanged, TypingState { conversationID, userID, isTyping, expiresAt });
}

ConversationEvent ConversationEvent::caughtUp(std::optional<Timestamp> deliveredThrough)
{
    return ConversationEvent(Kind::caughtUp, InTouch { deliveredThrough });
}

ConversationEvent ConversationEvent::outOfTouch()
{
    // An empty payload type still fills the variant, so asking this event for deliveredThrough
    // throws, whereas a caughtUp event without a time returns an empty optional.
    return ConversationEvent(Kind::outOfTouch, Nothing {});
}

const Conversation &ConversationEvent::conversation() const
{
    return std::get<Conversation>(m_payload);
}

const QUuid &ConversationEvent::conversationID() const
{
    // Three kinds carry a conversation id, but in different alternatives, so the kind decides
    // where to look. The others are listed without a default, which lets compilers that check enum
    // switches point out a newly added kind.
    switch (m_kind) {
    case Kind::conversationRemoved:
        return std::get<QUuid>(m_payload);
    case Kind::readStateUpdated:
        return std::get<ReadState>(m_payload).conversationID;
    case Kind::typingStateChanged:
        return std::get<TypingState>(m_payload).conversationID;
    case Kind::conversationUpserted:
    case Kind::messageCreated:
    case Kind::messageUpdated:
    case Kind::caughtUp:
    case Kind::outOfTouch:
        break;
    }
    // An upserted conversation's id is conversation().id(): that case has no conversationID label.
    throw std::bad_variant_access();
}

const Message &ConversationEvent::message() const
{
    // Serves both message kinds, as they share this alternative; only the kind tells a new message
    // from a changed one.
    return std::get<Message>(m_payload);
}

qint64 ConversationEvent::unreadCount() const
{
    // Answers for readStateUpdated alone: the count of an upserted conversation is in
    // conversation().unreadCount, and asking for it here throws.
    return std::get<ReadState>(m_payload).unreadCount;
}

const std::optional<Timestamp> &ConversationEvent::lastReadAt() const
{
    return std::get<ReadState>(m_payload).lastReadAt;
}

const QUuid &ConversationEvent::userID() const
{
    return std::get<TypingState>(m_payload).userID;
}

bool ConversationEvent::isTyping() const
{
    return std::get<TypingState>(m_payload).isTyping;
}

const std::optional<Timestamp> &ConversationEvent::expiresAt() const
{
    return std::get<TypingState>(m_payload).expiresAt;
}

const std::optional<Timestamp> &ConversationEvent::deliveredThrough() const
{
    return std::get<InTouch>(m_payload).deliveredThrough;
}

size_t qHash(const ConversationEvent &event, size_t seed)
{
    // Mixing in the kind first separates events with equal payloads: the same message hashes from
    // 2 when created and from 3 when updated.
    seed = ::qHash(int(event.m_kind), seed);
    return std::visit([seed](const auto &payload) { return fieldsHash(seed, payload); }, event.m_payload);
}

} // namespace kavlo
