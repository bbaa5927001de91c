#pragma once
//! The kind of change a task activity entry records.

#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/RawValue.h"

#include <QHashFunctions>
#include <QString>

#include <array>

namespace kavlo {

enum class TaskActivityKind {
    taskCreated,
    taskUpdated,
    taskStatusChanged,
    taskPriorityChanged,
    subtaskAdded,
    subtaskUpdated,
    subtaskCompleted,
    subtaskReopened,
    subtaskRemoved,
    attachmentAdded,
    attachmentRemoved,
};

template <>
inline constexpr std::array<TaskActivityKind, 11> allCases<TaskActivityKind> = {
    TaskActivityKind::taskCreated,
    TaskActivityKind::taskUpdated,
    TaskActivityKind::taskStatusChanged,
    TaskActivityKind::taskPriorityChanged,
    TaskActivityKind::subtaskAdded,
    TaskActivityKind::subtaskUpdated,
    TaskActivityKind::subtaskCompleted,
    TaskActivityKind::subtaskReopened,
    TaskActivityKind::subtaskRemoved,
    TaskActivityKind::attachmentAdded,
    TaskActivityKind::attachmentRemoved,
};

//! Unlike the other enumerations, the raw values are snake case ("task_status_changed"): they are
//! the texts the backend's activity rows carry. The case names are not raw values.
[[nodiscard]] QString toRawValue(TaskActivityKind kind);
//! The identity of a kind is its raw value.
[[nodiscard]] QString id(TaskActivityKind kind);

[[nodiscard]] inline size_t qHash(TaskActivityKind kind, size_t seed = 0)
{
    return ::qHash(toRawValue(kind), seed);
}

} // namespace kavlo
