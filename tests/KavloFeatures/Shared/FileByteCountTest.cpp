// The size shown under a staged, a message's and a task's file: one rule, written as a file browser
// writes it.

#include "KavloFeatures/Shared/FileByteCount.h"

#include "tests/support/KavloTest.h"

#include <QTest>

namespace FileByteCountSuite {

using namespace kavlo;

// Units step by 1000, and the decimals allowed grow with the unit: none for KB, one for MB, two
// for GB.
class FileByteCountTest final : public QObject {
    Q_OBJECT

private slots:
    void byteCounts_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative counts as zero") << qint64(-5) << "Zero KB";
        QTest::newRow("zero") << qint64(0) << "Zero KB";
        QTest::newRow("one byte") << qint64(1) << "1 byte";
        QTest::newRow("bytes") << qint64(999) << "999 bytes";
        QTest::newRow("kilobyte") << qint64(1000) << "1 KB";
        QTest::newRow("kilobytes rounded") << qint64(1500) << "2 KB";
        // Rounding comes before the final choice of unit: 999,999 bytes round to 1000 KB, which
        // must read "1 MB".
        QTest::newRow("rounds up into megabytes") << qint64(999'999) << "1 MB";
        QTest::newRow("megabytes with a decimal") << qint64(1'500'000) << "1.5 MB";
        // A trailing zero is dropped, so this is not "2.0 MB".
        QTest::newRow("whole megabytes") << qint64(2'000'000) << "2 MB";
        QTest::newRow("gigabytes") << qint64(1'234'567'890) << "1.23 GB";
    }

    void byteCounts()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        // The C locale is passed explicitly so that the expected decimal point does not depend on
        // the machine's settings.
        QCOMPARE(formattedFileByteCount(bytes, QLocale::c()), text);
    }

    // German writes a decimal comma, while the unit stays the same.
    void numbersAreWrittenInTheLocale()
    {
        QCOMPARE(formattedFileByteCount(1'500'000, QLocale(QLocale::German, QLocale::Germany)), u"1,5 MB"_qs);
    }
};

KAVLO_TEST(FileByteCountTest)

} // namespace FileByteCountSuite
#include "FileByteCountTest.moc"
