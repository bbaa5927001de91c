#pragma once
//! Where a task stands: to do, in progress, in review or done.

#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/RawValue.h"

#include <QHashFunctions>
#include <QString>

#include <array>

namespace kavlo {

enum class TaskStatus {
    todo,
    inProgress,
    review,
    done,
};

// Pickers and board lanes offer the statuses in this order.
template <>
inline constexpr std::array<TaskStatus, 4> allCases<TaskStatus> = {
    TaskStatus::todo,
    TaskStatus::inProgress,
    TaskStatus::review,
    TaskStatus::done,
};

//! The case name, exactly ("inProgress"). The backend's "in_progress" is not a raw value: the live
//! task repository translates its own texts.
[[nodiscard]] QString toRawValue(TaskStatus status);
//! The identity of a status is its raw value.
[[nodiscard]] QString id(TaskStatus status);
//! The label users see: "To Do", "In Progress", "Review", "Done".
[[nodiscard]] QString title(TaskStatus status);
//! The name of the symbol image that stands for the status.
[[nodiscard]] QString symbol(TaskStatus status);

[[nodiscard]] inline size_t qHash(TaskStatus status, size_t seed = 0)
{
    return ::qHash(toRawValue(status), seed);
}

} // namespace kavlo
