#pragma once
//! The types the session side shares with the chat engine: the chat sheet on screen, a timeline's
//! paging state, the names of the three change streams, and the errors of the stream and send
//! paths and of a push payload without a route.

// The chat engine defines these same types with this same interface in its own headers
// (KavloFeatures/AppModel/Chat). When the two meet, this header and its source give way to those.

#include "KavloCore/Foundation/KavloError.h"
#include "KavloCore/Foundation/RawValue.h"
#include "KavloCore/Foundation/Timestamp.h"

#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace kavlo {

// Identifiable and without equality: presenting the sheet that is already shown still tells the
// screens, which present it again.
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
    //! "newChannel", "newDirectMessage", or "editChannel-" and the channel id in lower case.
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

//! How far a timeline or thread has been paged back, and whether a page load is running.
struct ConversationPaginationState {
    bool hasOlderMessages = false;
    bool isLoadingOlderMessages = false;
    std::optional<Timestamp> oldestLoadedAt;
    std::optional<QString> loadErrorMessage;

    friend bool operator==(const ConversationPaginationState &, const ConversationPaginationState &) = default;
};

//! One of the model's three change streams; the raw value names it in telemetry and messages.
enum class LiveUpdatesStream { chat, tasks, notifications };

template <>
inline constexpr std::array<LiveUpdatesStream, 3> allCases<LiveUpdatesStream> = {
    LiveUpdatesStream::chat,
    LiveUpdatesStream::tasks,
    LiveUpdatesStream::notifications,
};

//! "chat", "tasks" or "notifications".
[[nodiscard]] QString toRawValue(LiveUpdatesStream stream);

[[nodiscard]] inline size_t qHash(LiveUpdatesStream stream, size_t seed = 0)
{
    return ::qHash(int(stream), seed);
}

//! One of the change streams finished without an error ("Chat live updates disconnected."): the
//! stream's raw value capitalised, then " live updates disconnected.".
class LiveUpdatesStreamEndedError final : public KavloError {
public:
    explicit LiveUpdatesStreamEndedError(LiveUpdatesStream stream);
    [[nodiscard]] LiveUpdatesStream stream() const noexcept { return m_stream; }

private:
    LiveUpdatesStream m_stream;
};

//! "Message send timed out. Check your connection and retry."
class MessageSendTimeoutError final : public KavloError {
public:
    MessageSendTimeoutError();
};

//! A push payload named neither a route nor a link; it is only reported to telemetry.
class NotificationRouteParseError final : public KavloError {
public:
    NotificationRouteParseError();
};

} // namespace kavlo
