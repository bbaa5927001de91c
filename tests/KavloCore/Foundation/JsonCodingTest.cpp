/*
 * Checks how values go to JSON and back: enums by their raw values, objects field by field, tagged
 * objects, timestamps and bytes. The failure tests feed well-formed JSON of the wrong shape and
 * compare the kind of DecodingError and, for fields, the coding path that leads to the bad value.
 * A small enum of the suite's own, with its raw values and its list of cases, stands for any enum
 * the coding supports.
 */
#include "KavloCore/Foundation/JsonCoding.h"

#include "tests/support/KavloTest.h"

#include <QTest>

namespace JsonCodingSuite {

using namespace kavlo;

namespace {

enum class Colour { red, darkBlue };

QString toRawValue(Colour colour)
{
    return colour == Colour::red ? QStringLiteral("red") : QStringLiteral("dark_blue");
}

} // namespace

} // namespace JsonCodingSuite

// A specialization has to be declared in a namespace that encloses kavlo, so the suite's namespace
// is closed before it and opened again after it. It must also come before the first use of
// allCases for Colour.
template <>
inline constexpr std::array<JsonCodingSuite::Colour, 2> kavlo::allCases<JsonCodingSuite::Colour> = {
    JsonCodingSuite::Colour::red, JsonCodingSuite::Colour::darkBlue
};

namespace JsonCodingSuite {

class JsonCodingTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rawValuesAreExact()
    {
        QCOMPARE(fromRawValue<Colour>(u"dark_blue"), std::optional(Colour::darkBlue));
        // Raw values match by exact case, so "Red" gives no value instead of Colour::red.
        QCOMPARE(fromRawValue<Colour>(u"Red"), std::nullopt);
        QCOMPARE(
            encodeValue(QList<Colour> { Colour::red, Colour::darkBlue }).dump(), std::string(R"(["red","dark_blue"])"));
        QCOMPARE(decodeValue<Colour>(Json("red")), Colour::red);
    }

    void decodingFailuresNameTheField_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("path");
        using K = DecodingError::Kind;
        QTest::newRow("missing key") << QByteArray(R"({"colours":[]})") << int(K::KeyNotFound)
                                     << QStringList { u"id"_qs };
        QTest::newRow("null required") << QByteArray(R"({"id":null,"colours":[]})") << int(K::ValueNotFound)
                                       << QStringList { u"id"_qs };
        QTest::newRow("lower-case-only uuid ok, bad text fails")
            << QByteArray(R"({"id":"nope","colours":[]})") << int(K::DataCorrupted) << QStringList { u"id"_qs };
        // "red" at index 0 decodes and "blue" is no Colour, so the path holds the field and then
        // the position, counted from zero.
        QTest::newRow("unknown raw value in list")
            << QByteArray(R"({"id":"00000000-0000-0000-0000-000000000000","colours":["red","blue"]})")
            << int(K::DataCorrupted) << QStringList { u"colours"_qs, u"Index 1"_qs };
        QTest::newRow("number for enum") << QByteArray(R"({"id":"00000000-0000-0000-0000-000000000000","colours":[1]})")
                                         << int(K::TypeMismatch) << QStringList { u"colours"_qs, u"Index 0"_qs };
        // The number is 2^63, one more than the largest qint64. It is a whole number of the right
        // type that does not fit, hence DataCorrupted and not TypeMismatch.
        QTest::newRow("whole number out of range")
            << QByteArray(R"({"id":"00000000-0000-0000-0000-000000000000","colours":[],"count":9223372036854775808})")
            << int(K::DataCorrupted) << QStringList { u"count"_qs };
        // No field has been entered when this fails, so the path is empty.
        QTest::newRow("not an object") << QByteArray(R"("text")") << int(K::TypeMismatch) << QStringList {};
    }
    void decodingFailuresNameTheField()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, kind);
        QFETCH(QStringList, path);
        try {
            const Json value = Json::parse(json.toStdString());
            // The fields are read in a fixed order and the first failure ends the block. A row
            // that aims at a later field therefore needs valid ones before it: the row for "count"
            // has a good id and an empty colour list.
            const JsonObjectReader reader(value);
            (void)reader.required<QUuid>("id");
            (void)reader.required<QList<Colour>>("colours");
            (void)reader.optional<qint64>("count");
            QFAIL("decoding succeeded");
        } catch (const DecodingError &error) {
            QCOMPARE(int(error.kind()), kind);
            QCOMPARE(error.codingPath(), path);
        }
    }

    void optionalFieldsAreLeftOutNotNull()
    {
        JsonObjectWriter writer;
        // An empty optional writes no key at all, so the object dumped below has only "name".
        writer.field("name", QStringLiteral("x")).field("note", std::optional<QString> {});
        const Json object = writer.take();
        QCOMPARE(object.dump(), std::string(R"({"name":"x"})"));
        const Json value = Json::parse(R"({"note":null})");
        const JsonObjectReader reader(value);
        // Reading accepts more than writing produces: an explicit null counts as absent for an
        // optional field, while a required one reports ValueNotFound.
        QCOMPARE(reader.optional<QString>("note"), std::nullopt);
    }

    void taggedObjects_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("caseName"); // empty: must fail
        QTest::newRow("one case") << QByteArray(R"({"task":{"_0":"x"}})") << u"task"_qs;
        QTest::newRow("unknown key ignored") << QByteArray(R"({"dashboard":{},"other":1})") << u"dashboard"_qs;
        QTest::newRow("no keys") << QByteArray(R"({})") << QString();
        // Two known case names leave the choice open, so this fails, whereas a known name beside
        // an unknown key passes.
        QTest::newRow("two cases") << QByteArray(R"({"dashboard":{},"task":{}})") << QString();
        QTest::newRow("payload null") << QByteArray(R"({"dashboard":null})") << QString();
        QTest::newRow("payload string") << QByteArray(R"({"dashboard":"x"})") << QString();
    }
    void taggedObjects()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, caseName);
        const Json value = Json::parse(json.toStdString());
        try {
            const TaggedObject tagged = readTaggedObject(value, { "dashboard", "task" });
            QCOMPARE(tagged.caseName, caseName);
        } catch (const DecodingError &error) {
            // An error is right only in a row without a case name. In the other rows the check
            // fails and prints the error's description.
            QVERIFY2(caseName.isEmpty(), qPrintable(error.description()));
            QCOMPARE(int(error.kind()), int(DecodingError::Kind::TypeMismatch));
        }
    }

    void timestampsAndBytesRoundTrip()
    {
        // A moment before 1970 with a fraction finer than a millisecond, -123.456789 seconds,
        // shows up a lost sign or rounded microseconds.
        const auto time = Timestamp::fromMicrosecondsSinceEpoch(-123456789);
        QCOMPARE(decodeValue<Timestamp>(encodeValue(time)), time);
        // The length is given because the bytes begin with a zero, where a C string would end: one
        // zero, one 0xff, a space and five letters make 8.
        const QByteArray bytes("\x00\xff kavlo", 8);
        QCOMPARE(decodeValue<QByteArray>(encodeValue(bytes)), bytes);
    }
};

KAVLO_TEST(JsonCodingTest)

} // namespace JsonCodingSuite
#include "JsonCodingTest.moc"
