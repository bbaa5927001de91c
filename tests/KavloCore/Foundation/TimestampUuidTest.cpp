/*
 * Pins down Timestamp arithmetic and the UUID text helpers. Timestamps are built from whole
 * microseconds or from seconds as a double, then mostly read back as integers, so rounding,
 * clamping and flooring errors of a single unit show up. UUIDs are checked in both directions:
 * fixed text forms out, and strict parsing in. Functions ending in _data supply the rows for the
 * test function that shares their name.
 */
#include "KavloCore/Foundation/Timestamp.h"
#include "KavloCore/Foundation/Uuid.h"
#include "tests/support/KavloTest.h"

#include <QDateTime>
#include <QSet>
#include <QTest>

#include <limits>

namespace TimestampUuidSuite {

using namespace kavlo;
using namespace std::chrono_literals;

class TimestampUuidTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void timestampsOrderAndHash()
    {
        const auto a = Timestamp::fromMicrosecondsSinceEpoch(-1);
        const auto b = Timestamp::fromMicrosecondsSinceEpoch(0);
        const auto c = b + 1us;
        QVERIFY(a < b && b < c);
        QCOMPARE(c - a, 2us);
        // The fourth value equals b, so a set of 3 shows that equality and hashing agree for
        // stamps built separately.
        QSet<Timestamp> set { a, b, c, Timestamp::fromMicrosecondsSinceEpoch(0) };
        QCOMPARE(set.size(), 3);
    }

    void secondsRoundHalfAwayFromZero_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<qint64>("micros");
        // 0.0000025 s is 2.5 microseconds. Half away from zero gives 3, where half to even would
        // give 2.
        QTest::newRow("positive half") << 0.0000025 << qint64(3);
        // Rounding halves upward would turn -2.5 into -2, so this row tells the two rules apart.
        QTest::newRow("negative half") << -0.0000025 << qint64(-3);
        QTest::newRow("before 1970") << -1.25 << qint64(-1250000);
    }
    void secondsRoundHalfAwayFromZero()
    {
        QFETCH(double, seconds);
        QFETCH(qint64, micros);
        QCOMPARE(Timestamp::fromSecondsSinceEpoch(seconds).microsecondsSinceEpoch(), micros);
    }

    // A step past either end of what a Timestamp holds stops there instead of wrapping round.
    void aSaturatingStepStopsAtTheEnds_data()
    {
        constexpr qint64 last = std::numeric_limits<qint64>::max();
        constexpr qint64 first = std::numeric_limits<qint64>::min();
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<qint64>("to");
        QTest::newRow("within") << qint64(-3) << qint64(5) << qint64(2);
        QTest::newRow("back within") << qint64(3) << qint64(-5) << qint64(-2);
        QTest::newRow("onto the last") << last - 5 << qint64(5) << last;
        QTest::newRow("past the last") << last - 1 << qint64(5) << last;
        QTest::newRow("from the last, back") << last << qint64(-1) << last - 1;
        QTest::newRow("past the first") << first + 1 << qint64(-5) << first;
        // The biggest step from the lowest value still fits: -2^63 + (2^63 - 1) = -1. Clamping
        // must depend on the sum, not on the size of the step.
        QTest::newRow("the whole way up") << first << last << qint64(-1);
    }
    void aSaturatingStepStopsAtTheEnds()
    {
        QFETCH(qint64, from);
        QFETCH(qint64, step);
        QFETCH(qint64, to);
        const Timestamp stepped
            = Timestamp::fromMicrosecondsSinceEpoch(from).saturatingPlus(std::chrono::microseconds(step));
        QCOMPARE(stepped.microsecondsSinceEpoch(), to);
    }

    void displayConversionFloorsBefore1970()
    {
        // Going from microseconds to milliseconds loses digits. Flooring sends -1 to -1 ms,
        // whereas integer division would cut towards zero and give 0.
        QCOMPARE(Timestamp::fromMicrosecondsSinceEpoch(-1).toDateTime().toMSecsSinceEpoch(), qint64(-1));
        QCOMPARE(Timestamp::fromMicrosecondsSinceEpoch(1999).toDateTime().toMSecsSinceEpoch(), qint64(1));
    }

    void uuidTextForms()
    {
        const QUuid id = QUuid::fromString(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
        QCOMPARE(uppercaseUUIDString(id), QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
        QCOMPARE(lowercaseUUIDString(id), QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
        QCOMPARE(shortUUIDString(id), QStringLiteral("E621E1F8"));
    }

    void uuidParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("upper") << QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F") << true;
        QTest::newRow("lower") << QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f") << true;
        // The nil UUID parses to a value, so failure is told from nil by the empty optional, not
        // by isNull().
        QTest::newRow("nil is a value") << QStringLiteral("00000000-0000-0000-0000-000000000000") << true;
        QTest::newRow("braces") << QStringLiteral("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}") << false;
        QTest::newRow("no hyphens") << QStringLiteral("e621e1f8c36c495a93fc0c247a3e6e5f") << false;
        QTest::newRow("bad digit") << QStringLiteral("g621e1f8-c36c-495a-93fc-0c247a3e6e5f") << false;
        QTest::newRow("hyphen moved") << QStringLiteral("e621e1f-8c36c-495a-93fc-0c247a3e6e5f") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void uuidParsing()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto parsed = parseUUID(text);
        QCOMPARE(parsed.has_value(), valid);
        // A failed QCOMPARE returns from the function, so parsed holds a value whenever it is
        // dereferenced here.
        if (valid)
            QCOMPARE(lowercaseUUIDString(*parsed), text.toLower());
    }
};

KAVLO_TEST(TimestampUuidTest)

} // namespace TimestampUuidSuite
#include "TimestampUuidTest.moc"
