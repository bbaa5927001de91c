// Reading row changes and join refusals out of realtime payloads: the pure parsers of the
// transport.

#include "KavloData/Supabase/Realtime/SupabaseRealtimeWebSocketTransport.h"
#include "tests/support/KavloTest.h"

#include <QTest>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace SupabaseRealtimePayloadSuite {

using namespace kavlo;
using Type = SupabaseRealtimePostgresChangeEventType;

} // namespace SupabaseRealtimePayloadSuite

// Hands small JSON payloads to the transport's static parsers and compares what comes back, so no
// socket, stream or clock takes part. Each slot ending in _data fills a table, and Qt then runs
// the slot of the same name once for each row, which fetches its columns by name. Rows that give
// the same field in two places fix which one wins, and the others fix what is trimmed,
// case-folded, replaced by a default or refused. The namespace is closed around the meta-type
// declaration because that macro must stand at global scope.
Q_DECLARE_METATYPE(std::optional<SupabaseRealtimePayloadSuite::Type>)

namespace SupabaseRealtimePayloadSuite {

namespace {

// Malformed text makes the library throw here, before the parser under test is reached, so a
// typing slip in a row shows up as an exception and not as a refused change.
Json json(const char *text)
{
    return Json::parse(text);
}

} // namespace

class SupabaseRealtimePayloadTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The raw value lookup is case-sensitive: "delete" finds nothing. The payload parser does
    // accept "uPdAtE", as a row below shows, so the case folding belongs to the parser and not to
    // this lookup.
    void eventTypeMatchesItsRawValueExactly()
    {
        QCOMPARE(fromRawValue<Type>(u"DELETE"), std::optional(Type::del));
        QCOMPARE(fromRawValue<Type>(u"delete"), std::nullopt);
        QCOMPARE(toRawValue(Type::insert), QStringLiteral("INSERT"));
    }

    // In rows whose parsed column is false, the columns after it are fillers: the test returns
    // before it fetches them. They still have to be there, in this order and with these types,
    // because a row must fill every column.
    void parsePostgresChange_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("table");
        QTest::addColumn<Type>("type");
        QTest::addColumn<std::optional<QByteArray>>("newRecord");
        QTest::addColumn<std::optional<QByteArray>>("oldRecord");

        // Here none stands for a change that carries no bytes for that row, while row holds the
        // exact compact text expected after the record has been parsed and written out again.
        const std::optional<QByteArray> none;
        const std::optional<QByteArray> row(QByteArray(R"({"id":1})"));
        QTest::newRow("wrapped in data") << QByteArray(
            R"({"data":{"schema":"public","table":"messages","type":"INSERT","record":{"id":1}}})")
                                         << true << "public"
                                         << "messages" << Type::insert << row << none;
        QTest::newRow("at the top level")
            << QByteArray(R"({"schema":"public","table":"messages","type":"INSERT","record":{"id":1}})") << true
            << "public"
            << "messages" << Type::insert << row << none;
        // A data member that is not an object does not spoil the change: the fields are then
        // looked up in the payload itself. This row also uses the other pair of key names,
        // eventType and new.
        QTest::newRow("data is text, read from the payload")
            << QByteArray(R"({"data":"x","table":"messages","eventType":"UPDATE","new":{"id":1}})") << true << "public"
            << "messages" << Type::update << row << none;
        // The table name is trimmed and lower-cased. The raw string keeps the backslash and the n
        // apart, so it is the JSON parser that turns them into a line break: " MESSAGES\n" ends as
        // "messages". The schema is missing and becomes "public".
        QTest::newRow("table in capitals between blanks")
            << QByteArray(R"({"table":" MESSAGES\n","type":"DELETE","old_record":{"id":1}})") << true << "public"
            << "messages" << Type::del << none << row;
        // After trimming nothing is left of the name, and a change without a table name is refused
        // as a whole.
        QTest::newRow("table of blanks") << QByteArray(R"({"table":"  ","type":"INSERT"})") << false << ""
                                         << "" << Type::insert << none << none;
        QTest::newRow("table not text") << QByteArray(R"({"table":7,"type":"INSERT"})") << false << ""
                                        << "" << Type::insert << none << none;
        // A blank schema differs from a missing one: the text is there, so it is trimmed to an
        // empty string and does not fall back to "public". The next row shows that a schema of
        // another type does fall back.
        QTest::newRow("schema of blanks stays empty")
            << QByteArray(R"({"schema":"  ","table":"t","type":"INSERT"})") << true << ""
            << "t" << Type::insert << none << none;
        QTest::newRow("schema not text is public")
            << QByteArray(R"({"schema":5,"table":"t","type":"INSERT"})") << true << "public"
            << "t" << Type::insert << none << none;
        QTest::newRow("schema lower-cased")
            << QByteArray(R"({"schema":" Audit ","table":"t","type":"INSERT"})") << true << "audit"
            << "t" << Type::insert << none << none;
        QTest::newRow("event type in mixed case")
            << QByteArray(R"({"table":"t","eventType":"uPdAtE"})") << true << "public"
            << "t" << Type::update << none << none;
        // Case is forgiven in an event type but blanks are not: "UPDATE " is refused, whereas a
        // table name with blanks around it is accepted.
        QTest::newRow("event type with a blank") << QByteArray(R"({"table":"t","eventType":"UPDATE "})") << false << ""
                                                 << "" << Type::insert << none << none;
        QTest::newRow("eventType before type")
            << QByteArray(R"({"table":"t","eventType":"DELETE","type":"INSERT"})") << true << "public"
            << "t" << Type::del << none << none;
        QTest::newRow("eventType not text falls to type")
            << QByteArray(R"({"table":"t","eventType":1,"type":"INSERT"})") << true << "public"
            << "t" << Type::insert << none << none;
        // With data being an object that has no type of its own, the type beside it is still used,
        // while the table comes from inside data.
        QTest::newRow("the payload's own type")
            << QByteArray(R"({"type":"DELETE","data":{"table":"t"}})") << true << "public"
            << "t" << Type::del << none << none;
        QTest::newRow("no event type") << QByteArray(R"({"data":{"table":"t"}})") << false << ""
                                       << "" << Type::insert << none << none;
        QTest::newRow("unknown event type") << QByteArray(R"({"table":"t","type":"TRUNCATE"})") << false << ""
                                            << "" << Type::insert << none << none;
        // The key that is present wins, even with null as its value: new is taken, record is not
        // consulted, and the change is still delivered, without row bytes.
        QTest::newRow("new null hides record")
            << QByteArray(R"({"table":"t","type":"INSERT","new":null,"record":{"id":1}})") << true << "public"
            << "t" << Type::insert << none << none;
        QTest::newRow("new as text") << QByteArray(R"({"table":"t","type":"INSERT","new":"row"})") << true << "public"
                                     << "t" << Type::insert << none << none;
        // A number gives no bytes but an array is written out like an object, so the old row
        // arrives as "[1,2]".
        QTest::newRow("new as number, old array")
            << QByteArray(R"({"table":"t","type":"UPDATE","new":3,"old":[1,2]})") << true << "public"
            << "t" << Type::update << none << std::optional<QByteArray>(QByteArray("[1,2]"));
        QTest::newRow("old hides old_record")
            << QByteArray(R"({"table":"t","type":"DELETE","old":{"id":1},"old_record":{"id":2}})") << true << "public"
            << "t" << Type::del << none << row;
        QTest::newRow("an empty payload") << QByteArray("{}") << false << ""
                                          << "" << Type::insert << none << none;
    }

    void parsePostgresChange()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, parsed);
        const std::optional<SupabaseRealtimePostgresChange> change
            = SupabaseRealtimeWebSocketTransport::parsePostgresChange(json(payload.constData()));
        QCOMPARE(change.has_value(), parsed);
        // A refused payload leaves the optional empty, and the comparisons below would dereference
        // it.
        if (!parsed)
            return;
        QFETCH(QString, schema);
        QFETCH(QString, table);
        QFETCH(Type, type);
        QFETCH(std::optional<QByteArray>, newRecord);
        QFETCH(std::optional<QByteArray>, oldRecord);
        QCOMPARE(change->schema, schema);
        QCOMPARE(change->table, table);
        QCOMPARE(change->eventType, type);
        QCOMPARE(change->newRecordData, newRecord);
        QCOMPARE(change->oldRecordData, oldRecord);
    }

    // A row that cannot be written as JSON costs the change its bytes and not its delivery: the
    // encoder answers with an empty optional, and the parser still returns the change.
    void unwritableRowsGiveNoBytes()
    {
        // Text that is not UTF-8 cannot be written back as JSON.
        Json row = Json::object();
        // Neither byte can occur in UTF-8. The library stores the string unchecked and objects
        // only when the value is dumped, so the encoder has to cope with that failure.
        row["body"] = std::string("\xff\xfe");
        QCOMPARE(SupabaseRealtimeWebSocketTransport::encodeJSONObject(&row), std::nullopt);

        // A hostile nesting is refused rather than written recursively (parsed and dropped
        // without a copy, as the transport handles a received message).
        const std::string deep = std::string(100000, '[') + std::string(100000, ']');
        // The text nests 100,000 arrays inside the record. Since payload is const, indexing it
        // below yields a reference into the document, not a copy, and requires that the key
        // exists.
        const Json payload = Json::parse(std::string(R"({"table":"messages","type":"INSERT","record":)") + deep + "}");
        QCOMPARE(SupabaseRealtimeWebSocketTransport::encodeJSONObject(&payload["record"]), std::nullopt);
        QCOMPARE(SupabaseRealtimeWebSocketTransport::encodeJSONObject(nullptr), std::nullopt);
        const auto change = SupabaseRealtimeWebSocketTransport::parsePostgresChange(payload);
        QVERIFY(change);
        QCOMPARE(change->newRecordData, std::nullopt);
    }

    // The rows fix the order of choice: a non-blank message, then a non-blank reason, then the
    // fixed sentence. Whichever text is chosen comes out trimmed, so " Late " gives "Late".
    void parseJoinFailureReason_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("reason");
        QTest::newRow("message trimmed") << QByteArray(R"({"response":{"message":" Denied\n","reason":"r"}})")
                                         << "Denied";
        QTest::newRow("blank message, reason")
            << QByteArray(R"({"response":{"message":"  ","reason":" Late "}})") << "Late";
        QTest::newRow("message not text") << QByteArray(R"({"response":{"message":1,"reason":"Late"}})") << "Late";
        QTest::newRow("neither") << QByteArray(R"({"response":{"reason":"   "}})") << "Realtime join failed.";
        // The refusal text must sit inside a response object; a response that is itself text is
        // not taken as the reason.
        QTest::newRow("response not an object") << QByteArray(R"({"response":"Denied"})") << "Realtime join failed.";
        QTest::newRow("no response") << QByteArray(R"({"status":"error"})") << "Realtime join failed.";
    }

    void parseJoinFailureReason()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, reason);
        QCOMPARE(SupabaseRealtimeWebSocketTransport::parseJoinFailureReason(json(payload.constData())), reason);
    }
};

KAVLO_TEST(SupabaseRealtimePayloadTest)

} // namespace SupabaseRealtimePayloadSuite
#include "SupabaseRealtimePayloadTest.moc"
