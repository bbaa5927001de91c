#include "KavloData/LiveScaffold/ScaffoldNotificationRepository.h"

namespace kavlo {

QCoro::Task<QList<NotificationItem>> ScaffoldNotificationRepository::notifications(QUuid)
{
    co_return QList<NotificationItem>();
}

QCoro::Task<> ScaffoldNotificationRepository::markAllRead(QUuid)
{
    co_return;
}

AsyncStream<NotificationEvent> ScaffoldNotificationRepository::notificationEvents(QUuid)
{
    auto [stream, continuation] = AsyncStream<NotificationEvent>::makeStream();
    continuation.finish();
    return std::move(stream);
}

} // namespace kavlo
