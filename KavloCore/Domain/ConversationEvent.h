#pragma once
//! One change on a workspace's conversation stream. Travels only in memory: it has no JSON form.

#include "KavloCore/Domain/Conversation.h"
#include "KavloCore/Domain/Message.h"
#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/Timestamp.h"

#include <QUuid>

#include <optional>
#include <variant>

namespace kavlo {

class ConversationEvent final {
public:
    enum class Kind {
        conversationUpserted,
        conversationRemoved,
        messageCreated,
        messageUpdated,
        readStateUpdated,
        typingStateChanged,
        caughtUp,
        outOfTouch,
    };

    //! A conversation was created or changed; carries its whole current value.
    [[nodiscard]] static ConversationEvent conversationUpserted(Conversation conversation);
    //! The conversation left the workspace's list of visible conversations.
    [[nodiscard]] static ConversationEvent conversationRemoved(QUuid conversationID);
    [[nodiscard]] static ConversationEvent messageCreated(Message message);
    //! The whole new value of a message that changed (its reply count, for instance).
    [[nodiscard]] static ConversationEvent messageUpdated(Message message);
    [[nodiscard]] static ConversationEvent readStateUpdated(
        QUuid conversationID, qint64 unreadCount, std::optional<Timestamp> lastReadAt);
    //! A user started or stopped typing; `expiresAt`, when present, is when the indication lapses.
    [[nodiscard]] static ConversationEvent typingStateChanged(
        QUuid conversationID, QUuid userID, bool isTyping, std::optional<Timestamp> expiresAt);
    //! The stream is subscribed (again) and has read what it missed while it was not: the backend
    //! was reached just now. It changes nothing; a stream that never loses touch with its backend (an
    //! in-memory store) need not send it. `deliveredThrough`, when given, is a backend time the
    //! stream has delivered every message created or changed before (as a consumer's
    //! `ConversationStreamBaseline::messagesSince` means it).
    [[nodiscard]] static ConversationEvent caughtUp(std::optional<Timestamp> deliveredThrough = std::nullopt);
    //! The stream may have missed changes (its socket dropped or joined again, or a read failed):
    //! until its next `caughtUp`, what it delivers may lie past rows it has not read, so none of it
    //! says how far the consumer holds everything. A stream says it once per outage, before anything
    //! it delivers while out of touch; it changes nothing.
    [[nodiscard]] static ConversationEvent outOfTouch();

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }

    // Payload accessors, named after the payload labels. Asking a case for a payload it does not
    // carry is a programming error and throws std::bad_variant_access.

    //! `conversationUpserted`.
    [[nodiscard]] const Conversation &conversation() const;
    //! `conversationRemoved`, `readStateUpdated` and `typingStateChanged`.
    [[nodiscard]] const QUuid &conversationID() const;
    //! `messageCreated` and `messageUpdated`.
    [[nodiscard]] const Message &message() const;
    //! `readStateUpdated`.
    [[nodiscard]] qint64 unreadCount() const;
    [[nodiscard]] const std::optional<Timestamp> &lastReadAt() const;
    //! `typingStateChanged`.
    [[nodiscard]] const QUuid &userID() const;
    [[nodiscard]] bool isTyping() const;
    [[nodiscard]] const std::optional<Timestamp> &expiresAt() const;
    //! `caughtUp`.
    [[nodiscard]] const std::optional<Timestamp> &deliveredThrough() const;

    //! Equal only when the case and the whole payload are equal.
    friend bool operator==(const ConversationEvent &a, const ConversationEvent &b)
    {
        return a.m_kind == b.m_kind && a.m_payload == b.m_payload;
    }

private:
    struct ReadState {
        QUuid conversationID;
        qint64 unreadCount;
        std::optional<Timestamp> lastReadAt;

        friend bool operator==(const ReadState &a, const ReadState &b)
        {
            return fieldsEqual(
                a.conversationID, b.conversationID, a.unreadCount, b.unreadCount, a.lastReadAt, b.lastReadAt);
        }
        friend size_t qHash(const ReadState &v, size_t seed)
        {
            return fieldsHash(seed, v.conversationID, v.unreadCount, v.lastReadAt);
        }
    };
    struct TypingState {
        QUuid conversationID;
        QUuid userID;
        bool isTyping;
        std::optional<Timestamp> expiresAt;

        friend bool operator==(const TypingState &a, const TypingState &b)
        {
            return fieldsEqual(a.conversationID, b.conversationID, a.userID, b.userID, a.isTyping, b.isTyping,
                a.expiresAt, b.expiresAt);
        }
        friend size_t qHash(const TypingState &v, size_t seed)
        {
            return fieldsHash(seed, v.conversationID, v.userID, v.isTyping, v.expiresAt);
        }
    };
    struct InTouch {
        std::optional<Timestamp> deliveredThrough;

        friend bool operator==(const InTouch &, const InTouch &) = default;
        friend size_t qHash(const InTouch &v, size_t seed) { return fieldsHash(seed, v.deliveredThrough); }
    };
    struct Nothing {
        friend bool operator==(const Nothing &, const Nothing &) { return true; }
        friend size_t qHash(const Nothing &, size_t seed) { return seed; }
    };
    // messageCreated and messageUpdated share the Message alternative; the kind tells them apart.
    using Payload = std::variant<Conversation, QUuid, Message, ReadState, TypingState, InTouch, Nothing>;

    ConversationEvent(Kind kind, Payload payload)
        : m_kind(kind)
        , m_payload(std::move(payload))
    {
    }

    Kind m_kind;
    Payload m_payload;

    friend size_t qHash(const ConversationEvent &event, size_t seed);
};

//! The case, then the payload.
size_t qHash(const ConversationEvent &event, size_t seed = 0);

} // namespace kavlo
