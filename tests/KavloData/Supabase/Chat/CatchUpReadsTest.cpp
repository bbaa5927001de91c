// The reads a live stream catches up with: what changed since a time comes page by page without
// skipping or repeating a row, however many rows share one time, and long id lists go out in
// several requests of bounded length.

#include "KavloData/Supabase/Chat/SupabaseCatchUpReads.h"
#include "KavloData/Supabase/Chat/SupabaseChatClient.h"
#include "KavloData/Supabase/Chat/SupabaseMessageClient.h"
#include "KavloData/Supabase/Client/DataCallConventions.h"
#include "KavloData/Supabase/Tasks/SupabaseTaskClient.h"
#include "KavloData/Supabase/Wire/WireTimestamp.h"
#include "tests/support/ChatDataCallFixture.h"
#include "tests/support/ChatTablesDouble.h"
#include "tests/support/KavloTest.h"
#include "tests/support/WorkspaceDataCallRows.h"

#include <QSet>
#include <QTest>

#include <vector>

namespace CatchUpReadsSuite {

using namespace kavlo;
using namespace kavlo::test;

namespace {

// The message times in these tests are whole seconds counted from this fixed instant, so they do
// not depend on the day the tests run.
const Timestamp base = *parseISO8601Date(u"2024-03-05T14:07:09.000000Z");

// Callers pass c_str() of the returned temporary, which is valid only until the end of the calling
// expression.
std::string timeText(int seconds)
{
    return iso8601Timestamp(base + std::chrono::seconds(seconds)).toStdString();
}

// Keeps order and duplicates, so comparing the result with an expected list also catches repeated
// or misplaced rows.
template <typename Row> QList<QUuid> idsOf(const QList<Row> &rows)
{
    QList<QUuid> ids;
    for (const Row &row : rows)
        ids.append(row.id);
    return ids;
}

//! The number of requests a list of `count` ids takes.
qsizetype pieces(qsizetype count)
{
    // Division rounded up: a full piece counts as one, a single id more makes two, and an empty
    // list takes none.
    return (count + maximumIDsPerFilter - 1) / maximumIDsPerFilter;
}

//! The largest number of ids in one "in.(...)" filter of the requests.
qsizetype widestFilter(const QList<RecordedRequest> &requests, QStringView column)
{
    // A list of n ids has n - 1 commas, so "in.(a,b,c)" counts as 3. Requests that filter the
    // column in another way are passed over, and the result is 0 if none match.
    qsizetype widest = 0;
    for (const RecordedRequest &request : requests) {
        const QString filter = request.queryItemValue(column);
        if (filter.startsWith(u"in.("))
            widest = std::max(widest, filter.count(u',') + 1);
    }
    return widest;
}

} // namespace

class CatchUpReadsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void changesSinceComePageByPage_data()
    {
        QTest::addColumn<QList<int>>("groups"); // rows per second, from second 0 on
        QTest::addColumn<int>("reads");
        QTest::newRow("fewer than a page") << QList<int> { 3, 1 } << 1;
        QTest::newRow("three pages of single rows") << QList<int>(1200, 1) << 3;
        // With a page of 500 rows, 499 + 3 puts the end of the first page after one of three rows
        // that share a time. The other two must still arrive, once each, and the 902 rows must
        // take two reads.
        QTest::newRow("a page ends inside a time") << QList<int> { 499, 3, 400 } << 2;
        // More rows share one time than a page holds, so going on by time alone would either skip
        // the rest of the group or fetch the same page again.
        QTest::newRow("one time larger than a page") << QList<int> { 700, 10 } << 3;
        // A full page does not show whether more rows follow, so one further read is expected even
        // though nothing is left.
        QTest::newRow("exactly a page") << QList<int>(int(catchUpPageSize), 1) << 2;
    }

    void changesSinceComePageByPage()
    {
        QFETCH(QList<int>, groups);
        QFETCH(int, reads);
        ChatDataCallFixture fixture;
        ChatTablesDouble tables(fixture.backend, testID(90));
        QList<QUuid> expected;
        int n = 0;
        // The number n runs on across the groups, so the expected order is by time and then by
        // rising number. Groups { 3, 1 } give 10000 to 10002 at second 1 and 10003 at second 2.
        for (qsizetype second = 0; second < groups.size(); ++second) {
            for (int i = 0; i < groups.at(second); ++i, ++n) {
                tables.messages.push_back(messageRowJSON(10000 + n, 2, timeText(int(second) + 1).c_str()));
                expected.append(testID(10000 + n));
            }
        }
        // An older row the read starts after.
        tables.messages.push_back(messageRowJSON(9999, 2, timeText(0).c_str()));
        std::reverse(tables.messages.begin(), tables.messages.end()); // the table's order is not the read's

        // The bound is inclusive: the first group lies exactly on it and must come back, while row
        // 9999, one second earlier, must not.
        const QList<MessageRow> rows
            = syncWait(fixture.messages->messageRowsCreatedAtOrAfter({ testID(2) }, base + std::chrono::seconds(1)));
        QCOMPARE(idsOf(rows), expected);
        QCOMPARE(fixture.backend.requests("GET", u"/rest/v1/messages").size(), reads);
    }

    void longIDListsGoOutInPieces()
    {
        ChatDataCallFixture fixture;
        ChatTablesDouble tables(fixture.backend, testID(90));
        QList<QUuid> conversations;
        // Times fall as i rises: conversation 1000 gets second 1000 and conversation 1249 gets
        // second 751. Pieces joined in the order of the ids would therefore not be sorted by time.
        for (int i = 0; i < 250; ++i) {
            conversations.append(testID(1000 + i));
            // Newest in the last conversations, so the pieces must be merged by time.
            tables.messages.push_back(messageRowJSON(20000 + i, 1000 + i, timeText(1000 - i).c_str()));
            tables.messageMentions.push_back({ { "id", rowID(30000 + i) }, { "message_id", rowID(20000 + i) },
                { "conversation_id", rowID(1000 + i) }, { "mentioned_user_id", rowID(91) },
                { "created_at", timeText(0) } });
        }
        const QList<MessageRow> rows = syncWait(fixture.messages->messageRowsCreatedAtOrAfter(conversations, base));
        QCOMPARE(rows.size(), 250);
        for (qsizetype i = 1; i < rows.size(); ++i)
            QVERIFY(rows.at(i - 1).createdAt <= rows.at(i).createdAt);
        const QList<RecordedRequest> messageReads = fixture.backend.requests("GET", u"/rest/v1/messages");
        QCOMPARE(messageReads.size(), pieces(250));
        // Equality checks two things at once: no request goes over the limit, and at least one is
        // filled up to it.
        QCOMPARE(widestFilter(messageReads, u"conversation_id"), maximumIDsPerFilter);

        // The latest time belongs to the first conversation alone, so the answer has to be the
        // maximum over all pieces and not that of the last one.
        QCOMPARE(syncWait(fixture.messages->latestMessageCreatedAt(conversations)),
            std::optional(base + std::chrono::seconds(1000)));
        QList<QUuid> messageIDs = idsOf(rows);
        QCOMPARE(syncWait(fixture.messages->messageMentionRows(messageIDs)).size(), 250);
        QCOMPARE(widestFilter(fixture.backend.requests("GET", u"/rest/v1/message_mentions"), u"message_id"),
            maximumIDsPerFilter);
        QCOMPARE(syncWait(messageRowsWithIDs(fixture.client, messageIDs)).size(), 250);
        // The test stores no memberships, so this is about the requests: a piece that comes back
        // empty must not stop the following ones from being asked.
        QCOMPARE(syncWait(fixture.chat->conversationMembershipRows(conversations)).size(), 0);
        QCOMPARE(fixture.backend.requests("GET", u"/rest/v1/conversation_memberships").size(), pieces(250));
    }

    void taskListsComeWholePastARowCap()
    {
        ChatDataCallFixture fixture;
        std::vector<nlohmann::json> tasks;
        for (int i = 0; i < 1200; ++i)
            tasks.push_back(taskRowJSON(40000 + i, 1, 3));
        // A server that answers at most 1000 rows, whatever was asked.
        fixture.backend.on("GET", "/rest/v1/tasks").replyWith([&tasks](const RecordedRequest &request) {
            // Cuts the answer without any sign that rows are missing. A reader that took one large
            // answer for the whole list would end up with 1000 of the 1200 tasks.
            std::vector<nlohmann::json> rows = ChatTablesDouble::select(tasks, request);
            if (rows.size() > 1000)
                rows.resize(1000);
            return ScriptedResponse::json(200, jsonBytes(nlohmann::json(rows)));
        });
        fixture.backend.on("GET", "/rest/v1/task_subtasks").reply(200, "[]");

        const QList<TaskRow> rows = syncWait(fixture.tasks->taskRows(testID(1)));
        QCOMPARE(rows.size(), 1200);
        QList<QUuid> taskIDs = idsOf(rows);
        // Together with the row count above, 1200 distinct ids prove that no task was repeated at
        // a page boundary and none was lost.
        QCOMPARE(QSet<QUuid>(taskIDs.cbegin(), taskIDs.cend()).size(), 1200);
        QCOMPARE(fixture.backend.requests("GET", u"/rest/v1/tasks").size(), 3);

        // The scripted answer holds no rows, so only the way the 1200 ids are split over the
        // requests is being tested.
        QVERIFY(syncWait(fixture.tasks->taskSubtaskRows(taskIDs)).isEmpty());
        const QList<RecordedRequest> subtaskReads = fixture.backend.requests("GET", u"/rest/v1/task_subtasks");
        QCOMPARE(subtaskReads.size(), pieces(1200));
        QCOMPARE(widestFilter(subtaskReads, u"task_id"), maximumIDsPerFilter);
    }
};

KAVLO_TEST(CatchUpReadsTest)

} // namespace CatchUpReadsSuite
#include "CatchUpReadsTest.moc"
