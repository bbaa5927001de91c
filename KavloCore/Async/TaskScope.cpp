#include "KavloCore/Async/TaskScope.h"

#include <algorithm>
#include <utility>

namespace kavlo {

TaskScope::~TaskScope()
{
    cancelAll();
}

TaskHandle TaskScope::start(TaskHandle::Body body)
{
    std::erase_if(m_tasks, [](const TaskHandle &task) { return task.isFinished(); });
    TaskHandle task = TaskHandle::start(std::move(body));
    if (m_cancelling)
        task.cancel();
    else
        m_tasks.push_back(task);
    return task;
}

void TaskScope::cancelAll()
{
    // Cancelling resumes tasks inline, and an unwinding task may start another through this
    // scope: the list is taken first, and anything started meanwhile is cancelled in `start`.
    const bool wasCancelling = std::exchange(m_cancelling, true);
    const std::vector<TaskHandle> tasks = std::exchange(m_tasks, {});
    for (const TaskHandle &task : tasks)
        task.cancel();
    m_cancelling = wasCancelling;
}

qsizetype TaskScope::activeTaskCount() const
{
    return std::count_if(m_tasks.begin(), m_tasks.end(), [](const TaskHandle &task) { return !task.isFinished(); });
}

} // namespace kavlo
