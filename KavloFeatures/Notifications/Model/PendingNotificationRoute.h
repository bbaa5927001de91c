#pragma once
//! Where a received push notification leads, kept until the model can follow it.

#include "KavloCore/Domain/SearchResultDestination.h"

#include <QHashFunctions>
#include <QMetaType>
#include <QUuid>

namespace kavlo {

//! Where a received push notification leads, kept until it can be applied.
struct PendingNotificationRoute {
    QUuid workspaceID;
    SearchResultDestination destination = SearchResultDestination::dashboard();

    friend bool operator==(const PendingNotificationRoute &, const PendingNotificationRoute &) = default;
};

[[nodiscard]] inline size_t qHash(const PendingNotificationRoute &route, size_t seed = 0)
{
    return qHash(route.destination, ::qHash(route.workspaceID, seed));
}

} // namespace kavlo

Q_DECLARE_METATYPE(kavlo::PendingNotificationRoute)
