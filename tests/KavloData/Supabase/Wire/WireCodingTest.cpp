/*
 * Checks how wire JSON is read into typed records and how request bodies are written back to JSON.
 * Static assertions test the check on key tables first; the tests then pass byte strings through
 * decodeFixture or decodingError and compare the decoded value, or the error's kind, coding path
 * and text. Most failing rows come from one valid message row with a single field changed, so that
 * field is the only possible cause. The tests share nothing but constant data and do not depend on
 * the order they run in.
 */
#include "KavloData/Supabase/Wire/AuthRecords.h"
#include "KavloData/Supabase/Wire/MessageRecords.h"
#include "KavloData/Supabase/Wire/ProfileWorkspaceRecords.h"
#include "KavloData/Supabase/Wire/SearchNotificationRecords.h"
#include "KavloData/Supabase/Wire/WireDecoder.h"
#include "tests/KavloData/Supabase/Wire/WireTestSupport.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace WireCodingSuite {

using namespace kavlo;
using kavlo::test::decodingError;
using Kind = DecodingError::Kind;

namespace {

// Key tables the compile-time check must refuse: each has one distinct text per case, but two
// keys sit at each other's case.
struct SwappedKeys {
    // Position pairs a case with its text: workspaceID is case 0 and so gets "user_id". Both texts
    // are distinct and the count is right, so only a comparison of each case name with its own
    // text can refuse this table.
    enum class CodingKeys { workspaceID, userID };
    // The parameter is unnamed because only its type matters: argument-dependent lookup finds this
    // friend from a CodingKeys value, and the whole table comes back whichever case is passed.
    friend constexpr std::array<std::string_view, 2> codingKeyStrings(CodingKeys)
    {
        return { "user_id", "workspace_id" };
    }
};
struct MisspelledKey {
    enum class CodingKeys { createdAt, updatedAt };
    friend constexpr std::array<std::string_view, 2> codingKeyStrings(CodingKeys)
    {
        // "updated" is a prefix of the expected "updated_at", so the comparison has to cover the
        // full text. The first pair is correct, so it also has to look past the first entry.
        return { "created_at", "updated" };
    }
};
struct MatchingKeys {
    enum class CodingKeys { id, signedURL, workspaceID, createdAt };
    friend constexpr std::array<std::string_view, 4> codingKeyStrings(CodingKeys)
    {
        // Both spellings must pass: "signedURL" repeats its case name unchanged, while
        // "workspace_id" is the snake-case form of workspaceID.
        return { "id", "signedURL", "workspace_id", "created_at" };
    }
};
static_assert(!codingKeysMatch(SwappedKeys::CodingKeys::userID));
static_assert(!codingKeysMatch(MisspelledKey::CodingKeys::updatedAt));
static_assert(codingKeysMatch(MatchingKeys::CodingKeys::createdAt));

// Depth 2 gives "[[]]". From depth 1 up the text is valid JSON, so a refusal can only come from
// the depth.
QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// A valid message row; the tests below break one field at a time.
const QByteArray messageRow = QByteArrayLiteral("{\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\","
                                                "\"conversation_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\","
                                                "\"author_id\":\"a3bb189e-8bf9-3888-9912-ace4e6543002\","
                                                "\"body\":\"hi\",\"reply_count\":0,\"is_edited\":false,"
                                                "\"created_at\":\"2024-03-05T14:07:09.123456Z\","
                                                "\"updated_at\":\"2024-03-05T14:07:09.123456Z\"}");

// A null pointer removes the key, while the text "null" keeps it with a JSON null; the decoder
// reports these as different kinds. valueJson is parsed as JSON, so a string needs its own quotes,
// and a key the row lacks is added. Each call starts from the unchanged messageRow, so edits do
// not add up.
QByteArray messageRowWith(const char *key, const char *valueJson)
{
    Json row = Json::parse(messageRow.toStdString());
    if (valueJson)
        row[key] = Json::parse(valueJson);
    else
        row.erase(key);
    // The decoder sees what dump() writes, which may spell a number differently from valueJson.
    const std::string text = row.dump();
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace

// Only private slots are run as tests, so a new test has to be declared in that section. Q_OBJECT
// in a .cpp file also needs the generated .moc file included at the end, or the meta-object code
// is not built.
class WireCodingTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before the test of the same name without _data, which then runs once per
    // row.
    void badAnswersFailWithTheField_data()
    {
        // QFETCH finds a column by name and expects the same type, so a change here must be
        // repeated in the test body. The kind travels as an int, hence the casts in each row.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QString>("detail"); // empty: not checked

        QTest::newRow("missing key") << messageRowWith("reply_count", nullptr) << int(Kind::KeyNotFound)
                                     << QStringList { u"reply_count"_qs } << QString();
        QTest::newRow("null required") << messageRowWith("is_edited", "null") << int(Kind::ValueNotFound)
                                       << QStringList { u"is_edited"_qs } << QString();
        QTest::newRow("bool as string") << messageRowWith("is_edited", "\"false\"") << int(Kind::TypeMismatch)
                                        << QStringList { u"is_edited"_qs } << QString();
        // messageRow has no parent_message_id and still decodes, so the field may be absent; a
        // value of the wrong type is an error all the same.
        QTest::newRow("optional of the wrong kind still fails")
            << messageRowWith("parent_message_id", "42") << int(Kind::TypeMismatch)
            << QStringList { u"parent_message_id"_qs } << QString();
        // All 32 hex digits are there but the hyphens are not. The value is a string as required,
        // so the kind is DataCorrupted and not TypeMismatch.
        QTest::newRow("not a UUID") << messageRowWith("author_id", "\"6F9619FF8B86D011B42D00C04FC964FF\"")
                                    << int(Kind::DataCorrupted) << QStringList { u"author_id"_qs } << QString();
        QTest::newRow("unreadable time") << messageRowWith("created_at", "\"yesterday\"") << int(Kind::DataCorrupted)
                                         << QStringList { u"created_at"_qs } << u"Invalid ISO8601 date: yesterday"_qs;
        QTest::newRow("time as a number") << messageRowWith("updated_at", "1709647629") << int(Kind::TypeMismatch)
                                          << QStringList { u"updated_at"_qs } << QString();
        // This is 2^63, one more than the largest qint64, 9223372036854775807. It is still a
        // number, so the range error counts as corrupted data, not as a type mismatch.
        QTest::newRow("count beyond 64 bits")
            << messageRowWith("reply_count", "9223372036854775808") << int(Kind::DataCorrupted)
            << QStringList { u"reply_count"_qs } << QString();
        QTest::newRow("count far beyond 64 bits") << messageRowWith("reply_count", "1e300") << int(Kind::DataCorrupted)
                                                  << QStringList { u"reply_count"_qs } << QString();
        QTest::newRow("count below 64 bits")
            << messageRowWith("reply_count", "-9223372036854775809") << int(Kind::DataCorrupted)
            << QStringList { u"reply_count"_qs } << QString();
        QTest::newRow("fractional count") << messageRowWith("reply_count", "1.5") << int(Kind::DataCorrupted)
                                          << QStringList { u"reply_count"_qs } << QString();
        QTest::newRow("key differs in case") << QByteArray(messageRow).replace("\"body\"", "\"Body\"")
                                             << int(Kind::KeyNotFound) << QStringList { u"body"_qs } << QString();
        // From here on the fault concerns the whole document, so the expected path is empty.
        QTest::newRow("array for a row") << QByteArray("[1]") << int(Kind::TypeMismatch) << QStringList {} << QString();
        QTest::newRow("null for a row") << QByteArray("null") << int(Kind::ValueNotFound) << QStringList {}
                                        << QString();
        QTest::newRow("bare text") << QByteArray("\"row\"") << int(Kind::TypeMismatch) << QStringList {} << QString();
        // The first 40 bytes end inside the id: 7 bytes up to its opening quote, then 33 of its 36
        // characters.
        QTest::newRow("truncated JSON") << messageRow.left(40) << int(Kind::DataCorrupted) << QStringList {}
                                        << QString();
        QTest::newRow("empty body") << QByteArray() << int(Kind::DataCorrupted) << QStringList {} << QString();
        // 0xC3 opens a two-byte sequence, but 0x28 is "(" and cannot continue it. The fault lies
        // inside a member, yet the path stays empty because the text fails to parse before any
        // field is looked up.
        QTest::newRow("invalid UTF-8") << QByteArray("{\"id\":\"") + QByteArray("\xC3\x28", 2) + QByteArray("\"}")
                                       << int(Kind::DataCorrupted) << QStringList {} << QString();
        QTest::newRow("lone surrogate escape")
            << QByteArray("{\"body\":\"\\ud800\"}") << int(Kind::DataCorrupted) << QStringList {} << QString();
        // 1e400 exceeds the largest double, about 1.8e308, so parsing itself fails and no field is
        // named. The 1e300 above fits a double, parses, and fails only when reply_count is read,
        // so that row does have a path.
        QTest::newRow("number beyond a double")
            << QByteArray("{\"reply_count\":1e400}") << int(Kind::DataCorrupted) << QStringList {} << QString();
        QTest::newRow("comment") << QByteArray("/* x */ {}") << int(Kind::DataCorrupted) << QStringList {} << QString();
    }
    void badAnswersFailWithTheField()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, kind);
        QFETCH(QStringList, path);
        QFETCH(QString, detail);
        const auto error = decodingError<MessageRow>(json);
        // The helper returns no error when the fixture decodes, so this check must come before
        // error is dereferenced.
        QVERIFY(error);
        QCOMPARE(int(error->kind()), kind);
        QCOMPARE(error->codingPath(), path);
        if (!detail.isEmpty())
            QCOMPARE(error->debugDescription(), detail);
    }

    void rowsDecodeWithEitherUuidCaseAndExtraKeys()
    {
        const QByteArray json = messageRowWith("extra", "{\"nested\":[1,2,{\"x\":null}]}");
        const auto row = test::decodeFixture<MessageRow>(json);
        // The row holds id in upper case and author_id in lower case; the expected values use the
        // opposite case to show that case does not matter.
        QCOMPARE(row.id, test::uuid("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
        QCOMPARE(row.authorID, test::uuid("A3BB189E-8BF9-3888-9912-ACE4E6543002"));
        QCOMPARE(row.parentMessageID, std::nullopt);
    }

    // A table answer is all or nothing: one bad row fails it, and the error says which row.
    void oneBadRowFailsTheWholeTable()
    {
        const QByteArray table = "[" + messageRow + "," + messageRow + "," + messageRowWith("body", nullptr) + "]";
        const auto error = decodingError<QList<MessageRow>>(table);
        QVERIFY(error);
        QCOMPARE(int(error->kind()), int(Kind::KeyNotFound));
        // Indexes count from zero, so the third row is "Index 2". The extra parentheses stop the
        // preprocessor from splitting the braced list at its comma.
        QCOMPARE(error->codingPath(), (QStringList { u"Index 2"_qs, u"body"_qs }));

        // A null element fails as a whole, so the path ends at the index and names no field.
        const auto nullRow = decodingError<QList<MessageRow>>("[" + messageRow + ",null]");
        QVERIFY(nullRow);
        QCOMPARE(int(nullRow->kind()), int(Kind::ValueNotFound));
        QCOMPARE(nullRow->codingPath(), QStringList { u"Index 1"_qs });

        // A single object is not treated as a list of one.
        const auto notArray = decodingError<QList<MessageRow>>(messageRow);
        QVERIFY(notArray);
        QCOMPARE(int(notArray->kind()), int(Kind::TypeMismatch));

        QCOMPARE(test::decodeFixture<QList<MessageRow>>("[]").size(), 0);
        QCOMPARE(test::decodeFixture<QList<MessageRow>>("[" + messageRow + "," + messageRow + "]").size(), 2);
    }

    // The backend answers some procedures with a bare JSON text or number.
    void topLevelScalarsDecode()
    {
        QCOMPARE(test::decodeFixture<QString>("\"  tok3n  \""), u"  tok3n  "_qs);
        QCOMPARE(test::decodeFixture<qint64>("42"), qint64(42));
        // Blanks around a bare number are skipped, while those inside the quoted text above are
        // kept. The value is -2^63, the smallest qint64.
        QCOMPARE(test::decodeFixture<qint64>(" -9223372036854775808 "), std::numeric_limits<qint64>::min());
        QCOMPARE(test::decodeFixture<bool>("true"), true);
        QVERIFY(parseWireJson("\"x\"").is_string());
        QVERIFY(parseWireJson("null").is_null());
    }

    void nestedFailuresNameTheWholeRoute()
    {
        const auto error = decodingError<WorkspaceRPCResponse>(
            "[{\"id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\",\"archived_at\":\"2024-03-05\"}]");
        QVERIFY(error);
        QCOMPARE(error->codingPath(), (QStringList { u"Index 0"_qs, u"archived_at"_qs }));
        QCOMPARE(error->debugDescription(), u"Invalid ISO8601 date: 2024-03-05"_qs);
        // The description a screen or log would show names the field.
        QVERIFY(error->description().contains(u"Index 0.archived_at"));
    }

    // Parsing cost grows steeply with nesting: no answer nests this deep, so it is refused before
    // it is parsed. Brackets inside texts do not count.
    void deeplyNestedAnswersAreRefused()
    {
        // Depth 100 must parse and depth 200 must not, so the limit may move only between those
        // two.
        QVERIFY(parseWireJson(nested(100)).is_array());
        QVERIFY(parseWireJson("[\"" + QByteArray(1000, '[') + "\"]").is_array());
        // The text starts with an escaped quote. A depth count that took it for the end of the
        // string would see the 1000 braces after it as nesting.
        QVERIFY(parseWireJson("[\"\\\"" + QByteArray(1000, '{') + "\"]").is_array());
        // nested(200) is well formed, so only its depth can refuse it. The second input is 4194304
        // brackets that are never closed.
        for (const QByteArray &bytes : { nested(200), QByteArray(4 << 20, '[') }) {
            try {
                (void)parseWireJson(bytes);
                // QFAIL raises no DecodingError, so the handler below cannot swallow this failure.
                QFAIL("a deeply nested answer was parsed");
            } catch (const DecodingError &error) {
                QCOMPARE(error.kind(), Kind::DataCorrupted);
            }
        }
    }

    void codingKeysAreLookedUpExactly()
    {
        using K = WorkspaceLeaveRequest::CodingKeys;
        QCOMPARE(toRawValue(K::workspaceID), u"workspace_id"_qs);
        QCOMPARE(fromRawValue<K>(u"workspace_id"), std::optional(K::workspaceID));
        // The C++ case name is not a key; only the wire text is, with exact case and no blanks
        // around it.
        QCOMPARE(fromRawValue<K>(u"workspaceID"), std::nullopt);
        QCOMPARE(fromRawValue<K>(u"Workspace_id"), std::nullopt);
        QCOMPARE(fromRawValue<K>(u" workspace_id"), std::nullopt);
        QCOMPARE(allCases<SignedStorageURLResponse::CodingKeys>.size(), std::size_t(2));
        QCOMPARE(fromRawValue<SignedStorageURLResponse::CodingKeys>(u"signedURL"),
            std::optional(SignedStorageURLResponse::CodingKeys::signedURL));
        QCOMPARE(fromRawValue<SignedStorageURLResponse::CodingKeys>(u"signedUrl"), std::nullopt);
        // An enum without cases is allowed and has an empty case list.
        QCOMPARE(allCases<PasswordSignUpMetadata::CodingKeys>.size(), std::size_t(0));
    }

    void bodiesAreCompactAndKeepFieldOrder()
    {
        MessageInsertRequest request { test::uuid("0e984725-c51c-4bf4-9960-e1c80e27aba0"),
            test::uuid("a3bb189e-8bf9-3888-9912-ace4e6543002"), u"Ünïcødé \"quoted\"\n"_qs, std::nullopt };
        // The nullopt field leaves no key at all, not a null. UUIDs given in lower case are
        // written in upper case, and non-ASCII letters stay as UTF-8 while the quotes and the
        // newline are escaped.
        QCOMPARE(encodeWireBody(request),
            QByteArray(
                "{\"conversation_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\","
                "\"author_id\":\"A3BB189E-8BF9-3888-9912-ACE4E6543002\",\"body\":\"Ünïcødé \\\"quoted\\\"\\n\"}"));
        // Text that is not valid Unicode still makes a well-formed body.
        request.body = QString(QChar(0xD800));
        // A lone surrogate has no UTF-8 form. The checks ask only for a body that parses and keeps
        // its key, not for a particular replacement character.
        const QByteArray body = encodeWireBody(request);
        QVERIFY(QString::fromUtf8(body).contains(u"\"body\":"));
        QVERIFY(parseWireJson(body).is_object());
    }

    void nonNegativeWholeNumbersFromText_data()
    {
        // There are three outcomes: the number itself, 0 for a negative number that fits 64 bits,
        // and no value for anything unreadable or out of range.
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("expected");
        QTest::newRow("plain") << u"42"_qs << std::optional<qint64>(42);
        QTest::newRow("plus and blanks") << u" \n+42\t"_qs << std::optional<qint64>(42);
        QTest::newRow("negative is 0") << u"-5"_qs << std::optional<qint64>(0);
        QTest::newRow("largest") << u"9223372036854775807"_qs
                                 << std::optional<qint64>(std::numeric_limits<qint64>::max());
        // The range is judged before negatives become 0: -2^63 still fits and gives 0, while the
        // number one below it gives no value.
        QTest::newRow("smallest is 0") << u"-9223372036854775808"_qs << std::optional<qint64>(0);
        QTest::newRow("one too large") << u"9223372036854775808"_qs << std::optional<qint64>();
        QTest::newRow("one too small") << u"-9223372036854775809"_qs << std::optional<qint64>();
        QTest::newRow("far too large") << u"123456789012345678901234567890"_qs << std::optional<qint64>();
        QTest::newRow("inner letter") << u"4x2"_qs << std::optional<qint64>();
        QTest::newRow("sign alone") << u"-"_qs << std::optional<qint64>();
        QTest::newRow("two signs") << u"+-1"_qs << std::optional<qint64>();
        QTest::newRow("empty") << QString() << std::optional<qint64>();
        QTest::newRow("fraction") << u"4.0"_qs << std::optional<qint64>();
        QTest::newRow("inner blank") << u"4 2"_qs << std::optional<qint64>();
        // These are Arabic-Indic digits, which QChar::isDigit accepts, so a reader built on that
        // test would let them through.
        QTest::newRow("non-ASCII digit") << u"٤٢"_qs << std::optional<qint64>();
    }
    void nonNegativeWholeNumbersFromText()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, expected);
        QCOMPARE(parseNonNegativeInt64(text), expected);
    }
};

KAVLO_TEST(WireCodingTest)

} // namespace WireCodingSuite
#include "WireCodingTest.moc"
