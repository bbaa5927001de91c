/*
 * Decides what a push payload leads to: a route is stored and navigated to, otherwise a link is
 * opened, otherwise the failure is captured. A stored route outlives the call, so applying it can
 * be tried again once the model is ready. The pending and applying routes are compared by value
 * when a navigation ends, which tells whether its outcome still matters.
 */
#include "KavloFeatures/Notifications/Model/PushNotificationRouting.h"

#include "KavloCore/Foundation/Uuid.h"
#include "KavloFeatures/Account/Model/AuthenticationLinks.h"
#include "KavloFeatures/Chat/Model/ChatEngineErrors.h"
#include "KavloFeatures/Notifications/Model/NotificationPayload.h"

namespace kavlo {

PushNotificationRouting::PushNotificationRouting(Host host)
    : m_host(std::move(host))
{
}

void PushNotificationRouting::handleIncomingRemoteNotificationPayload(const QVariantMap &payload)
{
    const QVariantMap normalized = NotificationPayload::normalizedNotificationPayload(payload);
    if (const std::optional<PendingNotificationRoute> route
        = NotificationPayload::resolvedNotificationRoute(normalized)) {
        // Stored before the call below, which reads it from the member; an earlier route still
        // waiting is overwritten.
        m_pendingNotificationRoute = route;
        applyPendingNotificationRouteIfPossible();
        m_host.track(QStringLiteral("notification_route_resolved"),
            { { QStringLiteral("workspace_id"), lowercaseUUIDString(route->workspaceID) },
                { QStringLiteral("destination"), NotificationPayload::destinationName(route->destination) } });
        return;
    }
    if (const std::optional<QUrl> link = NotificationPayload::deepLink(normalized)) {
        m_host.handleIncomingURL(*link);
        m_host.track(QStringLiteral("notification_route_deep_link_fallback"),
            { { QStringLiteral("host"), AuthenticationLinks::telemetryHost(*link) } });
        return;
    }
    // Only the payload's keys are reported, not its values.
    m_host.capture(NotificationRouteParseError(), QStringLiteral("notification_route_parse_failed"),
        { { QStringLiteral("payload_keys"), NotificationPayload::payloadKeys(normalized) } });
}

void PushNotificationRouting::applyPendingNotificationRouteIfPossible()
{
    if (!m_pendingNotificationRoute || !m_host.isReady())
        return;
    if (m_applyingPendingNotificationRoute == m_pendingNotificationRoute)
        return;
    const PendingNotificationRoute route = *m_pendingNotificationRoute;
    // Set before the task starts, so that a second call for the same route returns at the check
    // above.
    m_applyingPendingNotificationRoute = route;
    const std::weak_ptr<bool> alive = m_alive;
    PushNotificationRouting *self = this;
    m_tasks.start([alive, self, route](std::stop_token) -> QCoro::Task<void> {
        if (alive.expired())
            co_return;
        const bool opened = co_await self->m_host.navigate(route.destination, route.workspaceID);
        if (alive.expired())
            co_return;
        // A newer route may have taken over during the wait. If A is navigating and B arrives,
        // both members hold B, so the end of A clears neither.
        if (self->m_applyingPendingNotificationRoute == route)
            self->m_applyingPendingNotificationRoute.reset();
        if (opened && self->m_pendingNotificationRoute == route)
            self->m_pendingNotificationRoute.reset();
    });
}

void PushNotificationRouting::clearRoutes()
{
    m_applyingPendingNotificationRoute.reset();
    m_pendingNotificationRoute.reset();
}

} // namespace kavlo
