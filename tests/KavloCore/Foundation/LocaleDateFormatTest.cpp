// Dates in the locale's own patterns. The formats are built by whichever text is asked for first,
// so every way in must give the locale's text.

#include "KavloCore/Foundation/LocaleDateFormat.h"

#include "KavloCore/Foundation/LocaleDatePattern.h"
#include "KavloCore/Foundation/LocaleDateTable.h"
#include "tests/support/KavloTest.h"

#include <QDateTime>
#include <QTest>

namespace LocaleDateFormatSuite {

using namespace kavlo;

// The expected texts come from three sources: literals in the rows, ICU's own output for the
// table, and month words made up here for the pattern writer.
class LocaleDateFormatTest final : public QObject {
    Q_OBJECT

private slots:
    void writesTheLocalesPatternsWhicheverTextComesFirst_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("zone");
        // Decides which text is asked of the fresh format first, so that each of the two calls
        // gets a turn at building it.
        QTest::addColumn<bool>("dateAndTimeFirst");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("dateAndTime");

        // 2026-12-10 08:05 UTC. ICU writes a narrow no-break space before the day period.
        const QString usDateAndTime = u"Dec 10, 2026, 8:05\u202FAM"_qs;
        QTest::newRow("US English, the date first")
            << u"en_US"_qs << QByteArray("UTC") << false << u"Dec 10, 2026"_qs << usDateAndTime;
        QTest::newRow("US English, date and time first")
            << u"en_US"_qs << QByteArray("UTC") << true << u"Dec 10, 2026"_qs << usDateAndTime;
        // Berlin is one hour ahead of UTC in December, so 08:05 becomes 09:05.
        QTest::newRow("German, in Berlin's zone: the wall clock moves, the locale orders")
            << u"de_DE"_qs << QByteArray("Europe/Berlin") << true << u"10. Dez. 2026"_qs << u"10. Dez. 2026, 09:05"_qs;
        // Tokyo is nine hours ahead, so 08:05 becomes 17:05 on the same date.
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

    // The task screens' day headings: ICU's full date style, the day taken in the zone, built by its
    // first text.
    void writesTheLocalesDateStyles_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("full");

        // 2026-12-10 23:30 UTC.
        QTest::newRow("US English") << u"en_US"_qs << QByteArray("UTC") << u"Thursday, December 10, 2026"_qs;
        QTest::newRow("German") << u"de_DE"_qs << QByteArray("UTC") << u"Donnerstag, 10. Dezember 2026"_qs;
        // 23:30 UTC plus nine hours is 08:30 on the 11th, so both the weekday and the day number
        // must move.
        QTest::newRow("Tokyo's zone is already on the next day")
            << u"en_US"_qs << QByteArray("Asia/Tokyo") << u"Friday, December 11, 2026"_qs;
        // Qt's C locale is the POSIX one: US English's order, not the year first of ICU's root.
        QTest::newRow("the C locale") << u"C"_qs << QByteArray("UTC") << u"Thursday, December 10, 2026"_qs;
    }
    void writesTheLocalesDateStyles()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, zone);
        QFETCH(QString, full);
        const Timestamp moment
            = Timestamp::fromDateTime(QDateTime(QDate(2026, 12, 10), QTime(23, 30), QTimeZone::utc()));

        const LocaleDateFormat format { QLocale(locale), QTimeZone(zone) };
        QCOMPARE(format.fullDate(moment), full);
        // The second call meets the format that the first one built, and must give the same text.
        QCOMPARE(format.fullDate(moment), full);
    }

    // Most locales write their abbreviated date and short time from the build's table, without ICU:
    // every text must be the one ICU's own formats write, in every zone, also on the hours a zone's
    // clock moves.
    void theTableWritesWhatICUWrites_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("UTC") << QByteArray("UTC");
        QTest::newRow("Berlin") << QByteArray("Europe/Berlin");
        QTest::newRow("New York") << QByteArray("America/New_York");
        QTest::newRow("Kolkata, half an hour off") << QByteArray("Asia/Kolkata");
        QTest::newRow("Auckland, across the date line") << QByteArray("Pacific/Auckland");
    }
    void theTableWritesWhatICUWrites()
    {
        QFETCH(QByteArray, zone);
        const QTimeZone timeZone(zone);
        // A zone id the system does not know gives an invalid QTimeZone, and the row stops here
        // before it compares texts in it.
        QVERIFY(timeZone.isValid());
        // Takes UTC fields, so that a pair of moments one minute apart can straddle a clock
        // change: on 8 March 2026, 06:59 and 07:00 UTC are 01:59 and 03:00 in New York.
        const auto at = [](int year, int month, int day, int hour, int minute) {
            return Timestamp::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc()));
        };
        // Midnight and noon, one- and two-digit days and hours, both clock changes of the northern
        // and the southern zones, a year before 2000 and a day before 1970.
        const QList<Timestamp> moments { at(2026, 12, 10, 8, 5), at(2026, 1, 1, 0, 0), at(2026, 6, 9, 12, 0),
            at(2026, 3, 8, 6, 59), at(2026, 3, 8, 7, 0), at(2026, 3, 29, 0, 59), at(2026, 3, 29, 1, 0),
            at(2026, 10, 25, 0, 59), at(2026, 10, 25, 1, 0), at(2026, 4, 4, 13, 59), at(2026, 4, 4, 14, 0),
            at(2026, 9, 26, 13, 59), at(2026, 9, 26, 14, 0), at(1999, 11, 30, 23, 30), at(1969, 12, 31, 23, 59) };
        QList<QLocale> locales
            = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        // Added by hand so that the C locale is certain to be among those compared.
        locales.append(QLocale::c());
        int fromTable = 0;
        for (const QLocale &locale : std::as_const(locales)) {
            const LocaleDateFormat table(locale, timeZone);
            // The same locale and zone with ICU forced as the source, which makes this the
            // reference for the texts below.
            const LocaleDateFormat icu(locale, timeZone, LocaleDateFormat::Source::icu);
            // Only agreement is asked for here: a locale that is invalid both ways passes this
            // line.
            QCOMPARE(table.isValid(), icu.isValid());
            // Counts the locales the table has an entry for, by their BCP 47 tag. A locale without
            // one is still compared, so the comparisons alone would not show that the table had
            // become nearly empty.
            fromTable += localeDateTableEntry(locale.bcp47Name().toStdString()).has_value() ? 1 : 0;
            for (const Timestamp moment : moments) {
                // Names the locale and the local time for the failure message. The division to
                // milliseconds loses nothing, since the moments are whole minutes, also the one
                // before 1970.
                const QString where = locale.name() + u' ' + locale.bcp47Name() + u' '
                    + QDateTime::fromMSecsSinceEpoch(moment.microsecondsSinceEpoch() / 1000, timeZone)
                          .toString(Qt::ISODate);
                QVERIFY2(table.abbreviatedDate(moment) == icu.abbreviatedDate(moment), qPrintable(where));
                QVERIFY2(table.shortTime(moment) == icu.shortTime(moment), qPrintable(where));
                QVERIFY2(table.abbreviatedDateAndShortTime(moment) == icu.abbreviatedDateAndShortTime(moment),
                    qPrintable(where));
            }
        }
        // The table holds most of the locales Qt knows, else the program builds ICU's formats again.
        QVERIFY2(fromTable > locales.size() / 2, qPrintable(QString::number(fromTable)));
    }

    void theTableHoldsTheLocalesPatterns_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        // The table holds patterns, not finished texts. The letter h counts to twelve and goes
        // with the day period a, H counts the hours from 0 to 23, and a doubled letter pads: 08:05
        // is "8:05" under H:mm and "08:05" under HH:mm.
        QTest::newRow("English") << u"en"_qs << u"MMM d, y"_qs << u"h:mm\u202Fa"_qs;
        QTest::newRow("the POSIX locale, Qt's C") << u"en-US-u-va-posix"_qs << u"MMM d, y"_qs << u"h:mm\u202Fa"_qs;
        QTest::newRow("German") << u"de"_qs << u"d. MMM y"_qs << u"HH:mm"_qs;
        QTest::newRow("Japanese") << u"ja"_qs << u"y年M月d日"_qs << u"H:mm"_qs;
        QTest::newRow("British English") << u"en-GB"_qs << u"d MMM y"_qs << u"HH:mm"_qs;
    }
    void theTableHoldsTheLocalesPatterns()
    {
        QFETCH(QString, tag);
        QFETCH(QString, date);
        QFETCH(QString, time);
        const std::optional<LocaleDateTableEntry> entry = localeDateTableEntry(tag.toStdString());
        // Leaves the test if there is no entry, so the dereferences below always have one.
        QVERIFY(entry);
        // A view carries its length and need not end in a zero, so the size is passed along.
        const auto text
            = [](std::u16string_view view) { return QString::fromUtf16(view.data(), qsizetype(view.size())); };
        QCOMPARE(text(entry->datePattern), date);
        QCOMPARE(text(entry->timePattern), time);
        // An unknown or empty tag gives no entry, not some default one; the count of table locales
        // above relies on that.
        QVERIFY(!localeDateTableEntry("no-such-tag"));
        QVERIFY(!localeDateTableEntry(""));
    }

    // Fields as ICU reads a pattern: runs of letters, quoted text and '' as one quote.
    void writesPatternFields_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("hour");
        // An empty text marks a pattern that must be refused.
        QTest::addColumn<QString>("text");
        QTest::newRow("German date") << u"d. MMM y"_qs << 9 << u"5. Feb. 2007"_qs;
        QTest::newRow("padded numbers, two-digit year") << u"dd.MM.yy"_qs << 9 << u"05.02.07"_qs;
        // Inside a quoted run, '' is one apostrophe and the run goes on, which gives o'clock.
        // Outside quotes, '' is an apostrophe too, so ''y'' puts the year between two of them.
        QTest::newRow("quoted words and a quote")
            << u"d 'de' MMM 'o''clock' ''y''"_qs << 9 << u"5 de Feb. o'clock '2007'"_qs;
        // On a twelve-hour clock noon stays 12 and takes the afternoon word, while midnight, hour
        // 0, is also written 12 but takes the morning word.
        QTest::newRow("noon, twelve-hour") << u"h:mm a"_qs << 12 << u"12:04 nm."_qs;
        QTest::newRow("midnight, twelve-hour") << u"hh:mm a"_qs << 0 << u"12:04 vm."_qs;
        QTest::newRow("midnight, zero-based") << u"K:mm"_qs << 0 << u"0:04"_qs;
        // The letter k counts from 1 to 24, so hour 0 is written as 24.
        QTest::newRow("midnight, one-based day") << u"kk:mm"_qs << 0 << u"24:04"_qs;
        QTest::newRow("evening, 24 hours") << u"HH:mm"_qs << 21 << u"21:04"_qs;
        // One unsupported field refuses the whole pattern, even though d and MMM are supported.
        QTest::newRow("a field it does not write") << u"EEE d MMM"_qs << 9 << QString();
        // The words given to the writer hold abbreviated month names only, so MMMM has nothing to
        // draw on.
        QTest::newRow("the full month name") << u"d MMMM y"_qs << 9 << QString();
    }
    void writesPatternFields()
    {
        QFETCH(QString, pattern);
        QFETCH(int, hour);
        QFETCH(QString, text);
        // The words are set by hand, so the result depends on the pattern alone and not on the
        // table or a locale.
        const std::u16string months[] = { u"Jan.", u"Feb.", u"Mrt.", u"Apr.", u"Mei", u"Jun.", u"Jul.", u"Aug.",
            u"Sep.", u"Okt.", u"Nov.", u"Des." };
        localedate::Words words;
        for (std::size_t i = 0; i < 12; ++i)
            words.abbreviatedMonths[i] = months[i];
        words.am = u"vm.";
        words.pm = u"nm.";
        // QString hands out its UTF-16 units under another type of the same size, hence the cast.
        // The view owns nothing and is valid while pattern stays unchanged.
        const std::u16string_view view(
            reinterpret_cast<const char16_t *>(pattern.utf16()), std::size_t(pattern.size()));
        QCOMPARE(localedate::isWritable(view), !text.isEmpty());
        // The fields are year, month, day, hour on the 24-hour clock, and minute. Months count
        // from 1, so 2 picks months[1], "Feb.". A refused pattern is passed in as well and must
        // give an empty text.
        const std::u16string written = localedate::write(view, { 2007, 2, 5, hour, 4 }, words);
        QCOMPARE(QString::fromUtf16(written.data(), qsizetype(written.size())), text);
    }

    void theThreadKeepsOneFormatPerLocaleAndZone()
    {
        const QLocale english(u"en_US"_qs);
        const LocaleDateFormat &utc = LocaleDateFormat::forThread(english, QTimeZone::utc());
        // Compares addresses, not contents: asking again with an equal locale and zone must give
        // the very same object.
        QCOMPARE(&LocaleDateFormat::forThread(english, QTimeZone::utc()), &utc);
        const Timestamp moment
            = Timestamp::fromDateTime(QDateTime(QDate(2026, 12, 10), QTime(23, 30), QTimeZone::utc()));
        const LocaleDateFormat &tokyo = LocaleDateFormat::forThread(english, QTimeZone("Asia/Tokyo"));
        QVERIFY(&tokyo != &utc);
        // 23:30 UTC is 08:30 the next day in Tokyo, so a format shared between the zones would
        // show the 10th here.
        QCOMPARE(tokyo.abbreviatedDate(moment), u"Dec 11, 2026"_qs);
        const LocaleDateFormat &german = LocaleDateFormat::forThread(QLocale(u"de_DE"_qs), QTimeZone::utc());
        QCOMPARE(german.abbreviatedDate(moment), u"10. Dez. 2026"_qs);
        // The first reference is used again after two more formats were made. It must still refer
        // to a living object with its own locale and zone, so adding a format may not move or drop
        // earlier ones.
        QCOMPARE(utc.abbreviatedDate(moment), u"Dec 10, 2026"_qs);
    }
};

KAVLO_TEST(LocaleDateFormatTest)

} // namespace LocaleDateFormatSuite
#include "LocaleDateFormatTest.moc"
