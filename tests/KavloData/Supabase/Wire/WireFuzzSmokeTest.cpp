/*
 * Feeds a fixed table of malformed, extreme or merely odd byte strings to
 * fuzz::exerciseWireDecoders, one call per row. The data function builds the rows from plain
 * literals, from fragments joined around one quoted UUID, and from loops that wrap a value level
 * by level. The test function hands the bytes on and asserts nothing about the outcome, so a new
 * input needs only a new row.
 */
#include "tests/support/KavloTest.h"

#include <QTest>

#include "fuzz/WireDecodersFuzz.h"

namespace WireFuzzSmokeSuite {

using namespace kavlo;

// The fuzz target's body over a fixed corpus of hostile answers, so every CI run (under the
// sanitizers) covers the inputs that broke or nearly broke decoders of this kind; a longer
// libFuzzer run explores beyond them. A failure is an abort or a sanitizer report, not a compare.
class WireFuzzSmokeTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hostileAnswersEndInARecordOrADecodingError_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The quotes are part of the constant, so it can be spliced in directly as a JSON value.
        const QByteArray uuid = "\"0e984725-c51c-4bf4-9960-e1c80e27aba0\"";
        QTest::newRow("empty") << QByteArray();
        // The explicit length keeps all five bytes; without it the text would end at the first NUL
        // and the row would be empty.
        QTest::newRow("NUL bytes") << QByteArray("\0\0{\0}", 5);
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{}");
        QTest::newRow("truncated object") << QByteArray("{\"id\":");
        QTest::newRow("truncated escape") << QByteArray("\"\\u12");
        QTest::newRow("lone low surrogate") << QByteArray("\"\\udc00\"");
        // C0 AF spells "/" (0x2F) in two bytes where one is enough, which UTF-8 forbids.
        QTest::newRow("overlong UTF-8") << QByteArray("\"\xC0\xAF\"");
        // ED A0 80 would decode to U+D800, a surrogate, which UTF-8 may not encode.
        QTest::newRow("UTF-8 surrogate") << QByteArray("\"\xED\xA0\x80\"");
        // E2 announces three bytes, but the closing quote stands where the third should be.
        QTest::newRow("truncated UTF-8") << QByteArray("\"\xE2\x82\"");
        QTest::newRow("escaped NUL in a body") << QByteArray("[{\"id\":" + uuid + ",\"conversation_id\":" + uuid
            + ",\"author_id\":" + uuid
            + ",\"body\":\"a\\u0000b\\uFFFF\\uD83D\\uDE80\",\"reply_count\":0,"
              "\"is_edited\":false,\"created_at\":\"2024-03-05T14:07:09Z\",\"updated_at\":\"2024-03-05T14:07:09Z\"}]");
        QTest::newRow("deep nesting") << QByteArray(100000, '[') + QByteArray(100000, ']');
        // Each brace becomes the five bytes {"a": and replace() does not search inserted text
        // again, so the result is 500000 bytes of objects that are never closed.
        QTest::newRow("deep nesting, unclosed") << QByteArray(100000, '{').replace("{", "{\"a\":");
        // The list holds both ends of the signed 64-bit range, the value just beyond each, 2^64,
        // numbers near both limits of a double, and negative zero.
        QTest::newRow("numbers at the edges") << QByteArray("[9223372036854775807,-9223372036854775808,"
                                                            "9223372036854775808,-9223372036854775809,"
                                                            "18446744073709551616,1e308,-1e308,4.9e-324,-0.0]");
        QTest::newRow("number overflowing a double") << QByteArray("1e999");
        // The first count is -2^63, whose negation does not fit 64 bits; -9.3e18 lies just below
        // that range.
        QTest::newRow("counts at the edges") << QByteArray("[{\"conversation_id\":" + uuid
            + ",\"unread_count\":-9223372036854775808},"
              "{\"conversation_id\":"
            + uuid + ",\"unread_count\":-9.3e18}]");
        // 1e19 is above the signed 64-bit maximum, about 9.22e18, but below the unsigned one,
        // about 1.84e19.
        QTest::newRow("sizes at the edges") << QByteArray("{\"byte_size\":-1e300,\"position\":1e19}");
        // The offsets push the instants out of the written years: the first falls before year 0 in
        // UTC, the second after year 9999.
        QTest::newRow("times at the edges") << QByteArray("[{\"id\":" + uuid
            + ",\"archived_at\":\"0000-01-01T00:00:00+23:59:59\"},"
              "{\"id\":"
            + uuid
            + ",\"archived_at\":\"9999-12-31T23:59:59.9999999-23:59\"},"
              "{\"id\":"
            + uuid + ",\"archived_at\":\"2024-02-29 24:00:00Z\"}]");
        QTest::newRow("bare timestamp text") << QByteArray("9999-12-31T23:59:59.99999999999999999999999-23:59:59");
        // JSON allows no leading zeros, although the digits amount to just -9.
        QTest::newRow("bare number text") << QByteArray("  -00000000000000000000000000000000009  ");
        QTest::newRow("every key of the wrong kind")
            << QByteArray("{\"id\":[],\"access_token\":{},\"session\":[],\"user\":1,\"user_metadata\":\"x\","
                          "\"rank\":\"1\",\"is_read\":0,\"signedURL\":false,\"kind\":null}");
        // Whichever member a parser keeps decides whether the id is a text or a number.
        QTest::newRow("duplicate keys") << QByteArray("{\"id\":" + uuid + ",\"id\":7}");
        QTest::newRow("sign-up answer that is a user with bad metadata")
            << QByteArray("{\"id\":" + uuid + ",\"user_metadata\":{\"title\":{\"x\":1}}}");
        QTest::newRow("workspace answer of nulls") << QByteArray("[null,null]");
        QTest::newRow("huge string") << QByteArray("\"" + QByteArray(1 << 20, 'x') + "\"");
        // A preferred member beside another at every level: a reader that reads the preferred one
        // twice does twice the work per level, 2^30 times the work here.
        QByteArray doubling = "\"t\"";
        for (int level = 0; level < 30; ++level)
            doubling = "{\"token\":" + doubling + ",\"x\":1}";
        QTest::newRow("nested preferred members") << doubling;
        QByteArray versions = "1";
        // Two rounds give {"version":{"version":1,"x":1},"x":1}.
        for (int level = 0; level < 30; ++level)
            versions = "{\"version\":" + versions + ",\"x\":1}";
        QTest::newRow("nested version members") << versions;
        QTest::newRow("an error text of control characters")
            << QByteArray("{\"message\":\"a\\u0000b\\nc\\rd\\u001be\\u2028f\\u0085\"}");
        QTest::newRow("a long error text") << QByteArray(1 << 20, 'e');

        // Realtime envelopes and the records of their row changes.
        const QByteArray messageRecord = "{\"id\":" + uuid + ",\"conversation_id\":" + uuid + ",\"author_id\":" + uuid
            + ",\"body\":\"x\",\"reply_count\":1,\"is_edited\":\"t\",\"created_at\":\"2024-03-05T14:07:09Z\","
              "\"updated_at\":\"2024-03-05T14:07:09Z\"}";
        QTest::newRow("a message row with a text Boolean") << messageRecord;
        QTest::newRow("a row change with a text Boolean")
            << QByteArray("{\"event\":\"postgres_changes\",\"payload\":{\"data\":{\"table\":\"messages\","
                          "\"type\":\"update\",\"record\":"
                   + messageRecord + "}}}");
        QByteArray deepRecord = "1";
        // The 126 arrays sit inside the payload object and the outer object, 128 levels in all.
        // Changing the envelope or the loop count moves the row off that depth.
        for (int level = 0; level < 126; ++level)
            deepRecord = "[" + deepRecord + "]";
        QTest::newRow("a row change with a record nested to the limit") << QByteArray(
            "{\"payload\":{\"table\":\"messages\",\"type\":\"INSERT\",\"new\":" + deepRecord + ",\"old\":\"text\"}}");
        // U+2028 is a blank only by Unicode rules, so trimming ASCII blanks alone would leave it
        // behind.
        QTest::newRow("a row change whose table is blanks")
            << QByteArray("{\"payload\":{\"table\":\" \\u2028\\t\",\"type\":\"DELETE\"}}");
        // Table, type and record stand at the top level here, not under payload or payload.data as
        // in the rows above.
        QTest::newRow("a row change whose record repeats keys")
            << QByteArray("{\"table\":\"messages\",\"type\":\"insert\",\"record\":{\"body\":\"a\",\"body\":7}}");
        QTest::newRow("a join refusal of blanks")
            << QByteArray("{\"event\":\"phx_reply\",\"ref\":\"2\",\"payload\":{\"response\":"
                          "{\"message\":\"\\u00a0\",\"reason\":[\"x\"]}}}");
        QTest::newRow("an envelope that is an array") << QByteArray("[{\"event\":\"phx_close\"}]");
    }
    void hostileAnswersEndInARecordOrADecodingError()
    {
        QFETCH(QByteArray, bytes);
        fuzz::exerciseWireDecoders(bytes);
    }
};

KAVLO_TEST(WireFuzzSmokeTest)

} // namespace WireFuzzSmokeSuite
#include "WireFuzzSmokeTest.moc"
