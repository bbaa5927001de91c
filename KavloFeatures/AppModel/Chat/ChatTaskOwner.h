#pragma once
//! Holds the handles of the tasks an object starts, and cancels them when it goes.

#include "KavloCore/Async/TaskHandle.h"

#include <vector>

namespace kavlo {

// Tasks that outlive the request that started them (page loads, sends, read marks) are not
// cancelled by the engine's logic, but they must not outlive the engine: its destructor cancels
// them through this owner, and each task also re-checks a guard after every wait.
class ChatTaskOwner final {
public:
    ChatTaskOwner() = default;
    ChatTaskOwner(const ChatTaskOwner &) = delete;
    ChatTaskOwner &operator=(const ChatTaskOwner &) = delete;
    ~ChatTaskOwner() { cancelAll(); }

    void start(TaskHandle::Body body)
    {
        std::erase_if(m_tasks, [](const TaskHandle &task) { return task.isFinished(); });
        m_tasks.push_back(TaskHandle::start(std::move(body)));
    }

    void cancelAll()
    {
        for (const TaskHandle &task : std::exchange(m_tasks, {}))
            task.cancel();
    }

private:
    std::vector<TaskHandle> m_tasks;
};

} // namespace kavlo
