#pragma once
//! Whether a storage path or link holds a "." or ".." segment, which could lead the backend out
//! of the folder a prefix test approved.

#include <QString>

class QUrl;

namespace kavlo {

//! Separators are "/" and "\" (some servers read a backslash as one).
[[nodiscard]] bool hasDotSegment(const QString &path);

//! Checks the link's path as written and in its percent-decoded form, since ".." may also arrive
//! encoded.
[[nodiscard]] bool hasDotSegment(const QUrl &url);

//! The text without its leading and trailing "/" (a path's outer slashes).
[[nodiscard]] QString strippingSlashes(const QString &text);

} // namespace kavlo
