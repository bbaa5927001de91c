/*
 * Calls the static functions of the task presenters and of TaskDateText directly, with no window
 * or controller, and compares the texts, groups and dates they return with fixed expectations. A
 * slot whose name ends in _data fills a table of rows; the slot of the same name fetches one row,
 * builds its input and compares. Tasks come from makeTask and moments from moment, so a row can be
 * written as short strings. Zone, locale and the current moment are passed in as arguments, so the
 * expected texts do not follow the settings of the machine that runs them. The last test checks
 * the reusable day lookup against the one-moment function over a long list of moments.
 */
#include "KavloFeatures/Tasks/View/TasksScreenPresenter.h"

#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "KavloFeatures/Tasks/View/TaskDateText.h"
#include "tests/support/KavloTest.h"

#include <QDateTime>
#include <QTest>

#include <numeric>

namespace TasksScreenPresenterSuite {

using namespace kavlo;

namespace {

// The ids are fixed rather than random, so a failure message shows the same values on every run.
const QUuid workspaceID = QUuid::fromString(QStringLiteral("{7b0c4e39-0000-4000-8000-000000000001}"));
const QUuid designID = QUuid::fromString(QStringLiteral("{7b0c4e39-0000-4000-8000-0000000000d1}"));
// Serves two purposes: a second listed project in the picker test, and in the fallbacks test a
// project that the list does not hold.
const QUuid launchID = QUuid::fromString(QStringLiteral("{7b0c4e39-0000-4000-8000-0000000000d2}"));
const QUuid adaID = QUuid::fromString(QStringLiteral("{7b0c4e39-0000-4000-8000-0000000000a1}"));
// Belongs to no member and no project built here, so it stands for a reference whose target is
// missing.
const QUuid strangerID = QUuid::fromString(QStringLiteral("{7b0c4e39-0000-4000-8000-0000000000ff}"));

// An ISO moment with its offset ("2026-03-10T09:00:00+01:00"); empty for no due date.
std::optional<Timestamp> moment(const QString &iso)
{
    // An empty string is a valid input and means undated; only text that is present but cannot be
    // parsed reaches the fatal check below.
    if (iso.isEmpty())
        return std::nullopt;
    // The offset in the text fixes the instant, so "2026-03-10T09:00:00+01:00" is 08:00 UTC
    // whatever zone the test later reads it in.
    const QDateTime dateTime = QDateTime::fromString(iso, Qt::ISODate);
    // A mistyped fixture ends the run at once. Returning no value instead would turn the task into
    // an undated one, and its row would then test something else.
    if (!dateTime.isValid())
        qFatal("bad fixture time %s", qPrintable(iso));
    return Timestamp::fromDateTime(dateTime);
}

// Builds a task from just the values a test cares about. The priority is fixed to high, which is
// where the "High" in the inspector expectations comes from, and the project is the design one
// unless a test says otherwise.
Task makeTask(const QString &title, const QString &due = {}, TaskStatus status = TaskStatus::todo,
    std::optional<QUuid> assigneeID = std::nullopt, QUuid projectID = designID)
{
    // The id is a version 5 UUID, derived from the workspace id and the title: the same title
    // gives the same id each time. Tasks that must differ within a test therefore need different
    // titles.
    return Task(QUuid::createUuidV5(workspaceID, title), workspaceID, projectID, adaID, title,
        QStringLiteral("detail of ") + title, status, TaskPriority::high, assigneeID, moment(due), 0, Timestamp(),
        std::nullopt, std::nullopt, {});
}

// "key: title,title" per group.
QStringList describe(const QList<TaskDateGroup> &groups)
{
    // Groups and the tasks inside them are written in the order received, so comparing the lines
    // checks both orders as well as the contents. No groups give an empty list.
    QStringList lines;
    for (const TaskDateGroup &group : groups) {
        QStringList titles;
        for (const Task &task : group.value)
            titles.append(task.title);
        lines.append(group.key + QStringLiteral(": ") + titles.join(QLatin1Char(',')));
    }
    return lines;
}

// Weekday and month names depend on the locale, so the expected headings such as "Tuesday, March
// 10, 2026" hold only with this one passed in.
const QLocale english(QStringLiteral("en_US"));

} // namespace

// Qt Test runs each private slot as a test, and calls a matching _data slot first to learn the
// rows. The two are paired by name alone, so renaming one means renaming the other, and QFETCH
// must repeat the column names and types exactly.
class TasksScreenPresenterTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a zone, tasks in model order and the expected groups, one line per group in
    // the format of describe.
    void groupedDates_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QStringList>("tasks"); // "title@due", due empty for none
        QTest::addColumn<QStringList>("expected");

        // A is due at 17:00 and B at 09:00, yet A stays first: within a day the tasks are not
        // sorted by time.
        QTest::newRow("morning and evening of one day")
            << QByteArray("Europe/Berlin")
            << QStringList { QStringLiteral("A@2026-03-10T17:00:00+01:00"),
                   QStringLiteral("B@2026-03-10T09:00:00+01:00") }
            << QStringList { QStringLiteral("Tuesday, March 10, 2026: A,B") };
        // C comes first in the model, but D's group leads because its day is earlier, even though
        // it lies in the year before. Inside March 12 the 08:00 task still precedes the 07:00 one.
        QTest::newRow("days ascending, past days included, model order within a day")
            << QByteArray("Europe/Berlin")
            << QStringList { QStringLiteral("C@2026-03-12T08:00:00+01:00"),
                   QStringLiteral("D@2025-12-31T08:00:00+01:00"), QStringLiteral("E@2026-03-12T07:00:00+01:00") }
            << QStringList { QStringLiteral("Wednesday, December 31, 2025: D"),
                   QStringLiteral("Thursday, March 12, 2026: C,E") };
        // With no dated task there is no dated group at all, just the one for tasks without a due
        // date.
        QTest::newRow("only undated") << QByteArray("Europe/Berlin")
                                      << QStringList { QStringLiteral("A@"), QStringLiteral("B@") }
                                      << QStringList { QStringLiteral("No due date: A,B") };
        // The undated tasks stand on both sides of B in the model. They are gathered into one
        // group after the dated one and keep their order, A then C.
        QTest::newRow("undated last") << QByteArray("Europe/Berlin")
                                      << QStringList { QStringLiteral("A@"),
                                             QStringLiteral("B@2026-03-10T09:00:00+01:00"), QStringLiteral("C@") }
                                      << QStringList { QStringLiteral("Tuesday, March 10, 2026: B"),
                                             QStringLiteral("No due date: A,C") };
        // No tasks must give no groups, not an empty "No due date" group.
        QTest::newRow("nothing") << QByteArray("Europe/Berlin") << QStringList() << QStringList();
        // 00:30 on the day clocks go forward is still the evening before in UTC.
        QTest::newRow("spring-forward day keeps its early hours")
            << QByteArray("Europe/Berlin")
            << QStringList { QStringLiteral("A@2026-03-29T00:30:00+01:00"),
                   QStringLiteral("B@2026-03-29T23:30:00+02:00"), QStringLiteral("C@2026-03-28T23:30:00+01:00") }
            << QStringList { QStringLiteral("Saturday, March 28, 2026: C"),
                   QStringLiteral("Sunday, March 29, 2026: A,B") };
        // The two moments are 22:10 UTC on the 24th and 22:50 UTC on the 25th, so 24 hours and 40
        // minutes apart. Grouping by a fixed length of 24 hours from midnight would push B into
        // the next day.
        QTest::newRow("fall-back day of 25 hours") << QByteArray("Europe/Berlin")
                                                   << QStringList { QStringLiteral("A@2026-10-25T00:10:00+02:00"),
                                                          QStringLiteral("B@2026-10-25T23:50:00+01:00") }
                                                   << QStringList { QStringLiteral("Sunday, October 25, 2026: A,B") };
        // Santiago skips midnight: the 6th of September 2026 starts at 01:00.
        QTest::newRow("day without a midnight")
            << QByteArray("America/Santiago")
            << QStringList { QStringLiteral("A@2026-09-06T01:30:00-03:00"),
                   QStringLiteral("B@2026-09-05T23:30:00-04:00"), QStringLiteral("C@2026-09-06T22:00:00-03:00") }
            << QStringList { QStringLiteral("Saturday, September 5, 2026: B"),
                   QStringLiteral("Sunday, September 6, 2026: A,C") };
    }

    // Turns each "title@due" entry into a task and compares the described groups with the row.
    void groupedDates()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QStringList, tasks);
        QFETCH(QStringList, expected);
        QList<Task> values;
        // The text before the first @ is the title and everything after it the due moment. "A@"
        // gives the title A and an empty string, which moment turns into no due date.
        for (const QString &entry : tasks)
            values.append(makeTask(entry.section(QLatin1Char('@'), 0, 0), entry.section(QLatin1Char('@'), 1)));

        QCOMPARE(describe(TasksScreenPresenter::groupedDates(values, QTimeZone(zone), english)), expected);
    }

    // Covers the short due text used for a single task, and the calendar row text that must agree
    // with it.
    void dueText_data()
    {
        QTest::addColumn<QString>("due");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected"); // empty: no text

        QTest::newRow("english") << QStringLiteral("2026-03-10T17:00:00+01:00") << QByteArray("Europe/Berlin")
                                 << QStringLiteral("en_US") << QStringLiteral("Mar 10, 2026");
        QTest::newRow("german") << QStringLiteral("2026-03-10T17:00:00+01:00") << QByteArray("Europe/Berlin")
                                << QStringLiteral("de_DE") << QStringLiteral("10. März 2026");
        // 23:30 UTC is 08:30 on the next morning in Tokyo, nine hours ahead, so the text must say
        // the 11th although the moment was written with the 10th.
        QTest::newRow("the zone decides the day") << QStringLiteral("2026-03-10T23:30:00Z") << QByteArray("Asia/Tokyo")
                                                  << QStringLiteral("en_US") << QStringLiteral("Mar 11, 2026");
        // An empty expectation means that the function returns no value, which the test tells
        // apart from returning an empty string.
        QTest::newRow("undated") << QString() << QByteArray("Europe/Berlin") << QStringLiteral("en_US") << QString();
    }

    void dueText()
    {
        QFETCH(QString, due);
        QFETCH(QByteArray, zone);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        const Task task = makeTask(QStringLiteral("T"), due);

        const auto text = TasksScreenPresenter::dueText(task, QTimeZone(zone), QLocale(locale));
        // Compares presence first. QCOMPARE leaves the slot on failure, so a missing text where
        // one was expected is reported here rather than skipped by the check below.
        QCOMPARE(text.has_value(), !expected.isEmpty());
        if (text)
            QCOMPARE(*text, expected);
        // The calendar row always has something to show: the same text when there is a date, and
        // "No date" where dueText returns nothing.
        QCOMPARE(TasksScreenPresenter::calendarRowTrailing(task, QTimeZone(zone), QLocale(locale)),
            expected.isEmpty() ? QStringLiteral("No date") : expected);
    }

    // A card says what it shows after its title: a count with what it counts, a priority as one, the
    // detail as a sentence of its own.
    void cardDescription_data()
    {
        // The due column holds a text that is already formatted, since cardDescription takes words
        // and does no date work itself.
        QTest::addColumn<QString>("due"); // empty: undated
        QTest::addColumn<int>("attachments");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("expected");
        // The parts are joined by commas and closed with a full stop only because a detail
        // follows.
        QTest::newRow("everything") << QStringLiteral("Mar 10, 2026") << 3 << QStringLiteral("Check the copy")
                                    << QStringLiteral(
                                           "In Progress, High priority, Alex Rivera, due Mar 10, 2026, 3 attachments. "
                                           "Check the copy");
        // One attachment takes the singular. The missing date leaves no stray comma, and with an
        // empty detail there is no closing full stop either.
        QTest::newRow("one attachment") << QString() << 1 << QString()
                                        << QStringLiteral("In Progress, High priority, Alex Rivera, 1 attachment");
        // A count of zero is left out rather than spoken as "0 attachments". The detail keeps its
        // own full stop and gets no second one.
        QTest::newRow("no attachment, no date")
            << QString() << 0 << QStringLiteral("Ends with a stop.")
            << QStringLiteral("In Progress, High priority, Alex Rivera. Ends with a stop.");
    }
    void cardDescription()
    {
        QFETCH(QString, due);
        QFETCH(int, attachments);
        QFETCH(QString, detail);
        QFETCH(QString, expected);
        // The empty string of the row becomes no value here, because undated is expressed by an
        // absent due text and not by an empty one.
        QCOMPARE(TasksScreenPresenter::cardDescription(QStringLiteral("In Progress"), QStringLiteral("High"),
                     QStringLiteral("Alex Rivera"), due.isEmpty() ? std::nullopt : std::optional<QString>(due),
                     attachments, detail),
            expected);
    }

    // Lists all four combinations of the two conditions. The action is enabled only when both
    // hold, while the help text follows whether there are projects.
    void newTaskAction_data()
    {
        QTest::addColumn<bool>("supportsTaskMutation");
        QTest::addColumn<bool>("hasProjects");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("help");

        QTest::newRow("ready") << true << true << true << QStringLiteral("Create a new task");
        QTest::newRow("no projects") << true << false << false
                                     << QStringLiteral("Create a project before adding tasks");
        // The action is disabled although a project exists, and the help stays the ordinary one:
        // the hint about creating a project would not help here.
        QTest::newRow("read-only backend") << false << true << false << QStringLiteral("Create a new task");
        QTest::newRow("read-only, no projects")
            << false << false << false << QStringLiteral("Create a project before adding tasks");
    }

    void newTaskAction()
    {
        QFETCH(bool, supportsTaskMutation);
        QFETCH(bool, hasProjects);
        QFETCH(bool, enabled);
        QFETCH(QString, help);
        const ToolbarActionState state = TasksScreenPresenter::newTaskAction(supportsTaskMutation, hasProjects);
        QCOMPARE(state.isEnabled, enabled);
        QCOMPARE(state.help, help);
    }

    // Covers the texts for an empty list, with and without support for changing tasks, and the
    // screen's header with and without a workspace.
    void emptyStateAndHeader()
    {
        QCOMPARE(TasksScreenPresenter::emptyState(true).title, QStringLiteral("No tasks yet"));
        QCOMPARE(TasksScreenPresenter::emptyState(false).title, QStringLiteral("Task persistence unavailable"));
        QCOMPARE(TasksScreenPresenter::headerTitle(std::nullopt), QStringLiteral("Tasks"));
        // The workspace is present but its header text is empty. The header then stays empty: it
        // neither falls back to "Tasks", which is for no workspace at all, nor shows "Acme".
        const Workspace untitled(
            workspaceID, QStringLiteral("Acme"), QStringLiteral("acme"), {}, QString(), std::nullopt);
        QCOMPARE(TasksScreenPresenter::headerTitle(untitled), QString());
    }

    // Each row states one situation and what three places show for it: the inspector, the board
    // card and the calendar row. They do not share all their fallback words, so a change to one
    // needs a look at the others.
    void fallbacks_data()
    {
        QTest::addColumn<QString>("assignee"); // "none", "member", "stranger"
        QTest::addColumn<bool>("projectLoaded");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QStringList>("inspectorValues");
        QTest::addColumn<QString>("boardAssignee");
        QTest::addColumn<QString>("calendarMeta");

        QTest::newRow("all known") << QStringLiteral("member") << true << QStringLiteral("2026-03-10T09:00:00+01:00")
                                   << QStringList { QStringLiteral("In Progress"), QStringLiteral("High"),
                                          QStringLiteral("Design"), QStringLiteral("Ada Lovelace"),
                                          QStringLiteral("Mar 10, 2026") }
                                   << QStringLiteral("Ada Lovelace") << QStringLiteral("Design");
        // The same missing project reads "Unknown" in the inspector and "Project" in the calendar
        // row.
        QTest::newRow("unassigned, project gone, undated")
            << QStringLiteral("none") << false << QString()
            << QStringList { QStringLiteral("In Progress"), QStringLiteral("High"), QStringLiteral("Unknown"),
                   QStringLiteral("Unassigned"), QStringLiteral("No date") }
            << QStringLiteral("Unassigned") << QStringLiteral("Project");
        // An assignee id that finds no member reads just like no assignee, in the inspector and on
        // the board.
        QTest::newRow("assignee missing from the member index")
            << QStringLiteral("stranger") << true << QString()
            << QStringList { QStringLiteral("In Progress"), QStringLiteral("High"), QStringLiteral("Design"),
                   QStringLiteral("Unassigned"), QStringLiteral("No date") }
            << QStringLiteral("Unassigned") << QStringLiteral("Design");
    }

    void fallbacks()
    {
        QFETCH(QString, assignee);
        QFETCH(bool, projectLoaded);
        QFETCH(QString, due);
        QFETCH(QStringList, inspectorValues);
        QFETCH(QString, boardAssignee);
        QFETCH(QString, calendarMeta);
        // Stays empty for "none"; the other two words pick an id that is in the member index and
        // one that is not.
        std::optional<QUuid> assigneeID;
        if (assignee == QStringLiteral("member"))
            assigneeID = adaID;
        else if (assignee == QStringLiteral("stranger"))
            assigneeID = strangerID;
        // A project that is gone is played by giving the task launchID, which the list below does
        // not contain.
        const Task task = makeTask(
            QStringLiteral("T"), due, TaskStatus::inProgress, assigneeID, projectLoaded ? designID : launchID);
        const QList<Project> projects { Project(designID, workspaceID, QStringLiteral("Design"), {}, {}) };
        const MembersByID members { { adaID,
            UserProfile(adaID, QStringLiteral("Ada Lovelace"), QStringLiteral("@ada"),
                QStringLiteral("ada@example.com"), {}, QStringLiteral("person"), {}, true) } };
        const QTimeZone zone("Europe/Berlin");

        // Looked up once and handed to both the inspector rows and the calendar text, so both are
        // tested with the same found or missing project.
        const auto project = TasksScreenPresenter::project(task, projects);
        QStringList titles;
        QStringList values;
        for (const LabelledValue &row : TaskInspectorPresenter::rows(task, project, members, zone, english)) {
            titles.append(row.title);
            values.append(row.value);
        }
        // The titles and their order are the same in each row of the table, whatever is missing:
        // absent values change the text of a line but do not remove it. The extra parentheses keep
        // the commas of the list from splitting the macro's arguments.
        QCOMPARE(titles,
            (QStringList { QStringLiteral("Status"), QStringLiteral("Priority"), QStringLiteral("Project"),
                QStringLiteral("Assignee"), QStringLiteral("Due") }));
        QCOMPARE(values, inspectorValues);
        QCOMPARE(TasksScreenPresenter::assigneeName(task, members), boardAssignee);
        QCOMPARE(TasksScreenPresenter::calendarRowMeta(project), calendarMeta);
    }

    // A lane is a filter over the model's list: B is dropped, and A and C keep their relative
    // order. A status that no task has gives an empty lane.
    void boardLanesKeepModelOrder()
    {
        const QList<Task> tasks { makeTask(QStringLiteral("A"), {}, TaskStatus::review),
            makeTask(QStringLiteral("B"), {}, TaskStatus::todo),
            makeTask(QStringLiteral("C"), {}, TaskStatus::review) };
        QStringList review;
        for (const Task &task : TasksScreenPresenter::tasksForStatus(tasks, TaskStatus::review))
            review.append(task.title);
        QCOMPARE(review, (QStringList { QStringLiteral("A"), QStringLiteral("C") }));
        QVERIFY(TasksScreenPresenter::tasksForStatus(tasks, TaskStatus::done).isEmpty());
        QCOMPARE(TasksScreenPresenter::boardContentWidth(), 1192.0);
    }

    // The states are cast to int on both sides of the comparison, so a failure prints the numbers.
    void sectionState_data()
    {
        QTest::addColumn<bool>("isLoading");
        QTest::addColumn<bool>("hasEntries");
        QTest::addColumn<int>("expected");

        // Loading shows only while there is nothing to show. Once entries are known, a reload
        // keeps the list on screen, as the next row requires.
        QTest::newRow("loading, nothing yet") << true << false << int(ListSectionState::loading);
        QTest::newRow("reloading a known list") << true << true << int(ListSectionState::list);
        QTest::newRow("loaded") << false << true << int(ListSectionState::list);
        QTest::newRow("loaded empty") << false << false << int(ListSectionState::empty);
    }

    void sectionState()
    {
        QFETCH(bool, isLoading);
        QFETCH(bool, hasEntries);
        QFETCH(int, expected);
        QCOMPARE(int(TaskInspectorPresenter::sectionState(isLoading, hasEntries)), expected);
    }

    // A subtask's line shows its state by its mark only: a reader hears the state with the title.
    void aSubtaskLineIsSaidWithItsState_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("isDone");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("done") << QStringLiteral("Draft the brief") << true << QStringLiteral("Draft the brief, done");
        QTest::newRow("open") << QStringLiteral("Review") << false << QStringLiteral("Review, not done");
        // Without a title nothing is said, not even the state: a lone ", done" would tell a
        // listener nothing.
        QTest::newRow("no title") << QString() << true << QString();
    }
    void aSubtaskLineIsSaidWithItsState()
    {
        QFETCH(QString, title);
        QFETCH(bool, isDone);
        QFETCH(QString, spoken);
        QCOMPARE(TaskInspectorPresenter::subtaskSpokenText(title, isDone), spoken);
    }

    // True only when the inline editor is open and its task is the one in the inspector; each of
    // the other rows breaks one of these conditions.
    void isEditingCurrentTask_data()
    {
        QTest::addColumn<bool>("inlinePresented");
        QTest::addColumn<QString>("edited"); // "none", "this", "other"
        QTest::addColumn<bool>("expected");

        QTest::newRow("inline editor on this task") << true << QStringLiteral("this") << true;
        QTest::newRow("inline editor on another task") << true << QStringLiteral("other") << false;
        // A new task has no id yet, so the editor's id is absent, and that must not match the task
        // shown.
        QTest::newRow("inline editor on a new task") << true << QStringLiteral("none") << false;
        QTest::newRow("sheet editing this task") << false << QStringLiteral("this") << false;
    }

    void isEditingCurrentTask()
    {
        QFETCH(bool, inlinePresented);
        QFETCH(QString, edited);
        QFETCH(bool, expected);
        std::optional<QUuid> editedID;
        if (edited == QStringLiteral("this"))
            editedID = adaID;
        else if (edited == QStringLiteral("other"))
            editedID = strangerID;
        // The two member ids serve as task ids here, since only whether they are equal matters.
        QCOMPARE(TaskInspectorPresenter::isEditingCurrentTask(inlinePresented, editedID, adaID), expected);
    }

    // The picker starts with a placeholder row in every case, followed by the projects in list
    // order.
    void projectPickerRows_data()
    {
        QTest::addColumn<QString>("draft"); // "none", "design", "gone"
        QTest::addColumn<bool>("withProjects");
        QTest::addColumn<QStringList>("titles");

        QTest::newRow("no projects") << QStringLiteral("none") << false
                                     << QStringList { QStringLiteral("Select project") };
        QTest::newRow("listed project") << QStringLiteral("design") << true
                                        << QStringList { QStringLiteral("Select project"), QStringLiteral("Design"),
                                               QStringLiteral("Launch") };
        // The draft names a project that is not in the list, so a row for it is put in between the
        // placeholder and the listed projects.
        QTest::newRow("project removed elsewhere")
            << QStringLiteral("gone") << true
            << QStringList { QStringLiteral("Select project"), QStringLiteral("Unknown Project"),
                   QStringLiteral("Design"), QStringLiteral("Launch") };
    }

    void projectPickerRows()
    {
        QFETCH(QString, draft);
        QFETCH(bool, withProjects);
        QFETCH(QStringList, titles);
        QList<Project> projects;
        if (withProjects)
            projects = { Project(designID, workspaceID, QStringLiteral("Design"), {}, {}),
                Project(launchID, workspaceID, QStringLiteral("Launch"), {}, {}) };
        std::optional<QUuid> draftID;
        if (draft == QStringLiteral("design"))
            draftID = designID;
        else if (draft == QStringLiteral("gone"))
            draftID = strangerID;

        const auto rows = TaskEditorPresenter::projectRows(draftID, projects);
        QStringList shown;
        for (const auto &row : rows)
            shown.append(row.title);
        QCOMPARE(shown, titles);
        // The placeholder carries no project id, so choosing it means no project.
        QVERIFY(!rows.front().tag);
        if (draft == QStringLiteral("gone"))
            QVERIFY(rows.at(1).tag == draftID); // the missing project stays selected
    }

    // Covers the two headings, finding the edited task by its id, and the assignee rows when there
    // are no members.
    void editorHeadingAndEditingTask()
    {
        QCOMPARE(TaskEditorPresenter::heading(true), QStringLiteral("New Task"));
        QCOMPARE(TaskEditorPresenter::heading(false), QStringLiteral("Edit Task"));
        const Task task = makeTask(QStringLiteral("A"));
        // The id must be present and in the list for a task to come back; an empty list and an
        // absent id, checked next, both give none.
        QVERIFY(TaskEditorPresenter::editingTask(task.id(), { task }) == task);
        QVERIFY(!TaskEditorPresenter::editingTask(task.id(), {}));
        QVERIFY(!TaskEditorPresenter::editingTask(std::nullopt, { task }));
        // The size is checked before the row is read: a failed comparison leaves the slot, so
        // front() is not reached on an empty list.
        QCOMPARE(TaskEditorPresenter::assigneeRows({}).size(), 1);
        QCOMPARE(TaskEditorPresenter::assigneeRows({}).front().title, QStringLiteral("Unassigned"));
    }

    // Covers the start of the current day, given as a moment with its own offset because midnight
    // can have another offset than now.
    void dueDateEditing_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("expectedStart");

        QTest::newRow("ordinary day") << QByteArray("Europe/Berlin") << QStringLiteral("2026-03-10T17:45:00+01:00")
                                      << QStringLiteral("2026-03-10T00:00:00+01:00");
        // Noon is at +02:00 but midnight was still at +01:00. Taking twelve hours off noon would
        // land at 23:00 on the 28th, so the start has to come from the zone.
        QTest::newRow("spring-forward day")
            << QByteArray("Europe/Berlin") << QStringLiteral("2026-03-29T12:00:00+02:00")
            << QStringLiteral("2026-03-29T00:00:00+01:00");
        // The clocks jump from 00:00 to 01:00, so the first moment of this day is 01:00 and there
        // is no midnight to return.
        QTest::newRow("day without a midnight")
            << QByteArray("America/Santiago") << QStringLiteral("2026-09-06T10:00:00-03:00")
            << QStringLiteral("2026-09-06T01:00:00-03:00");
    }

    void dueDateEditing()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, now);
        QFETCH(QString, expectedStart);
        // Both texts are dereferenced without a check, so a row in this table must not leave them
        // empty.
        QCOMPARE(TaskDateText::startOfToday(*moment(now), QTimeZone(zone)), *moment(expectedStart));
    }

    void pickingADayKeepsTheTime_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("expected");

        // Across the spring change the offset differs, the wall-clock time does not.
        QTest::newRow("across a change") << QByteArray("Europe/Berlin") << QStringLiteral("2026-03-20T17:45:00+01:00")
                                         << QDate(2026, 4, 2) << QStringLiteral("2026-04-02T17:45:00+02:00");
        // The picked day may lie before the current one and in another year; 08:15 is kept all the
        // same.
        QTest::newRow("earlier day") << QByteArray("Europe/Berlin") << QStringLiteral("2026-03-20T08:15:00+01:00")
                                     << QDate(2025, 12, 24) << QStringLiteral("2025-12-24T08:15:00+01:00");
        // A time the new day does not have moves past the gap, never back into the day before.
        QTest::newRow("into the spring gap")
            << QByteArray("Europe/Berlin") << QStringLiteral("2026-03-20T02:30:00+01:00") << QDate(2026, 3, 29)
            << QStringLiteral("2026-03-29T03:30:00+02:00");
        // 00:30 falls into the skipped hour and moves on by that hour to 01:30. Moving back
        // instead would give 23:30 on the 5th, a day the user did not pick.
        QTest::newRow("into a gap at midnight")
            << QByteArray("America/Santiago") << QStringLiteral("2026-09-01T00:30:00-04:00") << QDate(2026, 9, 6)
            << QStringLiteral("2026-09-06T01:30:00-03:00");
    }

    void pickingADayKeepsTheTime()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, current);
        QFETCH(QDate, day);
        QFETCH(QString, expected);
        QCOMPARE(TaskDateText::replacingDay(*moment(current), day, QTimeZone(zone)), *moment(expected));
    }

    // Many moments read in one zone give each the day `localDay` gives it, whatever their order:
    // across daylight-saving changes (of an hour, of half an hour, one skipping midnight), in a zone
    // without them and in UTC, a millisecond either side of every change, and before 1970.
    void localDaysOfManyMomentsAreEachOnesDay_data()
    {
        QTest::addColumn<QByteArray>("zone");
        // Pacific/Apia also skipped a whole calendar day at the end of 2011, so one of its changes
        // moves the local date by a day at once. For Asia/Kolkata and UTC the regular steps do the
        // work.
        for (const char *zone : { "Europe/Berlin", "America/Santiago", "Australia/Lord_Howe", "America/St_Johns",
                 "Asia/Kolkata", "Pacific/Apia", "UTC" })
            QTest::newRow(zone) << QByteArray(zone);
    }
    void localDaysOfManyMomentsAreEachOnesDay()
    {
        QFETCH(QByteArray, zone);
        const QTimeZone timeZone(zone);
        // Fails with a clear cause if the system's zone data lacks this name, before any day is
        // computed from it.
        QVERIFY(timeZone.isValid());
        // Every 97 minutes and 13 microseconds through a year each side of 1970 and seven years of
        // now, so every hour of the day comes, then a millisecond either side of every change.
        QList<Timestamp> moments;
        for (const auto &[from, years] : { std::pair { QDate(1969, 1, 1), 2 }, std::pair { QDate(2024, 1, 1), 7 } }) {
            // Milliseconds at midnight UTC; negative for 1969, so the steps run through zero and
            // test rounding on both sides of it.
            const qint64 first = QDateTime(from, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
            // 97 shares no factor with the 1440 minutes of a day, so the steps reach every minute
            // of the day once in 97 days. The two spans give 10837 and 37929 moments. The added 13
            // microseconds keep them off whole milliseconds, where rounding towards zero would go
            // unnoticed before 1970.
            for (qint64 step = 0; step < years * 365 * 24 * 60 / 97; ++step)
                moments.append(Timestamp::fromMicrosecondsSinceEpoch((first + step * 97 * 60 * 1000) * 1000 + 13));
        }
        // Asks the zone itself for its changes from 1969 up to 2031, which also covers the years
        // between the two spans above.
        for (const QTimeZone::OffsetData &change :
            timeZone.transitions(QDateTime(QDate(1969, 1, 1), QTime(0, 0), QTimeZone::utc()),
                QDateTime(QDate(2031, 1, 1), QTime(0, 0), QTimeZone::utc()))) {
            const qint64 at = change.atUtc.toMSecsSinceEpoch() * 1000;
            // One microsecond before a change still belongs to the old offset, and the change
            // itself to the new one.
            for (const qint64 offset : { -1000, -1, 0, 1, 999, 1000 })
                moments.append(Timestamp::fromMicrosecondsSinceEpoch(at + offset));
        }
        QList<QDate> expected;
        expected.reserve(moments.size());
        // Each expected day is worked out on its own by localDay, so no earlier moment can
        // influence it.
        for (const Timestamp &moment : std::as_const(moments))
            expected.append(TaskDateText::localDay(moment, timeZone));
        // In order, then in an order that jumps about.
        QList<qsizetype> order(moments.size());
        // The first pass follows the list as built, which itself jumps back to 1969 where the
        // moments around the changes begin.
        std::iota(order.begin(), order.end(), 0);
        for (int pass = 0; pass < 2; ++pass) {
            // One object answers for a whole pass, so anything it keeps from earlier moments is
            // put to the test. A new one per pass makes the second order start without what the
            // first has left.
            TaskDateText::LocalDays days(timeZone);
            for (const qsizetype i : std::as_const(order)) {
                const QDate day = days.of(moments.at(i));
                // The message names the moment in microseconds with both days, which is enough to
                // repeat the failing case alone.
                if (day != expected.at(i))
                    QFAIL(qPrintable(QStringLiteral("%1: %2, not %3")
                                         .arg(moments.at(i).microsecondsSinceEpoch())
                                         .arg(day.toString(Qt::ISODate), expected.at(i).toString(Qt::ISODate))));
            }
            // Swapping only rearranges the indexes, so each moment is still read once and still
            // meets its own expected day. The jumps come from a fixed formula and not from chance,
            // so a failure repeats on the next run.
            for (qsizetype i = 0; i < order.size(); ++i)
                std::swap(order[i], order[(i * 7919) % order.size()]);
        }
    }
};

KAVLO_TEST(TasksScreenPresenterTest)

} // namespace TasksScreenPresenterSuite
#include "TasksScreenPresenterTest.moc"
