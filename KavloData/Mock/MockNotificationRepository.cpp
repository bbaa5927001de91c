/*
 * Answers from the shared preview store: reading and marking as read are coroutines, while the
 * event stream is opened by an ordinary call.
 */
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
    // The stream is opened before the lambda can run, so no change falls between comparison and
    // subscription. Without known there are no catch-up events; an empty list still counts as
    // known.
    return detail::relayStoreEventsFrom(m_store, m_store->notificationEvents(workspaceID), [&] {
        return known ? detail::notificationChangesSince(*known, m_store->notifications(workspaceID))
                     : QList<NotificationEvent>();
    });
}

} // namespace kavlo
