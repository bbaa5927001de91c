#pragma once
//! The application model as the tasks screens' context.

#include "KavloFeatures/Tasks/View/TasksScreenContext.h"

#include <memory>

namespace kavlo {

class Clock;
class KavloAppModel;

//! The context the window's tasks screen models are given over `model` (see the .cpp); its `now()`
//! reads `clock`, the model's own.
[[nodiscard]] std::unique_ptr<TasksScreenContext> makeTasksScreenContext(KavloAppModel &model, const Clock &clock);

} // namespace kavlo
