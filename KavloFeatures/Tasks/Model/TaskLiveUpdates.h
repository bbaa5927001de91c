#pragma once
//! The open workspace's task change stream: each task event goes to the model as it comes; a lost
//! stream pauses the tasks screen's banner, shows a toast and is opened again after a wait.

#include "KavloCore/Domain/TaskEvent.h"
#include "KavloFeatures/Shared/LiveUpdatesSubscription.h"

#include <chrono>
#include <functional>
#include <memory>

namespace kavlo {

using TaskLiveUpdates = LiveUpdatesSubscription<TaskEvent>;

//! `source` opens the stream from the current container, `deliver` applies an event to the model,
//! `onPauseDetailChanged` tells it of the banner's text.
[[nodiscard]] std::unique_ptr<TaskLiveUpdates> makeTaskLiveUpdates(LiveUpdatesHost &host, Clock &clock,
    std::chrono::microseconds resubscribeDelay, std::function<AsyncStream<TaskEvent>(const QUuid &)> source,
    std::function<void(TaskEvent)> deliver, std::function<void()> onPauseDetailChanged);

} // namespace kavlo
