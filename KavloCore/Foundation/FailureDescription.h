#pragma once
//! The user-facing text of a caught failure.

#include <QString>

#include <exception>

namespace kavlo {

//! The description of a KavloError, the `what()` of another standard exception, or a generic line
//! for anything else; empty for no failure. Never rethrows.
[[nodiscard]] QString failureDescription(const std::exception_ptr &failure);
//! The description of a KavloError, or the `what()` of another standard exception.
[[nodiscard]] QString failureDescription(const std::exception &failure);

} // namespace kavlo
