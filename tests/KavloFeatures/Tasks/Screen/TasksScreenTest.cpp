/*
 * Tests the Tasks screen from its model up to its QML, with fakes in place of the backend. A test
 * builds a ScreenFixture, in which a fake context and a task controller feed a TasksScreenModel,
 * then either checks that model directly or loads a QML root on it in a ScreenWindow and sends
 * keys, clicks and button actions. Results are read back from the controller's draft and
 * selection, or from what the fake repository, host and context recorded. Context fields are plain
 * data, so a test that changes one emits changed() afterwards, and queued work has to be run with
 * runPendingTurns() or a settle call before its outcome is checked. The QML engine and the file
 * picker fake are shared by the test functions and are reset around each one.
 */
#include "KavloDesignSystem/KavloFilePicker/FilePickerSeam.h"
#include "KavloFeatures/Tasks/Screen/KavloTasksScreen.h"
#include "KavloFeatures/Tasks/Screen/TasksScreenModel.h"
#include "KavloFeatures/Tasks/View/TaskDateText.h"
#include "tests/KavloFeatures/Support/ScreenFakes.h"
#include "tests/KavloFeatures/Tasks/Model/TaskFakes.h"
#include "tests/support/FrameWaits.h"
#include "tests/support/KavloTest.h"

#include <QAbstractItemModelTester>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

namespace TasksScreenSuite {

using namespace kavlo;
using namespace kavlo::testing;
using namespace kavlo::tasktest;
using namespace Qt::StringLiterals;

namespace {

// The object given to ScreenWindow arrives as the required property "model", the name each QML
// root in these tests declares. This root shows the view with its layouts and inspector, but not
// the standalone editor sheet.
const QByteArray tasksScreen = R"(
import QtQuick
import Kavlo.Tasks
TasksView {
    required property TasksScreenModel model
    screenModel: model
}
)";

// The sheet alone, without the view behind it. Its height follows the root: 820 gives a sheet of
// 780, while 560 gives 520, low enough that the form has to scroll.
const QByteArray editorSheetQml = R"(
import QtQuick
import Kavlo.Tasks
Item {
    required property TasksScreenModel model
    TaskEditorSheet {
        anchors.centerIn: parent
        height: parent.height - 40
        screenModel: model
    }
}
)";

// 2026-03-10 14:30 UTC.
const Timestamp fixedNow = Timestamp::fromMicrosecondsSinceEpoch(1'773'153'000'000'000);

// A workspace with two projects, members and tasks in every lane, one of them selected.
struct ScreenFixture {
    // The order of the steps matters: projects go in before the tasks that refer to them, the
    // tasks before the selection, and the selection before the attachment and activity requests it
    // causes are answered.
    ScreenFixture()
    {
        // The model is attached while the context is still empty, so what is filled in below
        // reaches it through signals, ending with the changed() at the end of the constructor.
        state.setContext(&context);
        // The last text is the one the header shows: "Ship the beta by Friday".
        context.workspace = Workspace(
            tasks.workspaceID, u"Northwind"_s, u"northwind"_s, u"Design and launch"_s, u"Ship the beta by Friday"_s);
        // The order of the members fixes their rows in the assignee picker: after "Unassigned" at
        // 0, Ada is 1 and Ben is 2.
        context.memberList
            = { admintest::profile(tasks.userID, u"Ada Park"_s), admintest::profile(benID, u"Ben Ito"_s) };
        // "Beta launch" takes the fixture's own project id and "Research" a fresh one, so the
        // project picker has three rows counting "Select project".
        tasks.controller.installProjects(
            { tasks.makeProject(u"Beta launch"_s, tasks.projectID), tasks.makeProject(u"Research"_s) });
        // Gives a day of March 2026 at a full hour in UTC: due(12, 9) is March 12, 09:00. The hour
        // decides the order of tasks due on the same day.
        const auto due = [](int day, int hour) {
            return Timestamp::fromDateTime(QDateTime(QDate(2026, 3, day), QTime(hour, 0), QTimeZone::utc()));
        };
        // Due at 09:00 on March 12, eight hours before the crash, so the notes come first of the
        // two wherever tasks are sorted by date. The last argument is the creator, on which the
        // right to delete depends.
        Task notes = tasks.makeTask(u"Write release notes"_s, due(12, 9), TaskStatus::inProgress, tasks.userID);
        notes.detail = u"Collect the sign-offs and ship the notes."_s;
        notes.assigneeID = benID;
        notes.subtasks = { TaskSubtask(QUuid::createUuid(), u"Draft"_s, true),
            TaskSubtask(QUuid::createUuid(), u"Review"_s, false) };
        notes.sourceConversationID = QUuid::createUuid();
        // Created by Ben and not by the viewer, which is what hides Delete from a plain member. It
        // is also the one task in the To Do lane, so its row there is 0.
        Task crash = tasks.makeTask(u"Fix the sign-in crash"_s, due(12, 17), TaskStatus::todo, benID);
        crash.detail = u"Happens after a password reset."_s;
        // With no due date it sorts after the dated tasks and gets a calendar group of its own.
        Task retro = tasks.makeTask(u"Plan the retro"_s, std::nullopt, TaskStatus::review);
        Task shipped = tasks.makeTask(u"Publish the changelog"_s, due(9, 12), TaskStatus::done);
        // Installed in this order, which is not the sorted one: the list shows the notes first,
        // although the changelog is due three days earlier.
        tasks.controller.installTasks({ notes, crash, retro, shipped });
        notesID = notes.id();
        crashID = crash.id();
        // Finishes the loading started so far, so that the requests answered further down are
        // those of the selection.
        tasks.settleSupplementalLoad();
        tasks.host.memberNames.insert(tasks.userID, u"Ada Park"_s);
        // The notes are therefore the task the inspector shows when a window opens, and the one on
        // which the keys enter a layout.
        tasks.controller.selectTask(notesID);
        // The notes have a stored file, one still syncing, and one activity entry.
        storedFileID = QUuid::createUuid();
        // The pair lets aClickSavesAStoredFileOnly click both rows and find a single download,
        // that of the first.
        const QList<TaskAttachment> files { TaskAttachment(storedFileID, tasks.workspaceID, notesID,
                                                AttachmentKind::document, u"release-notes.pdf"_s, QString(), 48'213,
                                                u"task-attachments"_s, u"w/t/release-notes.pdf"_s),
            TaskAttachment(QUuid::createUuid(), tasks.workspaceID, notesID, AttachmentKind::image,
                u"sign-off-board.png"_s, u"Sign-off board"_s, 0, QString(), QString()) };
        const QList<TaskActivityEntry> activity { TaskActivityEntry(QUuid::createUuid(), tasks.workspaceID, notesID,
            tasks.userID, TaskActivityKind::taskStatusChanged, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            due(11, 16)) };
        // The selection queues its loads; they reach the fake repository's waiting lists once the
        // pending turns have run. Without this the loop below could find nothing waiting and end
        // at once.
        runPendingTurns();
        // Answers one held request per pass and then runs the turns, since an answer may let a
        // further request come in. It ends when neither list has one waiting.
        while (tasks.host.repository->attachmentLists.waiting() > 0
            || tasks.host.repository->activityLists.waiting() > 0) {
            // Attachments go first; the activity list is asked only when no attachment request is
            // held.
            if (auto held = tasks.host.repository->attachmentLists.next())
                held->answer(files);
            else if (auto entries = tasks.host.repository->activityLists.next())
                entries->answer(activity);
            runPendingTurns();
        }
        // The workspace and members were set as plain fields, so this is what makes the model read
        // them.
        emit context.changed();
    }

    // Kept so that tests can compare the downloads and opens the context records with the one
    // stored file.
    QUuid storedFileID;

    // Initialized here because the constructor body already uses it for the member list, the
    // notes' assignee and the crash's creator.
    QUuid benID = QUuid::createUuid();
    QUuid notesID;
    QUuid crashID;
    // Declared before the context, which takes a reference to its controller on construction.
    // Members are destroyed in reverse, so the model goes first, then the context it points to,
    // then the tasks.
    TaskFixture tasks;
    // The clock stands still at fixedNow, so "today" is March 10, 2026 whenever the tests run.
    tasktest::FakeTasksScreenContext context { tasks.controller, fixedNow };
    // Locale and time zone are fixed as well; otherwise a text such as "Mar 10, 2026" and the day
    // a due date falls on would vary with the machine.
    TasksScreenModel state { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() };
};

QString text(const QUuid &id)
{
    // The form in which the tests hand ids to the model's string-taking calls: upper case, without
    // braces.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The rows of the board's four lanes together.
int laneRows(TasksScreenModel &screen)
{
    int rows = 0;
    // A lane is a map whose "model" entry holds its row model as a plain QObject pointer. The cast
    // is used without a check, so a lane must carry an item model.
    for (const QVariant &lane : screen.lanes())
        rows += qobject_cast<QAbstractItemModel *>(lane.toMap().value(u"model"_s).value<QObject *>())->rowCount();
    return rows;
}

// The titles the list layout shows, in order.
QStringList listTitles(TasksScreenModel &screen)
{
    QStringList titles;
    // Goes through index() and data() with the title role, as a view would, so the result is what
    // the list layout gets to draw.
    for (int row = 0; row < screen.listRows()->rowCount(); ++row)
        titles.append(screen.listRows()->data(screen.listRows()->index(row), TaskLayoutRowModel::titleRole).toString());
    return titles;
}

// Every notice a list model gives, in order: "reset", "insert 0", "remove 2", "move 3 to 0",
// "change 1", "layout".
struct ModelNotices {
    // Listens from construction on, so it must be made after the setup whose notices should not
    // count and before the change under test.
    explicit ModelNotices(QAbstractItemModel *model)
    {
        // The guard is the receiver of each connection: when the struct goes out of scope the
        // connections end with it, and no lambda runs with a dangling this. Being a QObject, it
        // also keeps the struct from being copied, which would leave this pointing at the wrong
        // one.
        QObject::connect(model, &QAbstractItemModel::modelReset, &guard, [this] { notices.append(u"reset"_s); });
        // Only the first row of a range is noted: inserting rows 2 to 4 in one go reads "insert
        // 2".
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &guard,
            [this](const QModelIndex &, int first) { notices.append(u"insert %1"_s.arg(first)); });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &guard,
            [this](const QModelIndex &, int first) { notices.append(u"remove %1"_s.arg(first)); });
        // The last argument is Qt's destination row, counted before the move: a row going up from
        // 2 to the top reads "move 2 to 0", while one going from 0 to just below row 2 would read
        // "move 0 to 3".
        QObject::connect(model, &QAbstractItemModel::rowsMoved, &guard,
            [this](const QModelIndex &, int from, int, const QModelIndex &, int to) {
                notices.append(u"move %1 to %2"_s.arg(from).arg(to));
            });
        // Names the first row of the changed range, so a change of rows 1 to 3 reads "change 1".
        QObject::connect(model, &QAbstractItemModel::dataChanged, &guard,
            [this](const QModelIndex &first) { notices.append(u"change %1"_s.arg(first.row())); });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, &guard, [this] { notices.append(u"layout"_s); });
    }
    QObject guard;
    QStringList notices;
};

} // namespace

// Qt Test runs the private slots as test functions. One ending in _data fills the table for the
// function of the same name, which then runs once per row, with init() and cleanup() around each
// run.
class TasksScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A fresh engine for each run, set up before a QML root that imports Kavlo.Tasks is loaded
        // on it.
        engine = std::make_unique<QQmlEngine>();
        initializeKavloTasksScreen(*engine);
        FilePickerSeam::setFake({});
    }
    void cleanup()
    {
        // The test's ScreenWindow is a local and already gone by now, so the engine outlives the
        // items it created.
        engine.reset();
        // Fakes may capture a test's locals by reference. Clearing here drops them even when a
        // failed check left the test early, so a later test cannot call into a finished one.
        FilePickerSeam::setFake({});
    }

    void withoutATaskSideTheScreenSaysSo()
    {
        // The property is a var, so a QObject of the wrong type gets in, and the mismatch shows up
        // where it is bound to the context.
        const QByteArray unbound = R"(
import QtQuick
import Kavlo.Tasks
TasksScreen {
    required property var model
    context: model
}
)";
        // Compiled once on its own first: if the snippet did not load, the absence of tasksView
        // below would prove nothing.
        QQmlComponent probe(engine.get());
        probe.setData(unbound, QUrl(u"qrc:/kavlo/tests/probe.qml"_s));
        QVERIFY2(probe.isReady(), qPrintable(probe.errorString()));
        QObject nothing;
        // Has to come before the window, as the warning is given while the root is created. Qt
        // Test also fails the run if the expected message does not appear.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(u"Unable to assign QObject to kavlo::TasksScreenContext"_s));
        ScreenWindow screen(*engine, unbound, &nothing, { 900, 600 }, u"light"_s);
        QVERIFY(screen.exposed);
        QVERIFY(!screen.find(u"tasksView"_s));
    }

    // Without a task side the screen model shows nothing and its controls do nothing; given one, a
    // change announces only the values that differ.
    void theScreenModelPresentsItsPartsAndAnnouncesEachValueOnItsOwn()
    {
        // A model that was given no context: its lanes are still four, though empty, while the
        // attachment and subtask models are null.
        TasksScreenModel unset;
        QVERIFY(!unset.isReady());
        QCOMPARE(unset.attachments(), nullptr);
        QCOMPARE(unset.editorSubtasks(), nullptr);
        QCOMPARE(unset.listRows()->rowCount(), 0);
        QCOMPARE(unset.lanes().size(), 4);
        QVERIFY(unset.headerTitle().isEmpty());
        QVERIFY(!unset.isTaskEditorSheetPresented());
        // These have no context to act on, so returning normally is the whole check.
        unset.presentNewTaskEditorSheet();
        unset.retryLiveUpdates();

        ScreenFixture fixture;
        QVERIFY(fixture.state.isReady());
        QCOMPARE(fixture.state.viewMode(), u"board"_s);
        QVERIFY(laneRows(fixture.state) > 0);
        // The spies start after the fixture is complete, so they count only what the steps below
        // cause.
        QSignalSpy header(&fixture.state, &TasksScreenModel::headerTitleChanged);
        QSignalSpy hasTasks(&fixture.state, &TasksScreenModel::hasTasksChanged);
        QSignalSpy paused(&fixture.state, &TasksScreenModel::isLiveUpdatesPausedChanged);
        QSignalSpy detail(&fixture.state, &TasksScreenModel::liveUpdatesPauseDetailChanged);
        QSignalSpy newTask(&fixture.state, &TasksScreenModel::newTaskActionChanged);
        // One field changes, and two values depend on it: whether updates are paused and the text
        // that says why. Those two are announced once each, while header, hasTasks and new-task
        // action stay silent.
        fixture.context.pauseDetail = u"Task updates are paused."_s;
        emit fixture.context.changed();
        QCOMPARE(paused.size(), 1);
        QCOMPARE(detail.size(), 1);
        QCOMPARE(fixture.state.liveUpdatesPauseDetail(), u"Task updates are paused."_s);
        QCOMPARE(header.size(), 0);
        QCOMPARE(hasTasks.size(), 0);
        QCOMPARE(newTask.size(), 0);

        QSignalSpy parts(&fixture.state, &TasksScreenModel::partsChanged);
        // Remembered before the context is taken away, to show below that the detached model no
        // longer reaches the controller.
        const std::optional<QUuid> selected = fixture.tasks.controller.selectedTaskID();
        // Taking the context away is announced as one change of parts, and values go back to their
        // empty state: the header signal fires because the workspace's title is dropped.
        fixture.state.setContext(nullptr);
        QCOMPARE(parts.size(), 1);
        QVERIFY(!fixture.state.isReady());
        QCOMPARE(fixture.state.listRows()->rowCount(), 0);
        QVERIFY(!fixture.state.hasSelectedTask());
        QVERIFY(!fixture.state.isLiveUpdatesPaused());
        QCOMPARE(header.size(), 1);
        // The crash is a real task of the controller, so the selection would move if the model
        // still passed the call on.
        fixture.state.selectTask(text(fixture.crashID));
        QCOMPARE(fixture.tasks.controller.selectedTaskID(), selected);
        fixture.state.retryLiveUpdates();
        QCOMPARE(fixture.context.retries, 0);
    }

    // Only the layout shown is worked out: the others are made when the view mode shows them, and
    // catch up then with what changed meanwhile.
    void onlyTheLayoutShownIsWorkedOut()
    {
        // The fixture has one task per status, so the board's four rows are one in each lane,
        // while the list and calendar models stay empty until shown.
        ScreenFixture fixture;
        QCOMPARE(fixture.state.viewMode(), u"board"_s);
        QCOMPARE(laneRows(fixture.state), 4);
        QCOMPARE(fixture.state.listRows()->rowCount(), 0);
        QCOMPARE(fixture.state.calendarGroups()->rowCount(), 0);

        fixture.state.setViewMode(u"list"_s);
        // The order in which the fixture installed the tasks, not the order of their due dates.
        QCOMPARE(listTitles(fixture.state),
            (QStringList { u"Write release notes"_s, u"Fix the sign-in crash"_s, u"Plan the retro"_s,
                u"Publish the changelog"_s }));
        QCOMPARE(fixture.state.calendarGroups()->rowCount(), 0);

        // A task changed while the list shows: the list follows, the board does not work.
        Task crash = *fixture.tasks.controller.task(fixture.crashID);
        crash.title = u"Fix the sign-in crash on resume"_s;
        // Listens to the To Do lane while the list is shown. The same listener is read again after
        // the switch back, so the lane's model object has to survive changes of view mode.
        ModelNotices lanes(qobject_cast<QAbstractItemModel *>(
            fixture.state.lanes().at(0).toMap().value(u"model"_s).value<QObject *>()));
        // The upsert also sorts the tasks: changelog (March 9), notes (March 12, 09:00), crash
        // (March 12, 17:00), retro. The crash thus moves from row 1 to row 2.
        fixture.tasks.controller.upsertTaskLocally(crash);
        QCOMPARE(listTitles(fixture.state).at(2), crash.title);
        QCOMPARE(lanes.notices, QStringList());

        // Shown again, the board catches up: its To Do lane redraws the one card.
        fixture.state.setViewMode(u"board"_s);
        // A single change of row 0, not a reset: the lane compares itself with the tasks when it
        // is shown again, which leaves the rest of a view's state alone.
        QCOMPARE(lanes.notices, QStringList { u"change 0"_s });
        fixture.state.setViewMode(u"calendar"_s);
        QCOMPARE(fixture.state.calendarGroups()->rowCount(), 3); // March 9, March 12, no due date
    }

    // A task changed on the task side redraws the rows it touches in the layout shown: the rows that
    // show what changed, moved where the new order puts them; never a rebuilt list.
    void aChangedTaskTouchesOnlyItsRows_data()
    {
        // The "change" column names the edit that the test makes to the crash: its title, its
        // subtasks or its due date.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("notices");
        // The list: the changelog (March 9), the notes and the crash (March 12), the retro (undated).
        QTest::newRow("list, a title") << u"list"_s << u"title"_s << QStringList { u"change 2"_s };
        // An empty list means complete silence: the layouts' rows do not redraw for a subtask.
        QTest::newRow("list, a subtask only") << u"list"_s << u"subtask"_s << QStringList();
        // The new date, March 8 at 09:00, lies before the changelog's March 9, so the crash goes
        // from row 2 to the top. The redraw follows the move and therefore names the new row, 0.
        QTest::newRow("list, a due date that moves it first")
            << u"list"_s << u"due"_s << QStringList { u"move 2 to 0"_s, u"change 0"_s };
        // The board's To Do lane holds the crash alone.
        QTest::newRow("board, a title") << u"board"_s << u"title"_s << QStringList { u"change 0"_s };
        QTest::newRow("board, a subtask only") << u"board"_s << u"subtask"_s << QStringList();
        // The calendar: its March 12 rows hold the notes, then the crash.
        QTest::newRow("calendar, a title") << u"calendar"_s << u"title"_s << QStringList { u"change 1"_s };
        QTest::newRow("calendar, a subtask only") << u"calendar"_s << u"subtask"_s << QStringList();
    }
    void aChangedTaskTouchesOnlyItsRows()
    {
        QFETCH(QString, mode);
        QFETCH(QString, change);
        QFETCH(QStringList, notices);
        ScreenFixture fixture;
        // In the order a change leaves the list in (installed, it keeps the backend's).
        fixture.tasks.controller.sortTasksForPresentation();
        fixture.state.setViewMode(mode);
        // The list's rows, unless one of the two cases below puts another model in their place.
        QAbstractItemModel *rows = fixture.state.listRows();
        if (mode == u"board"_s)
            rows = qobject_cast<QAbstractItemModel *>(
                fixture.state.lanes().at(0).toMap().value(u"model"_s).value<QObject *>());
        TaskCalendarModel *calendar = fixture.state.calendarGroups();
        // The calendar is a list of days, each with a row model inside. Day 0 is March 9 and day 1
        // is March 12, where the notes are row 0 and the crash row 1.
        if (mode == u"calendar"_s)
            rows = qobject_cast<QAbstractItemModel *>(
                calendar->data(calendar->index(1), TaskCalendarModel::rowsRole).value<QObject *>());
        QVERIFY(rows);
        // Checks the model's signals and row counts against Qt's item model rules while the change
        // goes through, and reports a breach as a test failure. It must be attached before the
        // change.
        QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ModelNotices seen(rows);
        // Watches the calendar's days apart from the rows inside them: in none of the table's
        // cases may the days themselves be touched.
        ModelNotices days(calendar);

        Task crash = *fixture.tasks.controller.task(fixture.crashID);
        if (change == u"title"_s)
            crash.title = u"Fix the sign-in crash on resume"_s;
        else if (change == u"subtask"_s)
            crash.subtasks.append(TaskSubtask(QUuid::createUuid(), u"Reproduce it"_s, false));
        else
            crash.dueDate = Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 8), QTime(9, 0), QTimeZone::utc()));
        // The notices have arrived by the time this returns, so they are compared without running
        // pending turns.
        fixture.tasks.controller.upsertTaskLocally(crash);

        QCOMPARE(seen.notices, notices);
        QCOMPARE(days.notices, QStringList());
    }

    void headerAndActionsFollowTheContext()
    {
        ScreenFixture fixture;
        // The title comes from the workspace; once that is reset below, it falls back to the plain
        // "Tasks".
        QCOMPARE(fixture.state.headerTitle(), u"Ship the beta by Friday"_s);
        QCOMPARE(fixture.state.newTaskAction()[u"isEnabled"_s].toBool(), true);
        // The two fields change together and are announced once. Losing the workspace accounts for
        // the title, and losing mutation for the disabled action.
        fixture.context.mutation = false;
        fixture.context.workspace.reset();
        emit fixture.context.changed();
        QCOMPARE(fixture.state.headerTitle(), u"Tasks"_s);
        // With projects, a read-only backend still reads "Create a new task" but cannot create one.
        QCOMPARE(fixture.state.newTaskAction()[u"isEnabled"_s].toBool(), false);
        QCOMPARE(fixture.state.newTaskAction()[u"help"_s].toString(), u"Create a new task"_s);
        QCOMPARE(fixture.state.emptyState()[u"title"_s].toString(), u"Task persistence unavailable"_s);
    }

    void dueDateTodayAndPickedDayKeepTheTime()
    {
        ScreenFixture fixture;
        fixture.state.presentNewTaskEditorSheet();
        // Opening the sheet for a new task starts reloads of the catalog; they are finished here
        // so that none of them lands in the middle of the draft's edits.
        fixture.tasks.settleCatalogReloads();
        QCOMPARE(fixture.state.editor()[u"heading"_s].toString(), u"New Task"_s);
        QCOMPARE(fixture.state.editor()[u"showsAttachments"_s].toBool(), false);
        // Today is taken from the context's clock: 14:30 on March 10 gives midnight at the start
        // of that day, without the time.
        fixture.state.setDueDateToday();
        const Timestamp midnight
            = Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 10), QTime(0, 0), QTimeZone::utc()));
        QCOMPARE(fixture.tasks.controller.taskEditorDraft().dueDate, std::optional<Timestamp>(midnight));
        QCOMPARE(fixture.state.editor()[u"dueDateText"_s].toString(), u"Mar 10, 2026"_s);

        TaskEditorDraft draft = fixture.tasks.controller.taskEditorDraft();
        // A time other than midnight, so that losing it would show when the day is changed.
        draft.dueDate = Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 10), QTime(15, 45), QTimeZone::utc()));
        fixture.tasks.controller.setTaskEditorDraft(draft);
        // The month counts from 1, so this is April 2. Only the day is replaced: March 10, 15:45
        // becomes April 2, 15:45.
        fixture.state.setDueDay(2026, 4, 2);
        QCOMPARE(fixture.tasks.controller.taskEditorDraft().dueDate,
            std::optional<Timestamp>(
                Timestamp::fromDateTime(QDateTime(QDate(2026, 4, 2), QTime(15, 45), QTimeZone::utc()))));
        fixture.state.clearDueDate();
        QVERIFY(!fixture.tasks.controller.taskEditorDraft().dueDate);
    }

    // The assignee picker lists every member: it is made while an editor is open to show it, once per
    // member list, and not while no editor is.
    void theAssigneePickerIsMadeOnlyWhileAnEditorIsOpen()
    {
        ScreenFixture fixture;
        // A task is selected, but no editor is open, so the list has not been made.
        QVERIFY(fixture.state.editor()[u"assigneeRows"_s].toList().isEmpty());
        fixture.state.beginInspectorTaskEditor(text(fixture.crashID));
        fixture.tasks.settleSupplementalLoad();
        // Held as a const list so that it keeps sharing its storage with the model's own copy,
        // which the next check depends on.
        const QVariantList rows = fixture.state.editor()[u"assigneeRows"_s].toList();
        QCOMPARE(rows.size(), 3); // "Unassigned", Ada and Ben
        fixture.state.setDraftTitle(u"Fix the crash"_s);
        // isSharedWith() compares storage, not content: a list made anew with equal rows would
        // fail. A changed title therefore has to leave the picker's rows as they were.
        QVERIFY(fixture.state.editor()[u"assigneeRows"_s].toList().isSharedWith(rows));
        // A new member does call for a new list: "Unassigned", Ada, Ben and Cy make 4.
        fixture.context.memberList.append(admintest::profile(QUuid::createUuid(), u"Cy Dee"_s));
        emit fixture.context.changed();
        QCOMPARE(fixture.state.editor()[u"assigneeRows"_s].toList().size(), 4);
        fixture.state.cancelTaskEditor();
        QVERIFY(fixture.state.editor()[u"assigneeRows"_s].toList().isEmpty());
    }

    void pickersWriteTheDraftByRow()
    {
        ScreenFixture fixture;
        fixture.state.beginInspectorTaskEditor(text(fixture.crashID));
        fixture.tasks.settleSupplementalLoad();
        QVERIFY(fixture.state.isEditingSelectedTask());
        // A copy taken now, which later choices do not update; they are checked on the
        // controller's draft instead.
        const QVariantMap editor = fixture.state.editor();
        QCOMPARE(editor[u"projectRows"_s].toList().size(), 3); // "Select project" and two projects
        // Row 0 is "Select project", so index 1 is the first project, the one the crash belongs
        // to.
        QCOMPARE(editor[u"projectIndex"_s].toInt(), 1);
        // Choosing row 0 clears the project instead of setting one.
        fixture.state.chooseDraftProject(0);
        QVERIFY(!fixture.tasks.controller.taskEditorDraft().projectID);
        // Row 2 is Ben, after "Unassigned" and Ada.
        fixture.state.chooseDraftAssignee(2);
        QCOMPARE(fixture.tasks.controller.taskEditorDraft().assigneeID, std::optional<QUuid>(fixture.benID));
        fixture.state.chooseDraftStatus(2);
        QCOMPARE(fixture.tasks.controller.taskEditorDraft().status, TaskStatus::review);
        // The last priority chosen here that exists; the row 9 that follows must leave it at
        // urgent.
        fixture.state.chooseDraftPriority(3);
        QCOMPARE(fixture.tasks.controller.taskEditorDraft().priority, TaskPriority::urgent);
        fixture.state.chooseDraftPriority(9); // no such row
        QCOMPARE(fixture.tasks.controller.taskEditorDraft().priority, TaskPriority::urgent);
    }

    void layoutsWithInspector_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("layout");
        // Two themes times three view modes make six rows, named for example "list light".
        for (const QString &theme : { u"light"_s, u"dark"_s }) {
            QTest::addRow("list %s", qPrintable(theme)) << u"list"_s << theme << u"tasksListLayout"_s;
            QTest::addRow("board %s", qPrintable(theme)) << u"board"_s << theme << u"tasksBoardLayout"_s;
            QTest::addRow("calendar %s", qPrintable(theme)) << u"calendar"_s << theme << u"tasksCalendarLayout"_s;
        }
    }

    void layoutsWithInspector()
    {
        QFETCH(QString, mode);
        QFETCH(QString, theme);
        QFETCH(QString, layout);
        ScreenFixture fixture;
        fixture.state.setViewMode(mode);
        // The view mode is set before the window is made, so the layout asked for is the first one
        // loaded.
        ScreenWindow screen(*engine, tasksScreen, &fixture.state, { 1180, 820 }, theme);
        QVERIFY(screen.exposed);
        QVERIFY(screen.find(layout));
        QQuickItem *inspector = screen.find(u"taskInspector"_s);
        QVERIFY(inspector && inspector->isVisible());
        // At a window width of 1180 the inspector takes at most 320, leaving the rest to the
        // layout.
        QVERIFY(inspector->width() <= 320);
        QCOMPARE(screen.find(u"inspectorTitle"_s)->property("text").toString(), u"Write release notes"_s);
        // The name carries mode and theme, for example tasks-board-dark, so the six pictures do
        // not overwrite each other.
        screen.grab(u"tasks-%1-%2"_s.arg(mode, theme));
    }

    // With the keys alone: Tab to the view switch, the arrows to a layout and Return or Space to
    // choose it (once), Tab into the layout, the arrows to a task and Return to open it. At every stop
    // one focus ring shows, on what holds the keys: the segment, then the row or card the arrows are on.
    void theKeysSwitchTheViewAndOpenATask_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("switchKey");
        QTest::addColumn<int>("chooseKey");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QList<int>>("moves");
        QTest::addColumn<QString>("opened");
        // The switch's segments stand in the order list, board, calendar, so Left from the board
        // is the list. The keys then start on the selected notes at row 0 and go 1, 2, 1, ending
        // on the crash.
        QTest::newRow("list") << u"board"_s << int(Qt::Key_Left) << int(Qt::Key_Return) << u"list"_s
                              << u"tasksListLayout"_s << QList<int> { Qt::Key_Down, Qt::Key_Down, Qt::Key_Up }
                              << u"row 1"_s;
        // To Do holds the crash, In Progress the notes (the keys come in on them, the task shown),
        // Review the retro.
        QTest::newRow("board") << u"list"_s << int(Qt::Key_Right) << int(Qt::Key_Space) << u"board"_s
                               << u"tasksBoardLayout"_s << QList<int> { Qt::Key_Right } << u"Plan the retro"_s;
        // March 9 holds the changelog; March 12 the notes (where the keys come in), then the crash.
        QTest::newRow("calendar") << u"board"_s << int(Qt::Key_Right) << int(Qt::Key_Return) << u"calendar"_s
                                  << u"tasksCalendarLayout"_s << QList<int> { Qt::Key_Down }
                                  << u"Fix the sign-in crash"_s;
    }
    void theKeysSwitchTheViewAndOpenATask()
    {
        QFETCH(QString, from);
        QFETCH(int, switchKey);
        QFETCH(int, chooseKey);
        QFETCH(QString, to);
        QFETCH(QString, layout);
        QFETCH(QList<int>, moves);
        QFETCH(QString, opened);
        ScreenFixture fixture;
        // Starts in another layout than the one to be reached, since choosing the current one
        // would announce no change.
        fixture.state.setViewMode(from);
        ScreenWindow screen(*engine, tasksScreen, &fixture.state, { 1180, 760 }, u"light"_s);
        QVERIFY(screen.exposed);
        // Key focus and its ring need an active window; being exposed is not enough.
        screen.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));

        // One ring, on the item holding the keys (or on a row or card within it).
        const auto ringOnFocus = [&] {
            const QList<QQuickItem *> rings = ScreenWindow::shownRings(screen.root.get());
            return rings.size() == 1
                && ScreenWindow::isWithin(
                    screen.window.activeFocusItem(), rings.first()->property("target").value<QQuickItem *>());
        };
        // Presses Tab until the target has the keys, checking the ring at every stop on the way.
        // The limit of 40 ends the loop when the target cannot be reached, and the result is then
        // false.
        const auto tabTo = [&](QQuickItem *target) {
            for (int press = 0; press < 40 && !target->hasActiveFocus(); ++press) {
                QTest::keyClick(&screen.window, Qt::Key_Tab);
                if (!ringOnFocus())
                    return false;
            }
            return target->hasActiveFocus();
        };

        QQuickItem *picker = screen.find(u"taskViewModePicker"_s);
        QVERIFY(tabTo(picker));
        // Made before the arrow key, so the count of one also covers the arrow having changed
        // nothing.
        QSignalSpy modes(&fixture.state, &TasksScreenModel::viewModeChanged);
        QTest::keyClick(&screen.window, Qt::Key(switchKey));
        QVERIFY(ringOnFocus());
        QCOMPARE(fixture.state.viewMode(), from); // the arrows only move the keys
        QTest::keyClick(&screen.window, Qt::Key(chooseKey));
        QCOMPARE(fixture.state.viewMode(), to);
        QCOMPARE(modes.size(), 1);
        // The chosen layout may take a few turns to appear, so it is waited for before its pointer
        // is fetched below.
        QTRY_VERIFY(screen.find(layout));
        QVERIFY(ringOnFocus());

        QQuickItem *tasks = screen.find(layout);
        QVERIFY(tabTo(tasks));
        QVERIFY(ringOnFocus());
        // The row or card the ring is on lies within the layout's view, scrolled there when need be.
        const auto ringInView = [&] {
            const QList<QQuickItem *> rings = ScreenWindow::shownRings(screen.root.get());
            if (rings.size() != 1)
                return false;
            const QQuickItem *ring = rings.first();
            const QRectF shown = ring->mapRectToItem(tasks, QRectF(0, 0, ring->width(), ring->height()));
            return shown.left() >= -1 && shown.top() >= -1 && shown.right() <= tasks->width() + 1
                && shown.bottom() <= tasks->height() + 1;
        };
        // Tried repeatedly, because scrolling to the focused row may still be under way.
        QTRY_VERIFY(ringInView());
        for (int move : moves) {
            QTest::keyClick(&screen.window, Qt::Key(move));
            QVERIFY(ringOnFocus());
            QTRY_VERIFY(ringInView());
        }
        QTest::keyClick(&screen.window, Qt::Key_Return);
        // "row 1" stands for whatever title the list has at that row: mid(4) cuts off "row " and
        // leaves the number. Other values are the title itself.
        const QString expected = opened.startsWith(u"row "_s)
            ? fixture.state.listRows()
                  ->data(fixture.state.listRows()->index(opened.mid(4).toInt()), TaskLayoutRowModel::titleRole)
                  .toString()
            : opened;
        QCOMPARE(fixture.state.selectedTask()[u"title"_s].toString(), expected);
        QCOMPARE(fixture.state.viewMode(), to);
        // Still one: opening a task does not switch the view a second time.
        QCOMPARE(modes.size(), 1);
        screen.grab(u"tasks-keys-%1"_s.arg(to));
    }

    // A navigation that opened a task (a dashboard row, a notification, a search result) has the
    // screen put the keys on that task's row or card in the layout shown, scrolled into view: the
    // retro, in the board's third lane, lies past the board's right edge at this size.
    void takingTheKeysPutsThemOnTheSelectedTask_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("item");
        QTest::newRow("list") << u"list"_s << u"tasksListLayout"_s << u"taskListRow"_s;
        QTest::newRow("board") << u"board"_s << u"tasksBoardLayout"_s << u"taskBoardCard"_s;
        QTest::newRow("calendar") << u"calendar"_s << u"tasksCalendarLayout"_s << u"taskCalendarRow"_s;
    }
    void takingTheKeysPutsThemOnTheSelectedTask()
    {
        QFETCH(QString, mode);
        QFETCH(QString, layout);
        QFETCH(QString, item);
        ScreenFixture fixture;
        fixture.state.setViewMode(mode);
        // The fixture keeps no id for the retro, so it is looked up by its title.
        QUuid retro;
        for (const Task &task : fixture.tasks.controller.tasks()) {
            if (task.title == u"Plan the retro"_s)
                retro = task.id();
        }
        fixture.tasks.controller.selectTask(retro);
        ScreenWindow screen(*engine, tasksScreen, &fixture.state, { 1180, 760 }, u"light"_s);
        QVERIFY(screen.exposed);
        screen.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        QTRY_VERIFY(screen.find(layout));
        // Rows get their place when a frame is laid out, and scrolling to one depends on that
        // place.
        QVERIFY(kavlo::test::waitForFrame(&screen.window));
        // The user works with the keys: the ring shows where they land.
        QTest::keyClick(&screen.window, Qt::Key_Tab);
        // A QML function without a declared return type hands its result back as a QVariant, and
        // the return argument has to match that.
        QVariant taken;
        QVERIFY(QMetaObject::invokeMethod(screen.root.get(), "takeKeys", Q_RETURN_ARG(QVariant, taken)));
        QVERIFY(taken.toBool());
        QQuickItem *tasks = screen.find(layout);
        QVERIFY(ScreenWindow::isWithin(screen.window.activeFocusItem(), tasks));

        // The one ring stands on the retro's row or card, which lies wholly inside every area that
        // clips it.
        const auto ringTask = [&]() -> QQuickItem * {
            const QList<QQuickItem *> rings = ScreenWindow::shownRings(tasks);
            if (rings.size() != 1)
                return nullptr;
            for (QQuickItem *it = rings.first(); it && it != tasks; it = it->parentItem()) {
                if (it->objectName() == item)
                    return it;
            }
            return nullptr;
        };
        // Reads the id from the item's taskId property or, when that is empty, from the taskId in
        // its modelData map, so one helper serves the three layouts.
        const auto idOf = [](const QQuickItem *row) {
            const QString id = row->property("taskId").toString();
            return QUuid::fromString(
                id.isEmpty() ? row->property("modelData").toMap().value(u"taskId"_s).toString() : id);
        };
        // Compares in scene coordinates with each clipping ancestor, not just the nearest: a card
        // can lie inside its lane while the board around it cuts it off.
        const auto wholeInView = [&](const QQuickItem *row) {
            const QRectF rect = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
            for (const QQuickItem *area = row->parentItem(); area; area = area->parentItem()) {
                if (area->clip()
                    && !area->mapRectToScene(QRectF(0, 0, area->width(), area->height()))
                            .adjusted(-1, -1, 1, 1)
                            .contains(rect))
                    return false;
            }
            return true;
        };
        // Waits until the ring is on the right task; the next check uses ringTask() without
        // testing for null and relies on this one having passed.
        QTRY_VERIFY(ringTask() && idOf(ringTask()) == retro);
        QTRY_VERIFY(wholeInView(ringTask()));
        // The keys work on from there: Return opens the task they are on.
        fixture.tasks.controller.selectTask(fixture.notesID);
        QTest::keyClick(&screen.window, Qt::Key_Return);
        QCOMPARE(fixture.state.selectedTask()[u"title"_s].toString(), u"Plan the retro"_s);
    }

    // The inspector's rows set no line limit: a long project or assignee name wraps at the trailing
    // edge instead of being cut, keeping a spacer of 8 with the row's spacing of 8 on either side
    // clear of the title.
    void inspectorRowsWrapLongValues()
    {
        ScreenFixture fixture;
        const QString project = u"Northwind cartography and expedition planning for the spring launch"_s;
        // Reuses the project id of the notes, so the selected task now shows the long name.
        fixture.tasks.controller.installProjects({ fixture.tasks.makeProject(project, fixture.tasks.projectID) });
        emit fixture.context.changed();
        ScreenWindow screen(*engine, tasksScreen, &fixture.state, { 1180, 760 }, u"light"_s);
        QVERIFY(screen.exposed);
        QQuickItem *inspector = screen.find(u"taskInspector"_s);
        QQuickItem *value = nullptr;
        // Searches by text as well as by name, as the inspector's rows share the object name
        // inspectorRowValue. It is a std::function because a lambda held by auto could not call
        // itself this way.
        const std::function<void(QQuickItem *)> find = [&](QQuickItem *item) {
            if (item->objectName() == u"inspectorRowValue"_s && item->property("text").toString() == project)
                value = item;
            for (QQuickItem *child : item->childItems())
                find(child);
        };
        find(inspector);
        QVERIFY(value);
        QVERIFY(!value->property("truncated").toBool());
        // More than one line shows that the name really was too long for the row; without that the
        // wrapping would go untested.
        QVERIFY(value->property("lineCount").toInt() > 1);
        QQuickItem *row = value->parentItem();
        const QRectF drawn = value->mapRectToScene(QRectF(0, 0, value->width(), value->height()));
        // The row has to grow with the wrapped text, or the lower lines would fall outside it.
        QVERIFY(row->mapRectToScene(QRectF(0, 0, row->width(), row->height())).contains(drawn));
        auto *title = qobject_cast<QQuickItem *>(ScreenWindow::findIn(row, u"inspectorRowTitle"_s));
        QVERIFY(!title->mapRectToScene(QRectF(0, 0, title->width(), title->height())).intersects(drawn));
        // The 24 is spacing, spacer and spacing, 8 each, with half a pixel for rounding: a title
        // ending at 100 needs the value to start at 123.5 or later.
        QVERIFY(title->mapToScene(QPointF(title->width(), 0)).x() + 24 <= drawn.left() + 0.5);
    }

    void inspectorEditsInlineAndSaves()
    {
        ScreenFixture fixture;
        fixture.state.setViewMode(u"list"_s);
        ScreenWindow screen(*engine, tasksScreen, &fixture.state, { 1180, 820 }, u"light"_s);
        QVERIFY(screen.exposed);
        // Calls the button's action directly, so the test does not depend on where the button lies
        // or on whether it is scrolled into view.
        QMetaObject::invokeMethod(screen.find(u"inspectorEdit"_s), "action");
        QVERIFY(fixture.state.isEditingSelectedTask());
        QVERIFY(screen.find(u"inspectorEditorForm"_s)->isVisible());
        screen.grab(u"tasks-inline-editor-light"_s);
        // Set through the model, not typed, so the save below is tested apart from the text field.
        fixture.state.setDraftTitle(u"Write the release notes"_s);
        QMetaObject::invokeMethod(screen.find(u"inspectorSave"_s), "action");
        QCOMPARE(fixture.tasks.host.repository->updates.size(), 0); // the save runs in its own job
        runPendingTurns();
        // One update, carrying the edited title, once the queued save has run.
        QCOMPARE(fixture.tasks.host.repository->updates.size(), 1);
        QCOMPARE(fixture.tasks.host.repository->updates.first().title, u"Write the release notes"_s);
    }

    // In edit mode Cancel and Save stand side by side, centred, and Delete stands on its own below
    // them, so a hurried click on Save never lands on Delete.
    void inspectorEditModeCentresCancelAndSaveWithDeleteBelow_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << u"light"_s;
        QTest::newRow("dark") << u"dark"_s;
    }
    void inspectorEditModeCentresCancelAndSaveWithDeleteBelow()
    {
        QFETCH(QString, theme);
        ScreenFixture fixture;
        fixture.state.setViewMode(u"list"_s);
        ScreenWindow screen(*engine, tasksScreen, &fixture.state, { 1180, 820 }, theme);
        QVERIFY(screen.exposed);
        QMetaObject::invokeMethod(screen.find(u"inspectorEdit"_s), "action");
        QVERIFY(fixture.state.isEditingSelectedTask());
        QQuickItem *form = screen.find(u"inspectorEditorForm"_s);
        QQuickItem *cancel = screen.find(u"inspectorCancel"_s);
        QQuickItem *save = screen.find(u"inspectorSave"_s);
        QQuickItem *remove = screen.find(u"inspectorEditDelete"_s);
        QTRY_VERIFY(form->isVisible() && remove->isVisible());
        // Positions are compared below, so the layout has to come to rest first; measured earlier,
        // the buttons could still be moving.
        QVERIFY(kavlo::test::waitStill(remove));
        const auto area
            = [](const QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        // The form's centre line, against which both the pair and the lone Delete are measured.
        const qreal centre = area(form).center().x();
        QCOMPARE(area(cancel).top(), area(save).top());
        QVERIFY(area(cancel).right() < area(save).left());
        // Takes the middle between Cancel's left and Save's right edge, so the pair is centred as
        // a whole even if the two differ in width.
        QVERIFY(qAbs((area(cancel).left() + area(save).right()) / 2 - centre) <= 1);
        QVERIFY(area(remove).top() >= area(save).bottom() + 8);
        QVERIFY(qAbs(area(remove).center().x() - centre) <= 1);
        // The picture shows the actions: the inspector scrolled to its end.
        QQuickItem *scroll = screen.find(u"inspectorScroll"_s);
        // The largest scroll offset is content height less visible height: 1000 in a view of 700
        // gives 300. The measurements are done by now, so moving the content does not affect them.
        scroll->setProperty("contentY", scroll->property("contentHeight").toReal() - scroll->height());
        QVERIFY(kavlo::test::waitStill(remove));
        screen.grab(u"tasks-inline-editor-actions-%1"_s.arg(theme));
    }

    void deleteIsAbsentForAMemberWhoDidNotCreateTheTask()
    {
        ScreenFixture fixture;
        // A plain member may delete what they created themselves, so the two selections below
        // differ in nothing but the creator.
        fixture.tasks.host.role = WorkspaceRole::member;
        fixture.tasks.controller.selectTask(fixture.crashID); // created by Ben
        fixture.tasks.settleSupplementalLoad();
        ScreenWindow screen(*engine, tasksScreen, &fixture.state, { 1180, 820 }, u"light"_s);
        QVERIFY(screen.exposed);
        // The button exists and is hidden: the item must be found for isVisible() to be asked.
        QVERIFY(!screen.find(u"inspectorDelete"_s)->isVisible());
        fixture.tasks.controller.selectTask(fixture.notesID); // created by the viewer
        fixture.tasks.settleSupplementalLoad();
        // The same window shows the button again, so it follows the selection and is not decided
        // once when the screen is made.
        QVERIFY(screen.find(u"inspectorDelete"_s)->isVisible());
    }

    void deleteAfterConfirmation()
    {
        ScreenFixture fixture;
        ScreenWindow screen(*engine, tasksScreen, &fixture.state, { 1180, 820 }, u"light"_s);
        QVERIFY(screen.exposed);
        QMetaObject::invokeMethod(screen.find(u"inspectorDelete"_s), "action");
        // Pressing Delete alone reaches no backend; it opens the alert.
        QVERIFY(fixture.tasks.host.repository->deletions.isEmpty());
        // The alert stands in the window's overlay, outside the screen's items.
        auto *alert = screen.root->findChild<QObject *>(u"taskDeleteConfirmation"_s);
        QVERIFY(alert && alert->property("visible").toBool());
        // The alert is a popup and not an item itself; its buttons hang below its contentItem.
        QObject *confirm
            = ScreenWindow::findIn(alert->property("contentItem").value<QQuickItem *>(), u"confirmDelete"_s);
        QVERIFY(confirm);
        QMetaObject::invokeMethod(confirm, "action");
        // The deletion is queued like a save, so it is recorded after the pending turns have run.
        runPendingTurns();
        QCOMPARE(fixture.tasks.host.repository->deletions, QList<QUuid> { fixture.notesID });
    }

    void aClickSavesAStoredFileOnly()
    {
        ScreenFixture fixture;
        ScreenWindow screen(*engine, tasksScreen, &fixture.state, { 1180, 820 }, u"light"_s);
        QVERIFY(screen.exposed);
        // The files were answered in the fixture, so the section is already past loading when the
        // window opens.
        QCOMPARE(fixture.state.supplemental()[u"attachmentsState"_s].toString(), u"list"_s);
        QList<QQuickItem *> rows;
        // Walks the visual tree and keeps the visible rows, since a hidden one could not be
        // clicked.
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (item->objectName() == u"taskAttachmentRow"_s && item->isVisible())
                rows.append(item);
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        collect(screen.root.get());
        QCOMPARE(rows.size(), 2);
        // Puts the rows in the order in which they stand on the screen, whatever order the tree
        // gave them in.
        std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        for (QQuickItem *row : rows) {
            // mouseClick() wants a point in the window, so the row's centre is mapped to the
            // scene.
            const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
            QTest::mouseClick(&screen.window, Qt::LeftButton, {}, centre.toPoint());
        }
        // Both rows were clicked and one download was recorded, so the row still syncing ignored
        // its click.
        QCOMPARE(fixture.context.downloads, QList<QUuid> { fixture.storedFileID });
        // Opening is a separate call with a record of its own; a click on the row downloads the
        // file.
        fixture.state.openAttachment(text(fixture.storedFileID));
        QCOMPARE(fixture.context.opens, QList<QUuid> { fixture.storedFileID });
    }

    void aCancelledPickDoesNothing()
    {
        ScreenFixture fixture;
        // Stands in for the system's dialog and answers at once, so nothing waits for a user.
        FilePickerSeam::setFake([](const FilePickRequest &) { return FilePickAnswer::cancelled(); });
        ScreenWindow screen(*engine, tasksScreen, &fixture.state, { 1180, 820 }, u"light"_s);
        QVERIFY(screen.exposed);
        QMetaObject::invokeMethod(screen.find(u"inspectorAddFile"_s), "action");
        runPendingTurns();
        // One request shows that the picker really was asked; otherwise the empty results below
        // would mean little.
        QCOMPARE(FilePickerSeam::fakeRequests().size(), 1);
        QVERIFY(FilePickerSeam::fakeRequests().first().allowsMultipleSelection);
        QVERIFY(fixture.tasks.host.stagingRequests.isEmpty());
        QVERIFY(fixture.context.toasts.isEmpty());
    }

    void theImportGoesToTheTaskWhoseAddFileWasPressed()
    {
        ScreenFixture fixture;
        // Declared before the fake that refers to the staged files, and alive until the uploads
        // are finished.
        StagedFiles files;
        const StagedTaskFile first = files.add(u"brief.pdf"_s, "one");
        const StagedTaskFile second = files.add(u"notes.txt"_s, "two");
        // The selection moves to another task while the picker is open.
        FilePickerSeam::setFake([&](const FilePickRequest &) {
            fixture.tasks.controller.selectTask(fixture.crashID);
            return FilePickAnswer { { first.stagingFileURL, second.stagingFileURL }, std::nullopt };
        });
        ScreenWindow screen(*engine, tasksScreen, &fixture.state, { 1180, 820 }, u"light"_s);
        QVERIFY(screen.exposed);
        QMetaObject::invokeMethod(screen.find(u"inspectorAddFile"_s), "action");
        runPendingTurns();
        QCOMPARE(fixture.tasks.host.stagingRequests.size(), 1); // every picked file in one call
        QCOMPARE(fixture.tasks.host.stagingRequests.first().size(), 2);
        // The host holds the staging request until it is answered here with both files staged and
        // nothing in the second list.
        fixture.tasks.host.stagings.next()->answer(TaskFileStagingResult { { first, second }, {} });
        // The uploads are answered one at a time: the turns run first so that the next upload has
        // been handed to the fake before it is taken.
        for (int upload = 0; upload < 2; ++upload) {
            runPendingTurns();
            fixture.tasks.host.uploads->uploads.next()->answer({});
        }
        runPendingTurns();
        QCOMPARE(fixture.tasks.host.repository->persisted.size(), 2);
        // The crash is selected by now, yet both files go to the notes, so the task has to be
        // remembered when the button is pressed, not read when the picker answers.
        for (const TaskAttachment &attachment : fixture.tasks.host.repository->persisted)
            QCOMPARE(attachment.taskID(), fixture.notesID);
    }

    void aPickerFailureIsAToast()
    {
        ScreenFixture fixture;
        // No files and an error text: this is how a failure differs from a cancelled pick, which
        // shows no toast.
        FilePickerSeam::setFake([](const FilePickRequest &) {
            return FilePickAnswer { {}, u"The folder cannot be read."_s };
        });
        ScreenWindow screen(*engine, tasksScreen, &fixture.state, { 1180, 820 }, u"light"_s);
        QVERIFY(screen.exposed);
        QMetaObject::invokeMethod(screen.find(u"inspectorAddFile"_s), "action");
        // Checked without running pending turns: the toast is there as soon as the action returns.
        QCOMPARE(fixture.context.toasts.size(), 1);
        QCOMPARE(fixture.context.toasts.first(),
            ToastState::after(u"Attachment import failed"_s, u"The folder cannot be read."_s, u"paperclip"_s,
                std::chrono::seconds(6)));
    }

    void editorSheet_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << u"light"_s;
        QTest::newRow("dark") << u"dark"_s;
    }

    void editorSheet()
    {
        QFETCH(QString, theme);
        ScreenFixture fixture;
        // Presented before the window exists, so the sheet is built with the draft of the notes
        // already in place.
        fixture.state.presentTaskEditorSheet(text(fixture.notesID));
        fixture.tasks.settleSupplementalLoad();
        ScreenWindow screen(*engine, editorSheetQml, &fixture.state, { 900, 820 }, theme);
        QVERIFY(screen.exposed);
        QCOMPARE(screen.find(u"taskEditorHeading"_s)->property("text").toString(), u"Edit Task"_s);
        // Delete and the attachments belong to a stored task; a new one shows neither.
        QVERIFY(screen.find(u"taskEditorDelete"_s)->isVisible());
        QVERIFY(screen.find(u"taskEditorAttachments"_s)->isVisible());
        screen.grab(u"task-editor-sheet-%1"_s.arg(theme));
    }

    // In a low window the form scrolls under the heading: Tab down to its end and Shift+Tab back up,
    // and each field the keys reach shows whole, its label too, below the heading and above the
    // buttons.
    void theKeysKeepEachFieldWithItsLabelInViewOfTheEditorSheet()
    {
        ScreenFixture fixture;
        fixture.state.presentTaskEditorSheet(text(fixture.notesID));
        fixture.tasks.settleSupplementalLoad();
        // The height of 560, against 820 in the other sheet tests, is what makes the form
        // overflow.
        ScreenWindow screen(*engine, editorSheetQml, &fixture.state, { 900, 560 }, u"light"_s);
        QVERIFY(screen.exposed);
        screen.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        QQuickItem *scroll = screen.find(u"taskEditorScroll"_s);
        QQuickItem *title = screen.find(u"taskEditorTitle"_s);
        // The label is part of the title field, and its position is checked on its own because it
        // could be cut off while the field's text is still in view.
        QQuickItem *label = qobject_cast<QQuickItem *>(ScreenWindow::findIn(title, u"floatingLabel"_s));
        QVERIFY(scroll && title && label);
        // A condition of the test: if the form fitted, nothing would scroll and the checks below
        // would hold without proving anything.
        QVERIFY(scroll->property("contentHeight").toReal() > scroll->height());
        // Taken once, since scrolling moves the content and not the area itself.
        const QRectF seen = scroll->mapRectToScene(QRectF(0, 0, scroll->width(), scroll->height()));
        // Compares top and bottom only, with half a pixel for rounding; the sides are covered by
        // the check of the ring.
        const auto inView = [&](QQuickItem *item) {
            const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            return rect.top() >= seen.top() - 0.5 && rect.bottom() <= seen.bottom() + 0.5;
        };
        // Down to the attachments' "Add file", the form scrolled to its end.
        QQuickItem *addFile = screen.find(u"editorAddFile"_s);
        // Thirty presses at most, so a field that holds on to the Tab key fails the check after
        // the loop and does not hang the test.
        for (int press = 0; press < 30 && !addFile->hasActiveFocus(); ++press)
            QTest::keyClick(&screen.window, Qt::Key_Tab);
        QVERIFY(addFile->hasActiveFocus());
        // Tab moved through the details without typing into them.
        QCOMPARE(fixture.tasks.controller.taskEditorDraft().detail, u"Collect the sign-offs and ship the notes."_s);
        QTRY_VERIFY(inView(addFile));
        // The title's label has scrolled out of view, so seeing it again at the end means that the
        // way back scrolled the form.
        QVERIFY(!inView(label));
        for (int press = 0; press < 30 && !title->hasActiveFocus(); ++press) {
            QTest::keyClick(&screen.window, Qt::Key_Backtab, Qt::ShiftModifier);
            QQuickItem *focused = screen.window.activeFocusItem();
            QVERIFY(focused);
            // Stops outside the scrolled area, such as the sheet's buttons, need no scrolling and
            // are skipped. The title is left to the checks after the loop, which include its
            // label.
            if (ScreenWindow::isWithin(focused, scroll) && !title->hasActiveFocus()) {
                QTRY_VERIFY2(inView(focused), qPrintable(focused->objectName()));
                // Its ring too, not cut at the area's sides.
                const QList<QQuickItem *> rings = ScreenWindow::shownRings(screen.root.get());
                QCOMPARE(rings.size(), 1);
                const QQuickItem *ring = rings.first();
                // The ring is drawn around its field and may be larger than it, so a field wholly
                // in view could still have its ring cut; one pixel is allowed on each side.
                QVERIFY2(seen.adjusted(-1, -1, 1, 1)
                             .contains(ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()))),
                    qPrintable(focused->objectName()));
            }
        }
        QVERIFY(title->hasActiveFocus());
        QVERIFY(label->isVisible());
        QTRY_VERIFY(inView(label));
        QTRY_VERIFY(inView(title));
        screen.grab(u"task-editor-sheet-keys-back-to-title"_s);
    }

    void returnIsInertOnABlankTitleAndEscapeCancels()
    {
        ScreenFixture fixture;
        fixture.state.presentNewTaskEditorSheet();
        fixture.tasks.settleCatalogReloads();
        ScreenWindow screen(*engine, editorSheetQml, &fixture.state, { 900, 820 }, u"light"_s);
        QVERIFY(screen.exposed);
        QVERIFY(!screen.find(u"taskEditorDelete"_s)->isVisible()); // a new task has nothing to delete
        // Spaces alone count as blank, so Return must neither create a task nor close the sheet.
        fixture.state.setDraftTitle(u"   "_s);
        QTest::keyClick(&screen.window, Qt::Key_Return);
        // Gives a save that was wrongly started the chance to reach the repository before the
        // check that there is none.
        runPendingTurns();
        QVERIFY(fixture.tasks.host.repository->createDrafts.isEmpty());
        QVERIFY(fixture.tasks.controller.isTaskEditorSheetPresented());
        // Escape closes the sheet within the key press, with no turns to run.
        QTest::keyClick(&screen.window, Qt::Key_Escape);
        QVERIFY(!fixture.tasks.controller.isTaskEditorSheetPresented());
    }

    // Return is the editor's default action: it saves whenever Save is enabled, a stored task left as it
    // opened and a new task seeded from a message among them, in the sheet and in the inspector, the
    // keys on the title they are given as the editor opens.
    void returnSavesWheneverSaveIsEnabled_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::newRow("a stored task as it opened, in the sheet") << u"sheet"_s;
        QTest::newRow("a new task seeded from a message, in the sheet") << u"seeded"_s;
        QTest::newRow("a stored task as it opened, in the inspector") << u"inspector"_s;
    }
    void returnSavesWheneverSaveIsEnabled()
    {
        QFETCH(QString, editor);
        ScreenFixture fixture;
        // Decides both how the editor is opened and which QML root is loaded.
        const bool inInspector = editor == u"inspector"_s;
        if (editor == u"seeded"_s) {
            const QUuid conversation = QUuid::createUuid();
            // The message's text becomes the title of the draft, which makes the new task savable
            // without any typing.
            const Message source(QUuid::createUuid(), conversation, QUuid::createUuid(), u"Please review the draft"_s,
                Timestamp(), 0, false, {}, std::nullopt, std::nullopt, {});
            // The controller is given just the message's id, so the message has to be among the
            // host's loaded ones first.
            fixture.tasks.host.loadedMessages.append({ conversation, source });
            fixture.tasks.controller.presentTaskEditorFromMessage(source.id());
            QCOMPARE(fixture.tasks.controller.taskEditorDraft().title, u"Please review the draft"_s);
        } else if (inInspector) {
            fixture.state.setViewMode(u"list"_s);
            fixture.state.beginInspectorTaskEditor(text(fixture.notesID));
        } else {
            fixture.state.presentTaskEditorSheet(text(fixture.notesID));
        }
        fixture.tasks.settleSupplementalLoad();
        // The inspector is part of the tasks view, while the other two cases need the sheet root.
        ScreenWindow screen(
            *engine, inInspector ? tasksScreen : editorSheetQml, &fixture.state, { 1180, 820 }, u"light"_s);
        QVERIFY(screen.exposed);
        screen.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        // Return follows the state of Save, so the case is meaningful only if Save is enabled to
        // begin with.
        QVERIFY(fixture.state.editor()[u"canSave"_s].toBool());
        QQuickItem *title = screen.find(u"taskEditorTitle"_s);
        QVERIFY(title);
        title->forceActiveFocus();
        QTest::keyClick(&screen.window, Qt::Key_Return);
        runPendingTurns();
        // A seeded task is new and goes out as a create; a stored one goes out as an update even
        // though its title is unchanged.
        if (editor == u"seeded"_s) {
            QCOMPARE(fixture.tasks.host.repository->createDrafts.size(), 1);
            QCOMPARE(fixture.tasks.host.repository->createDrafts.first().title, u"Please review the draft"_s);
        } else {
            QCOMPARE(fixture.tasks.host.repository->updates.size(), 1);
            QCOMPARE(fixture.tasks.host.repository->updates.first().title, u"Write release notes"_s);
        }
    }

    void returnInTheDetailsIsANewLineElsewhereItSaves()
    {
        ScreenFixture fixture;
        fixture.state.presentTaskEditorSheet(text(fixture.notesID));
        fixture.tasks.settleSupplementalLoad();
        ScreenWindow screen(*engine, editorSheetQml, &fixture.state, { 900, 820 }, u"light"_s);
        QVERIFY(screen.exposed);
        screen.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        QQuickItem *details = screen.find(u"taskEditorDetails"_s);
        // The details are a text of several lines, where Return belongs to the text and not to the
        // sheet's default action.
        details->forceActiveFocus();
        QTest::keyClick(&screen.window, Qt::Key_Return);
        runPendingTurns();
        QVERIFY(fixture.tasks.host.repository->updates.isEmpty());
        // The stored detail has no line break, so the one found here was put in by the key.
        QVERIFY(fixture.tasks.controller.taskEditorDraft().detail.contains(u'\n'));
        screen.find(u"taskEditorTitle"_s)->forceActiveFocus();
        QTest::keyClick(&screen.window, Qt::Key_Return);
        runPendingTurns();
        // Exactly one update: the earlier Return in the details did not leave a second one
        // waiting.
        QCOMPARE(fixture.tasks.host.repository->updates.size(), 1);
    }

private:
    // A pointer, so that init() can make a new engine and cleanup() destroy it between runs, while
    // this one test object lives through them all.
    std::unique_ptr<QQmlEngine> engine;
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included at the
// end of it; without that the class's meta-object would be missing when linking.
KAVLO_TEST(TasksScreenTest)

} // namespace TasksScreenSuite
#include "TasksScreenTest.moc"
