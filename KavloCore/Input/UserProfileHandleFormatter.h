#pragma once
//! The handle rules: a person's "@handle" from typed text, and a handle suggested for a profile.

#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo::UserProfileHandleFormatter {

//! The handle for typed text: "@" and then only a-z, 0-9, ".", "_" and "-", with no "-" at either
//! end; "" when nothing usable remains ("日本", "---").
[[nodiscard]] QString normalize(const QString &text);

//! A handle that is never empty: from `preferred` when it has text, else from the part of `email`
//! before its "@", else from the first 8 hexadecimal digits of `fallbackID`. When the chosen text
//! normalises to nothing, the UUID digits are used (the e-mail is not tried again).
[[nodiscard]] QString suggested(const std::optional<QString> &preferred, const QString &email, const QUuid &fallbackID);

} // namespace kavlo::UserProfileHandleFormatter
