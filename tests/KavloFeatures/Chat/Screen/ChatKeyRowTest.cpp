// Where the keys land in a list of messages, and where the arrows take them: newest first, a
// thread's root above its oldest reply.

#include "KavloFeatures/Chat/Screen/ChatKeyRow.h"

#include "tests/support/KavloTest.h"

#include <QTest>

namespace ChatKeyRowSuite {

using namespace kavlo;

// Both tests are table driven: each _data slot fills rows that Qt Test feeds one at a time to the
// slot of the same name. A place is an index with 0 as the newest; with hasRoot the root takes
// index `rows`, one past the oldest reply, so 4 replies and a root occupy places 0 to 4.
class ChatKeyRowTest : public QObject {
    Q_OBJECT

private slots:
    void entry_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("hasRoot");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("visible");
        QTest::addColumn<int>("expected");

        // -1 stands for no place, both as the current key row going in and as the answer coming
        // out.
        QTest::newRow("empty list") << 0 << false << -1 << QList<int> {} << -1;
        // The visible places come unsorted on purpose: the answer is the smallest index, 5, not
        // the first one listed, 7.
        QTest::newRow("no key row yet: the newest in view") << 40 << false << -1 << QList<int> { 7, 5, 6 } << 5;
        QTest::newRow("the key row in view stays") << 40 << false << 6 << QList<int> { 5, 6, 7 } << 6;
        // The reader scrolled away from the key row: the keys land where they are reading.
        QTest::newRow("the key row scrolled away") << 40 << false << 30 << QList<int> { 5, 6, 7 } << 5;
        // Place 12 is still within the 40 rows, so it is kept even though no visible places were
        // given.
        QTest::newRow("nothing in view: the key row") << 40 << false << 12 << QList<int> {} << 12;
        QTest::newRow("nothing in view, no key row: the newest") << 40 << false << -1 << QList<int> {} << 0;
        // With 3 rows and no root the valid places are 0 to 2, so 9 counts as no key row at all
        // and the newest is used.
        QTest::newRow("a key row that left the list") << 3 << false << 9 << QList<int> {} << 0;
        // Place 4 is dropped before the smallest is taken, which leaves 2.
        QTest::newRow("places past the list are not in view") << 3 << false << -1 << QList<int> { 4, 2 } << 2;
        QTest::newRow("a thread's root in view alone") << 0 << true << -1 << QList<int> { 0 } << 0;
        // Index 4 equals `rows` and is valid only because hasRoot is true.
        QTest::newRow("the root as key row, in view") << 4 << true << 4 << QList<int> { 4, 3 } << 4;
        QTest::newRow("the root in view with a newer reply") << 4 << true << -1 << QList<int> { 4, 3 } << 3;
    }
    void entry()
    {
        QFETCH(int, rows);
        QFETCH(bool, hasRoot);
        QFETCH(int, current);
        QFETCH(QList<int>, visible);
        QFETCH(int, expected);
        QCOMPARE(ChatKeyRow::entry({ rows, hasRoot }, current, visible), expected);
    }

    void moved_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("hasRoot");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("move");
        QTest::addColumn<int>("expected");

        // The moves travel through the table as plain ints, matching the int column; moved() casts
        // them back to ChatKeyRowMove.
        const int older = int(ChatKeyRowMove::older);
        const int newer = int(ChatKeyRowMove::newer);
        const int oldest = int(ChatKeyRowMove::oldest);
        const int newest = int(ChatKeyRowMove::newest);
        QTest::newRow("empty list") << 0 << false << -1 << older << -1;
        QTest::newRow("older") << 10 << false << 3 << older << 4;
        QTest::newRow("newer") << 10 << false << 3 << newer << 2;
        QTest::newRow("older stops at the oldest") << 10 << false << 9 << older << 9;
        QTest::newRow("newer stops at the newest") << 10 << false << 0 << newer << 0;
        QTest::newRow("to the oldest") << 10 << false << 3 << oldest << 9;
        QTest::newRow("to the newest") << 10 << false << 3 << newest << 0;
        // Without a key row the direction does not matter: the first press lands on 0 instead of
        // stepping from -1.
        QTest::newRow("no key row: the newest") << 10 << false << -1 << older << 0;
        QTest::newRow("a key row that left the list: the newest") << 2 << false << 5 << newer << 0;
        // The root's index is 3, so 2 + 1 reaches it; without a root, place 2 would already be the
        // end.
        QTest::newRow("a thread: older from the oldest reply is the root") << 3 << true << 2 << older << 3;
        QTest::newRow("a thread: older stops at the root") << 3 << true << 3 << older << 3;
        QTest::newRow("a thread: newer from the root is the oldest reply") << 3 << true << 3 << newer << 2;
        QTest::newRow("a thread: the oldest is the root") << 3 << true << 0 << oldest << 3;
        // With no replies the root sits at index 0 and is newest and oldest at once.
        QTest::newRow("a thread without replies: the root") << 0 << true << -1 << newest << 0;
    }
    void moved()
    {
        QFETCH(int, rows);
        QFETCH(bool, hasRoot);
        QFETCH(int, current);
        QFETCH(int, move);
        QFETCH(int, expected);
        QCOMPARE(ChatKeyRow::moved({ rows, hasRoot }, current, ChatKeyRowMove(move)), expected);
    }
};

KAVLO_TEST(ChatKeyRowTest)

} // namespace ChatKeyRowSuite
#include "ChatKeyRowTest.moc"
