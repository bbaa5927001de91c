#pragma once
//! Text rules shared by the preview backend: the localized case-insensitive comparison and the
//! locale's lower-casing.

#include <QString>
#include <QUuid>

namespace kavlo::detail {

//! The current locale's case-insensitive collation: negative, zero or positive. Letter case is
//! ignored; accents and everything else count.
[[nodiscard]] int localizedCaseInsensitiveCompare(const QString &a, const QString &b);

//! Whether the two texts compare as the same under `localizedCaseInsensitiveCompare`.
[[nodiscard]] inline bool localizedCaseInsensitiveEqual(const QString &a, const QString &b)
{
    return localizedCaseInsensitiveCompare(a, b) == 0;
}

//! The upper-case UUID texts of two ids compared with the case-insensitive collation: the
//! tie-break of every list the store sorts by name.
[[nodiscard]] int compareIDText(const QUuid &a, const QUuid &b);

//! The text lower-cased by the current locale's rules.
[[nodiscard]] QString localizedLowercase(const QString &text);

} // namespace kavlo::detail
