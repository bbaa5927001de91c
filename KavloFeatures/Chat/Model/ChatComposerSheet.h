#pragma once
//! Which channel or direct-message sheet the shell presents.

#include <QString>
#include <QUuid>

namespace kavlo {

class ChatComposerSheet final {
public:
    enum class Kind { newChannel, editChannel, newDirectMessage };

    [[nodiscard]] static ChatComposerSheet newChannel() { return ChatComposerSheet(Kind::newChannel, {}); }
    [[nodiscard]] static ChatComposerSheet editChannel(const QUuid &channelID)
    {
        return ChatComposerSheet(Kind::editChannel, channelID);
    }
    [[nodiscard]] static ChatComposerSheet newDirectMessage() { return ChatComposerSheet(Kind::newDirectMessage, {}); }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    //! The edited channel of `editChannel`; a nil UUID for the other cases.
    [[nodiscard]] const QUuid &channelID() const noexcept { return m_channelID; }
    //! Tells two presentations apart: "newChannel", "newDirectMessage", or "editChannel-" and the
    //! channel id in lower case (editing channel A, then B, are two different sheets).
    [[nodiscard]] QString id() const;

private:
    ChatComposerSheet(Kind kind, const QUuid &channelID)
        : m_kind(kind)
        , m_channelID(channelID)
    {
    }
    Kind m_kind;
    QUuid m_channelID;
};

} // namespace kavlo
