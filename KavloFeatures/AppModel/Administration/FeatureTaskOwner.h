#pragma once
//! Keeps the handles of the tasks a part starts and cancels those still running when it goes.

#include "KavloCore/Async/TaskHandle.h"

#include <QList>

namespace kavlo {

// The parts' jobs are not cancelled by their logic (a late answer is dropped by the part's own
// checks), but they must never outlive the part: it keeps this owner as its last member, so its
// destructor cancels them before the members they use go away.
class FeatureTaskOwner final {
public:
    FeatureTaskOwner() = default;
    FeatureTaskOwner(const FeatureTaskOwner &) = delete;
    FeatureTaskOwner &operator=(const FeatureTaskOwner &) = delete;
    ~FeatureTaskOwner() { cancelAll(); }

    //! Starts `body` on the next event-loop turn and keeps its handle until it finishes.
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
