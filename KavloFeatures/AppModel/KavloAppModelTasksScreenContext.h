#pragma once
//! The application model as the tasks screens' context.

#include "KavloFeatures/Tasks/View/TasksScreenContext.h"

#include <memory>

namespace kavlo {

class KavloAppModel;

//! The context the window's tasks screen models are given over `model` (see the .cpp).
[[nodiscard]] std::unique_ptr<TasksScreenContext> makeTasksScreenContext(KavloAppModel &model);

} // namespace kavlo
