/*
 * Checks how the task event stream delivers events, reports an interruption and starts again. Each
 * test drives TaskLiveUpdates through start, reset or retryOpenWorkspace, and plays the server by
 * yielding to or finishing the newest stream of the fake host's task repository. The updates
 * object reports back through callbacks into the host and a pause counter. Delivery and
 * resubscription are asynchronous, so settle() has to run before each check that depends on them,
 * and the resubscription delay passes only when the manual clock is advanced.
 */
#include "KavloFeatures/Tasks/Model/TaskLiveUpdates.h"

#include "tests/KavloFeatures/Chat/Model/ChatTestSupport.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace TaskLiveUpdatesSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;
using namespace std::chrono_literals;

// The task stream on the chat tests' fake host: its task repository's streams, its toasts and
// telemetry; delivered events are kept in `host.taskEvents`.
struct TaskStreamFixture {
    // Virtual time: the two-second delay given to the updates object below runs out only through
    // clock.advance.
    ManualClock clock { epoch + 1000s };
    FakeChatHost host;
    // Dereferenced unchecked, so the host must come with a workspace already chosen.
    QUuid workspace = *host.workspaceID;
    int pauseChanges = 0;
    // Declared last because its callbacks use the host and the counter: it is built after them and
    // destroyed before them.
    std::unique_ptr<TaskLiveUpdates> updates = makeTaskLiveUpdates(
        host, clock, 2s, [this](const QUuid &workspaceID) { return host.tasks.taskEvents(workspaceID); },
        [this](TaskEvent event) { host.taskEvents.append(std::move(event)); }, [this] { ++pauseChanges; });
};

class TaskLiveUpdatesTest final : public QObject {
    Q_OBJECT

private slots:
    void taskEventsGoStraightToTheModel()
    {
        TaskStreamFixture f;
        f.updates->start(f.workspace);
        settle();
        QCOMPARE(f.host.tasks.eventStreams.size(), 1);
        f.host.tasks.eventStreams.last().yield(TaskEvent::taskRemoved(QUuid::createUuid()));
        settle();
        QCOMPARE(f.host.taskEvents.size(), 1);
        f.host.tasks.eventStreams.last().finish(backendError(QString()));
        settle();
        QCOMPARE(f.updates->pauseDetail(), std::optional<QString>(QStringLiteral("Connection interrupted.")));
        // One interruption means one change notice; the reset further down, which clears the
        // pause, adds the second.
        QCOMPARE(f.pauseChanges, 1);
        QCOMPARE(f.host.toasts.size(), 1);
        QCOMPARE(f.host.toasts.last().title, QStringLiteral("Task live updates paused"));
        QCOMPARE(f.host.toasts.last().symbol, QStringLiteral("checklist"));
        QCOMPARE(f.host.captured.last().context, QStringLiteral("realtime_tasks_stream_disconnected"));
        QCOMPARE(f.host.tracked.first().properties.value(QStringLiteral("stream")), QStringLiteral("tasks"));

        // A new workspace (the model resets the stream when it installs one) starts without the
        // pause, so the next consumer reports no resubscription.
        f.updates->reset();
        QVERIFY(!f.updates->pauseDetail());
        QCOMPARE(f.pauseChanges, 2);
        // Clears what the interruption tracked, so the emptiness check speaks for the second start
        // alone.
        f.host.tracked.clear();
        f.updates->start(f.workspace);
        settle();
        QVERIFY(f.host.tracked.isEmpty());
        QCOMPARE(f.host.tasks.eventStreams.size(), 2);
    }

    void resettingStopsTheStreamAndItsResubscription()
    {
        TaskStreamFixture f;
        f.updates->start(f.workspace);
        settle();
        f.updates->reset();
        settle();
        QVERIFY(f.host.tasks.eventStreams.last().isTerminated());

        f.updates->start(f.workspace);
        settle();
        f.host.tasks.eventStreams.last().finish(backendError(QStringLiteral("Socket closed.")));
        settle();
        f.updates->reset();
        // The full delay passes after the reset. The count stays at two, one stream for each
        // start, which shows that the waiting resubscription was cancelled.
        f.clock.advance(2s);
        settle();
        QCOMPARE(f.host.tasks.eventStreams.size(), 2);
    }

    // The tasks screen's Retry: at once for the open workspace, nothing while the model is not ready.
    void aRetryStartsTheOpenWorkspacesStream()
    {
        TaskStreamFixture f;
        f.host.phase = KavloAppPhase::bootstrapping;
        f.updates->retryOpenWorkspace();
        settle();
        QVERIFY(f.host.tasks.eventStreams.isEmpty());

        f.host.phase = KavloAppPhase::ready;
        f.updates->retryOpenWorkspace();
        settle();
        QCOMPARE(f.host.tasks.eventStreams.size(), 1);
        // Exactly one event for two calls: the retry refused during bootstrapping was not tracked
        // either.
        QCOMPARE(f.host.trackedEvents(), QStringList { QStringLiteral("realtime_stream_manual_retry") });
    }
};

KAVLO_TEST(TaskLiveUpdatesTest)

} // namespace TaskLiveUpdatesSuite
#include "TaskLiveUpdatesTest.moc"
