#pragma once
//! Fails a scaffold service operation with LiveScaffoldError and its message.

#include "KavloData/LiveScaffold/LiveScaffoldError.h"

#include <QString>

namespace kavlo::detail {

//! Typed so a coroutine body can write `co_return scaffoldUnavailable<T>(...)`: the error then
//! reaches the caller through co_await, like any other failure of the operation.
template <typename T = void> [[noreturn]] T scaffoldUnavailable(const QString &message)
{
    throw LiveScaffoldError::unavailable(message);
}

} // namespace kavlo::detail
