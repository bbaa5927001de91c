#pragma once
//! Whether two URLs name the same origin: scheme, host and port, with the default ports filled in.

#include <QUrl>

#include <optional>

namespace kavlo {

//! The URL's explicit port; else 443 for "https" and 80 for "http" (any letter case); else none.
[[nodiscard]] std::optional<int> normalizedPort(const QUrl &url);

//! True when the schemes (ignoring case), the hosts (ignoring case) and the normalized ports of
//! `url` and `expected` all agree. Two missing values are equal; a missing value never equals a
//! present one. Paths, queries, user names and passwords are not compared, so
//! "https://h:443/x" matches "https://H".
[[nodiscard]] bool matchesURLAuthority(const QUrl &url, const QUrl &expected);

} // namespace kavlo
