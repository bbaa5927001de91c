#pragma once
//! An owner of started tasks that cancels every one still running when it goes away.

#include "KavloCore/Async/TaskHandle.h"

#include <QList>

namespace kavlo {

// The model's parts start coroutines that touch their members; each part keeps one scope as its
// last member, so its tasks are cancelled (and their waits unwound) before the members they use
// are destroyed. Cancelling a task ends its clock sleeps and stream reads at once.
class ModelTaskScope final {
public:
    ModelTaskScope() = default;
    ModelTaskScope(const ModelTaskScope &) = delete;
    ModelTaskScope &operator=(const ModelTaskScope &) = delete;
    ~ModelTaskScope() { cancelAll(); }

    //! Starts `body` (see TaskHandle::start) and keeps its handle until it finishes.
    TaskHandle start(TaskHandle::Body body)
    {
        m_handles.removeIf([](const TaskHandle &handle) { return handle.isFinished(); });
        TaskHandle handle = TaskHandle::start(std::move(body));
        m_handles.append(handle);
        return handle;
    }

    void cancelAll()
    {
        const QList<TaskHandle> handles = std::exchange(m_handles, {});
        for (const TaskHandle &handle : handles)
            handle.cancel();
    }

private:
    QList<TaskHandle> m_handles;
};

} // namespace kavlo
