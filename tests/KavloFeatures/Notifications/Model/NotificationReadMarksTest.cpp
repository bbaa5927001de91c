/*
 * Checks how notifications are marked read on the backend, both all at once and for a single
 * destination. The fake host holds each call until the test opens or fails it, so the test decides
 * what happens while a call is still waiting. Marking all is followed by fetching the list again,
 * while marking one destination sends a request through the live marker. `settle` between the
 * steps lets the coroutines reach their next wait.
 */
#include "KavloFeatures/Notifications/Model/NotificationReadMarks.h"

#include "tests/KavloFeatures/Chat/Model/ChatTestSupport.h"
#include "tests/support/CoroutineRun.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace NotificationReadMarksSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;

// The read marks are the chat tests' fake host's own (`host.readMarks`), over its notification
// repository, live controls (`marker`, with `liveNotifications`), toasts and replaced lists.
class NotificationReadMarksTest final : public QObject {
    Q_OBJECT

private slots:
    void markAllReadReplacesTheList()
    {
        FakeChatHost host;
        host.readMarks.markAllRead();
        settle();
        // The mark has to succeed before the list is requested, so the two calls are opened one
        // after the other.
        host.notificationRepository_.markAll.open({});
        settle();
        host.notificationRepository_.lists.open({});
        settle();
        QCOMPARE(host.replacedNotifications.size(), 1);

        // The re-fetch answers after a switch: the list is left alone and no toast is shown.
        host.readMarks.markAllRead();
        settle();
        host.notificationRepository_.markAll.open({});
        settle();
        // The workspace changes while the list request is still waiting, so its failure belongs to
        // a workspace that is no longer open and must not reach the user.
        host.workspaceID = QUuid::createUuid();
        host.notificationRepository_.lists.fail(backendError(QStringLiteral("Offline.")));
        settle();
        QCOMPARE(host.replacedNotifications.size(), 1);
        QVERIFY(host.toasts.isEmpty());

        host.notificationsSupported = false;
        host.readMarks.markAllRead();
        settle();
        // Nothing is waiting, so without notification support the call was never made.
        QCOMPARE(host.notificationRepository_.markAll.waiting(), 0);
        QVERIFY(host.unservedWrites().isEmpty());
    }

    void aDestinationIsMarkedOnceAtATime_data()
    {
        QTest::addColumn<bool>("showToast");
        QTest::newRow("opened by the user") << true;
        QTest::newRow("from an arriving message") << false;
    }
    void aDestinationIsMarkedOnceAtATime()
    {
        QFETCH(bool, showToast);
        FakeChatHost host;
        // Requests go to the marker only with this switched on.
        host.liveNotifications = true;
        const QUuid workspace = *host.workspaceID;
        const SearchResultDestination conversation = SearchResultDestination::conversation(QUuid::createUuid());
        const SearchResultDestination task = SearchResultDestination::task(QUuid::createUuid());
        // Three calls overlap before any has been answered: two for the same conversation and one
        // for a task.
        const auto first = observe(host.readMarks.syncReadState(conversation, workspace, showToast));
        const auto again = observe(host.readMarks.syncReadState(conversation, workspace, showToast));
        const auto other = observe(host.readMarks.syncReadState(task, workspace, showToast));
        settle();
        // The repeated conversation sends nothing, but the task is not held back by it: the guard
        // works per destination.
        QCOMPARE(host.marker.requests, (QList<SearchResultDestination> { conversation, task }));
        QVERIFY(again->finished); // the same destination while its mark runs: nothing to do
        QVERIFY(!first->finished);

        // The conversation's mark is the one that fails; the task's is still waiting and is
        // answered further down.
        host.marker.marks.fail(backendError(QStringLiteral("Offline.")));
        settle();
        QVERIFY(first->finished);
        QVERIFY(!first->error); // a failed mark is shown, not thrown
        // A failure is shown only when the user opened the destination; a mark caused by an
        // arriving message fails quietly.
        QCOMPARE(host.toasts.size(), showToast ? 1 : 0);
        if (showToast) {
            QCOMPARE(host.toasts.last(),
                (ToastState::after(QStringLiteral("Notification update failed"), QStringLiteral("Offline."),
                    QStringLiteral("bell"), std::chrono::seconds(8))));
        }
        // Once its mark has ended, the destination may be marked again.
        const auto later = observe(host.readMarks.syncReadState(conversation, workspace, showToast));
        settle();
        // Conversation, task, then the conversation again: the failed mark must not leave its
        // destination blocked.
        QCOMPARE(host.marker.requests.size(), 3);
        // Two marks are waiting, the task's and the later conversation's, so two answers are
        // needed.
        host.marker.marks.open({});
        host.marker.marks.open({});
        settle();
        QVERIFY(other->finished);
        QVERIFY(later->finished);
        QCOMPARE(host.toasts.size(), showToast ? 1 : 0);
    }

    void onlyTheLiveBackendIsTold()
    {
        FakeChatHost host;
        const SearchResultDestination destination = SearchResultDestination::dashboard();
        // Each call lacks one condition: here live notifications haven't been switched on, below
        // they are on but the backend doesn't support notifications.
        run(host.readMarks.syncReadState(destination, *host.workspaceID, true));
        host.liveNotifications = true;
        host.notificationsSupported = false;
        run(host.readMarks.syncReadState(destination, *host.workspaceID, true));
        // Checked once after both calls, so a request from either would fail the test.
        QVERIFY(host.marker.requests.isEmpty());
    }
};

KAVLO_TEST(NotificationReadMarksTest)

} // namespace NotificationReadMarksSuite
#include "NotificationReadMarksTest.moc"
