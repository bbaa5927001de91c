#pragma once
//! The open workspace's notification change stream: each notification event goes to the model as
//! it comes; a lost stream pauses the notifications popover's banner, shows a toast and is opened
//! again after a wait.

#include "KavloCore/Domain/NotificationEvent.h"
#include "KavloFeatures/Shared/LiveUpdatesSubscription.h"

#include <chrono>
#include <functional>
#include <memory>

namespace kavlo {

using NotificationLiveUpdates = LiveUpdatesSubscription<NotificationEvent>;

//! `source` opens the stream from the current container, `deliver` applies an event to the model,
//! `onPauseDetailChanged` tells it of the banner's text, and `supportsNotifications` says whether
//! the backend keeps notifications at all: without, neither a start nor a retry opens anything.
[[nodiscard]] std::unique_ptr<NotificationLiveUpdates> makeNotificationLiveUpdates(LiveUpdatesHost &host, Clock &clock,
    std::chrono::microseconds resubscribeDelay, std::function<AsyncStream<NotificationEvent>(const QUuid &)> source,
    std::function<void(NotificationEvent)> deliver, std::function<void()> onPauseDetailChanged,
    std::function<bool()> supportsNotifications);

} // namespace kavlo
