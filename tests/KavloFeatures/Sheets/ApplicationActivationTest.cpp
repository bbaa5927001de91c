// The window's handler for the application becoming active: it reloads the open workspace's
// projects, and only on activation.

#include "KavloFeatures/Shell/ApplicationStateSource.h"
#include "KavloFeatures/Shell/OverlayModel.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/KavloFeatures/Tasks/TaskFakes.h"
#include "tests/support/KavloTest.h"

#include <QTest>

using namespace kavlo;

// Sends a state through the source to the overlay and counts the project requests that reach the
// fake repository, so the whole path from window to repository is covered without a real window.
class ApplicationActivationTest : public QObject {
    Q_OBJECT

private slots:
    void activationReloadsTheProjects_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("taskMutation");
        QTest::addColumn<int>("reloads");
        QTest::newRow("active") << int(Qt::ApplicationActive) << true << true << 1;
        QTest::newRow("inactive") << int(Qt::ApplicationInactive) << true << true << 0;
        QTest::newRow("hidden") << int(Qt::ApplicationHidden) << true << true << 0;
        // These two rows keep the active state and take away one condition each, which shows that
        // activation alone is not enough.
        QTest::newRow("active, not ready") << int(Qt::ApplicationActive) << false << true << 0;
        QTest::newRow("active, no task mutation") << int(Qt::ApplicationActive) << true << false << 0;
    }

    void activationReloadsTheProjects()
    {
        QFETCH(int, state);
        QFETCH(bool, ready);
        QFETCH(bool, taskMutation);
        QFETCH(int, reloads);
        test::ModelHarness harness;
        KavloAppModel &model = harness.make();
        tasktest::TaskFixture tasks;
        tasks.host.phase = ready ? KavloAppPhase::ready : KavloAppPhase::workspaceSetupRequired;
        tasks.host.taskMutation = taskMutation;
        // The model's task side, as the window finds it on the model.
        model.setProperty("tasksController", QVariant::fromValue<QObject *>(&tasks.controller));

        OverlayModel overlay;
        ApplicationStateSource source;
        overlay.setApplicationStateSource(&source);
        overlay.setModel(&model);
        test::runPendingTurns();
        // Counted once the wiring has settled, so requests made while connecting the overlay and
        // the model are left out.
        const qsizetype before = tasks.host.repository->projectRequests.size();
        source.setApplicationState(Qt::ApplicationState(state));
        // The reload may need further turns before its request reaches the repository. The rows
        // that expect none run them too, so a late request would still be seen.
        test::runPendingTurns();
        QCOMPARE(tasks.host.repository->projectRequests.size() - before, reloads);
    }
};

KAVLO_TEST(ApplicationActivationTest)
#include "ApplicationActivationTest.moc"
