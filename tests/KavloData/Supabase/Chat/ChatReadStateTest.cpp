// Read markers, typing state, unread counts and the chat version: the procedure first, the table
// fallback only on the failures that allow it, and the answers read without trusting them.

#include "KavloCore/Foundation/DecodingError.h"
#include "KavloData/Supabase/Chat/SupabaseChatClient.h"
#include "KavloData/Supabase/Diagnostics/KavloRuntimeLog.h"
#include "KavloData/Supabase/Diagnostics/KavloTypingDiagnostics.h"
#include "tests/support/ChatDataCallFixture.h"
#include "tests/support/KavloTest.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace ChatReadStateSuite {

using namespace kavlo;
using namespace kavlo::test;
using Ordered = nlohmann::ordered_json;

namespace {

const QString markerProcedure = QStringLiteral("/rest/v1/rpc/mark_conversation_read");
const QString markerTable = QStringLiteral("/rest/v1/conversation_reads");
const QString typingProcedure = QStringLiteral("/rest/v1/rpc/set_typing_state");
const QString typingTable = QStringLiteral("/rest/v1/conversation_typing_states");
const QString countsProcedure = QStringLiteral("/rest/v1/rpc/unread_message_counts");

Timestamp readAt()
{
    return Timestamp::fromMicrosecondsSinceEpoch(1'709'647'629'120'000); // 2024-03-05T14:07:09.120000Z
}

QString text(const QByteArray &json)
{
    return QString::fromStdString(Ordered::parse(json.toStdString()).dump());
}

QString text(const Ordered &json)
{
    return QString::fromStdString(json.dump());
}

//! The number of rows the fallback count answers for a conversation: its test number.
ScriptedResponse countRows(const RecordedRequest &request)
{
    const QString conversation = request.queryItemValue(u"conversation_id").mid(3);
    const int rows = conversation.right(2).toInt();
    nlohmann::json answer = nlohmann::json::array();
    for (int i = 0; i < rows; ++i)
        answer.push_back({ { "id", bodyID(500 + i) } });
    return ScriptedResponse::json(200, jsonBytes(answer));
}

} // namespace

class ChatReadStateTest final : public QObject {
    Q_OBJECT

    QTemporaryDir m_temporary;
    QByteArray m_previousTemporaryDirectory;

    //! The typing log's lines without their time stamps.
    QStringList typingLines() const
    {
        QFile file(QDir(m_temporary.path()).filePath(QString::fromUtf16(kavloTypingDataLogFileName)));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                lines.append(QString::fromUtf8(line.mid(line.indexOf("] ") + 2)));
        }
        return lines;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The typing lines go to a log file of this test's own, read back below.
        m_previousTemporaryDirectory = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_temporary.path()));
        setRunningKavloUnitTests(true);
    }
    void cleanupTestCase()
    {
        setRunningKavloUnitTests(false);
        qputenv("TMPDIR", m_previousTemporaryDirectory);
    }
    void init() { QFile::remove(QDir(m_temporary.path()).filePath(QString::fromUtf16(kavloTypingDataLogFileName))); }

    // --- Read marker ---

    void readMarkerFallsBackToTheTable_data()
    {
        QTest::addColumn<ScriptedResponse>("refusal");
        QTest::newRow("missing procedure, no message") << ScriptedResponse::json(404, {});
        QTest::newRow("missing procedure, named")
            << ScriptedResponse::json(400, R"({"message":"function mark_conversation_read does not exist"})");
        QTest::newRow("forbidden") << ScriptedResponse::json(403, R"({"message":"nope"})");
        QTest::newRow("server error") << ScriptedResponse::json(599, {});
    }
    void readMarkerFallsBackToTheTable()
    {
        QFETCH(ScriptedResponse, refusal);
        ChatDataCallFixture fixture;
        fixture.backend.on("POST", markerProcedure).reply(refusal);
        fixture.backend.on("POST", markerTable).reply(201, "[]");

        syncWait(fixture.chat->upsertConversationRead(testID(2), testID(4), readAt()));

        const QList<RecordedRequest> upserts = fixture.backend.requests("POST", markerTable);
        QCOMPARE(upserts.size(), 1);
        QCOMPARE(upserts.first().queryItems,
            (QueryItemList { { QStringLiteral("on_conflict"), QStringLiteral("conversation_id,user_id") } }));
        QCOMPARE(upserts.first().header("Prefer"), QByteArray("resolution=merge-duplicates,return=representation"));
        QCOMPARE(text(upserts.first().body),
            text(Ordered { { "conversation_id", bodyID(2) }, { "user_id", bodyID(4) },
                { "last_read_at", "2024-03-05T14:07:09.120000Z" } }));
    }

    void readMarkerKeepsOtherFailures_data()
    {
        QTest::addColumn<ScriptedResponse>("answer");
        QTest::newRow("refused token") << ScriptedResponse::json(401, R"({"message":"JWT expired"})");
        QTest::newRow("redirect") << ScriptedResponse::json(302, {});
        QTest::newRow("unreadable answer") << ScriptedResponse::json(200, "{}");
        QTest::newRow("connection dropped") << ScriptedResponse::droppedConnection();
    }
    void readMarkerKeepsOtherFailures()
    {
        QFETCH(ScriptedResponse, answer);
        ChatDataCallFixture fixture;
        fixture.backend.on("POST", markerProcedure).reply(answer);
        fixture.backend.on("POST", markerTable).reply(201, "[]");
        QVERIFY_THROWS_EXCEPTION(
            std::exception, syncWait(fixture.chat->upsertConversationRead(testID(2), testID(4), readAt())));
        QVERIFY(fixture.backend.requests("POST", markerTable).isEmpty());
    }

    void readMarkerFallbackFailureIsReported()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("POST", markerProcedure).reply(404, {});
        fixture.backend.on("POST", markerTable).reply(409, R"({"message":"conflict"})");
        const auto error = liveErrorOf(fixture.chat->upsertConversationRead(testID(2), testID(4), readAt()));
        QVERIFY(error);
        QCOMPARE(error->statusCode(), 409);
    }

    // --- Typing state ---

    void typingThroughTheProcedure()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("POST", typingProcedure).reply(204, {});
        syncWait(fixture.chat->setTypingState(testID(2), testID(4), true, 6));
        syncWait(fixture.chat->setTypingState(testID(2), testID(4), false, -3));
        QCOMPARE(fixture.backend.requestCount(), 2);
        QCOMPARE(typingLines(),
            (QStringList {
                QStringLiteral("[KavloTyping][Data] set_typing_state RPC succeeded (isTyping=1 ttlSeconds=6)"),
                QStringLiteral("[KavloTyping][Data] set_typing_state RPC succeeded (isTyping=0 ttlSeconds=-3)") }));
    }

    void typingFallbackWhileTyping()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("POST", typingProcedure).reply(404, {});
        fixture.backend.on("POST", typingTable).reply(201, "[]");

        syncWait(fixture.chat->setTypingState(testID(2), testID(4), true, 0));

        const QList<RecordedRequest> upserts = fixture.backend.requests("POST", typingTable);
        QCOMPARE(upserts.size(), 1);
        QCOMPARE(upserts.first().queryItemValue(u"on_conflict"), QStringLiteral("conversation_id,user_id"));
        QCOMPARE(upserts.first().header("Prefer"), QByteArray("resolution=merge-duplicates,return=representation"));
        // A lifetime below one second lasts one second from the clock's now.
        QCOMPARE(text(upserts.first().body),
            text(Ordered { { "conversation_id", bodyID(2) }, { "user_id", bodyID(4) },
                { "expires_at", "2023-11-14T22:13:21.123456Z" }, { "updated_at", "2023-11-14T22:13:20.123456Z" } }));
        QCOMPARE(typingLines(),
            (QStringList { QStringLiteral("[KavloTyping][Data] set_typing_state RPC fallback engaged (isTyping=1): "
                                          "The request failed with status 404."),
                QStringLiteral(
                    "[KavloTyping][Data] set_typing_state fallback relation mutation succeeded (isTyping=1)") }));
    }

    void typingFallbackWhenStopped()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("POST", typingProcedure)
            .reply(400, "{\"message\":\"column reference conversation_id is ambiguous\"}");
        fixture.backend.on("DELETE", typingTable).reply(200, "[]");

        syncWait(fixture.chat->setTypingState(testID(2), testID(4), false, 6));

        const QList<RecordedRequest> deletes = fixture.backend.requests("DELETE", typingTable);
        QCOMPARE(deletes.size(), 1);
        QCOMPARE(deletes.first().queryItems,
            (QueryItemList { { QStringLiteral("conversation_id"), QStringLiteral("eq.") + filterID(2) },
                { QStringLiteral("user_id"), QStringLiteral("eq.") + filterID(4) } }));
        QVERIFY(deletes.first().body.isEmpty());
        QCOMPARE(deletes.first().header("Prefer"), QByteArray("return=representation"));
        QCOMPARE(typingLines().value(1),
            QStringLiteral("[KavloTyping][Data] set_typing_state fallback relation mutation succeeded (isTyping=0)"));
    }

    void typingFailuresWithoutFallbackLogNothing()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("POST", typingProcedure).reply(401, {});
        fixture.backend.on("POST", typingTable).reply(201, "[]");
        const auto error = liveErrorOf(fixture.chat->setTypingState(testID(2), testID(4), true, 6));
        QVERIFY(error);
        QCOMPARE(error->kind(), SupabaseLiveError::Kind::unauthorized);
        QVERIFY(typingLines().isEmpty());
        QCOMPARE(fixture.backend.requestCount(), 1);
    }

    void typingFallbackFailureIsReportedWithoutASuccessLine()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("POST", typingProcedure).reply(500, {});
        fixture.backend.on("POST", typingTable).reply(404, R"({"message":"relation does not exist"})");
        const auto error = liveErrorOf(fixture.chat->setTypingState(testID(2), testID(4), true, 6));
        QVERIFY(error);
        QCOMPARE(error->statusCode(), 404);
        QCOMPARE(typingLines().size(), 1);
    }

    // --- Unread counts ---

    void countsFromTheProcedure()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("POST", countsProcedure)
            .reply(200,
                jsonBytes({ { { "conversation_id", bodyID(2) }, { "unread_count", 4 } },
                    { { "conversation_id", filterID(2).toStdString() }, { "unread_count", 5 } },
                    { { "conversation_id", bodyID(8) }, { "unread_count", -3 } } }));

        const QHash<QUuid, qint64> counts
            = syncWait(fixture.chat->unreadMessageCounts({ testID(2), testID(3) }, {}, testID(9)));

        // A later row wins; a conversation left out counts 0; a row not asked for is kept, not below 0.
        const QHash<QUuid, qint64> expected { { testID(2), 5 }, { testID(3), 0 }, { testID(8), 0 } };
        QCOMPARE(counts, expected);
        QCOMPARE(syncWait(fixture.chat->unreadMessageCount(testID(3), readAt(), testID(9))), qint64(0));
    }

    void countsKeepFailuresOtherThanAMissingProcedure_data()
    {
        QTest::addColumn<ScriptedResponse>("answer");
        QTest::newRow("server error") << ScriptedResponse::json(500, {});
        QTest::newRow("forbidden") << ScriptedResponse::json(403, {});
        QTest::newRow("bad request about something else") << ScriptedResponse::json(400, R"({"message":"bad"})");
        QTest::newRow("count beyond 64 bits") << ScriptedResponse::json(
            200, R"([{"conversation_id":")" + filterID(2).toUtf8() + R"(","unread_count":9223372036854775808}])");
        QTest::newRow("count far beyond 64 bits") << ScriptedResponse::json(
            200, R"([{"conversation_id":")" + filterID(2).toUtf8() + R"(","unread_count":-1e300}])");
        QTest::newRow("count as text") << ScriptedResponse::json(
            200, R"([{"conversation_id":")" + filterID(2).toUtf8() + R"(","unread_count":"3"}])");
        QTest::newRow("an object") << ScriptedResponse::json(200, R"({"unread_count":3})");
    }
    void countsKeepFailuresOtherThanAMissingProcedure()
    {
        QFETCH(ScriptedResponse, answer);
        ChatDataCallFixture fixture;
        fixture.backend.on("POST", countsProcedure).reply(answer);
        fixture.backend.on("GET", "/rest/v1/messages").reply(200, "[]");
        QVERIFY_THROWS_EXCEPTION(
            std::exception, syncWait(fixture.chat->unreadMessageCounts({ testID(2) }, {}, testID(9))));
        QCOMPARE(fixture.backend.requests("GET", u"/rest/v1/messages").size(), 0);
    }

    void fallbackCountsRunFourAtOnceInListOrder()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("POST", countsProcedure)
            .reply(404, R"({"message":"Could not find the function unread_message_counts"})");
        auto &counts = fixture.backend.on("GET", "/rest/v1/messages").replyWith(countRows).hold();
        QHash<QUuid, Timestamp> readTimes;
        readTimes.insert(testID(11), readAt());
        const QList<QUuid> conversations { testID(11), testID(12), testID(13), testID(14), testID(15), testID(16),
            testID(17) };

        QCoro::Task<QHash<QUuid, qint64>> running
            = fixture.chat->unreadMessageCounts(conversations, readTimes, testID(9));
        QTRY_COMPARE(counts.heldCount(), 4);
        // A request of ours through the client's network access, answered after the four: the access
        // sends its requests in the order they were made, so a fifth count made with the first four
        // would have gone out before it.
        fixture.backend.on("GET", "/barrier").reply(200, "ok");
        const std::unique_ptr<QNetworkReply> barrier(
            fixture.network->get(QNetworkRequest(fixture.backend.url("barrier"))));
        QTRY_VERIFY(barrier->isFinished());
        QCOMPARE(barrier->readAll(), QByteArray("ok"));
        QCOMPARE(counts.heldCount(), 4);
        counts.release();
        const QHash<QUuid, qint64> result = syncWait(std::move(running));

        QCOMPARE(result.size(), 7);
        for (int n = 11; n <= 17; ++n)
            QCOMPARE(result.value(testID(n)), qint64(n));
        const QList<RecordedRequest> requests = counts.requests();
        QCOMPARE(requests.size(), 7);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(requests.at(i).queryItemValue(u"conversation_id"), QStringLiteral("eq.") + filterID(11 + i));
        const RecordedRequest &withReadTime = requests.first();
        QCOMPARE(withReadTime.queryItems,
            (QueryItemList { { QStringLiteral("select"), QStringLiteral("id") },
                { QStringLiteral("conversation_id"), QStringLiteral("eq.") + filterID(11) },
                { QStringLiteral("author_id"), QStringLiteral("neq.") + filterID(9) },
                { QStringLiteral("created_at"), QStringLiteral("gt.2024-03-05T14:07:09.120000Z") } }));
        QVERIFY(!requests.at(1).hasQueryItem(u"created_at"));
    }

    void firstFailedFallbackCountFailsTheWhole()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("POST", countsProcedure).reply(404, {});
        fixture.backend.on("GET", "/rest/v1/messages")
            .withQueryItem("conversation_id", QStringLiteral("eq.") + filterID(13))
            .reply(403, R"({"message":"not a member"})");
        fixture.backend.on("GET", "/rest/v1/messages").reply(200, "[]");
        const auto error = liveErrorOf(fixture.chat->unreadMessageCounts(
            { testID(11), testID(12), testID(13), testID(14), testID(15) }, {}, testID(9)));
        QVERIFY(error);
        QCOMPARE(error->description(), QStringLiteral("not a member"));
    }

    // --- Chat version ---

    void chatVersionAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<qint64>("version"); // -1: the answer holds no readable version
        QTest::newRow("bare integer") << QByteArray("42") << qint64(42);
        QTest::newRow("bare negative") << QByteArray("-7") << qint64(0);
        QTest::newRow("quoted with blanks") << QByteArray(R"("  123 ")") << qint64(123);
        QTest::newRow("quoted negative") << QByteArray(R"("-5")") << qint64(0);
        QTest::newRow("member name in another case") << QByteArray(R"([{"Version": 9}])") << qint64(9);
        QTest::newRow("preferred member first") << QByteArray(R"({"value": 1, "chat_version": 2})") << qint64(2);
        QTest::newRow("one numeric member") << QByteArray(R"({"counter": 11, "label": "x"})") << qint64(11);
        QTest::newRow("two numeric members") << QByteArray(R"({"a": 1, "b": 2})") << qint64(-1);
        QTest::newRow("fraction inside") << QByteArray("[12.7]") << qint64(12);
        QTest::newRow("plus sign, not JSON") << QByteArray("+17") << qint64(17);
        QTest::newRow("empty list") << QByteArray("[]") << qint64(-1);
        QTest::newRow("empty object") << QByteArray("{}") << qint64(-1);
        QTest::newRow("empty body") << QByteArray() << qint64(-1);
        QTest::newRow("words") << QByteArray("version nine") << qint64(-1);
        QTest::newRow("null") << QByteArray("null") << qint64(-1);
        QTest::newRow("bare fraction") << QByteArray("12.5") << qint64(-1);
        QTest::newRow("just beyond 64 bits") << QByteArray("9223372036854775808") << qint64(-1);
        QTest::newRow("largest 64-bit") << QByteArray("9223372036854775807") << qint64(9223372036854775807);
        QTest::newRow("far beyond 64 bits") << QByteArray("99999999999999999999") << qint64(-1);
        QTest::newRow("beyond 64 bits, quoted") << QByteArray(R"("9223372036854775808")") << qint64(-1);
        QTest::newRow("beyond 64 bits, inside") << QByteArray(R"({"version": 1e30})") << qint64(-1);
        QTest::newRow("beyond 64 bits below zero, inside") << QByteArray(R"([-1e30])") << qint64(-1);
        QTest::newRow("beyond a double") << QByteArray("1e400") << qint64(-1);
        // Hostile nesting: neither the stack nor the time may grow with it beyond bounds.
        QTest::newRow("lists nested 100000 deep")
            << (QByteArray(100'000, '[') + QByteArray(100'000, ']')) << qint64(-1);
        QByteArray wanted;
        for (int i = 0; i < 60; ++i)
            wanted += R"({"version":)";
        QTest::newRow("wanted members nested 60 deep") << (wanted + R"("none")" + QByteArray(60, '}')) << qint64(-1);
        QTest::newRow("not UTF-8") << QByteArray("\xff\xfe"
                                                 "12")
                                   << qint64(-1);
    }
    void chatVersionAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(qint64, version);
        ChatDataCallFixture fixture;
        fixture.backend.on("POST", "/rest/v1/rpc/workspace_chat_version").reply(200, answer);
        if (version >= 0) {
            QCOMPARE(syncWait(fixture.chat->workspaceChatVersion(testID(1))), version);
        } else {
            const auto error = liveErrorOf(fixture.chat->workspaceChatVersion(testID(1)));
            QVERIFY(error);
            QCOMPARE(error->kind(), SupabaseLiveError::Kind::invalidResponse);
        }
    }

    void chatVersionHasNoFallback()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("POST", "/rest/v1/rpc/workspace_chat_version").reply(404, {});
        const auto error = liveErrorOf(fixture.chat->workspaceChatVersion(testID(1)));
        QVERIFY(error);
        QCOMPARE(error->statusCode(), 404);
        QCOMPARE(fixture.backend.requestCount(), 1);
    }
};

KAVLO_TEST(ChatReadStateTest)

} // namespace ChatReadStateSuite
#include "ChatReadStateTest.moc"
