// The root's contexts for the sheets: each hands on the root's own parts, answers from the model's
// state and announces the model's changes it reads.

#include "KavloFeatures/Administration/View/WorkspaceAdministrationContext.h"
#include "KavloFeatures/Administration/View/WorkspaceSetupContext.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/View/ChatScreenContext.h"
#include "KavloFeatures/Shell/View/ShellContext.h"
#include "KavloFeatures/Tasks/View/TasksScreenContext.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/support/KavloTest.h"

#include <QSignalSpy>
#include <QTest>

namespace ModelSheetContextsSuite {

using namespace kavlo;
using namespace kavlo::test;

class ModelSheetContextsTest : public QObject {
    Q_OBJECT

private slots:
    void theContextsHandOnTheModelsParts()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        const WorkspaceAdministrationParts &administration = model.administrationContext()->parts();
        QCOMPARE(administration.administration, model.workspaceAdministration());
        QCOMPARE(administration.channelArchive, model.chatArchive());
        QCOMPARE(administration.conversations, model.chat().conversations());
        QCOMPARE(model.workspaceSetupContext()->setup(), model.workspaceSetup());
        QCOMPARE(model.tasksScreenContext()->parts().tasks, model.tasksController());
        QCOMPARE(model.chatScreenContext()->parts().sheets, model.chatSheets());
        // The shell hands the same contexts on.
        const ShellParts &shell = model.shellContext()->parts();
        QCOMPARE(shell.administrationContext, model.administrationContext());
        QCOMPARE(shell.workspaceSetupContext, model.workspaceSetupContext());
        QCOMPARE(shell.tasksScreenContext, model.tasksScreenContext());
        QCOMPARE(shell.chatScreenContext, model.chatScreenContext());
    }

    // The administration sheet marks the signed-in user and shows its copy toasts in the window.
    void theAdministrationContextFollowsTheUserAndShowsTheToast()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        WorkspaceAdministrationContext &context = *model.administrationContext();
        QVERIFY(!context.currentUserID());
        QSignalSpy changed(&context, &WorkspaceAdministrationContext::changed);
        harness.bootstrap();
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(context.currentUserID(), model.currentUser()->id());

        context.showToast(ToastState::persistent(
            QStringLiteral("Invite link copied"), QStringLiteral("Share it"), QStringLiteral("link")));
        QVERIFY(model.shellContext()->toast());
        QCOMPARE(model.shellContext()->toast()->title, QStringLiteral("Invite link copied"));
    }

    // The project management card's rule: none before the workspace is ready, an owner's once it is;
    // the context tells of the change.
    void theTasksContextAnnouncesTheProjectRule()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        TasksScreenContext &context = *model.tasksScreenContext();
        QVERIFY(!context.canManageProjects());
        QSignalSpy changed(&context, &TasksScreenContext::changed);
        harness.bootstrap();
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(model.workspaceAdministration()->selectedMembership()->role, WorkspaceRole::owner);
        QVERIFY(context.canManageProjects());
    }
};

KAVLO_TEST(ModelSheetContextsTest)

} // namespace ModelSheetContextsSuite
#include "ModelSheetContextsTest.moc"
