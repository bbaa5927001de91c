#pragma once
//! Marks the notifications of one destination read on the server: offered only by the live
//! backend's notification repository.

#include "KavloCore/Domain/SearchResultDestination.h"

#include <QCoro/QCoroTask>
#include <QUuid>
#include <QtGlobal>

namespace kavlo {

class NotificationDestinationReadMarker {
public:
    NotificationDestinationReadMarker() = default;
    virtual ~NotificationDestinationReadMarker() = default;
    Q_DISABLE_COPY_MOVE(NotificationDestinationReadMarker)

    //! Every notification of the workspace that leads to `destination` counts as read.
    virtual QCoro::Task<> markRead(QUuid workspaceID, SearchResultDestination destination) = 0;
};

} // namespace kavlo
