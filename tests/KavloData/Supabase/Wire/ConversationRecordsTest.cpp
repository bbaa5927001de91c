/*
 * Checks how conversation, membership, read, typing and unread-count rows are decoded, and the
 * exact bytes of the requests that go with them. Row fixtures are JSON text passed to
 * decodeFixture or decodingError, some of it built from fragments so that one member can be
 * varied. Request structs are filled from the shared identifiers below and encoded with
 * encodeWireBody. Identifiers are read in either case but written in upper case, except in the
 * unread-count body.
 */
#include "KavloData/Supabase/Wire/ConversationRecords.h"

#include "tests/KavloData/Supabase/Wire/WireTestSupport.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace ConversationRecordsSuite {

using namespace kavlo;
using kavlo::test::decodeFixture;
using kavlo::test::decodingError;
using kavlo::test::uuid;

namespace {

// Builds a row that has its required members. kindJson is pasted in raw, so the caller supplies
// the quotes and can also pass null; extra must be empty or start with a comma. The three times
// differ in form on purpose of coverage: whole seconds with Z, a fraction with Z, and a space with
// a numeric offset.
QByteArray conversationRowJson(const QByteArray &kindJson, const QByteArray &extra = {})
{
    return "{\"id\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\",\"workspace_id\":\"0e984725-c51c-4bf4-9960-e1c80e27aba0\","
           "\"kind\":"
        + kindJson
        + ",\"is_private\":false,\"created_at\":\"2024-03-05T14:07:09Z\","
          "\"updated_at\":\"2024-03-05T14:07:09.5Z\",\"last_activity_at\":\"2024-03-05 14:07:10+00:00\""
        + extra + "}";
}

// These are the values behind the identifier texts in the fixtures; changing one here means
// changing the matching JSON as well.
const QUuid workspace = uuid("0e984725-c51c-4bf4-9960-e1c80e27aba0");
const QUuid channel = uuid("6f9619ff-8b86-d011-b42d-00c04fc964ff");
const QUuid ann = uuid("a3bb189e-8bf9-3888-9912-ace4e6543002");

} // namespace

// Holds no fields: every slot builds its own input, so the slots can be run singly or in any
// order.
class ConversationRecordsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void conversationRow()
    {
        // Here created_by is in upper case while the other identifiers are in lower case, and the
        // null topic and archived_at must come out as nullopt.
        const auto row = decodeFixture<ConversationRow>(conversationRowJson("\"channel\"",
            ",\"name\":\"general\",\"topic\":null,\"created_by\":\"A3BB189E-8BF9-3888-9912-ACE4E6543002\","
            "\"archived_at\":null"));
        QCOMPARE(row.id, channel);
        QCOMPARE(row.workspaceID, workspace);
        QCOMPARE(row.name, std::optional(u"general"_qs));
        QCOMPARE(row.topic, std::nullopt);
        QCOMPARE(row.isPrivate, false);
        QCOMPARE(row.createdBy, std::optional(ann));
        QCOMPARE(row.createdAt, test::utc(2024, 3, 5, 14, 7, 9));
        // The last argument of test::utc counts microseconds, so the fraction .5 in the fixture
        // becomes 500000.
        QCOMPARE(row.updatedAt, test::utc(2024, 3, 5, 14, 7, 9, 500000));
        QCOMPARE(row.lastActivityAt, test::utc(2024, 3, 5, 14, 7, 10));
        QCOMPARE(row.archivedAt, std::nullopt);
    }

    void conversationKinds_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<ConversationKind>("expected");
        QTest::newRow("direct_message") << QByteArray("\"direct_message\"") << ConversationKind::directMessage;
        // The kind is trimmed and compared without regard to case: " DIRECT_MESSAGE\n" matches
        // direct_message.
        QTest::newRow("capitals and blanks") << QByteArray("\" DIRECT_MESSAGE\\n\"") << ConversationKind::directMessage;
        // The spelling without an underscore is accepted too, again in any mix of capitals.
        QTest::newRow("directmessage") << QByteArray("\"DirectMessage\"") << ConversationKind::directMessage;
        QTest::newRow("channel") << QByteArray("\"Channel\"") << ConversationKind::channel;
        // Text that is not recognised resolves to channel instead of failing, and that includes
        // the empty string and "dm".
        QTest::newRow("empty") << QByteArray("\"\"") << ConversationKind::channel;
        QTest::newRow("dm") << QByteArray("\"dm\"") << ConversationKind::channel;
        // Blanks are dropped at the ends but not inside, so "direct message" matches neither
        // accepted spelling and becomes a channel.
        QTest::newRow("words apart") << QByteArray("\"direct message\"") << ConversationKind::channel;
    }
    void conversationKinds()
    {
        QFETCH(QByteArray, kind);
        QFETCH(ConversationKind, expected);
        QCOMPARE(decodeFixture<ConversationRow>(conversationRowJson(kind)).resolvedKind(), expected);
    }

    void conversationRowFailures_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("path");
        // QByteArray::replace edits the temporary row in place and returns it. If the pattern no
        // longer matched the helper's text, the row would stay valid and the test would fail on
        // its expected error.
        QTest::newRow("private flag as text")
            << conversationRowJson("\"channel\"").replace("\"is_private\":false", "\"is_private\":\"false\"")
            << QStringList { u"is_private"_qs };
        // Renaming the key makes the required member missing, and the path names the key that was
        // looked for, not the one that was found.
        QTest::newRow("no last activity")
            << conversationRowJson("\"channel\"").replace("\"last_activity_at\"", "\"last_activity\"")
            << QStringList { u"last_activity_at"_qs };
        // Unknown text is tolerated as a kind, but null is not: the fallback to channel applies to
        // text alone.
        QTest::newRow("kind null") << conversationRowJson("null") << QStringList { u"kind"_qs };
    }
    void conversationRowFailures()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, path);
        const auto error = decodingError<ConversationRow>(json);
        // Must come before the path check, which dereferences the optional error.
        QVERIFY(error);
        QCOMPARE(error->codingPath(), path);
    }

    void membershipReadAndTypingRows()
    {
        const auto membership = decodeFixture<ConversationMembershipRow>(
            "{\"id\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\",\"conversation_id\":\"6f9619ff-8b86-d011-b42d-"
            "00c04fc964ff\","
            "\"user_id\":\"a3bb189e-8bf9-3888-9912-ace4e6543002\",\"created_at\":\"2024-03-05T14:07:09Z\"}");
        QCOMPARE(membership.userID, ann);

        // A read row may come without an id, but last_read_at is required, as the failing decode
        // below shows. All six digits of the fraction have to survive.
        const auto read
            = decodeFixture<ConversationReadRow>("{\"conversation_id\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\",\"user_"
                                                 "id\":\"a3bb189e-8bf9-3888-9912-ace4e6543002\","
                                                 "\"last_read_at\":\"2024-03-05T14:07:09.123456+00:00\"}");
        QCOMPARE(read.id, std::nullopt);
        QCOMPARE(read.lastReadAt, test::utc(2024, 3, 5, 14, 7, 9, 123456));
        QVERIFY(decodingError<ConversationReadRow>("{\"conversation_id\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\","
                                                   "\"user_id\":\"a3bb189e-8bf9-3888-9912-ace4e6543002\"}"));

        // The conversation and the user are enough for a typing row; its workspace and both times
        // are optional. Leaving out the user makes it fail.
        const auto typing
            = decodeFixture<ConversationTypingStateRow>("{\"conversation_id\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\","
                                                        "\"user_id\":\"a3bb189e-8bf9-3888-9912-ace4e6543002\"}");
        QCOMPARE(typing.workspaceID, std::nullopt);
        QCOMPARE(typing.expiresAt, std::nullopt);
        QCOMPARE(typing.updatedAt, std::nullopt);
        QVERIFY(decodingError<ConversationTypingStateRow>(
            "{\"conversation_id\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\"}"));
    }

    void unreadCountRows_data()
    {
        QTest::addColumn<QByteArray>("count");
        QTest::addColumn<qint64>("expected"); // -1: the row fails
        QTest::newRow("7") << QByteArray("7") << qint64(7);
        QTest::newRow("0") << QByteArray("0") << qint64(0);
        // A negative number is raised to 0, while a value of the wrong type, null or a fraction
        // fails the row. So -2 gives 0, but 7.5 is not rounded to 7.
        QTest::newRow("negative reads as 0") << QByteArray("-2") << qint64(0);
        QTest::newRow("text fails") << QByteArray("\"7\"") << qint64(-1);
        QTest::newRow("null fails") << QByteArray("null") << qint64(-1);
        QTest::newRow("fraction fails") << QByteArray("7.5") << qint64(-1);
    }
    void unreadCountRows()
    {
        QFETCH(QByteArray, count);
        QFETCH(qint64, expected);
        const QByteArray json
            = "{\"conversation_id\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\",\"unread_count\":" + count + "}";
        // A negative expectation can serve as the failure mark because decoded counts do not go
        // below 0.
        if (expected < 0) {
            QVERIFY(decodingError<UnreadMessageCountRow>(json));
            return;
        }
        QCOMPARE(decodeFixture<UnreadMessageCountRow>(json).unreadCount, expected);
    }

    void bodies()
    {
        // A null QString topic is written as an empty string and the empty member list as [], so
        // neither key drops out of the body.
        QCOMPARE(encodeWireBody(CreateChannelRequest { workspace, u"design"_qs, QString(), true, {} }),
            QByteArray("{\"workspace_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\",\"channel_name\":\"design\","
                       "\"channel_topic\":\"\",\"channel_is_private\":true,\"member_ids\":[]}"));
        QCOMPARE(encodeWireBody(UpdateChannelRequest { workspace, channel, u"d"_qs, u"t"_qs, false, { ann } }),
            QByteArray("{\"workspace_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\","
                       "\"channel_id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"channel_name\":\"d\",\"channel_"
                       "topic\":\"t\","
                       "\"channel_is_private\":false,\"member_ids\":[\"A3BB189E-8BF9-3888-9912-ACE4E6543002\"]}"));
        QCOMPARE(encodeWireBody(ChannelLifecycleRequest { workspace, channel }),
            QByteArray("{\"workspace_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\","
                       "\"channel_id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\"}"));
        // The participants keep the order in which they were given; they are not sorted.
        QCOMPARE(encodeWireBody(OpenDirectMessageRequest { workspace, { ann, channel } }),
            QByteArray("{\"workspace_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\",\"participant_ids\":"
                       "[\"A3BB189E-8BF9-3888-9912-ACE4E6543002\",\"6F9619FF-8B86-D011-B42D-00C04FC964FF\"]}"));
        // The direct call and the upsert must produce the same bytes, so they share one expected
        // body. The time is passed as ready-made text, which means the caller is responsible for
        // its format.
        const QByteArray read(
            "{\"conversation_id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\","
            "\"user_id\":\"A3BB189E-8BF9-3888-9912-ACE4E6543002\",\"last_read_at\":\"2024-03-05T14:07:09.000000Z\"}");
        QCOMPARE(encodeWireBody(ConversationReadRPCRequest { channel, ann, u"2024-03-05T14:07:09.000000Z"_qs }), read);
        QCOMPARE(
            encodeWireBody(ConversationReadUpsertRequest { channel, ann, u"2024-03-05T14:07:09.000000Z"_qs }), read);
        QCOMPARE(encodeWireBody(SetTypingStateRPCRequest { channel, true, 6 }),
            QByteArray(
                "{\"conversation_id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"is_typing\":true,\"ttl_seconds\":6}"));
        // The stand-alone letters show that both time texts are written as given, without being
        // parsed, and that the expiry comes before the update time.
        QCOMPARE(encodeWireBody(ConversationTypingStateUpsertRequest { channel, ann, u"e"_qs, u"u"_qs }),
            QByteArray(
                "{\"conversation_id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\","
                "\"user_id\":\"A3BB189E-8BF9-3888-9912-ACE4E6543002\",\"expires_at\":\"e\",\"updated_at\":\"u\"}"));
    }

    // The unread-count body is the one that writes its identifiers in lower case.
    void unreadCountBodyIsLowerCase()
    {
        // The channel is listed twice and must be written twice: the request keeps duplicates and
        // order. The excluded author is the second constructor argument and is in lower case as
        // well.
        const UnreadMessageCountsRequest request({ channel, workspace, channel }, ann);
        QCOMPARE(encodeWireBody(request),
            QByteArray("{\"conversation_ids\":[\"6f9619ff-8b86-d011-b42d-00c04fc964ff\","
                       "\"0e984725-c51c-4bf4-9960-e1c80e27aba0\",\"6f9619ff-8b86-d011-b42d-00c04fc964ff\"],"
                       "\"excluding_author_id\":\"a3bb189e-8bf9-3888-9912-ace4e6543002\"}"));
        // With no conversations the key is still written, with an empty list.
        QCOMPARE(encodeWireBody(UnreadMessageCountsRequest({}, ann)),
            QByteArray("{\"conversation_ids\":[],\"excluding_author_id\":\"a3bb189e-8bf9-3888-9912-ace4e6543002\"}"));
    }
};

KAVLO_TEST(ConversationRecordsTest)

} // namespace ConversationRecordsSuite
#include "ConversationRecordsTest.moc"
