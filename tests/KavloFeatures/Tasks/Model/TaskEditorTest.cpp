/*
 * Exercises the task editor state that the controller keeps: a context telling what is being
 * edited, a draft, an error line and the place it is shown in, sheet or inspector. The tests open
 * the editor in its various ways, change the draft, and read the draft and flags back. Single
 * fields have setters of their own; for the others a test copies the draft, alters the copy and
 * sets it back whole. Changes from outside are covered too, where removing a project alters the
 * draft without counting as an edit, and the project editor joins in for the error line.
 */
#include "tests/KavloFeatures/Tasks/Model/TaskFakes.h"
#include "tests/support/KavloTest.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace TaskEditorSuite {

using namespace kavlo;
using namespace kavlo::tasktest;

namespace {

// Gives a message whose conversation and body the test chooses; the remaining arguments are fresh
// ids or empty values, so two messages never share an id.
Message message(const QUuid &conversationID, const QString &body)
{
    return Message(QUuid::createUuid(), conversationID, QUuid::createUuid(), body, Timestamp(), 0, false, {},
        std::nullopt, std::nullopt, {});
}

} // namespace

class TaskEditorTest : public QObject {
    Q_OBJECT

private slots:
    // A title alone is not enough to save: the draft starts with no project, and
    // canSaveTaskEditorChanges stays false until one is put into it.
    void newTaskWithoutProjectsCannotBeSavedUntilOneIsChosen()
    {
        TaskFixture f;
        const QUuid conversation = QUuid::createUuid();
        f.host.selectedConversation = conversation;
        f.controller.presentNewTaskEditorSheet();
        QVERIFY(f.controller.isTaskEditorSheetPresented());
        QVERIFY(!f.controller.isInspectorTaskEditorPresented());
        QVERIFY(f.controller.isTaskEditorCreateMode());
        QVERIFY(!f.controller.taskEditorDraft().projectID);
        // Opening the sheet directly takes the selected conversation as the new task's source,
        // unlike the menu command tested below.
        QCOMPARE(f.controller.taskEditorDraft().sourceConversationID, conversation);
        f.controller.setTaskEditorTitle(QStringLiteral("Ship it"));
        QVERIFY(!f.controller.canSaveTaskEditorChanges());
        TaskEditorDraft draft = f.controller.taskEditorDraft();
        draft.projectID = f.projectID;
        f.controller.setTaskEditorDraft(draft);
        QVERIFY(f.controller.canSaveTaskEditorChanges());
    }

    // One transition is counted and the draft names no source, although a conversation was
    // selected when the command came. Seeding the draft before leaving the conversation would have
    // recorded it.
    void theMenuCommandLeavesTheConversationFirst()
    {
        TaskFixture f;
        f.host.selectedConversation = QUuid::createUuid();
        f.controller.triggerNewTaskShortcut();
        QCOMPARE(f.host.transitions, 1);
        QVERIFY(!f.controller.taskEditorDraft().sourceConversationID);
        QVERIFY(f.controller.isTaskEditorSheetPresented());
    }

    // Each row takes away one of the two conditions and keeps the other, so both are shown to be
    // needed.
    void nothingOpensOutsideTheReadyPhaseOrWithoutMutation_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("mutation");
        QTest::newRow("starting up") << false << true;
        QTest::newRow("scaffold backend") << true << false;
    }

    void nothingOpensOutsideTheReadyPhaseOrWithoutMutation()
    {
        QFETCH(bool, ready);
        QFETCH(bool, mutation);
        TaskFixture f;
        const Task task = f.makeTask(QStringLiteral("A"));
        // The task is listed, so the two openings for an existing task can't be refused for want
        // of a target.
        f.controller.installTasks({ task });
        f.host.phase = ready ? KavloAppPhase::ready : KavloAppPhase::bootstrapping;
        f.host.taskMutation = mutation;
        // All four ways into the editor are tried in a row. One check afterwards is enough,
        // because nothing here closes an editor that had opened.
        f.controller.presentNewTaskEditorSheet();
        f.controller.presentTaskEditorSheet(task.id());
        f.controller.beginInspectorTaskEditor(task.id());
        f.controller.triggerNewTaskShortcut();
        QVERIFY(!f.controller.taskEditorContext());
        QVERIFY(!f.controller.isTaskEditorSheetPresented());
        // The menu command has to be refused before it leaves the conversation, or the user would
        // lose their place for nothing.
        QCOMPARE(f.host.transitions, 0);
    }

    // The title is the message body on one line: outer spaces are dropped, and each run of spaces
    // and line breaks becomes a single space.
    void taskFromAMessageIsSeededFromTheLoadedMessage()
    {
        TaskFixture f;
        f.controller.installProjects({ f.makeProject(QStringLiteral("Beta")), f.makeProject(QStringLiteral("Alpha")) });
        const QUuid conversation = QUuid::createUuid();
        const Message loaded = message(conversation, QStringLiteral("  Please\n\n review   the draft "));
        f.host.loadedMessages.append({ conversation, loaded });

        f.controller.presentTaskEditorFromMessage(QUuid::createUuid()); // not loaded: nothing
        QVERIFY(!f.controller.taskEditorContext());

        f.controller.presentTaskEditorFromMessage(loaded.id());
        QVERIFY(f.controller.isTaskEditorSheetPresented());
        const TaskEditorDraft &draft = f.controller.taskEditorDraft();
        QCOMPARE(draft.title, QStringLiteral("Please review the draft"));
        QCOMPARE(draft.sourceConversationID, conversation);
        QCOMPARE(draft.sourceMessageID, loaded.id());
        // The draft defaults to the first project of the catalog. Beta was installed first, but
        // the controller puts Alpha in front, so Alpha is the default.
        QCOMPARE(draft.projectID, f.controller.projects().front().id());
        QCOMPARE(f.controller.projects().front().name, QStringLiteral("Alpha"));
    }

    void openingTheEditorForTheSelectedTaskDoesNotReloadIt()
    {
        TaskFixture f;
        const Task first = f.makeTask(QStringLiteral("First"));
        const Task second = f.makeTask(QStringLiteral("Second"));
        f.controller.installTasks({ first, second });
        f.settleSupplementalLoad();
        // This one request is the load for the first task, which is selected on installing. It is
        // the base for the counts below.
        QCOMPARE(f.host.repository->attachmentRequests.size(), 1);

        f.controller.presentTaskEditorSheet(first.id());
        // The pending load, if there were one, is settled before counting, so a reload asked for
        // late would show up as a second request.
        f.settleSupplementalLoad();
        QCOMPARE(f.host.repository->attachmentRequests.size(), 1);
        QCOMPARE(f.controller.taskEditorContext(), TaskEditorContext::edit(first.id()));

        // Opening the inspector editor for another task also selects that task, and the new
        // selection brings the second request.
        f.controller.beginInspectorTaskEditor(second.id());
        f.settleSupplementalLoad();
        QCOMPARE(f.host.repository->attachmentRequests.size(), 2);
        QCOMPARE(f.controller.selectedTaskID(), second.id());
        QVERIFY(f.controller.isInspectorTaskEditorPresented());
        // The two places exclude each other: the sheet opened above is gone once the inspector
        // holds the editor.
        QVERIFY(!f.controller.isTaskEditorSheetPresented());
        QCOMPARE(f.controller.taskEditorDraft().title, QStringLiteral("Second"));
    }

    // Cancelling clears the context and the sheet flag but leaves the draft's text. Whether an
    // editor is open must therefore be read from the context and not from the draft, which the
    // next opening starts afresh.
    void cancellingKeepsTheDraftForNothingButTheNextOpening()
    {
        TaskFixture f;
        f.controller.presentNewTaskEditorSheet();
        f.controller.setTaskEditorTitle(QStringLiteral("Typed"));
        f.controller.cancelTaskEditor();
        QVERIFY(!f.controller.taskEditorContext());
        QVERIFY(!f.controller.isTaskEditorSheetPresented());
        QCOMPARE(f.controller.taskEditorDraft().title, QStringLiteral("Typed"));
        f.controller.presentNewTaskEditorSheet();
        QVERIFY(f.controller.taskEditorDraft().title.isEmpty());
    }

    // Adding a line answers its id, the one its row in the subtask rows carries, so the form can
    // put the keys into that line's title; the line is added at the end, as one row.
    void anAddedSubtaskLineIsKnownByItsRow()
    {
        TaskFixture f;
        QAbstractItemModel *rows = f.controller.taskEditorSubtasksModel();
        // A first line is added before the spies exist, so the line under test has to land at row
        // 1 and the spies see its signals alone.
        f.controller.addTaskEditorSubtask();
        QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
        const QUuid added = f.controller.addTaskEditorSubtask();
        QCOMPARE(f.controller.taskEditorDraft().subtasks.size(), 2);
        QCOMPARE(f.controller.taskEditorDraft().subtasks.constLast().id, added);
        QCOMPARE(rows->rowCount(), 2);
        // The role number is looked up by its name in roleNames(), so the test doesn't depend on
        // the number itself.
        QCOMPARE(
            QUuid::fromString(rows->data(rows->index(1, 0), rows->roleNames().key("subtaskID")).toString()), added);
        // One insertion or one reset is accepted, but not both and not two of either.
        QCOMPARE(inserted.size() + reset.size(), 1);
    }

    // Two lines are given the same id to fix what each operation does with it: a title change and
    // a toggle touch the first match, a deletion takes both.
    void subtaskLines()
    {
        TaskFixture f;
        // The tester is attached while the model is still empty of these lines, so it checks the
        // model's signals and indexes through every change that follows.
        QAbstractItemModelTester tester(
            f.controller.taskEditorSubtasksModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.controller.addTaskEditorSubtask();
        f.controller.addTaskEditorSubtask();
        const QUuid shared = f.controller.taskEditorDraft().subtasks.front().id;
        TaskEditorDraft draft = f.controller.taskEditorDraft();
        // The twin goes to index 2, with an unrelated line between it and the first one at index
        // 0.
        draft.subtasks.append({ shared, QStringLiteral("twin"), false });
        f.controller.setTaskEditorDraft(draft);

        // Typing changes one row in place: the line's text field keeps its focus.
        QSignalSpy changed(f.controller.taskEditorSubtasksModel(), &QAbstractItemModel::dataChanged);
        QSignalSpy removed(f.controller.taskEditorSubtasksModel(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(f.controller.taskEditorSubtasksModel(), &QAbstractItemModel::modelReset);
        // The spaces around the title are kept as typed; trimming them here would change the text
        // under the user's cursor.
        f.controller.updateTaskEditorSubtaskTitle(QStringLiteral(" Write docs "), shared);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.front().at(0).toModelIndex().row(), 0);
        QCOMPARE(removed.size() + reset.size(), 0);
        QCOMPARE(f.controller.taskEditorDraft().subtasks.at(0).title, QStringLiteral(" Write docs "));
        QCOMPARE(f.controller.taskEditorDraft().subtasks.at(2).title, QStringLiteral("twin"));

        f.controller.toggleTaskEditorSubtask(shared);
        QVERIFY(f.controller.taskEditorDraft().subtasks.at(0).isDone);
        QVERIFY(!f.controller.taskEditorDraft().subtasks.at(2).isDone);

        // An unknown id must change nothing, so the whole draft is compared and not just the
        // number of lines.
        const TaskEditorDraft before = f.controller.taskEditorDraft();
        f.controller.toggleTaskEditorSubtask(QUuid::createUuid());
        f.controller.deleteTaskEditorSubtask(QUuid::createUuid());
        QCOMPARE(f.controller.taskEditorDraft(), before);

        // Of the three lines, indexes 0 and 2 go and the unrelated one stays, in the draft and in
        // the row model alike.
        f.controller.deleteTaskEditorSubtask(shared); // both lines with the id go
        QCOMPARE(f.controller.taskEditorDraft().subtasks.size(), 1);
        QCOMPARE(f.controller.taskEditorSubtasksModel()->rowCount(), 1);
    }

    // An editor's error line speaks of its draft as it was: an edit of the draft (a field typed, a
    // choice, a subtask line) takes it away, in the task editor and the project editor alike; the
    // draft repaired as the projects change, no edit of the user's, leaves it.
    void anEditOfTheDraftTakesTheErrorLineWithIt_data()
    {
        QTest::addColumn<QString>("edit");
        // Each string is both the row's label and the value that picks the edit in the test.
        for (const char *edit : { "title", "detail", "project", "subtask added", "project name", "project summary" })
            QTest::newRow(edit) << QString::fromLatin1(edit);
    }
    void anEditOfTheDraftTakesTheErrorLineWithIt()
    {
        QFETCH(QString, edit);
        TaskFixture f;
        // The space at the end matters: "project" is the task draft's choice of project and
        // belongs to the task editor, while "project name" and "project summary" belong to the
        // project editor.
        const bool project = edit.startsWith(u"project ");
        if (project) {
            // Saving an editor that was just opened, with nothing filled in, is what puts up the
            // error line that the edit must then remove.
            f.controller.beginCreatingProject();
            f.controller.saveProjectEditorChanges();
            QVERIFY(f.controller.projectEditorErrorMessage());
        } else {
            f.controller.presentNewTaskEditorSheet();
            f.controller.saveTaskEditorChanges();
            QVERIFY(f.controller.taskEditorErrorMessage());
        }
        if (edit == u"title") {
            f.controller.setTaskEditorTitle(QStringLiteral("Ship it"));
        } else if (edit == u"detail") {
            f.controller.setTaskEditorDetail(QStringLiteral("Before Friday"));
        } else if (edit == u"project") {
            TaskEditorDraft draft = f.controller.taskEditorDraft();
            draft.projectID = f.projectID;
            f.controller.setTaskEditorDraft(draft);
        } else if (edit == u"subtask added") {
            f.controller.addTaskEditorSubtask();
        } else {
            // The conditional below yields the field itself and not a copy, so the assignment
            // reaches the draft's name or its summary.
            ProjectEditorDraft draft = f.controller.projectEditorDraft();
            (edit == u"project name" ? draft.name : draft.summary) = QStringLiteral("Launch");
            f.controller.setProjectEditorDraft(draft);
        }
        // Both messages are optional, and an empty optional means that no error line is shown.
        QCOMPARE(
            project ? f.controller.projectEditorErrorMessage() : f.controller.taskEditorErrorMessage(), std::nullopt);
    }

    // The counterpart of the test above: the draft's project changes from beta to alpha, but
    // because beta was removed and not because the user chose, so the message stays.
    void aRepairOfTheDraftKeepsTheErrorLine()
    {
        TaskFixture f;
        const Project alpha = f.makeProject(QStringLiteral("Alpha"));
        const Project beta = f.makeProject(QStringLiteral("Beta"));
        f.controller.installProjects({ alpha, beta });
        f.controller.presentNewTaskEditorSheet();
        TaskEditorDraft draft = f.controller.taskEditorDraft();
        // A new draft would start with alpha, the first project. Choosing beta makes the removal
        // below one that concerns the draft.
        draft.projectID = beta.id();
        f.controller.setTaskEditorDraft(draft);
        f.settleCatalogReloads();
        f.controller.saveTaskEditorChanges();
        QVERIFY(f.controller.taskEditorErrorMessage());
        f.controller.removeProjectLocally(beta.id());
        QCOMPARE(f.controller.taskEditorDraft().projectID, alpha.id());
        QVERIFY(f.controller.taskEditorErrorMessage());
    }

    // A new task's draft follows the catalog: beta is chosen, its removal falls back to alpha, and
    // the removal of alpha leaves no project at all.
    void catalogChangesRepairTheDraftProject()
    {
        TaskFixture f;
        const Project alpha = f.makeProject(QStringLiteral("Alpha"));
        const Project beta = f.makeProject(QStringLiteral("Beta"));
        f.controller.installProjects({ alpha, beta });
        f.controller.presentNewTaskEditorSheet();
        TaskEditorDraft draft = f.controller.taskEditorDraft();
        draft.projectID = beta.id();
        f.controller.setTaskEditorDraft(draft);
        f.settleCatalogReloads();
        // The choice must outlast the settled reloads; otherwise the fallback to alpha below would
        // prove nothing about the removal.
        QCOMPARE(f.controller.taskEditorDraft().projectID, beta.id());
        f.controller.removeProjectLocally(beta.id());
        QCOMPARE(f.controller.taskEditorDraft().projectID, alpha.id());
        f.controller.removeProjectLocally(alpha.id());
        QVERIFY(!f.controller.taskEditorDraft().projectID);

        // An edit keeps naming its vanished project, with or without a catalog.
        const Task task = f.makeTask(QStringLiteral("A"));
        f.controller.installTasks({ task });
        // The catalog holds just beta when the editor opens, and is then emptied. The fallback
        // used for new tasks would move the draft to beta or to nothing, and the task would change
        // project without being asked.
        f.controller.installProjects({ beta });
        f.controller.presentTaskEditorSheet(task.id());
        f.controller.installProjects({});
        QCOMPARE(f.controller.taskEditorDraft().projectID, f.projectID);
    }
};

KAVLO_TEST(TaskEditorTest)

} // namespace TaskEditorSuite
#include "TaskEditorTest.moc"
