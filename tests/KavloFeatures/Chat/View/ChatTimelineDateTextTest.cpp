// The timeline's day headers (the month abbreviated, the day and the year in the reader's locale, on
// the calendar day of the timeline's zone) and its message times (the locale's short time style).

#include "KavloFeatures/Chat/View/ChatTimelineDateText.h"

#include "tests/support/KavloTest.h"

#include <QDateTime>
#include <QTest>

namespace ChatTimelineDateTextSuite {

using namespace kavlo;

namespace {

Timestamp at(QDate day, QTime time, const QTimeZone &zone)
{
    return Timestamp::fromDateTime(QDateTime(day, time, zone));
}

} // namespace

class ChatTimelineDateTextTest final : public QObject {
    Q_OBJECT

private slots:
    void followsTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("expected");

        const QDate december(2026, 12, 10);
        QTest::newRow("US English: month first") << u"en_US"_qs << december << u"Dec 10, 2026"_qs;
        QTest::newRow("British English: day first") << u"en_GB"_qs << december << u"10 Dec 2026"_qs;
        QTest::newRow("German: day with a point, the month's own abbreviation")
            << u"de_DE"_qs << december << u"10. Dez. 2026"_qs;
        QTest::newRow("French") << u"fr_FR"_qs << december << u"10 déc. 2026"_qs;
        QTest::newRow("Japanese: year first, with the locale's own marks")
            << u"ja_JP"_qs << december << u"2026年12月10日"_qs;
        QTest::newRow("the C locale reads as US English") << u"C"_qs << december << u"Dec 10, 2026"_qs;
        // The day in its default digits: no leading zero.
        QTest::newRow("single-digit day") << u"en_US"_qs << QDate(2027, 3, 4) << u"Mar 4, 2027"_qs;
        QTest::newRow("single-digit day, day first") << u"en_GB"_qs << QDate(2027, 3, 4) << u"4 Mar 2027"_qs;
    }
    void followsTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QDate, day);
        QFETCH(QString, expected);
        const ChatTimelineDateText headers(QLocale(locale), QTimeZone::utc());
        QCOMPARE(headers.dayHeader(at(day, QTime(0, 0), QTimeZone::utc())), expected);
    }

    // The timeline keys each day by its first moment in the timeline's zone; the header must name
    // that same day, not the day the moment falls on somewhere else.
    void namesTheDayOfTheTimelinesZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("expected");
        QTest::newRow("east of UTC: the day starts the evening before in UTC")
            << QByteArray("Asia/Tokyo") << u"Dec 10, 2026"_qs;
        QTest::newRow("west of UTC: the day starts in the morning UTC")
            << QByteArray("America/Los_Angeles") << u"Dec 10, 2026"_qs;
        QTest::newRow("UTC") << QByteArray("UTC") << u"Dec 10, 2026"_qs;
    }
    void namesTheDayOfTheTimelinesZone()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, expected);
        const QTimeZone timeZone(zone);
        QVERIFY(timeZone.isValid());
        const ChatTimelineDateText headers(QLocale(u"en_US"_qs), timeZone);
        QCOMPARE(headers.dayHeader(at(QDate(2026, 12, 10), QTime(0, 0), timeZone)), expected);
        QCOMPARE(headers.dayHeader(at(QDate(2026, 12, 10), QTime(23, 59), timeZone)), expected);
    }

    // A message's time is the short style of the reader's locale: hours and minutes, no seconds,
    // whatever the locale (the C locale's own short format would print seconds).
    void messageTimesFollowTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("expected");

        const QTime afternoon(15, 52, 46);
        QTest::newRow("US English: 12-hour clock") << u"en_US"_qs << afternoon << u"3:52\u202FPM"_qs;
        QTest::newRow("the C locale: no seconds") << u"C"_qs << afternoon << u"3:52\u202FPM"_qs;
        QTest::newRow("British English: 24-hour clock") << u"en_GB"_qs << afternoon << u"15:52"_qs;
        QTest::newRow("German") << u"de_DE"_qs << afternoon << u"15:52"_qs;
        QTest::newRow("morning, single-digit hour") << u"en_US"_qs << QTime(9, 5, 59) << u"9:05\u202FAM"_qs;
        QTest::newRow("midnight, 24-hour clock") << u"de_DE"_qs << QTime(0, 0, 1) << u"00:00"_qs;
    }
    void messageTimesFollowTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QTime, time);
        QFETCH(QString, expected);
        const ChatTimelineDateText texts(QLocale(locale), QTimeZone::utc());
        QCOMPARE(texts.messageTime(at(QDate(2026, 12, 10), time, QTimeZone::utc())), expected);
    }

    // The time of day is read in the timeline's zone.
    void messageTimesAreInTheTimelinesZone()
    {
        const QTimeZone tokyo("Asia/Tokyo");
        QVERIFY(tokyo.isValid());
        const ChatTimelineDateText texts(QLocale(u"en_GB"_qs), tokyo);
        QCOMPARE(texts.messageTime(at(QDate(2026, 12, 10), QTime(6, 30), QTimeZone::utc())), u"15:30"_qs);
    }
};

KAVLO_TEST(ChatTimelineDateTextTest)

} // namespace ChatTimelineDateTextSuite
#include "ChatTimelineDateTextTest.moc"
