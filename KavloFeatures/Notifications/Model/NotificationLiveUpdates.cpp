#include "KavloFeatures/Notifications/Model/NotificationLiveUpdates.h"

namespace kavlo {

std::unique_ptr<NotificationLiveUpdates> makeNotificationLiveUpdates(LiveUpdatesHost &host, Clock &clock,
    std::chrono::microseconds resubscribeDelay, std::function<AsyncStream<NotificationEvent>(const QUuid &)> source,
    std::function<void(NotificationEvent)> deliver, std::function<void()> onPauseDetailChanged,
    std::function<bool()> supportsNotifications)
{
    // Each event is applied as it comes: no queue to drop on a new subscription or to flush at
    // the stream's end.
    return std::make_unique<NotificationLiveUpdates>(LiveUpdatesStream::notifications, host, clock, resubscribeDelay,
        QStringLiteral("Notification live updates paused"), QStringLiteral("bell"),
        NotificationLiveUpdates::Hooks { std::move(source), std::move(deliver), {}, {}, std::move(onPauseDetailChanged),
            std::move(supportsNotifications) });
}

} // namespace kavlo
