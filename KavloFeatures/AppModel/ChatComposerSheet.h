#pragma once
//! The chat sheet on screen: editing a channel, a new channel, or a new direct message.

#include <QMetaType>
#include <QUuid>

#include <optional>

namespace kavlo {

// Identifiable and without equality: presenting the sheet that is already shown still tells the
// screens, which present it again.
class ChatComposerSheet final {
public:
    enum class Kind { editChannel, newChannel, newDirectMessage };

    [[nodiscard]] static ChatComposerSheet editChannel(const QUuid &channelID)
    {
        return ChatComposerSheet(Kind::editChannel, channelID);
    }
    [[nodiscard]] static ChatComposerSheet newChannel() { return ChatComposerSheet(Kind::newChannel, {}); }
    [[nodiscard]] static ChatComposerSheet newDirectMessage() { return ChatComposerSheet(Kind::newDirectMessage, {}); }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    //! The channel of `editChannel`; empty otherwise.
    [[nodiscard]] std::optional<QUuid> channelID() const
    {
        if (m_kind != Kind::editChannel)
            return std::nullopt;
        return m_channelID;
    }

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
