#pragma once
//! The live scaffold's notifications: none, and a change stream that stays silent.

#include "KavloCore/Services/NotificationRepository.h"

namespace kavlo {

class ScaffoldNotificationRepository final : public NotificationRepository {
public:
    ScaffoldNotificationRepository() = default;

    //! Empty.
    QCoro::Task<QList<NotificationItem>> notifications(QUuid workspaceID, std::stop_token stopToken = {}) override;
    //! Does nothing and succeeds.
    QCoro::Task<> markAllRead(QUuid workspaceID) override;
    //! A stream that reports nothing and stays open until its consumer drops it.
    AsyncStream<NotificationEvent> notificationEvents(
        QUuid workspaceID, std::optional<QList<NotificationItem>> known = std::nullopt) override;
};

} // namespace kavlo
