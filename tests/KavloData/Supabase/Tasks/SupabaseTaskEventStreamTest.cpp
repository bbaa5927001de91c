// The live task stream on virtual time over an in-memory realtime feed, with the task tables
// served by the loopback backend: priming, the batch window of re-reads, deletes reported at once,
// the flush and catch-up poll after every connection, fallback polling and its intervals, failures
// that never reach the consumer, and how a stream ends.

#include "KavloCore/Async/ManualClock.h"
#include "KavloData/Supabase/Client/SupabaseLiveError.h"
#include "KavloData/Supabase/Tasks/SupabaseTaskRepository.h"
#include "KavloData/Supabase/Wire/WireDecoder.h"
#include "tests/KavloData/Supabase/Realtime/RealtimeFeedDouble.h"
#include "tests/support/KavloTest.h"
#include "tests/support/SyncWait.h"
#include "tests/support/WorkspaceDataCallRows.h"

#include <QMap>
#include <QTest>

#include <chrono>

namespace SupabaseTaskEventStreamSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using RealtimeEvent = SupabaseConversationRealtimeStreamEvent;
using EventType = SupabaseRealtimePostgresChangeEventType;

// First wait 15 s, ceiling 60 s, factor 2. The virtual times in the polling tests are worked out
// from these numbers, so a change here means changing those steps as well.
const TaskFallbackPollingPolicy livePolicy { 15, 60, 2 };

//! The number n of `testID(n)`.
int number(const QUuid &id)
{
    // Reads the last twelve characters as a decimal number. An id with a hex letter there would
    // give 0, the value toInt returns on failure.
    return uppercaseUUIDString(id).right(12).toInt();
}

//! "+5 Title" for an upsert, "-5" for a removal.
QString summary(const TaskEvent &event)
{
    // A removal carries only the id, so this kind has to be told apart before the task is asked
    // for.
    if (event.kind() == TaskEvent::Kind::taskRemoved)
        return u"-%1"_s.arg(number(event.taskID()));
    // The title goes in last, so a title that itself contains a marker such as %1 is not expanded
    // again.
    return u"+%1 %2"_s.arg(number(event.task().id())).arg(event.task().title);
}

QStringList summaries(const QList<TaskEvent> &events)
{
    QStringList result;
    for (const TaskEvent &event : events)
        result.append(summary(event));
    return result;
}

// Workspace 1 is the default because the fixture opens its stream for that workspace; pass another
// number for a row the stream has to ignore.
nlohmann::json taskJSON(int id, const char *title, int workspace = 1)
{
    nlohmann::json row = taskRowJSON(id, workspace, 3);
    row["title"] = title;
    return row;
}

// What matters to the stream is the task number: a subtask change leads to a re-read of its task,
// and the subtask's own id never shows up in an expectation.
nlohmann::json subtaskJSON(int id, int task, int workspace = 1)
{
    return { { "id", rowID(id) }, { "task_id", rowID(task) }, { "workspace_id", rowID(workspace) }, { "title", "Step" },
        { "is_done", false }, { "position", 0 }, { "created_at", "2024-03-05T14:07:09Z" },
        { "updated_at", "2024-03-05T14:07:09Z" } };
}

// Tasks numbered from here on are sentinels: always in the table, never in a test's expectations.
constexpr int firstSentinel = 900;

// The task tables as the backend holds them; the test edits them between reads.
struct TaskTables {
    // Keyed by task number, so the backend serves rows in ascending number whatever order a test
    // lists them in.
    QMap<int, nlohmann::json> tasks;
    int failingStatus = 0; //!< answers every task read with this status when set
    // Fails the subtask read alone. The task read before it still succeeds and is counted, which
    // lets a test break a re-read halfway.
    int failingSubtaskStatus = 0;
};

// Runs one task stream against a scripted backend, a feed double and a manual clock. A test edits
// the tables, sends feed messages or moves the clock, then calls a waiting method before it looks
// at events or counts, because the producer works asynchronously. The sentinel rows make that wait
// possible and are kept out of events().
class TaskStreamFixture {
public:
    explicit TaskStreamFixture(TaskFallbackPollingPolicy policy = livePolicy)
        : tables(std::make_shared<TaskTables>())
        , feed(std::make_shared<RealtimeFeedDouble>())
    {
        // The handler holds its own share of the tables, so an edit made by the test shows in the
        // next read without registering the handler again.
        fixture.backend.on("GET", "/rest/v1/tasks").replyWith([tables = tables](const RecordedRequest &request) {
            if (tables->failingStatus != 0)
                return ScriptedResponse::json(tables->failingStatus, R"({"message":"tasks unavailable"})");
            // A read without an id filter is a whole-list read; one with a filter such as eq.
            // followed by the row id is the re-read of a single task. A filter that matches
            // nothing gives an empty array with status 200, which is how a vanished task looks.
            const QString only = request.queryItemValue(u"id");
            nlohmann::json rows = nlohmann::json::array();
            // Works on a copy, so the sentinels never enter the table that the test edits and
            // replaces.
            QMap<int, nlohmann::json> all = tables->tasks;
            // Serves 900 to 963, and each barrier uses up one of them. A test that needs more than
            // 64 barriers would delete a task the stream does not know, get no event and time out;
            // raise the number for such a test.
            for (int sentinel = firstSentinel; sentinel < firstSentinel + 64; ++sentinel)
                all.insert(sentinel, taskJSON(sentinel, "Sentinel"));
            for (const nlohmann::json &row : std::as_const(all)) {
                if (only.isNull() || only == u"eq."_s + QString::fromStdString(row.at("id").get<std::string>()))
                    rows.push_back(row);
            }
            return ScriptedResponse::json(200, jsonBytes(rows));
        });
        fixture.backend.on("GET", "/rest/v1/task_subtasks").replyWith([tables = tables](const RecordedRequest &) {
            if (tables->failingSubtaskStatus != 0)
                return ScriptedResponse::json(tables->failingSubtaskStatus, R"({"message":"subtasks unavailable"})");
            // Subtask reads come back empty even after a subtask change was sent, so a re-read
            // yields an event only when the task row itself differs.
            return ScriptedResponse::json(200, "[]");
        });
        repository = std::make_unique<SupabaseTaskRepository>(fixture.tasks, feed->opener(), policy, fixture.clock);
    }

    //! Opens the stream of workspace 1 (from `known`, when given) and waits until it has primed and
    //! opened its feed.
    [[nodiscard]] bool open(std::optional<QList<Task>> known = std::nullopt)
    {
        consumer = std::make_unique<StreamConsumer<TaskEvent>>(repository->taskEvents(testID(1), std::move(known)));
        // The feed is opened only after priming has succeeded, so an open feed also means the
        // first list has been read. If priming fails this wait runs out and the method returns
        // false.
        if (!eventually([this] { return feed->openCount() == 1; }))
            return false;
        settle();
        return true;
    }

    //! Waits until the producer has handled everything posted to it so far (network calls
    //! included): a realtime delete of a known sentinel is reported as soon as the producer takes
    //! it, and it takes its control events one at a time, in order.
    [[nodiscard]] bool barrier()
    {
        // Takes a fresh sentinel each time, since the stream forgets a task once its delete is
        // reported and a second delete of it would yield nothing. The table still holds the row,
        // so a later list poll reports that sentinel again as an upsert; events() drops it by its
        // number.
        const int sentinel = m_nextSentinel++;
        feed->change(u"tasks"_s, EventType::del, nullptr, taskJSON(sentinel, "Sentinel"));
        const QString removal = u"-%1"_s.arg(sentinel);
        // Searches the whole record instead of the last element, because other events may arrive
        // around the removal.
        const bool reached = eventually([&] { return summaries(consumer->record->elements).contains(removal); });
        settle();
        return reached;
    }

    //! The events so far, sentinels left out.
    [[nodiscard]] QStringList events() const
    {
        QStringList result;
        for (const TaskEvent &event : consumer->record->elements) {
            // The id sits in a different place for each kind: directly on a removal, inside the
            // task for an upsert.
            const QUuid id = event.kind() == TaskEvent::Kind::taskRemoved ? event.taskID() : event.task().id();
            if (number(id) < firstSentinel)
                result.append(summary(event));
        }
        return result;
    }

    //! Re-reads of single tasks so far.
    [[nodiscard]] int rereads() const { return countTaskReads(true); }
    //! Reads of the whole task list so far (priming included).
    [[nodiscard]] int listReads() const { return countTaskReads(false); }
    //! Waits until `count` whole-list reads have come in and the producer is done with them.
    [[nodiscard]] bool waitForListReads(int count)
    {
        // The count rises when the request reaches the backend, before the producer has compared
        // the rows, hence the barrier after it. The test is "at least", so callers who need an
        // exact number compare listReads() afterwards.
        return eventually([&] { return listReads() >= count; }) && barrier();
    }

    //! Moves virtual time on; whatever came due is handled before this returns.
    [[nodiscard]] bool advance(std::chrono::microseconds by)
    {
        // Advancing only wakes the sleepers that are due; their reads and events follow
        // asynchronously, and the barrier waits for them. It needs a working feed, so tests whose
        // feed has failed move the clock directly.
        fixture.clock->advance(by);
        return barrier();
    }

    // Pass nullptr as the new record for a delete; the old record may be left out for inserts and
    // updates.
    void change(const QString &table, EventType type, const nlohmann::json &newRecord,
        const nlohmann::json &oldRecord = nullptr) const
    {
        feed->change(table, type, newRecord, oldRecord);
    }

    // The order of these members matters on destruction, which runs from the last to the first:
    // the consumer goes before the repository, and both go before the feed, the tables and the
    // backend with its clock.
    ChatDataCallFixture fixture;
    std::shared_ptr<TaskTables> tables;
    std::shared_ptr<RealtimeFeedDouble> feed;
    std::unique_ptr<SupabaseTaskRepository> repository;
    std::unique_ptr<StreamConsumer<TaskEvent>> consumer;

private:
    [[nodiscard]] int countTaskReads(bool single) const
    {
        int count = 0;
        // Counts requests as they were received, so reads answered with an error status are
        // included.
        for (const RecordedRequest &request : fixture.backend.requests("GET", u"/rest/v1/tasks"))
            count += request.hasQueryItem(u"id") == single ? 1 : 0;
        return count;
    }

    int m_nextSentinel = firstSentinel;
};

} // namespace

// The first slots check the polling policy, the pending set and the handling of single row changes
// without a running stream. The others drive a whole stream through TaskStreamFixture, each with
// its own backend, feed and clock, so no state passes from one test to the next.
class SupabaseTaskEventStreamTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fallbackIntervalsGrowToTheMaximum()
    {
        // Doubling gives 30 and 60; the next product, 120, is cut to the maximum of 60 and stays
        // there.
        quint64 wait = livePolicy.initialIntervalSeconds;
        QList<quint64> waits { wait };
        for (int i = 0; i < 4; ++i)
            waits.append(wait = livePolicy.nextIntervalSeconds(wait));
        QCOMPARE(waits, (QList<quint64> { 15, 30, 60, 60, 60 }));
        // A product beyond 64 bits saturates instead of wrapping to a short wait.
        const TaskFallbackPollingPolicy huge { 1, ~quint64(0), 1ull << 40 };
        // 2^40 times 2^40 is 2^80, which would wrap to 0 in 64 bits. The maximum is the largest
        // quint64, so the result shows the saturated product itself and not a lower ceiling.
        QCOMPARE(huge.nextIntervalSeconds(1ull << 40), ~quint64(0));
    }

    void drainedIDsComeInIDOrder()
    {
        TaskEventStreamState state;
        const QUuid lower = QUuid::fromString(u"0a000000-0000-4000-8000-000000000000"_s);
        const QUuid upper = QUuid::fromString(u"b0000000-0000-4000-8000-000000000000"_s);
        const QUuid digit = QUuid::fromString(u"9f000000-0000-4000-8000-000000000000"_s);
        // Inserted out of order on purpose. The first bytes 0a, 9f and b0 must sort as unsigned
        // values; compared as signed bytes, 9f and b0 would come before 0a.
        state.pendingTaskRefreshIDs = { upper, lower, digit };

        QCOMPARE(state.drainPendingTaskRefreshIDs(), (QList<QUuid> { lower, digit, upper }));
        // Draining also empties the set, so an id taken by one flush is not read again by the next
        // unless a new change names it.
        QVERIFY(state.pendingTaskRefreshIDs.isEmpty());
    }

    // The queued column is the handler's return value, pending lists the task numbers waiting for
    // a re-read afterwards, and yielded lists the events sent at once. Task 5 is pending from the
    // start, so a list of 5 alone means the change was ignored.
    void rowChanges_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<EventType>("type");
        QTest::addColumn<QByteArray>("newRecord");
        QTest::addColumn<QByteArray>("oldRecord");
        QTest::addColumn<bool>("queued");
        QTest::addColumn<QList<int>>("pending");
        QTest::addColumn<QStringList>("yielded");
        const QByteArray none;
        const QByteArray task = jsonBytes(taskJSON(5, "Known"));
        const QByteArray otherTask = jsonBytes(taskJSON(6, "Other"));
        // Has the id of the known task but belongs to workspace 2. If the workspace were not
        // checked, its delete would remove task 5, so the row proves that the id alone is not
        // enough.
        const QByteArray foreignTask = jsonBytes(taskJSON(5, "Known", 2));
        // Belongs to task 6, so the pending number to expect is 6 and not the subtask's own 40.
        // The attachment and activity rows point to task 6 in the same way.
        const QByteArray subtask = jsonBytes(subtaskJSON(40, 6));
        const QByteArray attachment = jsonBytes(taskAttachmentRowJSON(70, 1, 6));
        const QByteArray foreignAttachment = jsonBytes(taskAttachmentRowJSON(70, 2, 6));
        const QByteArray activity = jsonBytes({ { "id", rowID(30) }, { "workspace_id", rowID(1) },
            { "task_id", rowID(6) }, { "kind", "anything" }, { "created_at", "2024-03-05T14:07:09Z" } });
        // Is valid JSON but its id is no UUID and the other columns are absent, so decoding fails;
        // the handler must then ignore the record or turn to the other one.
        const QByteArray broken = R"({"id":"nope"})";
        const QStringList nothing;
        const QList<int> five { 5 };
        const QList<int> fiveAndSix { 5, 6 };
        const auto U = EventType::update;
        const auto I = EventType::insert;
        const auto D = EventType::del;

        // Before each change task 5 is known and waits for a re-read.
        QTest::newRow("task update") << u"tasks"_s << U << otherTask << none << true << fiveAndSix << nothing;
        QTest::newRow("task insert read from the old record")
            << u"tasks"_s << I << none << otherTask << true << fiveAndSix << nothing;
        QTest::newRow("task of another workspace")
            << u"tasks"_s << U << foreignTask << none << false << five << nothing;
        QTest::newRow("task record that does not decode")
            << u"tasks"_s << U << broken << none << false << five << nothing;
        // The only row with an event: the removal goes out immediately, 5 leaves the pending set,
        // and the result is false because there is nothing to re-read.
        QTest::newRow("known task deleted")
            << u"tasks"_s << D << none << task << false << QList<int>() << QStringList { u"-5"_s };
        QTest::newRow("unknown task deleted") << u"tasks"_s << D << none << otherTask << false << five << nothing;
        QTest::newRow("task delete is read from the old record only")
            << u"tasks"_s << D << task << none << false << five << nothing;
        QTest::newRow("task delete of another workspace")
            << u"tasks"_s << D << none << foreignTask << false << five << nothing;
        QTest::newRow("subtask insert") << u"task_subtasks"_s << I << subtask << none << true << fiveAndSix << nothing;
        QTest::newRow("subtask update is read from the new record only")
            << u"task_subtasks"_s << U << none << subtask << false << five << nothing;
        QTest::newRow("subtask delete") << u"task_subtasks"_s << D << none << subtask << true << fiveAndSix << nothing;
        QTest::newRow("subtask delete is read from the old record only")
            << u"task_subtasks"_s << D << subtask << none << false << five << nothing;
        // Unlike subtasks, attachments accept either record for any change type, as this row and
        // the next one show from both sides.
        QTest::newRow("attachment update read from the old record")
            << u"task_attachments"_s << U << none << attachment << true << fiveAndSix << nothing;
        QTest::newRow("attachment delete read from the new record")
            << u"task_attachments"_s << D << attachment << none << true << fiveAndSix << nothing;
        QTest::newRow("attachment of another workspace")
            << u"task_attachments"_s << I << foreignAttachment << none << false << five << nothing;
        QTest::newRow("activity insert, any kind")
            << u"task_activity_events"_s << I << activity << none << true << fiveAndSix << nothing;
        QTest::newRow("activity update, new record broken, old one used")
            << u"task_activity_events"_s << U << broken << activity << true << fiveAndSix << nothing;
        // The record is a valid row of workspace 1, so the table name is the only reason to ignore
        // it.
        QTest::newRow("another table") << u"projects"_s << U << otherTask << none << false << five << nothing;
        QTest::newRow("table name not lower-cased") << u"Tasks"_s << U << otherTask << none << false << five << nothing;
    }

    void rowChanges()
    {
        QFETCH(QString, table);
        QFETCH(EventType, type);
        QFETCH(QByteArray, newRecord);
        QFETCH(QByteArray, oldRecord);
        QFETCH(bool, queued);
        QFETCH(QList<int>, pending);
        QFETCH(QStringList, yielded);
        // The change is handed to the handler directly, so this test needs no feed, clock or
        // backend.
        const SupabaseRealtimePostgresChange change = publicTableChange(table, type, newRecord, oldRecord);
        TaskEventStreamState state;
        const QList<TaskRow> knownRows { makeJSONDecoder().decode<TaskRow>(jsonBytes(taskJSON(5, "Known"))) };
        // Builds the known task from a row through the decoder and the row normalizing, with an
        // empty list in place of subtasks.
        const Task known = SupabaseTaskRepository::normalizeTaskRows(knownRows, {}).first();
        state.knownTasks.insert(known.id(), known);
        state.pendingTaskRefreshIDs.insert(testID(5));
        auto streams = AsyncStream<TaskEvent>::makeStream();
        StreamConsumer<TaskEvent> consumer(std::move(streams.first));

        const bool result
            = SupabaseTaskRepository::handleRealtimePostgresChange(change, testID(1), state, streams.second);
        // Ending the stream first lets the wait below stand for "everything yielded has been
        // collected"; without it an unexpected late event could be missed.
        streams.second.finish();
        QVERIFY(eventually([&] { return consumer.record->ended; }));

        QCOMPARE(result, queued);
        QCOMPARE(summaries(consumer.record->elements), yielded);
        QList<int> pendingAfter;
        // Draining returns ids in order, so the result can be compared with a fixed list although
        // the set has no order of its own here.
        for (const QUuid &id : state.drainPendingTaskRefreshIDs())
            pendingAfter.append(number(id));
        QCOMPARE(pendingAfter, pending);
        // Holds for every row because the only event in the table is the removal of task 5; a
        // queued change leaves the known tasks alone until its re-read.
        QCOMPARE(state.knownTasks.contains(testID(5)), yielded.isEmpty());
    }

    void primingYieldsNothingAndConnectedYieldsTheDifferences()
    {
        TaskStreamFixture stream;
        stream.tables->tasks = { { 5, taskJSON(5, "Five") }, { 6, taskJSON(6, "Six") } };
        QVERIFY(stream.open());
        QVERIFY(stream.barrier());
        // The single list read is the priming one. It fills the known tasks silently when the
        // consumer passed no list of its own.
        QCOMPARE(stream.listReads(), 1);
        QVERIFY(stream.events().isEmpty());

        // Against the primed list, 5 is edited, 6 is gone and 7 is new. No row change is sent, so
        // the differences can only come from the poll that follows the connection.
        stream.tables->tasks = { { 5, taskJSON(5, "Five edited") }, { 7, taskJSON(7, "Seven") } };
        stream.feed->send(RealtimeEvent::connected());

        QVERIFY(stream.waitForListReads(2));
        QCOMPARE(stream.events(), (QStringList { u"-6"_s, u"+5 Five edited"_s, u"+7 Seven"_s }));
    }

    // The consumer read the list, then a task changed, one came and one went before the stream
    // primed: begun from what the consumer read, the stream announces all three at once, the
    // removal first; the socket's catch-up then finds nothing more.
    void startsFromTheConsumersTasks()
    {
        TaskStreamFixture stream;
        stream.tables->tasks.insert(1, taskJSON(1, "Draft"));
        stream.tables->tasks.insert(3, taskJSON(3, "Obsolete"));
        const QList<Task> read = syncWait(stream.repository->tasks(testID(1)));
        stream.tables->tasks.insert(1, taskJSON(1, "Final"));
        stream.tables->tasks.insert(2, taskJSON(2, "New"));
        stream.tables->tasks.remove(3);

        QVERIFY(stream.open(read));
        // The three events are there before the feed has sent anything, so they come from
        // comparing the passed list with the priming read.
        QCOMPARE(stream.events(), (QStringList { u"-3"_s, u"+1 Final"_s, u"+2 New"_s }));
        stream.feed->send(RealtimeEvent::connected());
        QVERIFY(stream.waitForListReads(2));
        QCOMPARE(stream.events(), (QStringList { u"-3"_s, u"+1 Final"_s, u"+2 New"_s }));
    }

    void burstWithinTheWindowIsReadOnce()
    {
        TaskStreamFixture stream;
        stream.tables->tasks = { { 5, taskJSON(5, "Five") } };
        QVERIFY(stream.open());
        stream.tables->tasks = { { 5, taskJSON(5, "Five edited") } };

        // Five task updates and one subtask insert all name task 5. The pending ids form a set, so
        // six changes lead to one re-read.
        for (int i = 0; i < 5; ++i)
            stream.change(u"tasks"_s, EventType::update, taskJSON(5, "Five edited"));
        stream.change(u"task_subtasks"_s, EventType::insert, subtaskJSON(40, 5));
        QVERIFY(stream.barrier());
        // The one sleeper is the flush timer started by the first change; later changes do not add
        // another. The sentinel's delete inside barrier() starts none either, since a reported
        // delete queues nothing.
        QCOMPARE(stream.fixture.clock->pendingSleeperCount(), 1);
        QVERIFY(stream.advance(60ms));
        // A change late in the window does not move the flush.
        stream.change(u"task_subtasks"_s, EventType::update, subtaskJSON(40, 5));
        // 60 ms and 59 ms make 119 ms, just short of the 120 ms window that began with the first
        // change. The next step of 1 ms reaches it.
        QVERIFY(stream.advance(59ms));
        QCOMPARE(stream.rereads(), 0);

        QVERIFY(stream.advance(1ms));
        QCOMPARE(stream.rereads(), 1);
        QCOMPARE(stream.events(), QStringList { u"+5 Five edited"_s });

        // The next change opens a new window; a re-read that finds the task unchanged yields nothing.
        stream.change(u"task_activity_events"_s, EventType::insert,
            { { "id", rowID(30) }, { "workspace_id", rowID(1) }, { "task_id", rowID(5) }, { "kind", "task_updated" },
                { "created_at", "2024-03-05T14:07:09Z" } });
        QVERIFY(stream.barrier());
        QVERIFY(stream.advance(120ms));
        // The second read proves that the window opened again after the first flush; the unchanged
        // event list proves that its result was compared with the known task.
        QCOMPARE(stream.rereads(), 2);
        QCOMPARE(stream.events(), QStringList { u"+5 Five edited"_s });
    }

    void reReadOfATaskFirstSeenOrGone()
    {
        TaskStreamFixture stream;
        stream.tables->tasks = { { 5, taskJSON(5, "Five") } };
        QVERIFY(stream.open());
        // Task 7 appeared after priming; task 5 and the never known task 8 are gone.
        stream.tables->tasks = { { 7, taskJSON(7, "Seven") } };
        stream.change(u"tasks"_s, EventType::insert, taskJSON(7, "Seven"));
        // Only a subtask delete mentions task 5, so its removal has to be found by the re-read
        // coming back empty.
        stream.change(u"task_subtasks"_s, EventType::del, nullptr, subtaskJSON(40, 5));
        stream.change(u"task_subtasks"_s, EventType::del, nullptr, subtaskJSON(41, 8));
        QVERIFY(stream.barrier());

        QVERIFY(stream.advance(120ms));

        // One request for each pending id. Task 8 is read too, but as it was never known its
        // absence yields no event. Events follow the order of the ids here, not removals first as
        // in a list poll.
        QCOMPARE(stream.rereads(), 3);
        // In id order: 5, 7, 8.
        QCOMPARE(stream.events(), (QStringList { u"-5"_s, u"+7 Seven"_s }));
    }

    void deleteIsReportedAtOnceAndTakesBackItsReRead()
    {
        TaskStreamFixture stream;
        stream.tables->tasks = { { 5, taskJSON(5, "Five") } };
        QVERIFY(stream.open());

        stream.change(u"tasks"_s, EventType::update, taskJSON(5, "Five edited"));
        // Sent after the update so that task 5 is already waiting for a re-read when its delete
        // arrives.
        stream.change(u"tasks"_s, EventType::del, nullptr, taskJSON(5, "Five"));
        QVERIFY(stream.barrier());
        QCOMPARE(stream.events(), QStringList { u"-5"_s });

        // Lets the window opened by the update run out. Nothing is pending any more, so no request
        // goes out; a re-read here would be wasted on a task already reported as gone.
        QVERIFY(stream.advance(120ms));
        QCOMPARE(stream.rereads(), 0);
        QCOMPARE(stream.events(), QStringList { u"-5"_s });
    }

    void connectedFlushesThenPolls()
    {
        TaskStreamFixture stream;
        stream.tables->tasks = { { 5, taskJSON(5, "Five") }, { 6, taskJSON(6, "Six") } };
        QVERIFY(stream.open());
        stream.tables->tasks = { { 5, taskJSON(5, "Five edited") } };
        // Leaves task 5 pending and its window open, so the connection arrives with a flush still
        // to be done.
        stream.change(u"tasks"_s, EventType::update, taskJSON(5, "Five edited"));
        QVERIFY(stream.barrier());
        QCOMPARE(stream.fixture.clock->pendingSleeperCount(), 1);

        stream.feed->send(RealtimeEvent::connected());

        QVERIFY(stream.waitForListReads(2));
        // The flush's upsert comes first; the poll then finds only the removal.
        QCOMPARE(stream.events(), (QStringList { u"+5 Five edited"_s, u"-6"_s }));
        // The flush has made 5 known in its edited form, so the list poll does not report it a
        // second time. With the poll first, the removal of 6 would have led the events.
        QCOMPARE(stream.rereads(), 1);
        // The pending flush timer went with the connection.
        QCOMPARE(stream.fixture.clock->pendingSleeperCount(), 0);
        // A whole window passes without a second re-read, so the flush on connection really
        // replaced the timed one.
        QVERIFY(stream.advance(120ms));
        QCOMPARE(stream.rereads(), 1);
    }

    void pollYieldsRemovalsFirstInIDOrder()
    {
        TaskStreamFixture stream;
        stream.tables->tasks
            = { { 12, taskJSON(12, "Twelve") }, { 5, taskJSON(5, "Five") }, { 9, taskJSON(9, "Nine") } };
        QVERIFY(stream.open());
        stream.tables->tasks = { { 9, taskJSON(9, "Nine edited") } };

        stream.feed->send(RealtimeEvent::connected());

        QVERIFY(stream.waitForListReads(2));
        // By id alone 9 would stand between 5 and 12. Removals form a group of their own ahead of
        // the upserts, each in numeric order.
        QCOMPARE(stream.events(), (QStringList { u"-5"_s, u"-12"_s, u"+9 Nine edited"_s }));
    }

    void fallbackPollsWhileDisconnected()
    {
        TaskStreamFixture stream;
        stream.tables->tasks = { { 5, taskJSON(5, "Five") } };
        QVERIFY(stream.open());

        stream.feed->send(RealtimeEvent::disconnected(u"gone"_s));
        QVERIFY(stream.barrier());
        QCOMPARE(stream.fixture.clock->pendingSleeperCount(), 1);

        // Polls come 15, 45, 105 and 165 s after the poller started.
        const std::chrono::seconds steps[] { 14s, 1s, 5s, 25s, 60s, 60s };
        // The first 1 is the priming read. The steps reach 14, 15, 20, 45, 105 and 165 s, and the
        // waits of 15, 30, 60 and 60 s end at 15, 45, 105 and 165 s, so the count stays put at 14
        // and 20 s.
        const int listReadsAfter[] { 1, 2, 2, 3, 4, 5 };
        for (int i = 0; i < 6; ++i) {
            QVERIFY(stream.advance(steps[i]));
            QVERIFY(stream.waitForListReads(listReadsAfter[i]));
            // Needed besides the wait above, which would also accept too many reads.
            QCOMPARE(stream.listReads(), listReadsAfter[i]);
            // A second disconnect (at 20 s) neither restarts the poller nor resets its wait.
            if (i == 2) {
                stream.feed->send(RealtimeEvent::disconnected(u"still gone"_s));
                QVERIFY(stream.barrier());
                // Still one sleeper: a second poller would show up here as a second one.
                QCOMPARE(stream.fixture.clock->pendingSleeperCount(), 1);
            }
        }
        // The waits stay at the maximum, and a poll that finds a change reports it.
        stream.tables->tasks = { { 5, taskJSON(5, "Five edited") } };
        // Brings the time to 225 s, one more maximum wait after the poll at 165 s.
        QVERIFY(stream.advance(60s));
        QVERIFY(stream.waitForListReads(6));
        QCOMPARE(stream.events(), QStringList { u"+5 Five edited"_s });

        // Connected: one catch-up poll at once, and no more polling.
        stream.feed->send(RealtimeEvent::connected());
        QVERIFY(stream.waitForListReads(7));
        QCOMPARE(stream.fixture.clock->pendingSleeperCount(), 0);
        // Ten maximum waits long, so a poller that had survived the connection would have read the
        // list again.
        QVERIFY(stream.advance(600s));
        QCOMPARE(stream.listReads(), 7);
    }

    void zeroIntervalPollsOncePerSecondInsteadOfSpinning()
    {
        // A wait of zero would return without suspending, and the poller would post ticks in a
        // loop that never lets the event loop run again.
        TaskStreamFixture stream(TaskFallbackPollingPolicy { 0, 0, 2 });
        // Both the first wait and the maximum are zero in this policy, so growing the wait cannot
        // lift it; the floor of one second has to be applied to the wait itself.
        stream.tables->tasks = { { 5, taskJSON(5, "Five") } };
        QVERIFY(stream.open());

        stream.feed->send(RealtimeEvent::disconnected(u"gone"_s));
        QVERIFY(stream.barrier());
        // Disconnecting does not poll at once: the poller waits first, and the count is still that
        // of priming.
        QCOMPARE(stream.listReads(), 1);

        QVERIFY(stream.advance(1s));
        QVERIFY(stream.waitForListReads(2));
        QVERIFY(stream.advance(1s));
        QVERIFY(stream.waitForListReads(3));
        QCOMPARE(stream.listReads(), 3);
    }

    void failedReReadKeepsTheStreamAndStartsPolling()
    {
        TaskStreamFixture stream;
        stream.tables->tasks = { { 5, taskJSON(5, "Five") } };
        QVERIFY(stream.open());
        stream.tables->tasks = { { 5, taskJSON(5, "Five edited") } };
        // The re-read will get its task row and then fail on the subtasks.
        stream.tables->failingSubtaskStatus = 503;

        stream.change(u"tasks"_s, EventType::update, taskJSON(5, "Five edited"));
        QVERIFY(stream.barrier());
        QVERIFY(stream.advance(120ms));
        QCOMPARE(stream.rereads(), 1);
        // The flush timer has fired, so this sleeper is the fallback poller, started by the
        // failure although the feed never reported a disconnect.
        QCOMPARE(stream.fixture.clock->pendingSleeperCount(), 1);
        QVERIFY(stream.events().isEmpty());
        QVERIFY(!stream.consumer->record->ended);

        // The id the failed flush took is not re-read again; the poll brings the change in.
        stream.tables->failingSubtaskStatus = 0;
        // One initial interval after the failed flush. The subtask status is cleared before this
        // step because the poll would otherwise fail as well.
        QVERIFY(stream.advance(15s));
        QVERIFY(stream.waitForListReads(2));
        QCOMPARE(stream.events(), QStringList { u"+5 Five edited"_s });
        QCOMPARE(stream.rereads(), 1);
    }

    void runningStreamOutlivesAnUnreadableList()
    {
        TaskStreamFixture stream;
        stream.tables->tasks = { { 5, taskJSON(5, "Five") } };
        QVERIFY(stream.open());
        nlohmann::json blocked = taskJSON(5, "Five");
        // A status the decoder does not accept, in a reply that is otherwise a normal 200. The
        // failure therefore comes from reading the rows, not from the request.
        blocked["status"] = "blocked";
        stream.tables->tasks = { { 5, blocked } };

        stream.feed->send(RealtimeEvent::connected());
        QVERIFY(stream.waitForListReads(2));
        // The failed catch-up poll has started the fallback poller, even though the feed is
        // connected.
        QCOMPARE(stream.fixture.clock->pendingSleeperCount(), 1);

        QVERIFY(stream.advance(15s));
        QVERIFY(stream.waitForListReads(3));
        QVERIFY(!stream.consumer->record->ended);
        // A list that cannot be read must not pass for an empty one, or task 5 would be reported
        // as removed.
        QVERIFY(stream.events().isEmpty());
    }

    void primingFailureEndsTheStream()
    {
        TaskStreamFixture stream;
        stream.tables->failingStatus = 500;
        // Builds the consumer by hand because open() waits for the feed to open, which does not
        // happen when priming fails.
        stream.consumer = std::make_unique<StreamConsumer<TaskEvent>>(stream.repository->taskEvents(testID(1)));

        QVERIFY(eventually([&] { return stream.consumer->record->ended; }));
        // Before the stream is running a failure does reach the consumer, with the message taken
        // from the backend's JSON reply.
        QCOMPARE(stream.consumer->record->errorText(), u"tasks unavailable"_s);
        QCOMPARE(stream.feed->openCount(), 0);
    }

    void failingFeedHandsOverToPolling()
    {
        TaskStreamFixture stream;
        stream.tables->tasks = { { 5, taskJSON(5, "Five") } };
        QVERIFY(stream.open());

        // From here on barrier() and the methods built on it cannot be used, since they send a
        // change through the feed. The rest of the test relies on settle() and eventually().
        stream.feed->fail(std::make_exception_ptr(SupabaseLiveError::invalidResponse()));
        settle();

        QCOMPARE(stream.fixture.clock->pendingSleeperCount(), 1);
        stream.fixture.clock->advance(15s);
        // The read that comes 15 s later shows the producer outliving its feed and polling on its
        // own.
        QVERIFY(eventually([&] { return stream.listReads() == 2; }));
        settle();
        QVERIFY(!stream.consumer->record->ended);
    }

    void stoppingTheConsumerStopsEverything()
    {
        TaskStreamFixture stream;
        stream.tables->tasks = { { 5, taskJSON(5, "Five") } };
        QVERIFY(stream.open());
        stream.feed->send(RealtimeEvent::disconnected(std::nullopt));
        stream.change(u"tasks"_s, EventType::update, taskJSON(5, "Five edited"));
        QVERIFY(stream.barrier());
        // Two sleepers: the fallback poller from the disconnect and the flush timer from the
        // update. Both must be waiting for the test to show that stopping ends both.
        QCOMPARE(stream.fixture.clock->pendingSleeperCount(), 2);
        // Keeps the record alive past the consumer, so the number of delivered elements can still
        // be compared at the end.
        const auto record = stream.consumer->record;
        const qsizetype delivered = record->elements.size();

        stream.consumer.reset();
        settle();

        QVERIFY(stream.feed->isClosed());
        QCOMPARE(stream.fixture.clock->pendingSleeperCount(), 0);
        // Taken after the stop has settled; the 600 s that follow cover the flush window and many
        // polling intervals, so any timer left over would add a request.
        const int requests = stream.fixture.backend.requestCount();
        stream.fixture.clock->advance(600s);
        settle();
        QCOMPARE(stream.fixture.backend.requestCount(), requests);
        QCOMPARE(record->elements.size(), delivered);
    }

    void eachStreamOpensItsOwnFeed()
    {
        TaskStreamFixture stream;
        QVERIFY(stream.open());
        // A second stream from the same repository, for another workspace. It is made directly
        // because the fixture holds only one consumer and open() waits for a feed count of exactly
        // 1.
        StreamConsumer<TaskEvent> second(stream.repository->taskEvents(testID(2)));
        QVERIFY(eventually([&] { return stream.feed->openCount() == 2; }));

        // The feeds are opened in the order of the streams, each with its own workspace id, so the
        // repository does not share one feed between them.
        QCOMPARE(stream.feed->workspaces, (QList<QUuid> { testID(1), testID(2) }));
    }
};

KAVLO_TEST(SupabaseTaskEventStreamTest)

} // namespace SupabaseTaskEventStreamSuite
#include "SupabaseTaskEventStreamTest.moc"
