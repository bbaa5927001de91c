#pragma once
//! The user-facing text of a caught failure.

#include <QString>

#include <exception>

namespace kavlo {

//! What a start-up, a workspace load or a push registration shows for a thrown value that is no
//! standard exception: the whole of what the user learns of it.
inline const QString somethingWentWrong = QStringLiteral("Something went wrong.");

//! The description of a KavloError, the `what()` of another standard exception, or `otherwise`
//! for anything else; empty for no failure. Never rethrows.
[[nodiscard]] QString failureDescription(const std::exception_ptr &failure,
    const QString &otherwise = QStringLiteral("The operation could not be completed."));
//! The description of a KavloError, or the `what()` of another standard exception.
[[nodiscard]] QString failureDescription(const std::exception &failure);

} // namespace kavlo
