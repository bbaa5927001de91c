// Dates in the locale's own patterns. The formats are built by whichever text is asked for first,
// so every way in must give the locale's text.

#include "KavloCore/Foundation/LocaleDateFormat.h"

#include "tests/support/KavloTest.h"

#include <QDateTime>
#include <QTest>

namespace LocaleDateFormatSuite {

using namespace kavlo;

class LocaleDateFormatTest final : public QObject {
    Q_OBJECT

private slots:
    void writesTheLocalesPatternsWhicheverTextComesFirst_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<bool>("dateAndTimeFirst");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("dateAndTime");

        // 2026-12-10 08:05 UTC. ICU writes a narrow no-break space before the day period.
        const QString usDateAndTime = u"Dec 10, 2026, 8:05\u202FAM"_qs;
        QTest::newRow("US English, the date first")
            << u"en_US"_qs << QByteArray("UTC") << false << u"Dec 10, 2026"_qs << usDateAndTime;
        QTest::newRow("US English, date and time first")
            << u"en_US"_qs << QByteArray("UTC") << true << u"Dec 10, 2026"_qs << usDateAndTime;
        QTest::newRow("German, in Berlin's zone: the wall clock moves, the locale orders")
            << u"de_DE"_qs << QByteArray("Europe/Berlin") << true << u"10. Dez. 2026"_qs << u"10. Dez. 2026, 09:05"_qs;
        QTest::newRow("Japanese, in Tokyo's zone: the evening of the same day")
            << u"ja_JP"_qs << QByteArray("Asia/Tokyo") << false << u"2026年12月10日"_qs << u"2026年12月10日 17:05"_qs;
    }
    void writesTheLocalesPatternsWhicheverTextComesFirst()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, zone);
        QFETCH(bool, dateAndTimeFirst);
        QFETCH(QString, date);
        QFETCH(QString, dateAndTime);
        const Timestamp moment = Timestamp::fromDateTime(QDateTime(QDate(2026, 12, 10), QTime(8, 5), QTimeZone::utc()));

        const LocaleDateFormat format { QLocale(locale), QTimeZone(zone) };
        if (dateAndTimeFirst) {
            QCOMPARE(format.abbreviatedDateAndShortTime(moment), dateAndTime);
            QCOMPARE(format.abbreviatedDate(moment), date);
        } else {
            QCOMPARE(format.abbreviatedDate(moment), date);
            QCOMPARE(format.abbreviatedDateAndShortTime(moment), dateAndTime);
        }
        QVERIFY(format.isValid());
    }
};

KAVLO_TEST(LocaleDateFormatTest)

} // namespace LocaleDateFormatSuite
#include "LocaleDateFormatTest.moc"
