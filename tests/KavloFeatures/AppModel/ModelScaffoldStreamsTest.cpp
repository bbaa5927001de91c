// The model over the live scaffold's change streams, which have nothing to report: it follows
// them quietly instead of reopening them every few seconds.

#include "KavloData/LiveScaffold/LiveScaffoldWorkspaceStore.h"
#include "KavloData/LiveScaffold/ScaffoldCurrentUserStore.h"
#include "KavloData/LiveScaffold/ScaffoldNotificationRepository.h"
#include "KavloData/LiveScaffold/ScaffoldTaskRepository.h"
#include "KavloData/LiveScaffold/ScaffoldWorkspaceSeed.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/support/KavloTest.h"

#include <QTest>

using namespace kavlo;
using namespace kavlo::test;

namespace {

// The preview's tasks, with the scaffold's change stream.
class ScaffoldStreamTasks final : public TaskRepository {
public:
    explicit ScaffoldStreamTasks(std::shared_ptr<TaskRepository> preview, std::shared_ptr<TaskRepository> scaffold)
        : m_preview(std::move(preview))
        , m_scaffold(std::move(scaffold))
    {
    }

    QCoro::Task<QList<Project>> projects(QUuid workspaceID) override { return m_preview->projects(workspaceID); }
    QCoro::Task<Project> createProject(QUuid workspaceID, ProjectDraft draft) override
    {
        return m_preview->createProject(workspaceID, std::move(draft));
    }
    QCoro::Task<Project> updateProject(QUuid projectID, QUuid workspaceID, ProjectDraft draft) override
    {
        return m_preview->updateProject(projectID, workspaceID, std::move(draft));
    }
    QCoro::Task<> deleteProject(QUuid projectID, QUuid workspaceID) override
    {
        return m_preview->deleteProject(projectID, workspaceID);
    }
    QCoro::Task<QList<Task>> tasks(QUuid workspaceID) override { return m_preview->tasks(workspaceID); }
    QCoro::Task<Task> update(Task task) override { return m_preview->update(std::move(task)); }
    QCoro::Task<Task> createTask(TaskDraft draft) override { return m_preview->createTask(std::move(draft)); }
    QCoro::Task<> deleteTask(QUuid taskID, QUuid workspaceID) override
    {
        return m_preview->deleteTask(taskID, workspaceID);
    }
    QCoro::Task<QList<TaskAttachment>> taskAttachments(QUuid taskID, QUuid workspaceID) override
    {
        return m_preview->taskAttachments(taskID, workspaceID);
    }
    QCoro::Task<TaskAttachment> persistTaskAttachment(
        TaskAttachment attachment, QUuid taskID, QUuid workspaceID) override
    {
        return m_preview->persistTaskAttachment(std::move(attachment), taskID, workspaceID);
    }
    QCoro::Task<QList<TaskActivityEntry>> taskActivityEntries(QUuid taskID, QUuid workspaceID, int limit) override
    {
        return m_preview->taskActivityEntries(taskID, workspaceID, limit);
    }
    AsyncStream<TaskEvent> taskEvents(QUuid workspaceID) override { return m_scaffold->taskEvents(workspaceID); }

private:
    std::shared_ptr<TaskRepository> m_preview;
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
        harness.tasks
            = std::make_shared<ScaffoldStreamTasks>(harness.tasks, std::make_shared<ScaffoldTaskRepository>(store));
        harness.notifications = std::make_shared<ScaffoldNotificationRepository>();
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);

        for (int second = 0; second < 20; ++second) {
            harness.clock->advance(std::chrono::seconds(1));
            runPendingTurns();
        }
        const QStringList resubscribes = harness.telemetry->events.filter(QStringLiteral("resubscribe"));
        QVERIFY2(resubscribes.isEmpty(), qPrintable(resubscribes.join(u", ")));
    }
};

KAVLO_TEST(ModelScaffoldStreamsTest)
#include "ModelScaffoldStreamsTest.moc"
