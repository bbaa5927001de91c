/*
 * Parts of a message are joined here by spokenSentences into one string that reads as separate
 * sentences, and the result is compared with the expected text. The _data function fills a table,
 * and Qt Test calls the function of the same base name once per row. Parts are trimmed, blank ones
 * vanish, and a full stop is added between two parts only where the first lacks an end mark.
 */
#include "KavloCore/Foundation/SpokenText.h"

#include "tests/support/KavloTest.h"

#include <QTest>

namespace SpokenTextSuite {

using namespace kavlo;

class SpokenTextTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void partsAreReadAsSentencesWithOneStopBetween_data()
    {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("nothing") << QStringList {} << QString();
        QTest::newRow("blank parts only") << QStringList { QString(), QStringLiteral(" \n") } << QString();
        QTest::newRow("one part, as it is") << QStringList { QStringLiteral("Ready") } << QStringLiteral("Ready");
        QTest::newRow("parts without stops")
            << QStringList { QStringLiteral("Hello"), QStringLiteral("3 thread replies") }
            << QStringLiteral("Hello. 3 thread replies");
        QTest::newRow("a part ending with a stop") << QStringList { QStringLiteral("Ship it."),
            QStringLiteral("Linked task: Beta") } << QStringLiteral("Ship it. Linked task: Beta");
        // The question mark, exclamation mark and ellipsis each end a sentence, so only a space
        // follows them. The last part, "done", gets no stop because nothing comes after it.
        QTest::newRow("question, exclamation and ellipsis") << QStringList { QStringLiteral("Ready?"),
            QStringLiteral("Go!"), QStringLiteral("Wait\u2026"), QStringLiteral("done") }
                                                            << QStringLiteral("Ready? Go! Wait\u2026 done");
        QTest::newRow("a full stop of another script") << QStringList { QStringLiteral("\u597D\u3002"),
            QStringLiteral("2 replies") } << QStringLiteral("\u597D\u3002 2 replies");
        // Trimming comes before joining: " Hi " becomes "Hi" and then "Hi. ", and the empty part
        // between adds no second stop.
        QTest::newRow("blank parts between and space around") << QStringList { QStringLiteral(" Hi "), QString(),
            QStringLiteral("\tFailed to send\n") } << QStringLiteral("Hi. Failed to send");
        // A stop inside a part ends no sentence.
        QTest::newRow("a stop inside a part") << QStringList { QStringLiteral("Notes for v1.2"),
            QStringLiteral("draft") } << QStringLiteral("Notes for v1.2. draft");
    }

    void partsAreReadAsSentencesWithOneStopBetween()
    {
        QFETCH(QStringList, parts);
        QFETCH(QString, spoken);
        QCOMPARE(spokenSentences(parts), spoken);
    }
};

KAVLO_TEST(SpokenTextTest)

} // namespace SpokenTextSuite
#include "SpokenTextTest.moc"
