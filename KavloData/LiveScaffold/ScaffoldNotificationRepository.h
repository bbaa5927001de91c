#pragma once
//! The live scaffold's notifications: none, and a change stream that has already ended.

#include "KavloCore/Services/NotificationRepository.h"

namespace kavlo {

class ScaffoldNotificationRepository final : public NotificationRepository {
public:
    ScaffoldNotificationRepository() = default;

    //! Empty.
    QCoro::Task<QList<NotificationItem>> notifications(QUuid workspaceID) override;
    //! Does nothing and succeeds.
    QCoro::Task<> markAllRead(QUuid workspaceID) override;
    //! A stream that has already ended, without error.
    AsyncStream<NotificationEvent> notificationEvents(QUuid workspaceID) override;
};

} // namespace kavlo
