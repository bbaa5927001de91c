#pragma once
//! The chat engine's own errors: a change stream that ended, a send that timed out, and a push
//! payload without a route.

#include "KavloCore/Foundation/KavloError.h"
#include "KavloFeatures/Chat/Model/LiveUpdatesStream.h"

namespace kavlo {

//! A change stream finished without an error while its workspace was still open. Its description
//! ("Chat live updates disconnected.") becomes the stream's pause detail.
class LiveUpdatesStreamEndedError final : public KavloError {
public:
    explicit LiveUpdatesStreamEndedError(LiveUpdatesStream stream);
    [[nodiscard]] LiveUpdatesStream stream() const noexcept { return m_stream; }

private:
    LiveUpdatesStream m_stream;
};

//! The send's timer ran out before the backend answered.
class MessageSendTimeoutError final : public KavloError {
public:
    MessageSendTimeoutError();
};

//! A push payload yielded neither a route nor a link. Only ever reported, never shown.
class NotificationRouteParseError final : public KavloError {
public:
    NotificationRouteParseError();
};

} // namespace kavlo
