// The dashboard's due dates and activity times as each locale writes them, on the day and at the
// time the moment has in the user's zone.

#include "KavloFeatures/Dashboard/View/DashboardDateTexts.h"

#include "tests/support/KavloTest.h"

#include <QDateTime>
#include <QTest>

namespace DashboardDateTextsSuite {

using namespace kavlo;
using namespace Qt::StringLiterals;

namespace {

Timestamp utc(const QString &isoTime)
{
    return Timestamp::fromDateTime(QDateTime::fromString(isoTime, Qt::ISODate));
}

} // namespace

class DashboardDateTextsTest final : public QObject {
    Q_OBJECT

private slots:
    void dueDatesAndActivityTimes_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("moment"); // UTC
        QTest::addColumn<QString>("dueDate");
        QTest::addColumn<QString>("lastActivity");

        // ICU writes a narrow no-break space before the day period in English.
        QTest::newRow("US English") << u"en_US"_s << QByteArray("UTC") << u"2025-12-12T15:05:00Z"_s << u"Dec 12, 2025"_s
                                    << u"3:05\u202fPM"_s;
        QTest::newRow("British English: day first, 24 hours")
            << u"en_GB"_s << QByteArray("UTC") << u"2025-12-12T15:05:00Z"_s << u"12 Dec 2025"_s << u"15:05"_s;
        QTest::newRow("German: its month word and order")
            << u"de_DE"_s << QByteArray("UTC") << u"2025-03-12T09:05:00Z"_s << u"12. M\u00e4rz 2025"_s << u"09:05"_s;
        QTest::newRow("Japanese") << u"ja_JP"_s << QByteArray("UTC") << u"2025-12-12T15:05:00Z"_s
                                  << u"2025\u5e7412\u670812\u65e5"_s << u"15:05"_s;
        // Late on the 12th in UTC is already the 13th in Tokyo: day and time follow the user's zone.
        QTest::newRow("the zone's day and time") << u"en_US"_s << QByteArray("Asia/Tokyo") << u"2025-12-12T23:30:00Z"_s
                                                 << u"Dec 13, 2025"_s << u"8:30\u202fAM"_s;
        QTest::newRow("west of UTC, the day before")
            << u"en_US"_s << QByteArray("America/Los_Angeles") << u"2025-12-12T03:00:00Z"_s << u"Dec 11, 2025"_s
            << u"7:00\u202fPM"_s;
    }

    void dueDatesAndActivityTimes()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, zone);
        QFETCH(QString, moment);
        QFETCH(QString, dueDate);
        QFETCH(QString, lastActivity);

        const DashboardDateTexts texts { QLocale(locale), QTimeZone(zone) };
        QCOMPARE(texts.dueDate(utc(moment)), dueDate);
        // Only the time of day, also for an activity long past.
        QCOMPARE(texts.lastActivity(utc(moment)), lastActivity);
    }

    void keptForItsLocaleAndZoneOnly()
    {
        const DashboardDateTexts texts { QLocale(u"en_US"_s), QTimeZone("Europe/Berlin") };
        QVERIFY(texts.isFor(QLocale(u"en_US"_s), QTimeZone("Europe/Berlin")));
        QVERIFY(!texts.isFor(QLocale(u"de_DE"_s), QTimeZone("Europe/Berlin")));
        QVERIFY(!texts.isFor(QLocale(u"en_US"_s), QTimeZone("Europe/Paris")));
    }
};

KAVLO_TEST(DashboardDateTextsTest)

} // namespace DashboardDateTextsSuite
#include "DashboardDateTextsTest.moc"
