#include "KavloData/LiveScaffold/ScaffoldNotificationRepository.h"

#include "KavloData/LiveScaffold/ScaffoldQuietStream.h"

namespace kavlo {

QCoro::Task<QList<NotificationItem>> ScaffoldNotificationRepository::notifications(QUuid, std::stop_token)
{
    co_return QList<NotificationItem>();
}

QCoro::Task<> ScaffoldNotificationRepository::markAllRead(QUuid)
{
    co_return;
}

AsyncStream<NotificationEvent> ScaffoldNotificationRepository::notificationEvents(
    QUuid, std::optional<QList<NotificationItem>>)
{
    return detail::scaffoldQuietStream<NotificationEvent>();
}

} // namespace kavlo
