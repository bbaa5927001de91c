// The window's handler for the application becoming active: it reloads the open workspace's
// projects, and only on activation.

#include "KavloFeatures/Shell/Screen/ApplicationStateSource.h"
#include "KavloFeatures/Shell/Screen/OverlayModel.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/support/CoroutineRun.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace ApplicationActivationSuite {

using namespace kavlo;

// Judges a reload by its result: a project that only the backing store knows about either turns up
// in the controller's list or does not.
class ApplicationActivationTest : public QObject {
    Q_OBJECT

private slots:
    void activationReloadsTheProjects_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("active") << int(Qt::ApplicationActive) << true;
        QTest::newRow("inactive") << int(Qt::ApplicationInactive) << false;
        QTest::newRow("hidden") << int(Qt::ApplicationHidden) << false;
    }

    void activationReloadsTheProjects()
    {
        QFETCH(int, state);
        QFETCH(bool, reloads);
        test::ModelHarness harness;
        KavloAppModel &model = harness.make();
        // Brings the model to the ready phase, which the next line confirms, so a list that stays
        // unchanged can't be blamed on an unfinished start.
        harness.bootstrap();
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);
        OverlayModel overlay;
        ApplicationStateSource source;
        overlay.setApplicationStateSource(&source);
        overlay.setContext(model.shellContext());

        // A project made elsewhere reaches this window only through a reload.
        const auto made = test::run(harness.tasks->createProject(*model.selectedWorkspaceID(),
            ProjectDraft(QStringLiteral("Made elsewhere"), QString(), QStringLiteral("ocean"))));
        // The project's id is read from this result below, so a failed creation must stop the test
        // here.
        QVERIFY(made->value);
        // Asks the controller for its projects on each call, since the list may change between the
        // two checks, and matches by id, not by title.
        const auto listed = [&] {
            for (const Project &project : model.tasksController()->projects()) {
                if (project.id() == made->value->id())
                    return true;
            }
            return false;
        };
        // If the project were listed already, the active row would pass without any reload.
        QVERIFY(!listed());
        source.setApplicationState(Qt::ApplicationState(state));
        test::runPendingTurns();
        // Gives work that waits on the manual clock a second to finish, with turns run before and
        // after. The inactive and hidden rows get the same time, so an unwanted reload would show
        // there.
        harness.clock->advance(std::chrono::seconds(1));
        test::runPendingTurns();
        QCOMPARE(listed(), reloads);
    }
};

KAVLO_TEST(ApplicationActivationTest)

} // namespace ApplicationActivationSuite
#include "ApplicationActivationTest.moc"
