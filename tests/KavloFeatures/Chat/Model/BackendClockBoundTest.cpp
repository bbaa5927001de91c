#include "KavloFeatures/Chat/Model/BackendClockBound.h"

#include "tests/support/KavloTest.h"

#include <QTest>

namespace BackendClockBoundSuite {

using namespace kavlo;
using namespace std::chrono_literals;

namespace {

const Timestamp origin = Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);

Clock::SteadyTime steadyAt(double seconds)
{
    return Clock::SteadyTime(
        std::chrono::duration_cast<Clock::SteadyTime::duration>(std::chrono::microseconds(qint64(seconds * 1e6))));
}

Timestamp backendAt(double seconds)
{
    return origin + std::chrono::microseconds(qint64(seconds * 1e6));
}

} // namespace

// The backend's clock runs `origin` ahead of the steady clock unless a row says otherwise. Each time
// given is written "time@seen" (seconds on the backend's and the steady clock); a write's answer
// "answer time@seen^wentOut". The bound is read at steady time 100 s.
class BackendClockBoundTest final : public QObject {
    Q_OBJECT

private slots:
    void theBoundIsLearnedFromTheTimesGiven_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QString>("bound"); // seconds on the backend's clock at steady 100 s, or "none"
        QTest::newRow("nothing given") << QStringList {} << QStringLiteral("none");
        QTest::newRow("one time") << QStringList { QStringLiteral("40@50") } << QStringLiteral("90");
        QTest::newRow("the highest lead, not the latest time seen") << QStringList { QStringLiteral("50@50"),
            QStringLiteral("30@60"), QStringLiteral("55@70") } << QStringLiteral("100");
        QTest::newRow("older times are no news")
            << QStringList { QStringLiteral("50@50"), QStringLiteral("-3000@60") } << QStringLiteral("100");
        // Nothing tells a newest time far ahead of every other from a clock running ahead: it waits
        // for another.
        QTest::newRow("a newest time more than an hour ahead of every other")
            << QStringList { QStringLiteral("50@50"), QStringLiteral("-7200@60") } << QStringLiteral("-7160");
        QTest::newRow("... until another within the hour confirms it") << QStringList { QStringLiteral("50@50"),
            QStringLiteral("-7200@60"), QStringLiteral("40@70") } << QStringLiteral("100");
        QTest::newRow("a time two hours ahead of the rest, held aside") << QStringList { QStringLiteral("50@50"),
            QStringLiteral("7250@60"), QStringLiteral("55@70") } << QStringLiteral("100");
        QTest::newRow("the same far time seen again confirms nothing") << QStringList { QStringLiteral("50@50"),
            QStringLiteral("7250@60"), QStringLiteral("7250@70") } << QStringLiteral("100");
        QTest::newRow("a far time confirmed by another within the hour") << QStringList { QStringLiteral("50@50"),
            QStringLiteral("7250@60"), QStringLiteral("7251@70") } << QStringLiteral("7290");
        QTest::newRow("a time less than an hour ahead is trusted")
            << QStringList { QStringLiteral("50@50"), QStringLiteral("3500@60") } << QStringLiteral("3540");
        QTest::newRow("two far times apart, each alone")
            << QStringList { QStringLiteral("50@50"), QStringLiteral("7250@60"), QStringLiteral("14450@65") }
            << QStringLiteral("100");
        // A write's answer: stamped after its write went out.
        QTest::newRow("a write's answer after a set-back of 5 min brings the bound down")
            << QStringList { QStringLiteral("50@50"), QStringLiteral("answer -240@61^60") } << QStringLiteral("-201");
        QTest::newRow("a set-back within the margin is kept")
            << QStringList { QStringLiteral("50@50"), QStringLiteral("answer 52@61^60") } << QStringLiteral("100");
        QTest::newRow("an answer that came slowly says its clock read no more than its time when the write went out")
            << QStringList { QStringLiteral("50@50"), QStringLiteral("answer 58@80^60") } << QStringLiteral("100");
        QTest::newRow("a write's answer drops a time two hours ahead, trusted or not")
            << QStringList { QStringLiteral("50@50"), QStringLiteral("7250@60"), QStringLiteral("7251@61"),
                   QStringLiteral("answer 70@71^70") }
            << QStringLiteral("100");
    }
    void theBoundIsLearnedFromTheTimesGiven()
    {
        QFETCH(QStringList, given);
        QFETCH(QString, bound);
        BackendClockBound learned;
        for (const QString &entry : std::as_const(given)) {
            const bool answer = entry.startsWith(u"answer ");
            const QString reading = answer ? entry.mid(7) : entry;
            const double time = reading.section(u'@', 0, 0).toDouble();
            const QString rest = reading.section(u'@', 1);
            const double seen = rest.section(u'^', 0, 0).toDouble();
            if (answer)
                learned.noteWriteAnswer(backendAt(time), steadyAt(rest.section(u'^', 1).toDouble()), steadyAt(seen));
            else
                learned.noteTime(backendAt(time), steadyAt(seen));
        }
        const std::optional<Timestamp> atLeast = learned.atLeast(steadyAt(100));
        const std::optional<Timestamp> storedAfter = learned.storedAfter(steadyAt(100));
        if (bound == u"none") {
            QVERIFY(!atLeast && !storedAfter);
            return;
        }
        QCOMPARE(atLeast, std::optional(backendAt(bound.toDouble())));
        QCOMPARE(storedAfter, std::optional(backendAt(bound.toDouble()) - BackendClockBound::margin));
    }

    void anotherWorkspaceStartsOver()
    {
        BackendClockBound learned;
        learned.noteTime(backendAt(50), steadyAt(50));
        learned.reset();
        QVERIFY(!learned.atLeast(steadyAt(100)));
        learned.noteTime(backendAt(-50), steadyAt(50));
        QCOMPARE(learned.atLeast(steadyAt(100)), std::optional(backendAt(0)));
    }
};

KAVLO_TEST(BackendClockBoundTest)

} // namespace BackendClockBoundSuite
#include "BackendClockBoundTest.moc"
