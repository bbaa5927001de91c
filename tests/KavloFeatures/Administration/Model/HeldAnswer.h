#pragma once
//! The held calls under the names the administration tests use, and a helper that lets started
//! tasks run.

#include "tests/KavloFeatures/Support/EventTurns.h"
#include "tests/KavloFeatures/Support/HeldCalls.h"

namespace kavlo::admintest {

using test::Done;
using test::HeldAnswer;
using test::HeldCalls;

//! Lets started tasks run: posted event-loop work is processed, `turns` times over.
inline void runPendingTurns(int turns = 20)
{
    test::runPendingTurns(turns);
}

} // namespace kavlo::admintest
