#pragma once
//! Lets started tasks run: posted event-loop turns are processed until none is left.

#include <QCoreApplication>
#include <QEventLoop>

namespace kavlo::test {

//! Runs posted work (task starts, resumed coroutines) until the queue is empty, up to `turns`.
inline void runPendingTurns(int turns = 50)
{
    for (int turn = 0; turn < turns; ++turn) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace kavlo::test
