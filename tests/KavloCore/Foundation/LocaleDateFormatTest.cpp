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

    // The task screens' due dates and day headings: ICU's medium and full date styles, the day taken
    // in the zone, each style built by its own first text.
    void writesTheLocalesDateStyles_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("medium");
        QTest::addColumn<QString>("full");

        // 2026-12-10 23:30 UTC.
        QTest::newRow("US English") << u"en_US"_qs << QByteArray("UTC") << u"Dec 10, 2026"_qs
                                    << u"Thursday, December 10, 2026"_qs;
        QTest::newRow("German") << u"de_DE"_qs << QByteArray("UTC") << u"10.12.2026"_qs
                                << u"Donnerstag, 10. Dezember 2026"_qs;
        QTest::newRow("Tokyo's zone is already on the next day")
            << u"en_US"_qs << QByteArray("Asia/Tokyo") << u"Dec 11, 2026"_qs << u"Friday, December 11, 2026"_qs;
        // Qt's C locale is the POSIX one: US English's order, not the year first of ICU's root.
        QTest::newRow("the C locale") << u"C"_qs << QByteArray("UTC") << u"Dec 10, 2026"_qs
                                      << u"Thursday, December 10, 2026"_qs;
    }
    void writesTheLocalesDateStyles()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, zone);
        QFETCH(QString, medium);
        QFETCH(QString, full);
        const Timestamp moment
            = Timestamp::fromDateTime(QDateTime(QDate(2026, 12, 10), QTime(23, 30), QTimeZone::utc()));

        const LocaleDateFormat format { QLocale(locale), QTimeZone(zone) };
        QCOMPARE(format.fullDate(moment), full);
        QCOMPARE(format.mediumDate(moment), medium);
        QCOMPARE(format.fullDate(moment), full);
    }

    void theThreadKeepsOneFormatPerLocaleAndZone()
    {
        const QLocale english(u"en_US"_qs);
        const LocaleDateFormat &utc = LocaleDateFormat::forThread(english, QTimeZone::utc());
        QCOMPARE(&LocaleDateFormat::forThread(english, QTimeZone::utc()), &utc);
        const Timestamp moment
            = Timestamp::fromDateTime(QDateTime(QDate(2026, 12, 10), QTime(23, 30), QTimeZone::utc()));
        const LocaleDateFormat &tokyo = LocaleDateFormat::forThread(english, QTimeZone("Asia/Tokyo"));
        QVERIFY(&tokyo != &utc);
        QCOMPARE(tokyo.mediumDate(moment), u"Dec 11, 2026"_qs);
        const LocaleDateFormat &german = LocaleDateFormat::forThread(QLocale(u"de_DE"_qs), QTimeZone::utc());
        QCOMPARE(german.mediumDate(moment), u"10.12.2026"_qs);
        QCOMPARE(utc.mediumDate(moment), u"Dec 10, 2026"_qs);
    }
};

KAVLO_TEST(LocaleDateFormatTest)

} // namespace LocaleDateFormatSuite
#include "LocaleDateFormatTest.moc"
