#include "KavloFeatures/Tasks/Model/TaskLiveUpdates.h"

namespace kavlo {

std::unique_ptr<TaskLiveUpdates> makeTaskLiveUpdates(LiveUpdatesHost &host, Clock &clock,
    std::chrono::microseconds resubscribeDelay, std::function<AsyncStream<TaskEvent>(const QUuid &)> source,
    std::function<void(TaskEvent)> deliver, std::function<void()> onPauseDetailChanged)
{
    // Each event is applied as it comes: no queue to drop on a new subscription or to flush at
    // the stream's end.
    return std::make_unique<TaskLiveUpdates>(LiveUpdatesStream::tasks, host, clock, resubscribeDelay,
        QStringLiteral("Task live updates paused"), QStringLiteral("checklist"),
        TaskLiveUpdates::Hooks { std::move(source), std::move(deliver), {}, {}, std::move(onPauseDetailChanged), {} });
}

} // namespace kavlo
