#pragma once
//! The one trimming rule for optional texts: a text counts only when something is left once white
//! space and line breaks are taken from both ends.

#include <QString>

#include <optional>

namespace kavlo {

//! The text without white space and line breaks at either end, or nothing when none is left.
[[nodiscard]] std::optional<QString> nonEmpty(const QString &text);

//! As above for a text that may be absent: absent stays absent.
[[nodiscard]] std::optional<QString> nonEmpty(const std::optional<QString> &text);

} // namespace kavlo
