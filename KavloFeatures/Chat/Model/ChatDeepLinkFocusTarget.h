#pragma once
//! The chat focus target of a deep link.

#include <QMetaType>
#include <QUuid>

namespace kavlo {

// A message the chat screen is to scroll to and highlight as soon as it shows it: one of the
// conversation's timeline, or a reply inside a thread.
class ChatDeepLinkFocusTarget final {
public:
    enum class Kind { timeline, thread };

    [[nodiscard]] static ChatDeepLinkFocusTarget timeline(const QUuid &conversationID, const QUuid &messageID)
    {
        return ChatDeepLinkFocusTarget(Kind::timeline, conversationID, {}, messageID);
    }
    [[nodiscard]] static ChatDeepLinkFocusTarget thread(
        const QUuid &conversationID, const QUuid &rootMessageID, const QUuid &messageID)
    {
        return ChatDeepLinkFocusTarget(Kind::thread, conversationID, rootMessageID, messageID);
    }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] const QUuid &conversationID() const noexcept { return m_conversationID; }
    //! The thread's root; nil for a timeline target.
    [[nodiscard]] const QUuid &rootMessageID() const noexcept { return m_rootMessageID; }
    [[nodiscard]] const QUuid &messageID() const noexcept { return m_messageID; }

    friend bool operator==(const ChatDeepLinkFocusTarget &, const ChatDeepLinkFocusTarget &) = default;

private:
    ChatDeepLinkFocusTarget(Kind kind, const QUuid &conversationID, const QUuid &rootMessageID, const QUuid &messageID)
        : m_kind(kind)
        , m_conversationID(conversationID)
        , m_rootMessageID(rootMessageID)
        , m_messageID(messageID)
    {
    }

    Kind m_kind;
    QUuid m_conversationID;
    QUuid m_rootMessageID;
    QUuid m_messageID;
};

} // namespace kavlo

Q_DECLARE_METATYPE(kavlo::ChatDeepLinkFocusTarget)
