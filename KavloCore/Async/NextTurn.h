#pragma once
//! Runs a function on a later turn of the thread's event loop (the async kit's one scheduling hop).

#include <functional>

namespace kavlo::detail {

// Posts `work` to the application object's event queue, so it runs after the current call stack
// has unwound and after everything posted before it (first in, first out). Work still queued when
// the application object is destroyed is dropped without running, and so is work posted while
// there is no application object (with a warning).
void runOnNextTurn(std::function<void()> work);

} // namespace kavlo::detail
