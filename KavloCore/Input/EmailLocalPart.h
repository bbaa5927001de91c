#pragma once
//! The part of an e-mail address before its "@", for names and handles suggested from it.

#include <QString>

#include <optional>

namespace kavlo {

//! The first non-empty piece of `email` split at "@", trimmed; none when that leaves nothing (the
//! next piece is not tried). The split is by user-perceived character, so an "@" carrying a
//! combining mark is not a separator.
[[nodiscard]] std::optional<QString> emailLocalPart(const QString &email);

} // namespace kavlo
