/*
 * Checks timestamp conversion in both directions: text to an instant through parseISO8601Date, and
 * an instant to text through iso8601Timestamp. Two tables test each direction by itself against
 * fixed expectations, and a round trip then joins them. The last tests write the extreme 64-bit
 * values and call the two single-format parsers directly. Expected instants are mostly built from
 * the constant base by adding whole microseconds.
 */
#include "KavloData/Supabase/Wire/WireTimestamp.h"

#include "tests/KavloData/Supabase/Wire/WireTestSupport.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace WireTimestampSuite {

using namespace kavlo;
using kavlo::test::utc;

namespace {

// 2024-03-05T14:07:09 UTC, the reference instant of most rows below.
const Timestamp base = utc(2024, 3, 5, 14, 7, 9);

// Adding to the integer count keeps expected values exact, with no floating-point seconds
// involved: plus(base, 250000) is 14:07:09.25.
Timestamp plus(Timestamp time, qint64 micros)
{
    return Timestamp::fromMicrosecondsSinceEpoch(time.microsecondsSinceEpoch() + micros);
}

} // namespace

class WireTimestampTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsBackendTimestamps_data()
    {
        // An expected value of nullopt means that the text must be refused.
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<Timestamp>>("expected");

        // Every fraction length: nine digits are nanoseconds, rounded to the microsecond.
        QTest::newRow("no fraction, Z") << u"2024-03-05T14:07:09Z"_qs << std::optional(base);
        // Digits count from the decimal point, so ".5" is 500000 microseconds and not 5.
        QTest::newRow("1 digit") << u"2024-03-05T14:07:09.5Z"_qs << std::optional(plus(base, 500000));
        QTest::newRow("2 digits") << u"2024-03-05T14:07:09.25Z"_qs << std::optional(plus(base, 250000));
        QTest::newRow("3 digits") << u"2024-03-05T14:07:09.123Z"_qs << std::optional(plus(base, 123000));
        QTest::newRow("4 digits") << u"2024-03-05T14:07:09.1234Z"_qs << std::optional(plus(base, 123400));
        QTest::newRow("5 digits") << u"2024-03-05T14:07:09.12345Z"_qs << std::optional(plus(base, 123450));
        QTest::newRow("6 digits") << u"2024-03-05T14:07:09.123456Z"_qs << std::optional(plus(base, 123456));
        QTest::newRow("7 digits round down") << u"2024-03-05T14:07:09.1234564Z"_qs << std::optional(plus(base, 123456));
        // .1234565 s is 123456.5 µs, and the half goes up to 123457; the row above has 123456.4
        // and goes down.
        QTest::newRow("7 digits half rounds up")
            << u"2024-03-05T14:07:09.1234565Z"_qs << std::optional(plus(base, 123457));
        // 123456.49 µs rounds down. Rounding in two steps, first to seven digits (.1234565) and
        // then to six, would wrongly give 123457.
        QTest::newRow("8 digits") << u"2024-03-05T14:07:09.12345649Z"_qs << std::optional(plus(base, 123456));
        QTest::newRow("9 digits") << u"2024-03-05T14:07:09.123456500Z"_qs << std::optional(plus(base, 123457));
        // The first nine digits are 123456499 ns, which round down to 123456 µs. Rounding the tail
        // into the ninth digit would make 123456500 ns and so 123457 µs.
        QTest::newRow("digits after the ninth are dropped, not rounded")
            << u"2024-03-05T14:07:09.123456499987Z"_qs << std::optional(plus(base, 123456));
        // 999999.5 µs rounds to 1000000, so the result is 14:07:10 and the seconds have to take
        // the carry.
        QTest::newRow("rounding carries into the next second")
            << u"2024-03-05T14:07:09.9999995Z"_qs << std::optional(plus(base, 1000000));
        QTest::newRow("all zeros") << u"2024-03-05T14:07:09.000000000Z"_qs << std::optional(base);

        // Zones: the designator in the text decides the offset.
        QTest::newRow("+00:00") << u"2024-03-05T14:07:09.123456+00:00"_qs << std::optional(plus(base, 123456));
        // The offset is subtracted from the written time: 16:07:09 minus two hours is 14:07:09
        // UTC.
        QTest::newRow("+02:00") << u"2024-03-05T16:07:09.25+02:00"_qs << std::optional(plus(base, 250000));
        // A negative offset is added, minutes included: 08:37:09 plus 5:30 is 14:07:09.
        QTest::newRow("-05:30") << u"2024-03-05T08:37:09-05:30"_qs << std::optional(base);
        QTest::newRow("+hhmm") << u"2024-03-05T16:07:09+0200"_qs << std::optional(base);
        QTest::newRow("+hh") << u"2024-03-05T16:07:09.5+02"_qs << std::optional(plus(base, 500000));
        // Offsets may carry seconds: 14:07:39 minus 30 seconds is the reference instant.
        QTest::newRow("+hh:mm:ss") << u"2024-03-05T14:07:39+00:00:30"_qs << std::optional(base);
        // 23:07:09 on 4 March plus 15 hours is 14:07:09 on 5 March, so the offset must be applied
        // to the full date and time.
        QTest::newRow("offset crosses the date") << u"2024-03-04T23:07:09-15:00"_qs << std::optional(base);

        // The SQL forms with a space.
        QTest::newRow("SQL, 6 digits") << u"2024-03-05 14:07:09.123456+00:00"_qs << std::optional(plus(base, 123456));
        QTest::newRow("SQL, no fraction") << u"2024-03-05 14:07:09+00:00"_qs << std::optional(base);
        QTest::newRow("SQL, short fraction, +hh")
            << u"2024-03-05 16:07:09.12+02"_qs << std::optional(plus(base, 120000));
        QTest::newRow("SQL, Z") << u"2024-03-05 14:07:09Z"_qs << std::optional(base);

        // The last microsecond of 1969 is -1: second -1 plus a fraction of 999999 µs. The fraction
        // counts forward even before 1970.
        QTest::newRow("before 1970") << u"1969-12-31T23:59:59.999999Z"_qs
                                     << std::optional(Timestamp::fromMicrosecondsSinceEpoch(-1));
        QTest::newRow("leap day") << u"2024-02-29T00:00:00Z"_qs << std::optional(utc(2024, 2, 29, 0, 0, 0));

        // Garbage and near misses.
        const std::optional<Timestamp> none;
        QTest::newRow("empty") << QString() << none;
        QTest::newRow("word") << u"yesterday"_qs << none;
        // A text without a zone is refused; it is not assumed to be UTC or local time.
        QTest::newRow("no zone after the point") << u"2024-03-05T14:07:09.123"_qs << none;
        QTest::newRow("no zone at all") << u"2024-03-05T14:07:09"_qs << none;
        QTest::newRow("letter in the fraction") << u"2024-03-05T14:07:09.12a4Z"_qs << none;
        QTest::newRow("empty fraction") << u"2024-03-05T14:07:09.Z"_qs << none;
        QTest::newRow("lower-case z") << u"2024-03-05T14:07:09.5z"_qs << none;
        QTest::newRow("lower-case t") << u"2024-03-05t14:07:09Z"_qs << none;
        QTest::newRow("date only") << u"2024-03-05"_qs << none;
        QTest::newRow("trailing text") << u"2024-03-05T14:07:09ZX"_qs << none;
        QTest::newRow("leading blank") << u" 2024-03-05T14:07:09Z"_qs << none;
        QTest::newRow("month 13") << u"2024-13-05T14:07:09Z"_qs << none;
        QTest::newRow("February 30") << u"2024-02-30T14:07:09Z"_qs << none;
        // The same day in 2024 is accepted above, so the day limit depends on the year.
        QTest::newRow("February 29 of a common year") << u"2023-02-29T14:07:09Z"_qs << none;
        // Hour 24 is refused, not read as midnight of the next day.
        QTest::newRow("hour 24") << u"2024-03-05T24:00:00Z"_qs << none;
        QTest::newRow("second 60") << u"2024-03-05T14:07:60Z"_qs << none;
        QTest::newRow("offset hour 24") << u"2024-03-05T14:07:09+24:00"_qs << none;
        QTest::newRow("dangling sign") << u"2024-03-05T14:07:09.5-"_qs << none;
        // There is a colon after the hours but none between minutes and seconds; the separators
        // must be used throughout or not at all.
        QTest::newRow("mixed offset separators") << u"2024-03-05T14:07:09+02:0000"_qs << none;
        QTest::newRow("non-ASCII digits") << u"٢٠٢٤-03-05T14:07:09Z"_qs << none;
        QTest::newRow("SQL with a six-digit year") << u"202400-03-05 14:07:09Z"_qs << none;
    }
    void readsBackendTimestamps()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<Timestamp>, expected);
        QCOMPARE(parseISO8601Date(text), expected);
    }

    void writesBodyTimestamps_data()
    {
        QTest::addColumn<Timestamp>("time");
        QTest::addColumn<QString>("text");
        // The fraction is written with six digits even when it is zero. A default Timestamp is the
        // epoch.
        QTest::newRow("epoch") << Timestamp() << u"1970-01-01T00:00:00.000000Z"_qs;
        QTest::newRow("one microsecond") << Timestamp::fromMicrosecondsSinceEpoch(1)
                                         << u"1970-01-01T00:00:00.000001Z"_qs;
        QTest::newRow("0.4 µs rounds down")
            << Timestamp::fromSecondsSinceEpoch(4e-7) << u"1970-01-01T00:00:00.000000Z"_qs;
        QTest::newRow("0.5 µs rounds up")
            << Timestamp::fromSecondsSinceEpoch(5e-7) << u"1970-01-01T00:00:00.000001Z"_qs;
        // -0.5 µs becomes -1 µs, the last microsecond of 1969. Rounding halves upward would give 0
        // and print the epoch.
        QTest::newRow("-0.5 µs rounds away from zero")
            << Timestamp::fromSecondsSinceEpoch(-5e-7) << u"1969-12-31T23:59:59.999999Z"_qs;
        // -500000 µs is split into second -1 and a fraction of 500000, so the text shows second 59
        // and .5 with no minus sign.
        QTest::newRow("half a second before 1970")
            << Timestamp::fromSecondsSinceEpoch(-0.5) << u"1969-12-31T23:59:59.500000Z"_qs;
        // 10.9999996 s is 10999999.6 µs and rounds to 11000000. The seconds must be split off
        // after rounding, or the fraction would reach 1000000 and need seven digits.
        QTest::newRow("carry into the next second")
            << Timestamp::fromSecondsSinceEpoch(10.9999996) << u"1970-01-01T00:00:11.000000Z"_qs;
        QTest::newRow("due date") << utc(2025, 3, 5, 9, 30, 0) << u"2025-03-05T09:30:00.000000Z"_qs;
        QTest::newRow("fraction") << utc(2024, 3, 5, 14, 7, 9, 120000) << u"2024-03-05T14:07:09.120000Z"_qs;
        QTest::newRow("leap day") << utc(2000, 2, 29, 23, 59, 59, 999999) << u"2000-02-29T23:59:59.999999Z"_qs;
        QTest::newRow("long before 1970") << utc(1900, 1, 1, 0, 0, 0, 1) << u"1900-01-01T00:00:00.000001Z"_qs;
    }
    void writesBodyTimestamps()
    {
        QFETCH(Timestamp, time);
        QFETCH(QString, text);
        QCOMPARE(iso8601Timestamp(time), text);
    }

    // A filter built from a row's time must match the row, so every written time reads back
    // exactly, on both sides of 1970.
    void writtenTimestampsReadBackExactly()
    {
        // The samples lie on and beside second and day boundaries on both sides of zero; -1000001,
        // for example, is second -2 plus 999999 µs. The last one is the final microsecond of year
        // 9999, the end of four-digit years.
        const qint64 samples[] = { 0, 1, -1, 999999, -999999, 1000000, -1000001, 86399999999, -86400000000,
            1709647629123456, -2208988800000000, 253402300799999999 };
        for (const qint64 micros : samples) {
            const auto time = Timestamp::fromMicrosecondsSinceEpoch(micros);
            QCOMPARE(parseISO8601Date(iso8601Timestamp(time)), std::optional(time));
        }
    }

    void extremeTimesNeverFailToWrite()
    {
        // Outside four-digit years the text is no longer read back, but writing must stay defined.
        const QString latest
            = iso8601Timestamp(Timestamp::fromMicrosecondsSinceEpoch(std::numeric_limits<qint64>::max()));
        // The largest count is 9223372036854775807, and its last six digits are the fraction.
        QVERIFY(latest.endsWith(u".775807Z"));
        const QString earliest
            = iso8601Timestamp(Timestamp::fromMicrosecondsSinceEpoch(std::numeric_limits<qint64>::min()));
        // The smallest count ends in 775808, and the fraction counts forward from the second below
        // it: 1000000 - 775808 = 224192. Negating this count to handle the sign would overflow.
        QVERIFY(earliest.endsWith(u".224192Z"));
    }

    // Each parser takes just its own form. The first needs both the "T" and a fraction, so it
    // refuses a text lacking either one; the second needs the space and also reads a fraction.
    void attemptsCanBeCalledAlone()
    {
        QCOMPARE(parseISO8601DateWithFractionalSeconds(u"2024-03-05T14:07:09Z"), std::nullopt);
        QCOMPARE(parseISO8601DateWithFractionalSeconds(u"2024-03-05 14:07:09.5Z"), std::nullopt);
        QCOMPARE(parseSQLTimestampDate(u"2024-03-05T14:07:09Z"), std::nullopt);
        QCOMPARE(parseSQLTimestampDate(u"2024-03-05 14:07:09.5Z"), std::optional(plus(base, 500000)));
    }
};

KAVLO_TEST(WireTimestampTest)

} // namespace WireTimestampSuite
#include "WireTimestampTest.moc"
