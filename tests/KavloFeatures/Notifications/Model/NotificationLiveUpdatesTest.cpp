/*
 * Checks how the live stream of notification events is opened, fed, interrupted and reopened. The
 * fixture wires the updates object to a fake host, whose repository supplies the streams and whose
 * lists collect the events, toasts and telemetry. A test starts the stream, then yields to it or
 * finishes it by hand, and calls `settle` before looking, so that pending asynchronous work has
 * run.
 */
#include "KavloFeatures/Notifications/Model/NotificationLiveUpdates.h"

#include "tests/KavloFeatures/Chat/Model/ChatTestSupport.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace NotificationLiveUpdatesSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;
using namespace std::chrono_literals;

// The notification stream on the chat tests' fake host: its notification repository's streams,
// its toasts, telemetry and `notificationsSupported`; delivered events are kept in
// `host.notificationEvents`.
struct NotificationStreamFixture {
    // The order of these members matters: `updates` is built from the clock and the host and calls
    // back into the host, so it must be created last and destroyed first.
    ManualClock clock { epoch + 1000s };
    FakeChatHost host;
    QUuid workspace = *host.workspaceID;
    std::unique_ptr<NotificationLiveUpdates> updates = makeNotificationLiveUpdates(
        host, clock, 2s,
        [this](const QUuid &workspaceID) { return host.notificationRepository_.notificationEvents(workspaceID); },
        [this](NotificationEvent event) { host.notificationEvents.append(std::move(event)); }, [] {},
        [this] { return host.notificationsSupported; });
};

class NotificationLiveUpdatesTest final : public QObject {
    Q_OBJECT

private slots:
    void aBackendWithoutNotificationsHasNoStream()
    {
        NotificationStreamFixture f;
        // Can be set after the fixture is built, because the updates object asks through a
        // callback instead of keeping a copy.
        f.host.notificationsSupported = false;
        f.updates->start(f.workspace);
        // A retry must respect the missing support as well, not only the first start.
        f.updates->retryOpenWorkspace();
        settle();
        QVERIFY(f.host.notificationRepository_.eventStreams.isEmpty());
        QVERIFY(f.host.tracked.isEmpty());
    }

    void notificationEventsGoStraightToTheModel()
    {
        NotificationStreamFixture f;
        f.updates->start(f.workspace);
        settle();
        QCOMPARE(f.host.notificationRepository_.eventStreams.size(), 1);
        // The id is random and matches no known notification: the event must be handed on as it
        // is.
        f.host.notificationRepository_.eventStreams.last().yield(
            NotificationEvent::notificationRemoved(QUuid::createUuid()));
        settle();
        QCOMPARE(f.host.notificationEvents.size(), 1);
        // Ending the stream with an error has three visible effects: the message is kept as the
        // pause detail, a toast shows it with "Reconnecting..." added, and the failure is captured
        // for telemetry.
        f.host.notificationRepository_.eventStreams.last().finish(backendError(QStringLiteral("Socket closed.")));
        settle();
        QCOMPARE(f.updates->pauseDetail(), std::optional<QString>(QStringLiteral("Socket closed.")));
        QCOMPARE(f.host.toasts.last(),
            (ToastState::after(QStringLiteral("Notification live updates paused"),
                QStringLiteral("Socket closed. Reconnecting..."), QStringLiteral("bell"), std::chrono::seconds(6))));
        QCOMPARE(f.host.captured.last().context, QStringLiteral("realtime_notifications_stream_disconnected"));

        // The popover's Retry opens the stream at once.
        f.updates->retryOpenWorkspace();
        settle();
        // The clock has not been moved, so this second stream comes from the retry and not from a
        // waiting period running out. Reopening also clears the pause detail.
        QCOMPARE(f.host.notificationRepository_.eventStreams.size(), 2);
        QVERIFY(!f.updates->pauseDetail());
    }
};

KAVLO_TEST(NotificationLiveUpdatesTest)

} // namespace NotificationLiveUpdatesSuite
#include "NotificationLiveUpdatesTest.moc"
