#pragma once
//! A write that failed while nothing it asked for can have been stored.

#include "KavloCore/Foundation/KavloError.h"

#include <exception>

namespace kavlo {

// Thrown by `ConversationRepository::sendMessage` around a failure that came before its request
// could reach the backend (the session's token could not be had or renewed, or the wait for it was
// stopped), or after the backend refused the request and before a second one went out. Whatever
// the failure's own kind says of a lost answer, nothing was stored. Its description is the
// failure's; callers that show or report the failure use `underlying()`.
class RequestNotSentError final : public KavloError {
public:
    explicit RequestNotSentError(std::exception_ptr underlying);

    [[nodiscard]] const std::exception_ptr &underlying() const noexcept { return m_underlying; }

private:
    std::exception_ptr m_underlying;
};

} // namespace kavlo
