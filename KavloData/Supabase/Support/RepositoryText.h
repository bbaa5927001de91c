#pragma once
//! Small text rules the live repositories share when they make rows presentable.

#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo::detail {

//! The first 8 characters of the id's upper-case text ("ABCDEF00"), for fallback titles.
[[nodiscard]] QString shortID(const QUuid &id);

//! The text trimmed of white space and line breaks, or `fallback` when that leaves nothing.
[[nodiscard]] QString trimmedOr(const std::optional<QString> &text, const QString &fallback);

} // namespace kavlo::detail
