#pragma once
//! The chat engine's own errors: a send that timed out, and a push payload without a route.

#include "KavloCore/Foundation/KavloError.h"

namespace kavlo {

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
