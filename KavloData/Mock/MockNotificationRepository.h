#pragma once
//! The preview in-app notifications, forwarded to the preview store.

#include "KavloCore/Services/NotificationRepository.h"
#include "KavloData/Mock/KavloMockStore.h"

#include <memory>

namespace kavlo {

// Errors are the store's, unchanged (MockAccessError).
class MockNotificationRepository final : public NotificationRepository {
public:
    explicit MockNotificationRepository(std::shared_ptr<KavloMockStore> store);

    QCoro::Task<QList<NotificationItem>> notifications(QUuid workspaceID, std::stop_token stopToken = {}) override;
    QCoro::Task<> markAllRead(QUuid workspaceID) override;
    //! Subscribed to the store before it returns: every event from then on is delivered.
    AsyncStream<NotificationEvent> notificationEvents(
        QUuid workspaceID, std::optional<QList<NotificationItem>> known = std::nullopt) override;

private:
    std::shared_ptr<KavloMockStore> m_store;
};

} // namespace kavlo
