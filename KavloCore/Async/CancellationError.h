#pragma once
//! The error a cancelled wait throws: a stop was requested on the token the caller passed in.

#include "KavloCore/Foundation/KavloError.h"

#include <exception>

namespace kavlo {

// Thrown by the async kit's waits (`Clock::sleep`, `AsyncStream::next`) when the stop token they
// were given is, or becomes, stop-requested. A coroutine lets it propagate to unwind; `TaskHandle`
// swallows it at the top of a task, since a cancelled task ending this way is the normal outcome.
class CancellationError final : public KavloError {
public:
    CancellationError();
};

//! Whether `failure` holds a CancellationError: a wait that ended because its task was cancelled,
//! which callers let end quietly instead of reporting it.
[[nodiscard]] bool isCancellation(const std::exception_ptr &failure);

} // namespace kavlo
