#pragma once
//! The in-app notification list: the service interface every backend implements.

#include "KavloCore/Async/AsyncStream.h"
#include "KavloCore/Domain/NotificationEvent.h"
#include "KavloCore/Domain/NotificationItem.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QUuid>
#include <QtGlobal>

#include <optional>
#include <stop_token>

namespace kavlo {

class NotificationRepository {
public:
    //! The most notifications a list read brings (a backend's list may hold them all): a list of
    //! at least this many, every one unread, may leave more unread beyond it.
    static constexpr qint64 listLimit = 200;

    NotificationRepository() = default;
    virtual ~NotificationRepository() = default;
    Q_DISABLE_COPY_MOVE(NotificationRepository)

    virtual QCoro::Task<QList<NotificationItem>> notifications(QUuid workspaceID, std::stop_token stopToken = {}) = 0;
    //! Every notification of the workspace counts as read.
    virtual QCoro::Task<> markAllRead(QUuid workspaceID) = 0;
    //! The workspace's notification changes in the order the backend emits them. Returns at once
    //! and never fails; the producer stops when the consumer drops the stream. With `known`, the
    //! notifications the consumer shows, the stream also announces every notification that differs
    //! from them once it is in touch (a list read before the stream started misses nothing changed
    //! in between); without, it tells only of the changes it sees from its start.
    virtual AsyncStream<NotificationEvent> notificationEvents(
        QUuid workspaceID, std::optional<QList<NotificationItem>> known = std::nullopt)
        = 0;
};

} // namespace kavlo
