#pragma once
//! Push payloads turned into routes, kept until the model is ready, then opened one at a time.

#include "KavloCore/Async/TaskScope.h"
#include "KavloCore/Domain/SearchResultDestination.h"
#include "KavloData/Telemetry/KavloTelemetry.h"
#include "KavloFeatures/Notifications/Model/PendingNotificationRoute.h"

#include <QCoro/QCoroTask>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace kavlo {

// A route waits in `pendingNotificationRoute` until a navigation to it succeeds or a later payload
// replaces it; a failed navigation (its workspace could not be loaded) leaves it pending for the
// next time the model becomes ready. `applyingPendingNotificationRoute` keeps a second request for
// the same route from starting another navigation; a different route starts its own at once.
class PushNotificationRouting final {
public:
    struct Host {
        std::function<bool()> isReady; //!< the phase is ready
        //! Opens the destination in the workspace (loading it first when needed); true on success.
        std::function<QCoro::Task<bool>(SearchResultDestination, QUuid)> navigate;
        std::function<void(const QUrl &)> handleIncomingURL;
        std::function<void(const QString &, const KavloTelemetryProperties &)> track;
        std::function<void(const std::exception &, const QString &, const KavloTelemetryProperties &)> capture;
    };

    explicit PushNotificationRouting(Host host);

    [[nodiscard]] const std::optional<PendingNotificationRoute> &pendingNotificationRoute() const noexcept
    {
        return m_pendingNotificationRoute;
    }
    [[nodiscard]] const std::optional<PendingNotificationRoute> &applyingPendingNotificationRoute() const noexcept
    {
        return m_applyingPendingNotificationRoute;
    }

    //! A route from the payload is kept and tried; else its link is opened; else the parse failure
    //! is reported to telemetry only.
    void handleIncomingRemoteNotificationPayload(const QVariantMap &payload);
    //! Starts the navigation to the pending route when the model is ready and it is not under way.
    void applyPendingNotificationRouteIfPossible();
    //! Forgets both routes (the signed-in identity is gone).
    void clearRoutes();

private:
    Host m_host;
    std::optional<PendingNotificationRoute> m_pendingNotificationRoute;
    std::optional<PendingNotificationRoute> m_applyingPendingNotificationRoute;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    TaskScope m_tasks;
};

} // namespace kavlo
