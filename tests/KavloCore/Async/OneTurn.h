#pragma once
// The async kit's tests take the event loop one turn at a time, to see what a task does on its turn.

#include <QCoreApplication>

namespace kavlo::test {

//! Delivers the work posted so far (a task's start), and nothing posted while it runs.
inline void runOneTurn()
{
    QCoreApplication::sendPostedEvents();
}

} // namespace kavlo::test
