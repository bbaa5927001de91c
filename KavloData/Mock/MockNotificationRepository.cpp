#include "KavloData/Mock/MockNotificationRepository.h"

#include "KavloData/StoreCore/StoreEventRelay.h"
#include "KavloData/StoreCore/StoreStreamBaselines.h"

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

AsyncStream<NotificationEvent> MockNotificationRepository::notificationEvents(
    QUuid workspaceID, std::optional<QList<NotificationItem>> known)
{
    // Opened first, then compared, in one call: no change falls between the two.
    AsyncStream<NotificationEvent> source = m_store->notificationEvents(workspaceID);
    QList<NotificationEvent> first;
    if (known) {
        try {
            first = detail::notificationChangesSince(*known, m_store->notifications(workspaceID));
        } catch (...) {
            // A workspace the store refuses: its stream fails by itself.
            first.clear();
        }
    }
    return detail::relayStoreEvents(m_store, std::move(source), std::move(first));
}

} // namespace kavlo
