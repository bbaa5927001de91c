// How the conversation and channel calls shape answers and pass on refusals and broken answers.

#include "KavloCore/Foundation/DecodingError.h"
#include "KavloData/Supabase/Chat/SupabaseChatClient.h"
#include "tests/support/ChatDataCallFixture.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace ChatConversationCallsSuite {

using namespace kavlo;
using namespace kavlo::test;

// Runs the conversation and channel calls of the chat client against a scripted backend and checks
// the row or the error that comes out. A test registers its routes on a fresh fixture first, then
// either waits for the value or takes the error through liveErrorOf. Outcomes are kept apart by
// type: a SupabaseLiveError with its kind and text, a DecodingError for a 200 answer that cannot
// be read, and a transport failure passed on as it is. A function ending in _data fills the table
// for the test of the same name, so its column names and types must match the QFETCH lines there.
class ChatConversationCallsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two rows with different ids and names are served, so a call that took the last row would
    // give id 3 and "second" and fail here.
    void procedureAnswersTheFirstRow()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("POST", "/rest/v1/rpc/archive_channel")
            .reply(200, jsonBytes({ conversationRowJSON(2, 1, "first"), conversationRowJSON(3, 1, "second") }));
        const ConversationRow row = syncWait(fixture.chat->archiveChannel(testID(2), testID(1)));
        QCOMPARE(row.id, testID(2));
        QCOMPARE(row.name, QStringLiteral("first"));
    }

    // Each procedure is checked, so none of them can return a default row for an empty answer.
    void procedureAnsweringNothingIsAnInvalidResponse_data()
    {
        // Each string serves twice: as the end of the route's path and as the key that picks the
        // client call below. A new row therefore needs its own branch in that chain.
        QTest::addColumn<QString>("procedure");
        QTest::newRow("create") << QStringLiteral("create_channel");
        QTest::newRow("update") << QStringLiteral("update_channel");
        QTest::newRow("direct message") << QStringLiteral("open_direct_message");
        QTest::newRow("archive") << QStringLiteral("archive_channel");
        QTest::newRow("restore") << QStringLiteral("restore_channel");
    }
    void procedureAnsweringNothingIsAnInvalidResponse()
    {
        QFETCH(QString, procedure);
        ChatDataCallFixture fixture;
        // An empty list is valid JSON of the right shape, so decoding succeeds and the call has to
        // notice by itself that there is no first row. That is why invalidResponse is expected and
        // not a DecodingError.
        fixture.backend.on("POST", QStringLiteral("/rest/v1/rpc/") + procedure).reply(200, "[]");
        const ChannelDraft draft(QStringLiteral("n"), QStringLiteral("t"), false, {});
        // The last branch is taken for any name not matched above it, so a misspelled row would
        // run restoreChannel against a route that was registered under another path.
        QCoro::Task<ConversationRow> call = procedure == u"create_channel"
            ? fixture.chat->createChannel(testID(1), draft)
            : procedure == u"update_channel"      ? fixture.chat->updateChannel(testID(2), testID(1), draft)
            : procedure == u"open_direct_message" ? fixture.chat->openDirectMessage(testID(1), { testID(4) })
            : procedure == u"archive_channel"     ? fixture.chat->archiveChannel(testID(2), testID(1))
                                                  : fixture.chat->restoreChannel(testID(2), testID(1));
        // A QCoro task can be moved but not copied, so it is handed over here and must not be used
        // afterwards.
        const auto error = liveErrorOf(std::move(call));
        QVERIFY(error);
        QCOMPARE(error->kind(), SupabaseLiveError::Kind::invalidResponse);
        QCOMPARE(error->description(), QStringLiteral("The server returned an invalid response."));
    }

    // A read by id treats no row as a normal result and gives an empty optional, while the
    // procedures above treat the same "[]" as an error.
    void oneConversationIsNoneForAnEmptyAnswer()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("GET", "/rest/v1/conversations").reply(200, "[]");
        QVERIFY(!syncWait(fixture.chat->conversationRow(testID(1), testID(2))));
    }

    // The rows cover the sources of the error text: a JSON "message", a JSON "error_description",
    // a body that is not JSON, and no body.
    void refusalsBecomeTheBackendsMessage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("description");
        QTest::newRow("message") << 400 << QByteArray(R"({"message":"A channel needs a name."})")
                                 << QStringLiteral("A channel needs a name.");
        QTest::newRow("error description")
            << 409 << QByteArray(R"({"error_description":"Name taken"})") << QStringLiteral("Name taken");
        QTest::newRow("plain text") << 503 << QByteArray("Service unavailable")
                                    << QStringLiteral("Service unavailable");
        // With an empty body there is nothing to quote, so the text is built from the status: 500
        // gives "The request failed with status 500."
        QTest::newRow("nothing") << 500 << QByteArray() << QStringLiteral("The request failed with status 500.");
    }
    void refusalsBecomeTheBackendsMessage()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, description);
        ChatDataCallFixture fixture;
        // The draft's name is a single space, yet the expected status and text are the backend's,
        // for example 409 with "Name taken". The call must send such a draft and not turn it down
        // locally.
        fixture.backend.on("POST", "/rest/v1/rpc/create_channel").reply(status, answer);
        const auto error = liveErrorOf(
            fixture.chat->createChannel(testID(1), ChannelDraft(QStringLiteral(" "), QString(), false, {})));
        QVERIFY(error);
        QCOMPARE(error->kind(), SupabaseLiveError::Kind::requestFailed);
        QCOMPARE(error->statusCode(), status);
        QCOMPARE(error->description(), description);
    }

    // A refused token without a way to refresh it ends the session: reported, never an empty list.
    void refusedTokenIsUnauthorized()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("GET", "/rest/v1/conversations").reply(401, R"({"message":"JWT expired"})");
        const auto error = liveErrorOf(fixture.chat->conversationRows(testID(1)));
        QVERIFY(error);
        // The status decides the kind: 401 gives unauthorized even though the body holds a
        // readable message, which under the statuses of the refusal test gives requestFailed.
        QCOMPARE(error->kind(), SupabaseLiveError::Kind::unauthorized);
    }

    // These answers are served with status 200, so a failure can come only from reading the body.
    void brokenAnswersAreDecodingErrors_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("an object, not a list") << jsonBytes(conversationRowJSON(2, 1, "x"));
        QTest::newRow("not JSON") << QByteArray("<html>oops</html>");
        QTest::newRow("truncated") << QByteArray(R"([{"id":)");
        QTest::newRow("a bare number") << QByteArray("42");
        // From here on the rows start from a good conversation row and spoil one thing, so that
        // one change is what makes decoding fail.
        nlohmann::json missing = conversationRowJSON(2, 1, "x");
        missing.erase("workspace_id");
        QTest::newRow("required key missing") << jsonBytes({ missing });
        nlohmann::json wrongKind = conversationRowJSON(2, 1, "x");
        wrongKind["is_private"] = "yes";
        QTest::newRow("wrong kind") << jsonBytes({ wrongKind });
        nlohmann::json badTime = conversationRowJSON(2, 1, "x");
        badTime["last_activity_at"] = "yesterday";
        QTest::newRow("unreadable time") << jsonBytes({ badTime });
        nlohmann::json badID = conversationRowJSON(2, 1, "x");
        // An id that is not a UUID has to fail decoding and must not be carried on as text or as a
        // null id.
        badID["id"] = "../../etc/passwd";
        QTest::newRow("unreadable id") << jsonBytes({ badID });
        // One bad row fails the whole answer. Dropping the null and returning the good row would
        // hide that the list is incomplete.
        QTest::newRow("one good row, one null") << jsonBytes({ conversationRowJSON(2, 1, "x"), nullptr });
    }
    void brokenAnswersAreDecodingErrors()
    {
        QFETCH(QByteArray, answer);
        ChatDataCallFixture fixture;
        // The list read and the read by id share this route, and the procedure gets the same
        // bytes, so the three ways of reading rows are held to one rule.
        fixture.backend.on("GET", "/rest/v1/conversations").reply(200, answer);
        fixture.backend.on("POST", "/rest/v1/rpc/open_direct_message").reply(200, answer);
        QVERIFY_THROWS_EXCEPTION(DecodingError, syncWait(fixture.chat->conversationRows(testID(1))));
        QVERIFY_THROWS_EXCEPTION(DecodingError, syncWait(fixture.chat->conversationRow(testID(1), testID(2))));
        QVERIFY_THROWS_EXCEPTION(DecodingError, syncWait(fixture.chat->openDirectMessage(testID(1), {})));
    }

    void transportFailurePassesThrough()
    {
        ChatDataCallFixture fixture;
        // No status or body arrives here, so there is nothing from which the backend's message
        // could be built.
        fixture.backend.on("GET", "/rest/v1/conversation_memberships").reply(ScriptedResponse::droppedConnection());
        QVERIFY_THROWS_EXCEPTION(std::exception, syncWait(fixture.chat->conversationMembershipRows({ testID(2) })));
        // The call runs a second time because the macro above has consumed the exception. An empty
        // result means the failure was not a SupabaseLiveError, so a lost connection is not
        // presented as a refusal by the backend.
        QVERIFY(!liveErrorOf(fixture.chat->conversationMembershipRows({ testID(2) })));
    }
};

KAVLO_TEST(ChatConversationCallsTest)

} // namespace ChatConversationCallsSuite
#include "ChatConversationCallsTest.moc"
