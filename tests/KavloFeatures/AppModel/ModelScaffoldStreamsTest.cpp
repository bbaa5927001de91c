// The model over the live scaffold's change streams, which have nothing to report: it follows
// them quietly instead of reopening them every few seconds.

#include "KavloData/LiveScaffold/LiveScaffoldWorkspaceStore.h"
#include "KavloData/LiveScaffold/ScaffoldCurrentUserStore.h"
#include "KavloData/LiveScaffold/ScaffoldNotificationRepository.h"
#include "KavloData/LiveScaffold/ScaffoldTaskRepository.h"
#include "KavloData/LiveScaffold/ScaffoldWorkspaceSeed.h"
#include "tests/KavloFeatures/Support/ForwardingTaskRepository.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace ModelScaffoldStreamsSuite {

using namespace kavlo;
using namespace kavlo::test;

namespace {

// The preview's tasks, with the scaffold's change stream.
class ScaffoldStreamTasks final : public ForwardingTaskRepository {
public:
    // The preview goes to the base class, which forwards to it; the scaffold is kept apart for the
    // one call overridden below.
    explicit ScaffoldStreamTasks(std::shared_ptr<TaskRepository> preview, std::shared_ptr<TaskRepository> scaffold)
        : ForwardingTaskRepository(std::move(preview))
        , m_scaffold(std::move(scaffold))
    {
    }

    // Replaces only the stream, so reads and writes still reach the preview's data. The default
    // argument is repeated because C++ takes it from the static type of the call, not from the
    // overridden method.
    AsyncStream<TaskEvent> taskEvents(QUuid workspaceID, std::optional<QList<Task>> knownTasks = std::nullopt) override
    {
        return m_scaffold->taskEvents(workspaceID, std::move(knownTasks));
    }

private:
    // Shared ownership keeps the scaffold repository alive as long as this wrapper.
    std::shared_ptr<TaskRepository> m_scaffold;
};

} // namespace

class ModelScaffoldStreamsTest : public QObject {
    Q_OBJECT

private slots:
    void theScaffoldStreamsAreFollowedWithoutResubscribing()
    {
        ModelHarness harness;
        const auto users = std::make_shared<ScaffoldCurrentUserStore>(ScaffoldWorkspaceSeed::currentUser());
        const auto store = std::make_shared<LiveScaffoldWorkspaceStore>(
            users, ScaffoldWorkspaceSeed::currentUser().id(), harness.clock);
        // The harness's current repository is handed to the wrapper before the member is
        // overwritten, so the preview lives on inside it. This and the next replacement must come
        // before make(), so that the model is built on them.
        harness.tasks
            = std::make_shared<ScaffoldStreamTasks>(harness.tasks, std::make_shared<ScaffoldTaskRepository>(store));
        harness.notifications = std::make_shared<ScaffoldNotificationRepository>();
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);

        // Time moves in steps of one second with the turns run in between, so a retry that sets a
        // new timer after each attempt gets to fire repeatedly. A single jump of 20 seconds could
        // hide that.
        for (int second = 0; second < 20; ++second) {
            harness.clock->advance(std::chrono::seconds(1));
            runPendingTurns();
        }
        // The filter matches part of a name, so any event containing "resubscribe" fails the test,
        // and the message lists those found.
        const QStringList resubscribes = harness.telemetry->events.filter(QStringLiteral("resubscribe"));
        QVERIFY2(resubscribes.isEmpty(), qPrintable(resubscribes.join(u", ")));
    }
};

KAVLO_TEST(ModelScaffoldStreamsTest)

} // namespace ModelScaffoldStreamsSuite
#include "ModelScaffoldStreamsTest.moc"
