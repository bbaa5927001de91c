// The direct reader of realtime message rows must read exactly what the general decoder reads, and
// leave everything outside its simple shape to it.

#include "KavloData/Supabase/Chat/RealtimeMessageRowReader.h"

#include "KavloData/Supabase/Wire/WireDecoder.h"
#include "tests/support/KavloTest.h"

#include <QTest>

#include <exception>

namespace RealtimeMessageRowReaderSuite {

using namespace kavlo;

namespace {

// Gives the reference answer the other readers are measured against. A refusal, which the decoder
// reports by throwing, becomes an empty optional, so that reading and refusing can both be
// compared through `has_value()`.
std::optional<MessageRow> generalRead(const QByteArray &bytes)
{
    try {
        return makeJSONDecoder().decode<MessageRow>(bytes);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Compares member by member. A member added to `MessageRow` has to be added here too, or a
// difference in it goes unnoticed by the suite.
bool same(const MessageRow &a, const MessageRow &b)
{
    return a.id == b.id && a.conversationID == b.conversationID && a.authorID == b.authorID && a.body == b.body
        && a.parentMessageID == b.parentMessageID && a.replyCount == b.replyCount && a.isEdited == b.isEdited
        && a.createdAt == b.createdAt && a.updatedAt == b.updatedAt;
}

// `bodyJSON` is inserted as it stands, so it brings its own quotes (or is a bare `null`), and
// `extra` lands just before the closing brace, so it brings its own leading comma. The two times
// are the same instant, written once with `Z` and once with `+00:00`. Many cases edit this text
// with `replace`, which silently does nothing when its pattern is not found, so a change of
// spelling here must be carried over to them.
QByteArray row(const char *bodyJSON, const char *extra = "")
{
    return QByteArray(
               R"({"id":"ABCDEF00-0000-4000-8000-000000000001","conversation_id":"abcdef00-0000-4000-8000-000000000010",)")
        + R"("author_id":"abcdef00-0000-4000-8000-000000000091","body":)" + bodyJSON
        + R"(,"parent_message_id":null,"reply_count":2,"is_edited":false,"created_at":"2024-03-05T14:07:09.123456Z",)"
        + R"("updated_at":"2024-03-05T14:07:09.123456+00:00")" + extra + "}";
}

} // namespace

class RealtimeMessageRowReaderTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsWhatTheGeneralDecoderReads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("direct"); // read without the general decoder

        QTest::newRow("plain") << row(R"("Hello")") << true;
        // (Escapes spelled without raw strings: moc skips a file whose raw strings hold a \".)
        QTest::newRow("simple escapes") << row("\"a \\\"quote\\\", a \\\\ and\\na line\\t/\\/\"") << true;
        QTest::newRow("unicode text") << row("\"Gr\xC3\xBC\xC3\x9F"
                                             "e \xF0\x9F\x91\x8B\"")
                                      << true;
        // The two replacements put blanks before and after the commas between members and around
        // each colon that follows a key. The colons inside the times stay as they are, because no
        // quote precedes them.
        QTest::newRow("blanks around everything")
            << QByteArray(" \n") + row(R"( "x" )").replace(",\"", " ,\t\"").replace("\":", "\" : ") + "\r\n"
            << true;
        // Additional members do not force the general decoder as long as their values are plain
        // strings, numbers or Booleans. `-0` is a valid JSON number, unlike the `02` further down.
        QTest::newRow("other simple members") << row(R"("x")", R"(,"workspace_id":"w","rank":-0,"flag":true)") << true;
        QTest::newRow("a thread reply") << row(R"("x")").replace(
            R"("parent_message_id":null)", R"("parent_message_id":"abcdef00-0000-4000-8000-000000000002")")
                                        << true;
        // A row without the member has to read the same as one where it is null.
        QTest::newRow("no parent member") << row(R"("x")").replace(R"("parent_message_id":null,)", "") << true;

        // Left to the general decoder, which reads or refuses them.
        QTest::newRow("\\u escape") << row(R"("caf\u00e9 \ud83d\udc4b")") << false;
        QTest::newRow("nested member") << row(R"("x")", R"(,"meta":{"a":[1,2]})") << false;
        // The value is whole, but its spelling is not that of an integer, so the direct reader
        // declines it instead of converting.
        QTest::newRow("whole number with fraction")
            << row(R"("x")").replace("\"reply_count\":2", "\"reply_count\":2.0") << false;
        // 12345678901234567890 is above 9223372036854775807, the largest signed 64-bit value.
        QTest::newRow("big number") << row(R"("x")").replace(
            "\"reply_count\":2", "\"reply_count\":12345678901234567890")
                                    << false;
        QTest::newRow("repeated key") << row(R"("x")", R"(,"body":"y")") << false;
        // The repeat matters even for a key the message row does not use.
        QTest::newRow("repeated other key") << row(R"("x")", R"(,"k":1,"k":2)") << false;
        // 0xC3 opens a two-byte sequence, but 0x28 is no continuation byte.
        QTest::newRow("invalid UTF-8") << row("\"\xC3\x28\"") << false;
        // These three bytes would spell U+002F, the slash, which has to be written in one byte.
        QTest::newRow("overlong UTF-8") << row("\"\xE0\x80\xAF\"") << false;
        // These bytes would spell U+D800, half of a surrogate pair, which UTF-8 may not encode.
        QTest::newRow("encoded surrogate") << row("\"\xED\xA0\x80\"") << false;
        QTest::newRow("raw control character") << row("\"a\x01z\"") << false;
        QTest::newRow("unknown escape") << row(R"("\q")") << false;
        // Dropping the last byte removes the closing brace and nothing else.
        QTest::newRow("truncated") << row(R"("x")").chopped(1) << false;
        QTest::newRow("trailing bytes") << row(R"("x")") + "x" << false;
        QTest::newRow("trailing comma") << row(R"("x")", ",") << false;
        QTest::newRow("leading zero") << row(R"("x")").replace("\"reply_count\":2", "\"reply_count\":02") << false;
        QTest::newRow("body missing") << row(R"("x")").replace(R"("body":"x",)", "") << false;
        QTest::newRow("body is null") << row("null") << false;
        QTest::newRow("edited as number") << row(R"("x")").replace("\"is_edited\":false", "\"is_edited\":0") << false;
        QTest::newRow("bad id") << row(R"("x")").replace("ABCDEF00-0000", "ABCDEF00_0000") << false;
        QTest::newRow("bad time") << row(R"("x")").replace("2024-03-05T14:07:09.123456Z", "yesterday") << false;
        QTest::newRow("an array") << QByteArray("[1]") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void readsWhatTheGeneralDecoderReads()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, direct);
        const std::optional<MessageRow> expected = generalRead(bytes);
        const std::optional<MessageRow> flat = readFlatMessageRow(bytes);
        // Checked in both directions: a direct reader that starts to accept a declined shape fails
        // here just as one that stops accepting a simple row does.
        QCOMPARE(flat.has_value(), direct);
        // Whatever the direct reader accepts, the general decoder must accept too, with equal
        // members. Where it declines, this step asks nothing of the general decoder.
        if (flat) {
            QVERIFY(expected);
            QVERIFY(same(*flat, *expected));
        }
        // The combined reader must agree with the general decoder for every row of the table,
        // whether or not the direct reader could take it. `*expected` may be dereferenced below
        // because the comparison before it ends the test when only one of the two holds a value.
        const std::optional<MessageRow> read = readRealtimeMessageRow(bytes);
        QCOMPARE(read.has_value(), expected.has_value());
        if (read)
            QVERIFY(same(*read, *expected));
    }

    // Older row-change payloads write Booleans as the database's text.
    void readsBooleansWrittenAsText_data()
    {
        // Holds the member's JSON text, quotes included, so that the text `"t"` and the bare
        // Boolean `true` can both be put into the row.
        QTest::addColumn<QByteArray>("edited");
        QTest::addColumn<int>("expected"); // 1 edited, 0 not edited, -1 the row is refused

        QTest::newRow("t") << QByteArray(R"("t")") << 1;
        QTest::newRow("f") << QByteArray(R"("f")") << 0;
        // Only the single lower-case letters count as text Booleans. The word is refused in
        // quotes, although the bare JSON `true` is accepted.
        QTest::newRow("true as text") << QByteArray(R"("true")") << -1;
        QTest::newRow("false as text") << QByteArray(R"("false")") << -1;
        QTest::newRow("a JSON Boolean") << QByteArray("true") << 1;
        QTest::newRow("other text") << QByteArray(R"("yes")") << -1;
        QTest::newRow("upper case") << QByteArray(R"("T")") << -1;
        QTest::newRow("blank") << QByteArray(R"("")") << -1;
        QTest::newRow("null") << QByteArray("null") << -1;
    }

    void readsBooleansWrittenAsText()
    {
        QFETCH(QByteArray, edited);
        QFETCH(int, expected);
        const QByteArray bytes = row(R"("x")").replace("\"is_edited\":false", "\"is_edited\":" + edited);
        const std::optional<MessageRow> read = readRealtimeMessageRow(bytes);
        QCOMPARE(read.has_value(), expected >= 0);
        if (read) {
            QCOMPARE(read->isEdited, expected == 1);
            // The member just before the changed one must still be read correctly.
            QCOMPARE(read->replyCount, qint64(2));
        }
        // The general decoder has to take and refuse the same spellings, or the outcome would
        // depend on which reader handled the row.
        QCOMPARE(generalRead(bytes).has_value(), expected >= 0);
    }
};

KAVLO_TEST(RealtimeMessageRowReaderTest)

} // namespace RealtimeMessageRowReaderSuite
#include "RealtimeMessageRowReaderTest.moc"
