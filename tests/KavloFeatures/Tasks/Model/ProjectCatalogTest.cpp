/*
 * Drives the project editor and the project catalog against a fake repository that keeps each
 * request open until the test answers or fails it. A test calls the controller, runs the pending
 * turns so the request reaches the repository, then takes it with next() and settles it. The
 * controller reacts within that answer, so checks can follow directly. A successful save or delete
 * also starts a catalog reload, which needs an answer of its own before the toast appears.
 */
#include "tests/KavloFeatures/Tasks/Model/TaskFakes.h"
#include "tests/support/KavloTest.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace ProjectCatalogSuite {

using namespace kavlo;
using namespace kavlo::tasktest;
using namespace std::chrono_literals;

class ProjectCatalogTest : public QObject {
    Q_OBJECT

private slots:
    // Follows one save from padded input to toast, checking the state between the two answers it
    // needs.
    void creatingLeavesTheEditorOnTheStoredProject()
    {
        TaskFixture f;
        // Attached before anything changes, so the model's signals are checked during the whole
        // test and inconsistencies count as test failures.
        QAbstractItemModelTester tester(
            f.controller.projectsModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.controller.beginCreatingProject();
        f.controller.setProjectEditorDraft(
            { QStringLiteral("  Launch "), QStringLiteral(" Q3 \n"), QStringLiteral("  ") });
        f.controller.saveProjectEditorChanges();
        // Set before any turn has run, so a second submit is already blocked while the request is
        // on its way.
        QVERIFY(f.controller.isSavingProjectEditor());
        QVERIFY(!f.controller.canSubmitProjectEditorChanges());
        runPendingTurns();
        QCOMPARE(f.host.repository->projectDrafts.size(), 1);
        // Name and summary lose their surrounding whitespace, line break included, and the blank
        // third field becomes "ocean".
        QCOMPARE(f.host.repository->projectDrafts.front(),
            ProjectDraft(QStringLiteral("Launch"), QStringLiteral("Q3"), QStringLiteral("ocean")));

        // The stored name differs from the submitted one on purpose; otherwise the checks could
        // not tell whether the editor took over the answer or kept its own text.
        const Project stored(QUuid::createUuid(), f.workspaceID, QStringLiteral("Launch (stored)"),
            QStringLiteral("Q3"), QStringLiteral("ocean"));
        f.host.repository->savedProjects.next()->answer(stored);
        // The editor switches from creating to editing the new ID as soon as the save is answered,
        // without waiting for the catalog.
        QCOMPARE(f.controller.projectEditorContext(), ProjectEditorContext::edit(stored.id()));
        QCOMPARE(f.controller.projectEditorDraft().name, QStringLiteral("Launch (stored)"));
        QVERIFY(!f.host.currentToast); // after the catalog reload
        f.host.repository->projectLists.next()->answer({ stored });
        QCOMPARE(f.host.currentToast,
            ToastState::after(QStringLiteral("Project saved"), QStringLiteral("Launch (stored)"),
                QStringLiteral("folder.badge.checkmark"), 3s));
        QVERIFY(!f.controller.isSavingProjectEditor());
        QCOMPARE(f.controller.projects(), QList<Project> { stored });
    }

    // Qt Test runs this first and then calls the test of the same name once for each row.
    void refusalsBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("message");
        // The first column selects the branch in the test, where anything other than "save" or
        // "edit" ends up deleting.
        QTest::newRow("blank name") << "save"
                                    << "Enter a project name to continue.";
        QTest::newRow("edit an unknown project") << "edit"
                                                 << "Select a project to continue.";
        QTest::newRow("delete an unknown project") << "delete"
                                                   << "Select a project to continue.";
    }

    void refusalsBeforeAnyRequest()
    {
        QFETCH(QString, operation);
        QFETCH(QString, message);
        TaskFixture f;
        f.controller.beginCreatingProject();
        // The name consists of whitespace only, which has to count as blank.
        f.controller.setProjectEditorDraft({ QStringLiteral(" \n "), {}, QStringLiteral("ocean") });
        if (operation == u"save")
            f.controller.saveProjectEditorChanges();
        else if (operation == u"edit")
            f.controller.beginEditingProject(QUuid::createUuid());
        else
            f.controller.deleteProject(QUuid::createUuid());
        // Gives a request started by mistake the chance to reach the repository; without this turn
        // the two isEmpty() checks could pass too early.
        runPendingTurns();
        QCOMPARE(f.controller.projectEditorErrorMessage(), message);
        QVERIFY(!f.controller.isSavingProjectEditor());
        QVERIFY(!f.controller.isDeletingProject());
        QVERIFY(f.controller.isProjectEditorCreateMode()); // the open editor stays
        QVERIFY(f.host.repository->projectDrafts.isEmpty());
        QVERIFY(f.host.repository->deletedProjects.isEmpty());
    }

    void membersCannotManageProjects()
    {
        TaskFixture f;
        // Changed after the controller was built, so the role has to be read when the calls are
        // made.
        f.host.role = WorkspaceRole::member;
        f.controller.presentProjectManagementSheet();
        f.controller.beginCreatingProject();
        // Both entry points do nothing for a member: no sheet opens and no editor context is left
        // behind.
        QVERIFY(!f.controller.isProjectManagementSheetPresented());
        QVERIFY(!f.controller.projectEditorContext());
    }

    void aCatalogReloadKeepsWhatTheUserIsTyping()
    {
        TaskFixture f;
        const Project launch = f.makeProject(QStringLiteral("Launch"));
        f.controller.installProjects({ launch });
        f.controller.beginEditingProject(launch.id());
        // The draft now differs from the project it was loaded from, and that difference is what
        // protects it from the reload.
        f.controller.setProjectEditorDraft(
            { QStringLiteral("Launch v2"), QStringLiteral("typed"), QStringLiteral("sun") });

        // The window became active: the catalog reloads with the stored values.
        Project stored = launch;
        // Only the summary changes here, so "typed" surviving below shows that the reload did not
        // touch the draft.
        stored.summary = QStringLiteral("stored elsewhere");
        f.controller.refreshTaskProjectCatalog();
        runPendingTurns();
        f.host.repository->projectLists.next()->answer({ stored });
        QCOMPARE(f.controller.projectEditorDraft().name, QStringLiteral("Launch v2"));
        QCOMPARE(f.controller.projectEditorDraft().summary, QStringLiteral("typed"));

        // An untouched draft follows the stored project.
        f.controller.beginEditingProject(launch.id());
        // Beginning the edit again replaced the typed text with the catalog's values. The draft is
        // therefore unchanged when this reload arrives, and its name goes from "Launch" to
        // "Renamed elsewhere".
        stored.name = QStringLiteral("Renamed elsewhere");
        f.controller.refreshTaskProjectCatalog();
        runPendingTurns();
        f.host.repository->projectLists.next()->answer({ stored });
        QCOMPARE(f.controller.projectEditorDraft().name, QStringLiteral("Renamed elsewhere"));
        QCOMPARE(f.controller.projectEditorDraft().summary, QStringLiteral("stored elsewhere"));
    }

    void creatingKeepsTypedTextAndGetsAPaletteKey()
    {
        TaskFixture f;
        f.controller.beginCreatingProject();
        f.controller.setProjectEditorDraft({ QStringLiteral("New"), QStringLiteral("s"), QStringLiteral(" ") });
        // A project arrives while a new one is being typed. The editor must neither jump to it nor
        // lose the text; only the blank palette key is filled in.
        f.controller.installProjects({ f.makeProject(QStringLiteral("Other")) });
        QCOMPARE(f.controller.projectEditorDraft(),
            (ProjectEditorDraft { QStringLiteral("New"), QStringLiteral("s"), QStringLiteral("ocean") }));
        QVERIFY(f.controller.isProjectEditorCreateMode());
    }

    void deletingTheEditedProjectMovesTheEditorOn()
    {
        TaskFixture f;
        const Project alpha = f.makeProject(QStringLiteral("Alpha"));
        const Project beta = f.makeProject(QStringLiteral("Beta"));
        // Present to show that deleting a project leaves the project ID of this task alone.
        const Task task = f.makeTask(QStringLiteral("Keeps its project"));
        f.controller.installTasks({ task });
        f.controller.installProjects({ beta, alpha });
        f.controller.beginEditingProject(beta.id());
        f.controller.deleteProject(beta.id());
        QVERIFY(f.controller.isDeletingProject());
        runPendingTurns();
        f.host.repository->projectDeletions.next()->answer(Done {});
        // Checked before the reload is answered: the editor moves to the remaining project using
        // the list the controller already holds.
        QCOMPARE(f.controller.projectEditorContext(), ProjectEditorContext::edit(alpha.id()));
        QCOMPARE(f.controller.projectEditorDraft().name, QStringLiteral("Alpha"));
        f.host.repository->projectLists.next()->answer({ alpha });
        QCOMPARE(f.host.currentToast,
            ToastState::after(QStringLiteral("Project deleted"), QStringLiteral("Beta"), QStringLiteral("trash"), 3s));
        QVERIFY(!f.controller.isDeletingProject());
        QCOMPARE(f.controller.tasks().front().projectID, f.projectID);

        // Beta is gone by now, so this removes the last project and the editor has nothing to move
        // to.
        f.controller.deleteProject(alpha.id());
        runPendingTurns();
        f.host.repository->projectDeletions.next()->answer(Done {});
        QVERIFY(!f.controller.projectEditorContext()); // nothing left to edit
        // Settles the reload that the second delete started, so no request is still open when the
        // fixture goes away.
        f.host.repository->projectLists.next()->answer({});
    }

    void aRefusedDeleteKeepsTheProject()
    {
        TaskFixture f;
        const Project alpha = f.makeProject(QStringLiteral("Alpha"));
        f.controller.installProjects({ alpha });
        f.controller.deleteProject(alpha.id());
        runPendingTurns();
        // A refusal starts no reload to wait for: the message shows at once in both the editor and
        // the toast, which stays for 4 seconds instead of 3.
        f.host.repository->projectDeletions.next()->fail(failure(QStringLiteral("Project still has tasks.")));
        QCOMPARE(f.controller.projects().size(), 1);
        QCOMPARE(f.controller.projectEditorErrorMessage(), QStringLiteral("Project still has tasks."));
        QCOMPARE(f.host.currentToast,
            ToastState::after(QStringLiteral("Project delete failed"), QStringLiteral("Project still has tasks."),
                QStringLiteral("exclamationmark.triangle"), 4s));
    }

    void answersForAWorkspaceLeftMeanwhileAreDropped()
    {
        TaskFixture f;
        f.controller.beginCreatingProject();
        f.controller.setProjectEditorDraft({ QStringLiteral("Launch"), {}, {} });
        f.controller.saveProjectEditorChanges();
        // Puts a reload in flight next to the save, so that both kinds of answer arrive after the
        // switch.
        f.controller.refreshTaskProjectCatalog();
        runPendingTurns();
        // Only the host's selection changes; the controller is not told. It has to compare
        // workspaces itself when an answer comes in.
        f.host.selectedWorkspace = QUuid::createUuid();
        // One request fails and the other succeeds, covering both ways a late answer could show
        // up: as an error with a toast, or as a foreign project in the list.
        f.host.repository->savedProjects.next()->fail(failure(QStringLiteral("late")));
        f.host.repository->projectLists.next()->answer({ f.makeProject(QStringLiteral("Old")) });
        QVERIFY(f.controller.projects().isEmpty());
        QVERIFY(!f.controller.projectEditorErrorMessage());
        QVERIFY(!f.host.currentToast);
        QVERIFY(f.controller.isSavingProjectEditor()); // left to the workspace reset
        // A dropped answer does not clear the saving flag, so this call has to, along with the
        // editor context.
        f.controller.resetEditors();
        QVERIFY(!f.controller.isSavingProjectEditor());
        QVERIFY(!f.controller.projectEditorContext());
    }

    void dismissingClosesTheEditorButALateSaveStillLands()
    {
        TaskFixture f;
        f.controller.presentProjectManagementSheet();
        runPendingTurns();
        // Opening the sheet loads the catalog. Answering that here means the next list request
        // taken below is the reload after the save.
        f.host.repository->projectLists.next()->answer({});
        f.controller.beginCreatingProject();
        f.controller.setProjectEditorDraft({ QStringLiteral("Launch"), {}, {} });
        f.controller.saveProjectEditorChanges();
        runPendingTurns();
        f.controller.dismissProjectManagementSheet();
        // Dismissing clears the flag although the save request is still open in the repository.
        QVERIFY(!f.controller.isSavingProjectEditor());
        QVERIFY(!f.controller.projectEditorContext());
        const Project stored = f.makeProject(QStringLiteral("Launch"));
        f.host.repository->savedProjects.next()->answer(stored);
        f.host.repository->projectLists.next()->answer({ stored });
        // The workspace is still the same, so the late answer is applied, unlike after a switch.
        // It sets the editor context again but must not reopen the sheet.
        QCOMPARE(f.controller.projectEditorContext(), ProjectEditorContext::edit(stored.id()));
        QVERIFY(!f.controller.isProjectManagementSheetPresented());
        QCOMPARE(f.host.currentToast->title, QStringLiteral("Project saved"));
    }
};

KAVLO_TEST(ProjectCatalogTest)

} // namespace ProjectCatalogSuite
#include "ProjectCatalogTest.moc"
