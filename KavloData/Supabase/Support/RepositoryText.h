#pragma once
//! Small text rules the live repositories share when they make rows presentable.

#include <QString>

#include <optional>

namespace kavlo::detail {

//! The text trimmed of white space and line breaks, or `fallback` when that leaves nothing.
[[nodiscard]] QString trimmedOr(const std::optional<QString> &text, const QString &fallback);

} // namespace kavlo::detail
