#include "KavloData/Mock/MockNotificationRepository.h"

#include "KavloData/StoreCore/StoreEventRelay.h"

namespace kavlo {

MockNotificationRepository::MockNotificationRepository(std::shared_ptr<KavloMockStore> store)
    : m_store(std::move(store))
{
    Q_ASSERT(m_store);
}

QCoro::Task<QList<NotificationItem>> MockNotificationRepository::notifications(QUuid workspaceID, std::stop_token)
{
    co_return m_store->notifications(workspaceID);
}

QCoro::Task<> MockNotificationRepository::markAllRead(QUuid workspaceID)
{
    m_store->markAllRead(workspaceID);
    co_return;
}

AsyncStream<NotificationEvent> MockNotificationRepository::notificationEvents(QUuid workspaceID)
{
    return detail::relayStoreEvents(m_store, m_store->notificationEvents(workspaceID));
}

} // namespace kavlo
