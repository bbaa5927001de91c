/*
 * Follows a push payload from its arrival to a navigation, an opened link or a reported failure.
 * The host callbacks record what the routing asks for, and each navigation stays suspended until
 * the test answers its gate with true or false. A resolved route is kept as pending until the app
 * is ready and a navigation to it succeeds; a second marker holds the route being applied.
 * Navigations start on a later event turn, so the tests run pending turns before counting them.
 */
#include "KavloFeatures/Notifications/Model/PushNotificationRouting.h"

#include "KavloCore/Foundation/Uuid.h"
#include "tests/KavloFeatures/Support/EventTurns.h"
#include "tests/KavloFeatures/Support/Gate.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace PushNotificationRoutingSuite {

using namespace kavlo;

namespace {

// Workspace and kind sit one level down, under the kavlo key, not at the top of the payload.
QVariantMap payloadFor(const QUuid &workspaceID, const QString &kind)
{
    return { { QStringLiteral("kavlo"),
        QVariantMap { { QStringLiteral("workspace_id"), lowercaseUUIDString(workspaceID) },
            { QStringLiteral("kind"), kind } } } };
}

} // namespace

class PushNotificationRoutingTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        ready = false;
        navigations.clear();
        urls.clear();
        events.clear();
        captures.clear();
        routing = std::make_unique<PushNotificationRouting>(PushNotificationRouting::Host {
            [this] { return ready; },
            [this](SearchResultDestination destination, QUuid workspaceID) -> QCoro::Task<bool> {
                // Recorded before the wait, so a test sees the navigation as soon as it starts and
                // can answer several in an order of its choice.
                auto gate = std::make_shared<test::Gate<bool>>();
                navigations.append({ PendingNotificationRoute { workspaceID, destination }, gate });
                co_return co_await gate->wait();
            },
            [this](const QUrl &url) { urls.append(url); },
            [this](const QString &event, const KavloTelemetryProperties &) { events.append(event); },
            [this](const std::exception &error, const QString &context, const KavloTelemetryProperties &properties) {
                // Joins context, payload keys and error text with spaces, so one string comparison
                // checks all three.
                captures.append(context + u' ' + properties.value(QStringLiteral("payload_keys")) + u' '
                    + QString::fromUtf8(error.what()));
            },
        });
    }

    void cleanup() { routing.reset(); }

    void aRouteWaitsUntilReadyAndStaysWhenItsNavigationFails()
    {
        routing->handleIncomingRemoteNotificationPayload(payloadFor(workspace, QStringLiteral("settings")));
        test::runPendingTurns();
        QVERIFY(navigations.isEmpty());
        // The route is resolved and logged on arrival, although its navigation has to wait for
        // readiness.
        QCOMPARE(events, QStringList { QStringLiteral("notification_route_resolved") });

        ready = true;
        routing->applyPendingNotificationRouteIfPossible();
        test::runPendingTurns();
        QCOMPARE(navigations.size(), 1);
        QCOMPARE(navigations[0].route.destination, SearchResultDestination::settings());
        navigations[0].answer->open(false); // the workspace could not be loaded
        // After a failure the route stays pending but is no longer marked as being applied. Both
        // matter: the first keeps something to retry, the second lets the retry start.
        QVERIFY(routing->pendingNotificationRoute().has_value());
        QCOMPARE(routing->applyingPendingNotificationRoute(), std::nullopt);

        routing->applyPendingNotificationRouteIfPossible(); // the next ready install tries again
        test::runPendingTurns();
        QCOMPARE(navigations.size(), 2);
        navigations[1].answer->open(true);
        QCOMPARE(routing->pendingNotificationRoute(), std::nullopt);
    }

    void theSameRouteNavigatesOnceAndANewOneAtOnce()
    {
        ready = true;
        routing->handleIncomingRemoteNotificationPayload(payloadFor(workspace, QStringLiteral("dashboard")));
        // The same workspace and destination arrive again before the first navigation has ended,
        // so no second one is started.
        routing->handleIncomingRemoteNotificationPayload(payloadFor(workspace, QStringLiteral("dashboard")));
        test::runPendingTurns();
        QCOMPARE(navigations.size(), 1);

        // A different route does not wait for the unanswered one: both navigations are in flight
        // from here on.
        routing->handleIncomingRemoteNotificationPayload(payloadFor(workspace, QStringLiteral("settings")));
        test::runPendingTurns();
        QCOMPARE(navigations.size(), 2);
        navigations[0].answer->open(true); // the older navigation ends: the newer route stays pending
        QCOMPARE(routing->pendingNotificationRoute()->destination, SearchResultDestination::settings());
        QCOMPARE(routing->applyingPendingNotificationRoute()->destination, SearchResultDestination::settings());
        // The answer for the newest route clears both markers; the older answer above could clear
        // neither.
        navigations[1].answer->open(true);
        QCOMPARE(routing->pendingNotificationRoute(), std::nullopt);
        QCOMPARE(routing->applyingPendingNotificationRoute(), std::nullopt);
    }

    void withoutARouteTheLinkOpensOrTheFailureIsReported()
    {
        // The payload has no route, only a link. Its key is found despite the capitals.
        routing->handleIncomingRemoteNotificationPayload(
            { { QStringLiteral("Deep_Link"), QStringLiteral("https://app.kavlo.app/join?token=x") } });
        QCOMPARE(urls, QList<QUrl> { QUrl(QStringLiteral("https://app.kavlo.app/join?token=x")) });
        QCOMPARE(events, QStringList { QStringLiteral("notification_route_deep_link_fallback") });

        routing->handleIncomingRemoteNotificationPayload(
            { { QStringLiteral("APS"), QVariantMap() }, { QStringLiteral("id"), 7 } });
        // With neither route nor link the failure is reported with the payload's key names,
        // lower-cased and joined by a comma, and not with their values.
        QCOMPARE(captures,
            QStringList { QStringLiteral(
                "notification_route_parse_failed aps,id Notification payload did not include a routable workspace "
                "destination.") });
        QCOMPARE(routing->pendingNotificationRoute(), std::nullopt);
    }

    void clearingForgetsTheRoutes()
    {
        // The app is not ready yet, so the route is pending when it is cleared. Becoming ready
        // afterwards finds nothing to apply.
        routing->handleIncomingRemoteNotificationPayload(payloadFor(workspace, QStringLiteral("dashboard")));
        routing->clearRoutes();
        ready = true;
        routing->applyPendingNotificationRouteIfPossible();
        test::runPendingTurns();
        QVERIFY(navigations.isEmpty());
    }

private:
    struct Navigation {
        PendingNotificationRoute route;
        std::shared_ptr<test::Gate<bool>> answer;
    };

    const QUuid workspace = QUuid::createUuid();
    bool ready = false;
    QList<Navigation> navigations;
    QList<QUrl> urls;
    QStringList events;
    QStringList captures;
    std::unique_ptr<PushNotificationRouting> routing;
};

KAVLO_TEST(PushNotificationRoutingTest)

} // namespace PushNotificationRoutingSuite
#include "PushNotificationRoutingTest.moc"
