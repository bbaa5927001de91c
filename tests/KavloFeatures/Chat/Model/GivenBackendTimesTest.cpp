#include "KavloFeatures/Chat/Model/GivenBackendTimes.h"

#include "tests/support/KavloTest.h"

#include <QTest>

namespace GivenBackendTimesSuite {

using namespace kavlo;

namespace {

Timestamp backendAt(int seconds)
{
    return Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'000'000) + std::chrono::seconds(seconds);
}

} // namespace

class GivenBackendTimesTest final : public QObject {
    Q_OBJECT

private slots:
    // The times given are known in the order they were first given, by a write that notes how many
    // there were as it went out; the same time given again is no later time. Forgetting the times at
    // or below a floor keeps the rest, and those given later; another workspace starts over, while
    // a count noted before stays below every time given after it.
    void theTimesGivenAreKnownByWhenTheyCame()
    {
        GivenBackendTimes given;
        given.note(backendAt(50));
        given.note(backendAt(55));
        const std::uint64_t firstWrite = given.count();
        given.note(backendAt(50));
        given.note(backendAt(58));
        const std::uint64_t secondWrite = given.count();
        QCOMPARE(secondWrite, firstWrite + 1);
        QVERIFY(given.wasGivenAmongFirst(backendAt(50), firstWrite));
        QVERIFY(given.wasGivenAmongFirst(backendAt(55), firstWrite));
        QVERIFY(!given.wasGivenAmongFirst(backendAt(58), firstWrite));
        QVERIFY(given.wasGivenAmongFirst(backendAt(58), secondWrite));
        QVERIFY(!given.wasGivenAmongFirst(backendAt(57), secondWrite));

        given.forgetAtOrBelow(backendAt(55));
        QCOMPARE(given.kept(), std::size_t(1));
        QVERIFY(!given.wasGivenAmongFirst(backendAt(55), secondWrite));
        QVERIFY(given.wasGivenAmongFirst(backendAt(58), secondWrite));
        given.note(backendAt(60));
        QVERIFY(!given.wasGivenAmongFirst(backendAt(60), secondWrite));
        QVERIFY(given.wasGivenAmongFirst(backendAt(60), given.count()));

        given.reset();
        QCOMPARE(given.kept(), std::size_t(0));
        QVERIFY(!given.wasGivenAmongFirst(backendAt(58), given.count()));
        given.note(backendAt(58));
        QVERIFY(!given.wasGivenAmongFirst(backendAt(58), secondWrite));
        QVERIFY(given.wasGivenAmongFirst(backendAt(58), given.count()));
    }

    // Forgetting is due once the times kept have doubled since it last ran (and are past a few
    // hundred), so that a long session keeps few and pays for them in constant time each.
    void forgettingComesDueAsTheTimesKeptDouble()
    {
        GivenBackendTimes given;
        given.note(backendAt(0));
        QVERIFY(given.isDueForForgetting());
        given.forgetAtOrBelow(backendAt(-1));
        for (int second = 1; second < 256; ++second)
            given.note(backendAt(second));
        QCOMPARE(given.kept(), std::size_t(256));
        QVERIFY(!given.isDueForForgetting());
        given.note(backendAt(256));
        QVERIFY(given.isDueForForgetting());
        given.forgetAtOrBelow(backendAt(200));
        QCOMPARE(given.kept(), std::size_t(56));
        QVERIFY(!given.isDueForForgetting());
        for (int second = 257; given.kept() <= 256; ++second) {
            QVERIFY(!given.isDueForForgetting());
            given.note(backendAt(second));
        }
        QVERIFY(given.isDueForForgetting());
    }
};

KAVLO_TEST(GivenBackendTimesTest)

} // namespace GivenBackendTimesSuite
#include "GivenBackendTimesTest.moc"
