#pragma once
//! How urgent a task is: low, medium, high or urgent.

#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/RawValue.h"

#include <QHashFunctions>
#include <QString>

#include <array>

namespace kavlo {

enum class TaskPriority {
    low,
    medium,
    high,
    urgent,
};

template <>
inline constexpr std::array<TaskPriority, 4> allCases<TaskPriority> = {
    TaskPriority::low,
    TaskPriority::medium,
    TaskPriority::high,
    TaskPriority::urgent,
};

//! The case name, exactly ("urgent").
[[nodiscard]] QString toRawValue(TaskPriority priority);
//! The identity of a priority is its raw value.
[[nodiscard]] QString id(TaskPriority priority);
//! The raw value with a capital initial: "Low", "Medium", "High", "Urgent". A priority has no symbol.
[[nodiscard]] QString title(TaskPriority priority);

[[nodiscard]] inline size_t qHash(TaskPriority priority, size_t seed = 0)
{
    return ::qHash(toRawValue(priority), seed);
}

} // namespace kavlo
