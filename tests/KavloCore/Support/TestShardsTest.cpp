#include "tests/support/TestShards.h"

#include "tests/support/KavloTest.h"

#include <QTemporaryFile>
#include <QTest>

#include <algorithm>

Q_DECLARE_METATYPE(kavlo::test::ShardCosts)
Q_DECLARE_METATYPE(std::optional<kavlo::test::ShardCosts>)

namespace TestShardsSuite {

using namespace kavlo::test;

namespace {

// A class shaped as a long window test is: fixtures and a base's own test function, data-driven
// functions, public and protected slots and a slot with parameters that Qt Test never runs.
class Base : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { }
    void fromTheBase() { }
};

class Walk final : public Base {
    Q_OBJECT
public slots:
    void notATest() { }
protected slots:
    void alsoNotATest() { }
private slots:
    void init() { }
    void cleanup() { }
    void first_data() { }
    void first() { }
    void second() { }
    void third_data() { }
    void third() { }
    void takesAnArgument(int) { }
    void fourth() { }
    void cleanupTestCase() { }
};

const QList<QByteArray> everyTest { "fromTheBase", "first", "second", "third", "fourth" };

} // namespace

// The shards of a class run every one of its test functions once between them, in Qt Test's order,
// and none of what Qt Test does not run as a test.
class TestShardsTest final : public QObject {
    Q_OBJECT

private slots:
    void shardsRunEachTestOnce_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<ShardCosts>("costs");
        const ShardCosts measured { { "fromTheBase", 1 }, { "first", 10 }, { "third", 10 }, { "fourth", 2 } };
        QTest::newRow("one shard") << 1 << ShardCosts {};
        QTest::newRow("two shards") << 2 << ShardCosts {};
        QTest::newRow("three shards") << 3 << ShardCosts {};
        QTest::newRow("more shards than tests") << 7 << ShardCosts {};
        QTest::newRow("two shards by cost") << 2 << measured;
        QTest::newRow("three shards by cost") << 3 << measured;
        QTest::newRow("more shards than tests by cost") << 7 << measured;
    }
    void shardsRunEachTestOnce()
    {
        QFETCH(int, count);
        QFETCH(ShardCosts, costs);
        QList<QByteArray> run;
        for (int index = 0; index < count; ++index) {
            const auto shard
                = shardOf(Walk::staticMetaObject, QByteArray::number(index) + '/' + QByteArray::number(count), costs);
            QVERIFY(shard);
            QVERIFY(std::is_sorted(shard->begin(), shard->end(),
                [](const QByteArray &a, const QByteArray &b) { return everyTest.indexOf(a) < everyTest.indexOf(b); }));
            run.append(QList<QByteArray>(shard->begin(), shard->end()));
        }
        std::sort(run.begin(), run.end());
        QList<QByteArray> expected = everyTest;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(run, expected);
    }

    // Dealt by count, the two costly functions (every other one in Qt Test's order) fall into one
    // shard, which then takes 20 of the 28.75 seconds; dealt by cost, neither takes more than 15.75.
    // "second" is not in the table and counts as the mean of those listed (5.75).
    void shardsByCostTakeAboutTheSameTime()
    {
        const ShardCosts costs { { "fromTheBase", 1 }, { "first", 10 }, { "third", 10 }, { "fourth", 2 } };
        const auto byCount = shardOf(Walk::staticMetaObject, "1/2");
        QVERIFY(byCount);
        QCOMPARE(*byCount, (std::vector<QByteArray> { "first", "third" }));
        const auto first = shardOf(Walk::staticMetaObject, "0/2", costs);
        const auto second = shardOf(Walk::staticMetaObject, "1/2", costs);
        QVERIFY(first && second);
        QCOMPARE(*first, (std::vector<QByteArray> { "first", "second" }));
        QCOMPARE(*second, (std::vector<QByteArray> { "fromTheBase", "third", "fourth" }));
    }

    void aTableOfCostsIsRead_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<std::optional<ShardCosts>>("costs");
        QTest::newRow("lines, comments and blank lines")
            << QByteArray("# measured\nfirst 12.5\n\n  third   3\n")
            << std::optional<ShardCosts>(ShardCosts { { "first", 12.5 }, { "third", 3 } });
        QTest::newRow("a line without its seconds") << QByteArray("first\n") << std::optional<ShardCosts>();
        QTest::newRow("seconds that are no number") << QByteArray("first many\n") << std::optional<ShardCosts>();
        QTest::newRow("negative seconds") << QByteArray("first -1\n") << std::optional<ShardCosts>();
    }
    void aTableOfCostsIsRead()
    {
        QFETCH(QByteArray, table);
        QFETCH(std::optional<ShardCosts>, costs);
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(table);
        file.close();
        QCOMPARE(readShardCosts(file.fileName()), costs);
    }

    void shardsThatDoNotReadAreRefused_data()
    {
        QTest::addColumn<QByteArray>("spec");
        QTest::newRow("no count") << QByteArray("1");
        QTest::newRow("index past the count") << QByteArray("2/2");
        QTest::newRow("negative index") << QByteArray("-1/2");
        QTest::newRow("no shards") << QByteArray("0/0");
        QTest::newRow("words") << QByteArray("first/second");
        QTest::newRow("three parts") << QByteArray("0/2/4");
    }
    void shardsThatDoNotReadAreRefused()
    {
        QFETCH(QByteArray, spec);
        QVERIFY(!shardOf(Walk::staticMetaObject, spec));
    }
};

KAVLO_TEST(TestShardsTest)

} // namespace TestShardsSuite
#include "TestShardsTest.moc"
