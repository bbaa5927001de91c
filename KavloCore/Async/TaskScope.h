#pragma once
//! The owner of the tasks an object starts: destroying it cancels them all.

#include "KavloCore/Async/TaskHandle.h"

#include <QtGlobal>

#include <vector>

namespace kavlo {

// An object that starts work in the background holds a `TaskScope` as a member, declared after
// everything its tasks use, and starts every task through it:
//
//     m_tasks.start([this](std::stop_token stop) -> QCoro::Task<void> { ... });
//
// - `start(body)` starts `body` exactly as `TaskHandle::start` does (on the next event-loop turn,
//   with the task's own stop token) and keeps its handle. Finished tasks are forgotten whenever a
//   new one starts, so a long-lived owner does not accumulate handles.
// - Destroying the scope, or `cancelAll()`, requests stop on every task it holds and forgets them.
//   A task that has not started never starts, and its captures are released at once; a task
//   waiting in one of the kit's waits (a clock sleep, a stream's next(), a cancellable request)
//   wakes inside that call with `CancellationError` and unwinds while the owner's other members
//   are still alive. A task that waits on something that ignores its token unwinds when that
//   wait ends; it must then check its token before touching the owner again.
// - A task started while the scope cancels (by a task that is unwinding) is cancelled as well,
//   so it never runs.
// - Not copyable or movable: tasks capture their owner, and the scope lives and dies with it.
class TaskScope final {
public:
    TaskScope() = default;
    ~TaskScope();

    TaskScope(const TaskScope &) = delete;
    TaskScope &operator=(const TaskScope &) = delete;

    //! Starts `body` as a task of this scope and returns its handle (which may also be cancelled
    //! on its own).
    TaskHandle start(TaskHandle::Body body);
    //! Cancels every task of the scope and forgets them; the scope stays usable.
    void cancelAll();
    //! The tasks started through the scope that have not finished (cancelled ones count as
    //! finished once they have unwound or were dropped before starting).
    [[nodiscard]] qsizetype activeTaskCount() const;

private:
    std::vector<TaskHandle> m_tasks;
    bool m_cancelling = false;
};

} // namespace kavlo
