#include "tests/support/TestShards.h"

#include "tests/support/KavloTest.h"

#include <QTest>

#include <algorithm>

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
        QTest::newRow("one shard") << 1;
        QTest::newRow("two shards") << 2;
        QTest::newRow("three shards") << 3;
        QTest::newRow("more shards than tests") << 7;
    }
    void shardsRunEachTestOnce()
    {
        QFETCH(int, count);
        QList<QByteArray> run;
        for (int index = 0; index < count; ++index) {
            const auto shard
                = shardOf(Walk::staticMetaObject, QByteArray::number(index) + '/' + QByteArray::number(count));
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
