// Message reads: pages and their boundary, the one-value reads, and the best-effort reads.

#include "KavloCore/Foundation/DecodingError.h"
#include "KavloData/Supabase/Chat/SupabaseChatClient.h"
#include "KavloData/Supabase/Chat/SupabaseMessageClient.h"
#include "KavloData/Supabase/Wire/WireTimestamp.h"
#include "tests/support/ChatDataCallFixture.h"
#include "tests/support/KavloTest.h"

#include <QTest>

#include <algorithm>
#include <limits>
#include <vector>

namespace ChatMessageReadsSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

// Checks message reads against a scripted backend: paging by creation time, reads of a single
// value, reads that swallow failures, and answers that cannot be decoded. Row times are mostly
// given as whole seconds after one fixed moment, and ids count up from 100 in the order given, so
// a test can tell rows apart by position. The paging tests with fixed answers check the page and
// the requests sent, while the walk through all pages uses servePage, which filters, sorts and
// cuts a table held in memory. syncWait turns the client's coroutines into plain values or
// exceptions.
const Timestamp base = *parseISO8601Date(u"2024-03-05T14:07:09.000000Z");

// Both the rows and the expected "eq." and "lt." filters take their times from here, so the two
// are spelled alike and can be compared as text. For example, 3 stands for 14:07:12.
std::string timeText(int secondsAfterBase)
{
    return iso8601Timestamp(base + std::chrono::seconds(secondsAfterBase)).toStdString();
}

//! Messages with ids 100, 101, ... created at the given seconds after `base`.
nlohmann::json messagesAt(const std::vector<int> &seconds)
{
    // Starting from an explicit array makes an empty input come out as [] and not as null, which
    // the paging row with no messages depends on.
    nlohmann::json rows = nlohmann::json::array();
    for (std::size_t i = 0; i < seconds.size(); ++i)
        rows.push_back(messageRowJSON(100 + int(i), 2, timeText(seconds[i]).c_str()));
    return rows;
}

// The order of the rows is kept, so comparing the result checks the sorting of a page as well as
// its content.
QList<QUuid> idsOf(const QList<MessageRow> &rows)
{
    QList<QUuid> ids;
    for (const MessageRow &row : rows)
        ids.append(row.id);
    return ids;
}

// The messages table as the backend serves a page read: "created_at" filters ("lt.", "eq."),
// newest first with ties by id (higher first), then "limit".
ScriptedResponse servePage(const nlohmann::json &table, const RecordedRequest &request)
{
    // Works on a copy, because the same table has to answer the later page requests in full.
    std::vector<nlohmann::json> rows(table.begin(), table.end());
    const QString createdAt = request.queryItemValue(u"created_at");
    // The first page is read without a bound, and then no row is filtered out.
    if (!createdAt.isNull()) {
        // Both prefixes, "lt." and "eq.", are three characters long, so one cut leaves the bare
        // time for either.
        const Timestamp bound = *parseISO8601Date(QStringView(createdAt).mid(3));
        std::erase_if(rows, [&](const nlohmann::json &row) {
            const Timestamp time = *parseISO8601Date(QString::fromStdString(row["created_at"].get<std::string>()));
            // The predicate names the rows to remove, so both conditions are negated. "lt." is
            // strict: a row at exactly the bound is removed, which is why a page must not split a
            // group of equal times.
            return createdAt.startsWith(u"lt.") ? !(time < bound) : time != bound;
        });
    }
    // Comparing times as text gives the right order here because messagesAt writes them all
    // through one helper, in the same format and zone.
    std::sort(rows.begin(), rows.end(), [](const nlohmann::json &a, const nlohmann::json &b) {
        const std::string ta = a["created_at"].get<std::string>();
        const std::string tb = b["created_at"].get<std::string>();
        if (ta != tb)
            return ta > tb;
        // The id settles ties. std::sort does not keep the order of equal elements, so without
        // this a group of equal times could come out differently from one request to the next.
        return QString::fromStdString(a["id"].get<std::string>()).toLower()
            > QString::fromStdString(b["id"].get<std::string>()).toLower();
    });
    // The limit may only shorten the list: resize to a larger size would append null rows.
    const QString limit = request.queryItemValue(u"limit");
    if (!limit.isNull() && qsizetype(rows.size()) > limit.toLongLong())
        rows.resize(std::size_t(limit.toLongLong()));
    // The read for older messages asks for ids alone, so the other columns are left out as they
    // would be by a real column selection.
    if (request.queryItemValue(u"select") == u"id") {
        for (nlohmann::json &row : rows)
            row = nlohmann::json { { "id", row["id"] } };
    }
    return ScriptedResponse::json(200, jsonBytes(nlohmann::json(rows)));
}

} // namespace

// Each test, and each of its data rows, builds its own fixture, so request counts start from zero
// and routes do not carry over.
class ChatMessageReadsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Limits are 64-bit like every whole number of the domain: a limit past the 32-bit range
    // reaches the backend as asked, plus the one row that tells whether more exist.
    void aLimitPastThe32BitRangeIsSentAsAsked()
    {
        ChatDataCallFixture fixture;
        auto &route = fixture.backend.on("GET", "/rest/v1/messages").reply(200, "[]");
        // Widening before the multiplication keeps it from overflowing 32 bits: 2147483647 * 3 is
        // 6442450941, so the backend must see a limit of 6442450942.
        const qint64 limit = qint64(std::numeric_limits<qint32>::max()) * 3;
        (void)syncWait(fixture.messages->messageRowsPage(testID(2), std::nullopt, std::nullopt, limit));
        QCOMPARE(route.requests().first().queryItemValue(u"limit"), QString::number(limit + 1));
    }

    // The client asks for limit + 1 rows and takes the extra one as the sign of more. With limit
    // 30, 31 answered rows give 30 returned and hasMore true, while 30 answered rows give hasMore
    // false. Limit 0 is raised to 1, so 2 rows are requested and 1 is returned.
    void pageTakesOneRowMoreThanItReturns_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("answered");
        QTest::addColumn<int>("returned");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("a row beyond the limit") << 30 << 31 << 30 << true;
        QTest::newRow("exactly the limit") << 30 << 30 << 30 << false;
        QTest::newRow("nothing") << 30 << 0 << 0 << false;
        QTest::newRow("a limit below one counts as one") << 0 << 2 << 1 << true;
    }
    void pageTakesOneRowMoreThanItReturns()
    {
        QFETCH(int, limit);
        QFETCH(int, answered);
        QFETCH(int, returned);
        QFETCH(bool, hasMore);
        std::vector<int> seconds;
        // Counts down so that the newest row comes first, as a backend would send it. The seconds
        // are all different, so no group of equal times shortens the page.
        for (int i = answered; i > 0; --i)
            seconds.push_back(i);
        ChatDataCallFixture fixture;
        fixture.backend.on("GET", "/rest/v1/messages").reply(200, jsonBytes(messagesAt(seconds)));

        const MessageRowsPage page
            = syncWait(fixture.messages->messageRowsPage(testID(2), std::nullopt, std::nullopt, limit));

        QCOMPARE(page.rows.size(), returned);
        QCOMPARE(page.hasMore, hasMore);
        // The extra row already answers whether more exist, so no second request may be made.
        QCOMPARE(fixture.backend.requestCount(), 1);
        QCOMPARE(fixture.backend.requests().first().queryItemValue(u"limit"), QString::number(std::max(limit, 1) + 1));
        if (returned > 0)
            QCOMPARE(page.rows.first().id, testID(100)); // the newest
    }

    // The next page's bound is the oldest row's creation time, read as "created before". A page
    // that ended inside a group of rows sharing one creation time would make the next page skip
    // the rest of that group, so the group is held back for the next page.
    void pageNeverEndsInsideAGroupOfEqualTimes()
    {
        ChatDataCallFixture fixture;
        // Limit 3; the fourth row, left out, shares its time with the third.
        fixture.backend.on("GET", "/rest/v1/messages").reply(200, jsonBytes(messagesAt({ 5, 4, 3, 3 })));

        const MessageRowsPage page
            = syncWait(fixture.messages->messageRowsPage(testID(2), std::nullopt, std::nullopt, 3));

        // Rows 102 and 103 both lie at second 3. Returning 102 would make the next bound "before
        // 3" and lose 103, so the page stops after 101, and the next read, before second 4, gets
        // both.
        QCOMPARE(idsOf(page.rows), (QList<QUuid> { testID(100), testID(101) }));
        QVERIFY(page.hasMore);
        // The page is shortened with rows already in hand, so holding the group back costs no
        // further request.
        QCOMPARE(fixture.backend.requestCount(), 1);
    }

    // With limit 2 the first read brings three rows, all at second 3. Holding the group back would
    // leave an empty page with no bound to go on from, so the client reads the whole group by its
    // exact time, then looks for anything older. The page then holds 4 rows, more than the limit.
    void pageThatIsOneGroupTakesTheWholeGroup()
    {
        ChatDataCallFixture fixture;
        const QString groupTime = QStringLiteral("eq.") + QString::fromStdString(timeText(3));
        const QString olderThanGroup = QStringLiteral("lt.") + QString::fromStdString(timeText(3));
        // The two routes with a created_at filter are registered ahead of the plain one, which
        // answers the first read because that read has no bound.
        fixture.backend.on("GET", "/rest/v1/messages")
            .withQueryItem("created_at", groupTime)
            .reply(200, jsonBytes(messagesAt({ 3, 3, 3, 3 })));
        fixture.backend.on("GET", "/rest/v1/messages")
            .withQueryItem("created_at", olderThanGroup)
            .reply(200, R"([{"id":"abcdef00-0000-4000-8000-000000000500"}])");
        fixture.backend.on("GET", "/rest/v1/messages").reply(200, jsonBytes(messagesAt({ 3, 3, 3 })));

        const MessageRowsPage page = syncWait(fixture.messages->messageRowsPage(testID(2), testID(6), std::nullopt, 2));

        QCOMPARE(page.rows.size(), 4);
        QVERIFY(page.hasMore);
        const QList<RecordedRequest> requests = fixture.backend.requests();
        QCOMPARE(requests.size(), 3);
        // Both follow-up reads keep the thread's filter.
        QCOMPARE(requests.at(1).queryItemValue(u"parent_message_id"), QStringLiteral("eq.") + filterID(6));
        QCOMPARE(requests.at(2).queryItemValue(u"parent_message_id"), QStringLiteral("eq.") + filterID(6));
        // This last read only has to show whether an older row exists, so one id is enough and no
        // message content is fetched.
        QCOMPARE(requests.at(2).queryItemValue(u"select"), QStringLiteral("id"));
        QCOMPARE(requests.at(2).queryItemValue(u"limit"), QStringLiteral("1"));
    }

    // Paging from the newest page down, passing the oldest row's time as the next bound, as the
    // conversation repository does, yields every message exactly once.
    void pagingVisitsEveryMessageOnce_data()
    {
        QTest::addColumn<std::vector<int>>("seconds");
        QTest::addColumn<int>("limit");
        QTest::newRow("distinct times") << std::vector<int> { 9, 8, 7, 6, 5, 4, 3 } << 3;
        // With limit 2 the pages are {9}, {8, 8}, {7}, {6, 6}, {5}, {4, 4}, {3}: a pair cut by the
        // limit is held back, then returned whole.
        QTest::newRow("a tie across each boundary") << std::vector<int> { 9, 8, 8, 7, 6, 6, 5, 4, 4, 3 } << 2;
        // After {9}, the next read sees only sevens, so all five come as one page. The look for
        // older rows finds the 2, which makes the third page.
        QTest::newRow("a group larger than a page") << std::vector<int> { 9, 7, 7, 7, 7, 7, 2 } << 2;
        // The whole table is a single group of five, and nothing older exists, so one page ends
        // the walk.
        QTest::newRow("everything at one time") << std::vector<int> { 4, 4, 4, 4, 4 } << 3;
        QTest::newRow("page of one") << std::vector<int> { 5, 5, 4, 3, 3 } << 1;
    }
    void pagingVisitsEveryMessageOnce()
    {
        QFETCH(std::vector<int>, seconds);
        QFETCH(int, limit);
        const nlohmann::json table = messagesAt(seconds);
        ChatDataCallFixture fixture;
        fixture.backend.on("GET", "/rest/v1/messages").replyWith([table](const RecordedRequest &request) {
            return servePage(table, request);
        });

        QList<QUuid> seen;
        std::optional<Timestamp> before;
        // The cap ends a walk whose bound stops moving. The longest table has ten rows, so twenty
        // non-empty pages are more than enough.
        for (int pageNumber = 0; pageNumber < 20; ++pageNumber) {
            const MessageRowsPage page
                = syncWait(fixture.messages->messageRowsPage(testID(2), std::nullopt, before, limit));
            seen.append(idsOf(page.rows));
            if (!page.hasMore)
                break;
            // A page that promises more must hold at least one row, since its last row supplies
            // the next bound and constLast needs a non-empty list.
            QVERIFY(!page.rows.isEmpty());
            before = page.rows.constLast().createdAt;
        }
        // The total alone is not enough: of 7 messages, one skipped and another repeated still
        // gives 7 seen. The set then holds 6 distinct ids and exposes it.
        QCOMPARE(seen.size(), qsizetype(seconds.size()));
        QCOMPARE(QSet<QUuid>(seen.begin(), seen.end()).size(), qsizetype(seconds.size()));
    }

    // The reads go to one table and differ in the columns they select, so the select item steers
    // each to its own answer. The plain route serves the read of a whole row.
    void oneValueReads()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("GET", "/rest/v1/messages")
            .withQueryItem("select", "created_at")
            .reply(200, R"([{"created_at":"2024-03-05T14:07:09.123456+00:00"}])");
        fixture.backend.on("GET", "/rest/v1/messages").withQueryItem("select", "updated_at").reply(200, "[]");
        fixture.backend.on("GET", "/rest/v1/messages")
            .withQueryItem("select", "id")
            .reply(200, jsonBytes({ { { "id", bodyID(7) } }, { { "id", filterID(3).toStdString() } } }));
        fixture.backend.on("GET", "/rest/v1/messages").reply(200, "[]");

        // The answer writes its zone as +00:00 and the expectation as Z. Both mean the same
        // moment, and all six decimal places must survive.
        QCOMPARE(syncWait(fixture.messages->latestMessageCreatedAt(testID(2))),
            std::optional(*parseISO8601Date(u"2024-03-05T14:07:09.123456Z")));
        QCOMPARE(syncWait(fixture.messages->latestMessageUpdatedAt({ testID(2) })), std::nullopt);
        // The ids come back in the order of the answer, 7 before 3, and are not sorted.
        QCOMPARE(syncWait(fixture.messages->messageIDsCreatedAt({ testID(2) }, base)),
            (QList<QUuid> { testID(7), testID(3) }));
        QCOMPARE(syncWait(fixture.messages->messageRow(testID(2), testID(6))), std::nullopt);
    }

    // The table runs through refusals, a server fault, a refused token, an unreadable answer and a
    // lost connection, because the best-effort reads must turn every one of these into an empty
    // list.
    void bestEffortReadsGiveNothingOnAnyFailure_data()
    {
        QTest::addColumn<ScriptedResponse>("answer");
        QTest::newRow("missing table") << ScriptedResponse::json(
            404, "{\"message\":\"relation public.message_mentions does not exist\"}");
        QTest::newRow("server error") << ScriptedResponse::json(500, {});
        QTest::newRow("refused token") << ScriptedResponse::json(401, {});
        // The answer is well-formed JSON with status 200, but the id is a number, so the failure
        // arises while decoding.
        QTest::newRow("undecodable") << ScriptedResponse::json(200, R"([{"message_id":7}])");
        QTest::newRow("connection dropped") << ScriptedResponse::droppedConnection();
    }
    void bestEffortReadsGiveNothingOnAnyFailure()
    {
        QFETCH(ScriptedResponse, answer);
        ChatDataCallFixture fixture;
        fixture.backend.on("GET", "/rest/v1/message_mentions").reply(answer);
        fixture.backend.on("GET", "/rest/v1/message_attachments").reply(answer);
        QVERIFY(syncWait(fixture.messages->messageMentionRowsBestEffort({ testID(6) })).isEmpty());
        QVERIFY(syncWait(fixture.messages->messageAttachmentRowsBestEffort({ testID(6) })).isEmpty());
        // The strict forms report the same failure.
        QVERIFY_THROWS_EXCEPTION(std::exception, syncWait(fixture.messages->messageMentionRows({ testID(6) })));
    }

    void brokenMessageAnswersAreDecodingErrors_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("object") << jsonBytes(messageRowJSON(6, 2, "2024-03-05T14:07:09Z"));
        nlohmann::json huge = messageRowJSON(6, 2, "2024-03-05T14:07:09Z");
        // The number is parsed from text because no C++ integer literal can hold it. It lies above
        // 18446744073709551615, the largest unsigned 64-bit value, so the JSON library keeps it as
        // a floating-point number, and the reader must not squeeze that into a count.
        huge["reply_count"] = nlohmann::json::parse("99999999999999999999");
        QTest::newRow("count beyond 64 bits") << jsonBytes({ huge });
        nlohmann::json noBody = messageRowJSON(6, 2, "2024-03-05T14:07:09Z");
        // The key is present but null, which must not be read as an empty message.
        noBody["body"] = nullptr;
        QTest::newRow("null body") << jsonBytes({ noBody });
        QTest::newRow("list of numbers") << QByteArray("[1,2,3]");
    }
    void brokenMessageAnswersAreDecodingErrors()
    {
        QFETCH(QByteArray, answer);
        ChatDataCallFixture fixture;
        fixture.backend.on("GET", "/rest/v1/messages").reply(200, answer);
        // The full list, the page and the single row are read in turn, so none of them can be more
        // lenient than the others about the same answer.
        QVERIFY_THROWS_EXCEPTION(DecodingError, syncWait(fixture.messages->messageRows(testID(2))));
        QVERIFY_THROWS_EXCEPTION(
            DecodingError, syncWait(fixture.messages->messageRowsPage(testID(2), std::nullopt, std::nullopt, 1)));
        QVERIFY_THROWS_EXCEPTION(DecodingError, syncWait(fixture.messages->messageRow(testID(6))));
    }
};

KAVLO_TEST(ChatMessageReadsTest)

} // namespace ChatMessageReadsSuite
#include "ChatMessageReadsTest.moc"
