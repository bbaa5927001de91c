// The live task repository: how rows become projects, tasks, attachments and activity (defaults,
// strict status and priority words, tolerant activity kinds, list orders), and what it asks the
// backend (no subtask read without tasks, one read per task list, save then re-read).

#include "KavloData/Supabase/Tasks/SupabaseTaskRepository.h"

#include "KavloData/Supabase/Client/SupabaseLiveError.h"
#include "tests/support/KavloTest.h"
#include "tests/support/WorkspaceDataCallRows.h"

#include <QTest>

#include <tuple>

namespace SupabaseTaskRepositorySuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace Qt::StringLiterals;

namespace {

// The repository constructor needs a polling policy, so the tests that build a repository share
// this one. None of them checks polling, and no expected value below depends on these three
// numbers.
const TaskFallbackPollingPolicy livePolicy { 15, 60, 2 };

// Counts from a fixed instant instead of the clock, so the same argument gives an equal timestamp
// in a row and in the expected value. The base is in microseconds: at(0) is 2023-11-14T22:13:20Z,
// and at(7) lies 7,000,000 microseconds later.
Timestamp at(qint64 seconds)
{
    return Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'000'000 + seconds * 1'000'000);
}

// Builds a row that normalizeTaskRows accepts as it stands: status and priority hold known words,
// because an unknown one throws. The two optional arguments are the values the task list is sorted
// by, and the creation time stays at at(0) so that it can't explain an order.
TaskRow taskRow(int id, std::optional<qint64> dueSeconds = {}, qint64 updatedSeconds = 0)
{
    TaskRow row;
    row.id = testID(id);
    row.workspaceID = testID(1);
    row.projectID = testID(3);
    row.title = u"Ship"_s;
    row.status = u"todo"_s;
    row.priority = u"low"_s;
    // Tests for presence, not for a non-zero number: passing 0 gives a task due at at(0), while
    // leaving the argument out gives an undated task.
    if (dueSeconds)
        row.dueDate = at(*dueSeconds);
    row.updatedAt = at(updatedSeconds);
    row.createdAt = at(0);
    return row;
}

// Position, creation time and id are the three sort keys of subtasks, so the caller chooses them.
// The update time simply follows the creation time.
TaskSubtaskRow subtaskRow(int id, int task, qint64 position, qint64 createdSeconds, QString title = u"Step"_s)
{
    TaskSubtaskRow row;
    row.id = testID(id);
    row.taskID = testID(task);
    row.workspaceID = testID(1);
    row.title = std::move(title);
    row.position = position;
    row.createdAt = at(createdSeconds);
    row.updatedAt = at(createdSeconds);
    return row;
}

// The same kind of row in the backend's JSON form, for tests that go through a request. Both times
// are fixed, so two of these rows for one task can differ in order only by position or id.
nlohmann::json subtaskRowJSON(int id, int task, int position, const char *title = "Step")
{
    return { { "id", rowID(id) }, { "task_id", rowID(task) }, { "workspace_id", rowID(1) }, { "title", title },
        { "is_done", false }, { "position", position }, { "created_at", "2024-03-05T14:07:09Z" },
        { "updated_at", "2024-03-05T14:07:09Z" } };
}

// Leaves out the actor, subtask and attachment keys. Tests that use it therefore also rely on the
// decoder accepting an event without them.
nlohmann::json activityRowJSON(int id, const char *kind)
{
    return { { "id", rowID(id) }, { "workspace_id", rowID(1) }, { "task_id", rowID(5) }, { "kind", kind },
        { "created_at", "2024-03-05T14:07:09Z" } };
}

// Reduces tasks to their ids in list order, so an order check compares one list with another
// instead of one element at a time.
QList<QUuid> ids(const QList<Task> &tasks)
{
    QList<QUuid> result;
    for (const Task &task : tasks)
        result.append(task.id());
    return result;
}

} // namespace

// Qt Test runs the private slots as tests and feeds a slot named x from the slot named x_data. The
// two names have to be changed together, or the test loses its rows and QFETCH finds no data.
class SupabaseTaskRepositoryTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An empty optional in the second column marks a text that must throw. The accepted rows show
    // that outer whitespace and letter case are ignored.
    void statusWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<TaskStatus>>("status");
        QTest::newRow("todo") << u"todo"_s << std::optional(TaskStatus::todo);
        QTest::newRow("in_progress in capitals, trailing blank")
            << u"IN_PROGRESS "_s << std::optional(TaskStatus::inProgress);
        QTest::newRow("inprogress in mixed case") << u"InProgress"_s << std::optional(TaskStatus::inProgress);
        QTest::newRow("review between line breaks") << u"\nreview\n"_s << std::optional(TaskStatus::review);
        QTest::newRow("done") << u"Done"_s << std::optional(TaskStatus::done);
        // Only whitespace at the ends is dropped. The blank inside stays, so "in progress" matches
        // neither "in_progress" nor "inprogress" and is refused.
        QTest::newRow("blank in place of underscore") << u"in progress"_s << std::optional<TaskStatus>();
        QTest::newRow("hyphen in place of underscore") << u"in-progress"_s << std::optional<TaskStatus>();
        // Trimming and ignoring case turn "inProgress " into "inprogress", the same accepted word
        // as in the mixed-case row above.
        QTest::newRow("raw value of the case") << u"inProgress "_s << std::optional(TaskStatus::inProgress);
        QTest::newRow("unknown word") << u"blocked"_s << std::optional<TaskStatus>();
        QTest::newRow("empty") << QString() << std::optional<TaskStatus>();
    }

    void statusWords()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<TaskStatus>, status);
        if (status) {
            QCOMPARE(SupabaseTaskRepository::resolvedTaskStatus(text), *status);
        } else {
            // Only the exception matters here, so the result is assigned to std::ignore to discard
            // it explicitly.
            QVERIFY_THROWS_EXCEPTION(SupabaseLiveError, std::ignore = SupabaseTaskRepository::resolvedTaskStatus(text));
        }
    }

    // Follows the same scheme as the status words: an empty optional means that the text must be
    // refused, and whitespace at the ends, tabs included, is ignored.
    void priorityWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<TaskPriority>>("priority");
        QTest::newRow("low") << u"low"_s << std::optional(TaskPriority::low);
        QTest::newRow("medium with blanks") << u"  medium\t"_s << std::optional(TaskPriority::medium);
        QTest::newRow("HIGH") << u"HIGH"_s << std::optional(TaskPriority::high);
        QTest::newRow("urgent") << u"Urgent"_s << std::optional(TaskPriority::urgent);
        // A word close in meaning to "urgent" is still unknown. Priorities are matched against
        // fixed words and never mapped to the nearest one.
        QTest::newRow("critical") << u"critical"_s << std::optional<TaskPriority>();
        // Two blanks trim to an empty text, which is refused instead of being given a default
        // priority.
        QTest::newRow("blank") << u"  "_s << std::optional<TaskPriority>();
    }

    void priorityWords()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<TaskPriority>, priority);
        if (priority) {
            QCOMPARE(SupabaseTaskRepository::resolvedTaskPriority(text), *priority);
        } else {
            QVERIFY_THROWS_EXCEPTION(
                SupabaseLiveError, std::ignore = SupabaseTaskRepository::resolvedTaskPriority(text));
        }
    }

    // The inputs are optionals so that an absent value and a blank one can be tested apart. Both
    // must lead to the same defaults.
    void projectDefaults_data()
    {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<QString>>("summary");
        QTest::addColumn<std::optional<QString>>("paletteKey");
        QTest::addColumn<Project>("expected");
        const QUuid id = testID(3);
        QTest::newRow("texts trimmed") << std::optional(u" Launch\n"_s) << std::optional(u" Q3 "_s)
                                       << std::optional(u" mint "_s)
                                       << Project(id, testID(1), u"Launch"_s, u"Q3"_s, u"mint"_s);
        // The three fields fall back differently: the name is made from the word Project and a
        // part of the row's id, the summary becomes an empty text, and the palette key becomes
        // "ocean".
        QTest::newRow("nothing given") << std::optional<QString>() << std::optional<QString>()
                                       << std::optional<QString>()
                                       << Project(id, testID(1), u"Project ABCDEF00"_s, QString(), u"ocean"_s);
        // Trimming has to come before the check for a missing value. Otherwise " \n" would count
        // as a name and the project would show up with an empty one.
        QTest::newRow("blanks only") << std::optional(u" \n"_s) << std::optional(u"  "_s) << std::optional(u"\t"_s)
                                     << Project(id, testID(1), u"Project ABCDEF00"_s, QString(), u"ocean"_s);
    }

    void projectDefaults()
    {
        QFETCH(std::optional<QString>, name);
        QFETCH(std::optional<QString>, summary);
        QFETCH(std::optional<QString>, paletteKey);
        QFETCH(Project, expected);
        ProjectRow row;
        row.id = testID(3);
        row.workspaceID = testID(1);
        row.name = name;
        row.summary = summary;
        row.paletteKey = paletteKey;

        // Compares against a whole Project, so the id and workspace carried over from the row are
        // part of the expectation along with the three texts.
        QCOMPARE(SupabaseTaskRepository::makeProject(row), expected);
    }

    // The row's title is a plain text and not an optional, so there is no absent case. Blank and
    // empty titles both end in the fallback built from the task's id.
    void taskFieldsAndTitleFallback_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expectedTitle");
        QTest::newRow("trimmed") << u"  Ship it \n"_s << u"Ship it"_s;
        QTest::newRow("blanks only") << u" \t "_s << u"Task ABCDEF00"_s;
        QTest::newRow("empty") << QString() << u"Task ABCDEF00"_s;
    }

    void taskFieldsAndTitleFallback()
    {
        QFETCH(QString, title);
        QFETCH(QString, expectedTitle);
        // The ids, times and count set from here on differ from one another, so a value copied
        // into the wrong field makes the comparison fail.
        TaskRow row = taskRow(5, 100, 7);
        row.title = title;
        row.detail = u"  Notes\n"_s;
        row.status = u" review"_s;
        row.priority = u"URGENT"_s;
        row.assigneeID = testID(9);
        row.attachmentCount = 4;
        row.sourceConversationID = testID(20);
        row.sourceMessageID = testID(21);
        row.createdBy = testID(8);

        // The subtask map is empty. A task without an entry in it must come out with an empty
        // subtask list and not cause an error.
        const QList<Task> tasks = SupabaseTaskRepository::normalizeTaskRows({ row }, {});

        // Shows the cleaned values next to the raw ones above: "  Notes\n" becomes "Notes", "
        // review" becomes the review status and "URGENT" the urgent priority. Due time 100 and
        // update time 7 must not change places.
        const Task expected(testID(5), testID(1), testID(3), testID(8), expectedTitle, u"Notes"_s, TaskStatus::review,
            TaskPriority::urgent, testID(9), at(100), 4, at(7), testID(20), testID(21), {});
        QCOMPARE(tasks, QList<Task> { expected });
    }

    // The whole call throws, so a caller never gets the two good tasks without the bad one. This
    // is the opposite of the activity list, which drops what it doesn't know.
    void oneUnknownStatusFailsEveryTask()
    {
        // The bad row stands between two valid ones, so the failure can't depend on it being the
        // first or the last row.
        TaskRow bad = taskRow(6);
        bad.status = u"blocked"_s;
        QVERIFY_THROWS_EXCEPTION(
            SupabaseLiveError, SupabaseTaskRepository::normalizeTaskRows({ taskRow(5), bad, taskRow(7) }, {}));
    }

    void subtasksByPositionThenCreationThenID()
    {
        // Positions 2, 1, 1 (the ones created at different times), and two of equal position and
        // time that only their ids order.
        const QList<TaskSubtaskRow> rows { subtaskRow(40, 5, 2, 0), subtaskRow(41, 5, 1, 30, u"  newer one \n"_s),
            subtaskRow(42, 5, 1, 10, u" "_s), subtaskRow(44, 5, 3, 5), subtaskRow(43, 5, 3, 5) };
        // The map goes from task id to that task's rows in the order they arrived. Sorting them is
        // left to normalizeTaskRows.
        QHash<QUuid, QList<TaskSubtaskRow>> byTask;
        byTask.insert(testID(5), rows);

        // Task 6 has no entry in the map. Both tasks are undated and were updated at the same
        // time, so first() relies on task 5 coming before task 6 when those keys tie.
        const Task task = SupabaseTaskRepository::normalizeTaskRows({ taskRow(5), taskRow(6) }, byTask).first();

        QList<QUuid> order;
        for (const TaskSubtask &subtask : task.subtasks)
            order.append(subtask.id());
        // Position 1 holds 42 (created at 10) and 41 (created at 30), so 42 leads. Next comes 40
        // at position 2. Rows 43 and 44 share position 3 and time 5, and the lower id wins
        // although 44 was given first.
        QCOMPARE(order, (QList<QUuid> { testID(42), testID(41), testID(40), testID(43), testID(44) }));
        // Titles are trimmed, with no fallback for a blank one.
        QCOMPARE(task.subtasks.at(0).title, QString());
        // The blank title at index 0 belongs to subtask 42 and this one to subtask 41, so these
        // two checks also depend on the order verified above.
        QCOMPARE(task.subtasks.at(1).title, u"newer one"_s);
    }

    void taskListOrder()
    {
        // Due tomorrow, due today, undated and updated long ago, undated and updated recently, and
        // two due at the same time that the update time orders.
        const QList<TaskRow> rows { taskRow(11, 86'400 * 2, 0), taskRow(12, 86'400, 0), taskRow(13, {}, 10),
            taskRow(14, {}, 500), taskRow(15, 86'400, 900) };

        const QList<Task> tasks = SupabaseTaskRepository::normalizeTaskRows(rows, {});

        // Tasks 15 and 12 are both due at 86,400 seconds, and 15 leads because it was updated at
        // 900 and not at 0. Task 11 follows with 172,800. Undated tasks come last, again the
        // latest update first: 14 (500) before 13 (10).
        QCOMPARE(ids(tasks), (QList<QUuid> { testID(15), testID(12), testID(11), testID(14), testID(13) }));
    }

    // Covers two separate matters: the defaults for missing or blank texts, and how the kind is
    // worked out from the MIME type or the file name.
    void attachmentDefaults_data()
    {
        QTest::addColumn<std::optional<QString>>("fileName");
        QTest::addColumn<std::optional<QString>>("mimeType");
        QTest::addColumn<std::optional<QString>>("bucket");
        QTest::addColumn<std::optional<QString>>("caption");
        QTest::addColumn<TaskAttachment>("expected");
        // Builds the expected value with the fields that stay the same in each case. Its
        // parameters run kind, name, caption, bucket, MIME type, while the columns run file name,
        // MIME type, bucket, caption, so take care when adding a row.
        const auto attachment
            = [](AttachmentKind kind, QString name, QString caption, QString bucket, std::optional<QString> mime) {
                  return TaskAttachment(testID(70), testID(1), testID(5), kind, std::move(name), std::move(caption), 12,
                      std::move(bucket), u" w/t/a "_s, std::move(mime), testID(90), at(3));
              };
        QTest::newRow("everything given, trimmed")
            << std::optional(u" plan.pdf "_s) << std::optional(u" application/pdf "_s) << std::optional(u" files "_s)
            << std::optional(u" v2 "_s)
            << attachment(AttachmentKind::document, u"plan.pdf"_s, u"v2"_s, u"files"_s, u"application/pdf"_s);
        // A missing caption becomes an empty text, but a missing MIME type stays absent. With
        // neither a MIME type nor a telling file name, the kind is document.
        QTest::newRow("nothing given") << std::optional<QString>() << std::optional<QString>()
                                       << std::optional<QString>() << std::optional<QString>()
                                       << attachment(AttachmentKind::document, u"Attachment ABCDEF00"_s, QString(),
                                              u"task-attachments"_s, std::nullopt);
        // A blank MIME type is turned into an absent one and not into an empty text, so later code
        // has a single form of "unknown" to handle.
        QTest::newRow("blanks only") << std::optional(u"  "_s) << std::optional(u" \n "_s) << std::optional(u" "_s)
                                     << std::optional(u"  "_s)
                                     << attachment(AttachmentKind::document, u"Attachment ABCDEF00"_s, QString(),
                                            u"task-attachments"_s, std::nullopt);
        // The name "scan" has no extension, so only the MIME type can make this an image.
        QTest::newRow("image by MIME type")
            << std::optional(u"scan"_s) << std::optional(u"image/png"_s) << std::optional<QString>()
            << std::optional<QString>()
            << attachment(AttachmentKind::image, u"scan"_s, QString(), u"task-attachments"_s, u"image/png"_s);
        // The extension counts in capitals too. It decides the kind only: the MIME type stays
        // absent and is not filled in from the file name.
        QTest::newRow("image by file name")
            << std::optional(u"photo.JPG"_s) << std::optional<QString>() << std::optional<QString>()
            << std::optional<QString>()
            << attachment(AttachmentKind::image, u"photo.JPG"_s, QString(), u"task-attachments"_s, std::nullopt);
    }

    void attachmentDefaults()
    {
        QFETCH(std::optional<QString>, fileName);
        QFETCH(std::optional<QString>, mimeType);
        QFETCH(std::optional<QString>, bucket);
        QFETCH(std::optional<QString>, caption);
        QFETCH(TaskAttachment, expected);
        // The row is given no kind. makeTaskAttachment has to derive it from the MIME type and the
        // file name set below.
        TaskAttachmentRow row;
        row.id = testID(70);
        row.workspaceID = testID(1);
        row.taskID = testID(5);
        row.uploadedBy = testID(90);
        row.storageBucket = bucket;
        // The object path is kept exactly as stored.
        row.storageObjectPath = u" w/t/a "_s;
        row.mimeType = mimeType;
        row.fileName = fileName;
        row.caption = caption;
        row.byteSize = 12;
        row.createdAt = at(3);

        QCOMPARE(SupabaseTaskRepository::makeTaskAttachment(row), expected);
    }

    void activityKindsAreTolerant()
    {
        QList<TaskActivityEventRow> rows;
        // The event time follows the id, so each row has its own time and a mixed-up entry would
        // show in the full comparison of row 33.
        const auto row = [](int id, QString kind) {
            TaskActivityEventRow r;
            r.id = testID(id);
            r.workspaceID = testID(1);
            r.taskID = testID(5);
            r.kind = std::move(kind);
            r.createdAt = at(id);
            return r;
        };
        rows.append(row(30, u" Task_Created "_s));
        rows.append(row(31, u"task_archived"_s));
        // This word has the right meaning but lacks the underscore. Unlike "inprogress" among the
        // statuses, it has no accepted spelling without one, so the row is dropped.
        rows.append(row(32, u"subtaskCompleted"_s));
        // The only row with optional details. It checks in one go that texts are trimmed, that a
        // blank text becomes absent and that ids are passed on.
        TaskActivityEventRow named = row(33, u"subtask_removed"_s);
        named.subtaskTitle = u"  Old step \n"_s;
        named.attachmentName = u"   "_s;
        named.actorID = testID(9);
        named.subtaskID = testID(40);
        rows.append(named);
        rows.append(row(34, u"attachment_added"_s));

        const QList<TaskActivityEntry> entries = SupabaseTaskRepository::makeTaskActivityEntries(rows);

        // The backend's order is kept; the unknown kinds (and the case name in place of the
        // snake-case word) are left out.
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0).kind, TaskActivityKind::taskCreated);
        QCOMPARE(entries.at(0).id(), testID(30));
        // "  Old step \n" arrives trimmed, and the attachment name made of three blanks has become
        // an absent value, as if none had been given.
        QCOMPARE(entries.at(1),
            TaskActivityEntry(testID(33), testID(1), testID(5), testID(9), TaskActivityKind::subtaskRemoved, testID(40),
                u"Old step"_s, std::nullopt, std::nullopt, at(33)));
        // Row 34 comes after both skipped rows, so an unknown kind must not end the conversion
        // early.
        QCOMPARE(entries.at(2).kind, TaskActivityKind::attachmentAdded);
    }

    void workspaceWithoutTasksAsksForNoSubtasks()
    {
        ChatDataCallFixture fixture;
        // Only the task route is set up here. A subtask read would have no answer prepared and
        // would also raise the request count checked below.
        fixture.backend.on("GET", "/rest/v1/tasks").reply(200, "[]");
        SupabaseTaskRepository repository(fixture.tasks, {}, livePolicy, fixture.clock);

        QVERIFY(syncWait(repository.tasks(testID(1))).isEmpty());
        // The one request is the task read itself. Without this shortcut the repository would have
        // to ask for the subtasks of an empty set of ids.
        QCOMPARE(fixture.backend.requestCount(), 1);
    }

    void taskListReadsSubtasksOnceForAllTasks()
    {
        ChatDataCallFixture fixture;
        // The same task twice (a backend mistake): one id in the subtask read, two tasks returned.
        fixture.backend.on("GET", "/rest/v1/tasks")
            .reply(200, rowsAnswer({ taskRowJSON(5, 1, 3), taskRowJSON(6, 1, 3), taskRowJSON(5, 1, 3) }));
        // Keeps a reference to the route so that its recorded requests can be inspected after the
        // call. The rows of task 6 arrive with position 1 before position 0, which makes the
        // repository sort them.
        auto &subtasks = fixture.backend.on("GET", "/rest/v1/task_subtasks")
                             .reply(200,
                                 rowsAnswer({ subtaskRowJSON(41, 6, 1, " Second "), subtaskRowJSON(40, 6, 0),
                                     subtaskRowJSON(42, 5, 0) }));
        SupabaseTaskRepository repository(fixture.tasks, {}, livePolicy, fixture.clock);

        const QList<Task> tasks = syncWait(repository.tasks(testID(1)));

        QCOMPARE(subtasks.requestCount(), 1);
        // Three task rows carry only two different ids, and both go into one filter. A read per
        // task would show up as several requests with one id each.
        QCOMPARE(subtasks.requests().first().queryItemValue(u"task_id"), u"in.(%1,%2)"_s.arg(filterID(5), filterID(6)));
        QCOMPARE(tasks.size(), 3);
        // The else branch is reached by both copies of task 5. Each must carry subtask 42, so
        // handing the rows to the first copy must not use them up for the second.
        for (const Task &task : tasks) {
            if (task.id() == testID(6)) {
                QCOMPARE(task.subtasks.size(), 2);
                // Index 1 is the subtask with position 1, although it came first in the answer.
                // Its title " Second " has been trimmed on the way.
                QCOMPARE(task.subtasks.at(1).title, u"Second"_s);
            } else {
                QCOMPARE(task.subtasks.size(), 1);
            }
        }
    }

    void unknownStatusFailsTheTaskList()
    {
        ChatDataCallFixture fixture;
        nlohmann::json blocked = taskRowJSON(6, 1, 3);
        blocked["status"] = "blocked";
        fixture.backend.on("GET", "/rest/v1/tasks").reply(200, rowsAnswer({ taskRowJSON(5, 1, 3), blocked }));
        // The subtask read is given a good answer, so the status word is the only thing that can
        // make this call fail.
        fixture.backend.on("GET", "/rest/v1/task_subtasks").reply(200, "[]");
        SupabaseTaskRepository repository(fixture.tasks, {}, livePolicy, fixture.clock);

        const auto error = liveErrorOf(repository.tasks(testID(1)));
        QVERIFY(error);
        QCOMPARE(error->kind(), SupabaseLiveError::Kind::invalidResponse);
        // The caller sees the general text for a bad answer. The offending word "blocked" does not
        // appear in it.
        QCOMPARE(error->description(), u"The server returned an invalid response."_s);
    }

    void failingSubtaskReadFailsTheList()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("GET", "/rest/v1/tasks").reply(200, rowsAnswer({ taskRowJSON(5, 1, 3) }));
        // The tasks were already read when this fails. The error is passed on instead of returning
        // tasks with empty subtask lists, which would look as if the subtasks were gone.
        fixture.backend.on("GET", "/rest/v1/task_subtasks").reply(503, R"({"message":"busy"})");
        SupabaseTaskRepository repository(fixture.tasks, {}, livePolicy, fixture.clock);

        const auto error = liveErrorOf(repository.tasks(testID(1)));
        QVERIFY(error);
        QCOMPARE(error->description(), u"busy"_s);
    }

    // Creating and updating call different procedures but share the steps after the save, so one
    // test body serves both.
    void savedTaskIsReadAgain_data()
    {
        QTest::addColumn<bool>("creating");
        QTest::newRow("create") << true;
        QTest::newRow("update") << false;
    }

    void savedTaskIsReadAgain()
    {
        QFETCH(bool, creating);
        ChatDataCallFixture fixture;
        // The procedure answers a stale title; the re-read (by the answered ids) has the stored one.
        nlohmann::json answered = taskRowJSON(5, 1, 3);
        answered["title"] = "stale";
        // Exactly one of the two procedures is set up in each run, so calling the wrong one would
        // not get the prepared answer.
        fixture.backend.on("POST", creating ? "/rest/v1/rpc/create_task" : "/rest/v1/rpc/update_task")
            .reply(200, rowsAnswer({ answered }));
        nlohmann::json stored = taskRowJSON(5, 1, 3);
        stored["title"] = " Stored ";
        auto &reread = fixture.backend.on("GET", "/rest/v1/tasks").reply(200, rowsAnswer({ stored }));
        fixture.backend.on("GET", "/rest/v1/task_subtasks").reply(200, rowsAnswer({ subtaskRowJSON(40, 5, 0) }));
        SupabaseTaskRepository repository(fixture.tasks, {}, livePolicy, fixture.clock);

        // The draft has no task id. When creating, the id used for the re-read can come only from
        // the procedure's answer, while an update carries id 5 already.
        const Task task = creating
            ? syncWait(repository.createTask(TaskDraft(testID(1), testID(3), u"Ship"_s, QString(), std::nullopt,
                std::nullopt, TaskPriority::high, TaskStatus::inProgress, {}, std::nullopt, std::nullopt)))
            : syncWait(repository.update(
                Task(testID(5), testID(1), testID(3), std::nullopt, u"Ship"_s, QString(), TaskStatus::inProgress,
                    TaskPriority::high, std::nullopt, std::nullopt, 0, at(0), std::nullopt, std::nullopt, {})));

        // Three titles are in play: "Ship" was sent, "stale" was answered and " Stored " was read
        // back. Only the last may reach the caller, trimmed like the titles in a list.
        QCOMPARE(task.title, u"Stored"_s);
        QCOMPARE(task.subtasks.size(), 1);
        QCOMPARE(reread.requestCount(), 1);
        QCOMPARE(reread.requests().first().queryItemValue(u"id"), u"eq."_s + filterID(5));
        // The re-read is narrowed by workspace as well as by id, so a task with that id in another
        // workspace would not match.
        QCOMPARE(reread.requests().first().queryItemValue(u"workspace_id"), u"eq."_s + filterID(1));
    }

    void createdTaskMissingOnReReadIsInvalidResponse()
    {
        ChatDataCallFixture fixture;
        // The create call succeeds and returns a row, so the error can come only from the empty
        // re-read that follows.
        fixture.backend.on("POST", "/rest/v1/rpc/create_task").reply(200, rowsAnswer({ taskRowJSON(5, 1, 3) }));
        fixture.backend.on("GET", "/rest/v1/tasks").reply(200, "[]");
        SupabaseTaskRepository repository(fixture.tasks, {}, livePolicy, fixture.clock);

        const auto error = liveErrorOf(repository.createTask(TaskDraft(testID(1), testID(3), u"Ship"_s, QString(),
            std::nullopt, std::nullopt, TaskPriority::high, TaskStatus::todo, {}, std::nullopt, std::nullopt)));

        QVERIFY(error);
        QCOMPARE(error->kind(), SupabaseLiveError::Kind::invalidResponse);
        // The re-read found nothing, so no subtask read followed.
        QCOMPARE(fixture.backend.requests("GET", u"/rest/v1/task_subtasks").size(), 0);
    }

    // Values below 1 are raised to 1, so 0 and -5 both send "1", while 7 passes unchanged. The
    // expected value is a text because it is compared with the query string.
    void activityLimitIsAtLeastOne_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("sent");
        QTest::newRow("zero") << 0 << u"1"_s;
        QTest::newRow("negative") << -5 << u"1"_s;
        QTest::newRow("seven") << 7 << u"7"_s;
    }

    void activityLimitIsAtLeastOne()
    {
        QFETCH(int, limit);
        QFETCH(QString, sent);
        ChatDataCallFixture fixture;
        // The prepared answer has two rows whatever limit is sent. "TASK_CREATED" is recognised in
        // capitals and "moved" is unknown, which leaves one entry in each of the three cases.
        auto &route
            = fixture.backend.on("GET", "/rest/v1/task_activity_events")
                  .reply(200, rowsAnswer({ activityRowJSON(31, "TASK_CREATED"), activityRowJSON(30, "moved") }));
        SupabaseTaskRepository repository(fixture.tasks, {}, livePolicy, fixture.clock);

        const QList<TaskActivityEntry> entries = syncWait(repository.taskActivityEntries(testID(5), testID(1), limit));

        QCOMPARE(route.requests().first().queryItemValue(u"limit"), sent);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().kind, TaskActivityKind::taskCreated);
    }

    void defaultActivityLimitIsFifty()
    {
        ChatDataCallFixture fixture;
        auto &route = fixture.backend.on("GET", "/rest/v1/task_activity_events").reply(200, "[]");
        SupabaseTaskRepository repository(fixture.tasks, {}, livePolicy, fixture.clock);

        QVERIFY(syncWait(repository.taskActivityEntries(testID(5), testID(1))).isEmpty());
        // The limit argument was left out of the call, so this pins the default that callers get
        // without asking for it.
        QCOMPARE(route.requests().first().queryItemValue(u"limit"), u"50"_s);
    }

    void attachmentsNewestFirstThenAscendingIDs()
    {
        ChatDataCallFixture fixture;
        // The backend's own tie-break is id descending.
        nlohmann::json newest = taskAttachmentRowJSON(73, 1, 5);
        newest["created_at"] = "2024-03-06T00:00:00Z";
        // Attachment 73 has the later date. Rows 72 and 71 share the helper's creation time and
        // arrive with the higher id first, so keeping the backend's order would fail the checks
        // below.
        fixture.backend.on("GET", "/rest/v1/task_attachments")
            .reply(200, rowsAnswer({ newest, taskAttachmentRowJSON(72, 1, 5), taskAttachmentRowJSON(71, 1, 5) }));
        SupabaseTaskRepository repository(fixture.tasks, {}, livePolicy, fixture.clock);

        const QList<TaskAttachment> attachments = syncWait(repository.taskAttachments(testID(5), testID(1)));

        QCOMPARE(attachments.size(), 3);
        QCOMPARE(attachments.at(0).id(), testID(73));
        // Equal times are ordered by ascending id, so 71 moves ahead of 72. This gives the list a
        // fixed order that doesn't depend on the backend's tie-break.
        QCOMPARE(attachments.at(1).id(), testID(71));
        QCOMPARE(attachments.at(2).id(), testID(72));
    }

    void persistedAttachmentIsTheStoredRow()
    {
        ChatDataCallFixture fixture;
        // The stored row has id 75 while the upload has id 70, which tells a result built from the
        // answer from one that merely returns the argument.
        nlohmann::json stored = taskAttachmentRowJSON(75, 1, 5);
        stored["storage_bucket"] = nullptr;
        fixture.backend.on("POST", "/rest/v1/task_attachments").reply(201, rowsAnswer({ stored }));
        SupabaseTaskRepository repository(fixture.tasks, {}, livePolicy, fixture.clock);
        // No creation time is passed here, so the one checked at the end must come from the stored
        // row.
        const TaskAttachment uploaded(testID(70), testID(1), testID(5), AttachmentKind::document, u"report.pdf"_s,
            QString(), 12, u"task-attachments"_s, u"w/t/report.pdf"_s, std::nullopt, testID(90));

        const TaskAttachment persisted = syncWait(repository.persistTaskAttachment(uploaded, testID(5), testID(1)));

        QCOMPARE(persisted.id(), testID(75));
        // The backend answered null for the bucket. The result still has one because a stored row
        // goes through the same defaults as a row read from a list.
        QCOMPARE(persisted.storageBucket, u"task-attachments"_s);
        QVERIFY(persisted.createdAt);
    }

    void projectsByNameWithFallbacks()
    {
        ChatDataCallFixture fixture;
        nlohmann::json unnamed = projectRowJSON(4, 1);
        unnamed["name"] = nullptr;
        nlohmann::json alpha = projectRowJSON(5, 1);
        alpha["name"] = " alpha";
        // The rows arrive as "Launch", unnamed and " alpha", so the expected order can't come from
        // simply keeping the answer's order.
        fixture.backend.on("GET", "/rest/v1/projects").reply(200, rowsAnswer({ projectRowJSON(3, 1), unnamed, alpha }));
        SupabaseTaskRepository repository(fixture.tasks, {}, livePolicy, fixture.clock);

        const QList<Project> projects = syncWait(repository.projects(testID(1)));

        QCOMPARE(projects.size(), 3);
        // Plain character order would put the capital L before the small a, so the sort must
        // ignore case. It also has to work on the cleaned name, because the stored one starts with
        // a blank.
        QCOMPARE(projects.at(0).name, u"alpha"_s);
        QCOMPARE(projects.at(1).name, u"Launch"_s);
        // The unnamed project is sorted under its fallback name, which places it after "Launch"
        // and not at the start as an empty name would.
        QCOMPARE(projects.at(2).name, u"Project ABCDEF00"_s);
    }
};

// The moc include at the end of the file has to stay: the Q_OBJECT class is defined in this source
// file and not in a header, so its generated code must be compiled here.
KAVLO_TEST(SupabaseTaskRepositoryTest)

} // namespace SupabaseTaskRepositorySuite
#include "SupabaseTaskRepositoryTest.moc"
