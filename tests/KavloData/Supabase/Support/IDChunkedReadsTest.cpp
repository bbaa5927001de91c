/*
 * Exercises readInIDChunks, which reduces a list of ids to its distinct ones, asks for them in
 * pieces of at most maximumIDsPerFilter and joins the answers. Each test passes in a reader that
 * answers through the coroutines reversed or refused, and some readers also record what they were
 * asked. Because a piece comes back reversed, the result shows whether the rows were left alone or
 * merged. The expected sizes are computed from maximumIDsPerFilter, so the tests follow a change
 * of that limit.
 */
#include "KavloData/Supabase/Support/IDChunkedReads.h"

#include "tests/support/CoroutineRun.h"
#include "tests/support/KavloTest.h"

#include <QTest>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace IDChunkedReadsSuite {

using namespace kavlo;
using kavlo::test::run;

namespace {

// The value goes into data1, the field that the ascending comparison in the merge test reads.
QUuid id(unsigned value)
{
    return QUuid(value, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// `count` distinct ids, each listed `copies` times over (all of them once, then again).
QList<QUuid> ids(int count, int copies = 1)
{
    QList<QUuid> list;
    for (int copy = 0; copy < copies; ++copy) {
        // Numbers start at 1, so none of the ids is the null QUuid. With count 2 and copies 2 the
        // list is 1, 2, 1, 2: repeats are not adjacent, so dropping only neighbouring duplicates
        // would not be enough.
        for (int index = 0; index < count; ++index)
            list.append(id(unsigned(index + 1)));
    }
    return list;
}

// Each piece answers its ids in reverse, as a backend with its own order would.
QCoro::Task<QList<QUuid>> reversed(QList<QUuid> chunk)
{
    // The chunk is taken by value, so the coroutine works on its own copy and not on the reader's
    // reference.
    std::reverse(chunk.begin(), chunk.end());
    co_return chunk;
}

// A type of its own lets the failure test tell this error from any other runtime_error.
struct Refused final : std::runtime_error {
    Refused()
        : std::runtime_error("refused")
    {
    }
};

QCoro::Task<QList<QUuid>> refused()
{
    // The unreachable co_return below is what makes this function a coroutine. The exception is
    // therefore carried by the returned task and does not escape from the call itself.
    throw Refused();
    co_return {};
}

} // namespace

class IDChunkedReadsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheDistinctIdsInPiecesOfTheFilterSize_data()
    {
        QTest::addColumn<int>("distinct");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QList<int>>("pieceSizes");
        QTest::newRow("none") << 0 << 1 << QList<int> {};
        QTest::newRow("one") << 1 << 1 << QList<int> { 1 };
        QTest::newRow("a full filter") << int(maximumIDsPerFilter) << 1 << QList<int> { int(maximumIDsPerFilter) };
        QTest::newRow("a full filter, each id twice")
            << int(maximumIDsPerFilter) << 2 << QList<int> { int(maximumIDsPerFilter) };
        QTest::newRow("one past a full filter")
            << int(maximumIDsPerFilter) + 1 << 1 << QList<int> { int(maximumIDsPerFilter), 1 };
        // If the limit were 100, this would be 250 ids listed three times, read as 100, 100 and
        // 50. An odd limit works too, as both halves round down: 5 gives 12 ids, read as 5, 5 and
        // 2.
        QTest::newRow("two and a half filters")
            << int(maximumIDsPerFilter) * 5 / 2 << 3
            << QList<int> { int(maximumIDsPerFilter), int(maximumIDsPerFilter), int(maximumIDsPerFilter) / 2 };
    }
    void readsTheDistinctIdsInPiecesOfTheFilterSize()
    {
        QFETCH(int, distinct);
        QFETCH(int, copies);
        QFETCH(QList<int>, pieceSizes);

        // Shared ownership lets any copy of the reader append to the same record, which the test
        // inspects after the run.
        auto pieces = std::make_shared<QList<QList<QUuid>>>();
        const auto readChunk = [pieces](const QList<QUuid> &chunk) {
            pieces->append(chunk);
            return reversed(chunk);
        };
        const auto read = run(readInIDChunks<QUuid>(ids(distinct, copies), readChunk));
        QVERIFY(read->value);

        QList<int> sizes;
        QList<QUuid> asked;
        for (const QList<QUuid> &piece : std::as_const(*pieces)) {
            sizes.append(int(piece.size()));
            asked += piece;
        }
        // For no ids the expected list is empty, which means that no request may be made at all.
        QCOMPARE(sizes, pieceSizes);
        // Every distinct id once, in the order first listed.
        QCOMPARE(asked, ids(distinct));
        // Without a merge order the rows stay as each piece answered them, pieces in request order.
        QList<QUuid> expected;
        for (const QList<QUuid> &piece : std::as_const(*pieces))
            expected += QList<QUuid>(piece.crbegin(), piece.crend());
        QCOMPARE(*read->value, expected);
    }

    void mergesThePiecesOnlyWhenTheIdsTookSeveralRequests_data()
    {
        QTest::addColumn<int>("distinct");
        QTest::addColumn<bool>("merged");
        QTest::newRow("one request keeps the backend's order") << int(maximumIDsPerFilter) << false;
        QTest::newRow("two requests read as one answer") << int(maximumIDsPerFilter) + 1 << true;
    }
    void mergesThePiecesOnlyWhenTheIdsTookSeveralRequests()
    {
        QFETCH(int, distinct);
        QFETCH(bool, merged);

        const auto readChunk = [](const QList<QUuid> &chunk) { return reversed(chunk); };
        const auto ascending = [](const QUuid &a, const QUuid &b) { return a.data1 < b.data1; };
        const auto read = run(readInIDChunks<QUuid>(ids(distinct), readChunk, ascending));
        QVERIFY(read->value);

        // One request must come back reversed, as the comparison is not applied to it. With two,
        // the pieces n to 1 and n+1 must be merged into 1 to n+1.
        QList<QUuid> expected = ids(distinct);
        if (!merged)
            std::reverse(expected.begin(), expected.end());
        QCOMPARE(*read->value, expected);
    }

    void aFailedPieceFailsTheReadAndAsksNoFurther()
    {
        auto asked = std::make_shared<int>(0);
        // The second call fails. There are ids for three pieces, so a read that carried on would
        // bring the count to 3.
        const auto readChunk
            = [asked](const QList<QUuid> &chunk) { return ++*asked == 2 ? refused() : reversed(chunk); };
        const auto read = run(readInIDChunks<QUuid>(ids(int(maximumIDsPerFilter) * 3), readChunk));
        QVERIFY(read->threw<Refused>());
        QCOMPARE(*asked, 2);
    }
};

KAVLO_TEST(IDChunkedReadsTest)

} // namespace IDChunkedReadsSuite

#include "IDChunkedReadsTest.moc"
