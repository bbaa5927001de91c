/*
 * Checks the order, merging and counting rules of MessageTimeline against small hand-built message
 * sets. Messages are ordered by creation time and then by id, so the id comparison is pinned first
 * and the placement tests build on it. Later slots drive upsert, replace, mergePage and remove,
 * then read the result back as ids, counts or positions. Where a free function does the same job
 * on a plain list, its result is compared with the timeline's, so the two must change together.
 * Each slot builds its own timeline, and slots ending in _data feed rows to the slot of the same
 * name.
 */
#include "KavloFeatures/Chat/Model/MessageTimeline.h"

#include "KavloCore/Foundation/Uuid.h"
#include "KavloFeatures/Chat/Model/MessageOrder.h"
#include "tests/KavloFeatures/Chat/Model/ChatTestSupport.h"
#include "tests/support/KavloTest.h"

#include <QRandomGenerator>
#include <QTest>

namespace MessageTimelineSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;

namespace {

// The parse result is dereferenced unchecked, so the text must be a well-formed UUID; this is
// meant for literals in the tests.
QUuid uuid(const char *text)
{
    return *parseUUID(QString::fromLatin1(text));
}

// Reduces messages to their ids, so a comparison shows order and membership only. Tests that care
// about a body, time or count have to check that field separately.
QList<QUuid> ids(const QList<Message> &messages)
{
    QList<QUuid> out;
    for (const Message &m : messages)
        out.append(m.id());
    return out;
}

QList<QUuid> ids(const MessageTimeline &timeline)
{
    return ids(timeline.toList());
}

} // namespace

class MessageTimelineTest final : public QObject {
    Q_OBJECT

private slots:
    // The field comparison must agree with the text comparison it stands for, on every field
    // boundary: a wrong field order or a signed byte shows up here.
    void idOrderIsTheTextOrder_data()
    {
        // In every row a must come before b; the test relies on that and does not sort the pair
        // itself.
        QTest::addColumn<QUuid>("a");
        QTest::addColumn<QUuid>("b");
        QTest::newRow("digit before letter")
            << uuid("90000000-0000-0000-0000-000000000000") << uuid("A0000000-0000-0000-0000-000000000000");
        QTest::newRow("second group") << uuid("00000000-0001-0000-0000-000000000000")
                                      << uuid("00000000-FFFF-0000-0000-000000000000");
        // Read as signed bytes, 0x80 would be -128 and sort before 0x7F, the reverse of the text
        // order.
        QTest::newRow("high byte in the last group")
            << uuid("00000000-0000-0000-0000-00000000007F") << uuid("00000000-0000-0000-0000-000000000080");
        // The fourth group differs by one (0001 against 0002) while the fifth pulls the other way,
        // so comparing the last group first would fail here.
        QTest::newRow("fourth group beats the fifth")
            << uuid("00000000-0000-0000-0001-FFFFFFFFFFFF") << uuid("00000000-0000-0000-0002-000000000000");
        // The first groups, 0 and 1, must decide. An order that looks at the variant first, as
        // QUuid's own operator< does, would put b in front because of the C in a's fourth group.
        QTest::newRow("variant bits do not lead")
            << uuid("00000000-0000-0000-C000-000000000000") << uuid("00000001-0000-0000-0000-000000000000");
    }
    void idOrderIsTheTextOrder()
    {
        QFETCH(QUuid, a);
        QFETCH(QUuid, b);
        // Checks the row itself: if the texts were not in this order, the two checks below would
        // prove nothing about the field comparison.
        QVERIFY(uppercaseUUIDString(a) < uppercaseUUIDString(b));
        QVERIFY(messageIDPrecedes(a, b));
        // The reverse must be false as well, since std::sort needs a strict order and a comparison
        // that is true both ways breaks it.
        QVERIFY(!messageIDPrecedes(b, a));
    }

    void randomIdsSortLikeTheirTexts()
    {
        // The fixed seed keeps the list the same from run to run, so a failure can be repeated.
        QRandomGenerator random(17);
        QList<QUuid> list;
        for (int i = 0; i < 200; ++i) {
            // Fills every field with raw random bits instead of using createUuid, which fixes the
            // version and variant bits and would leave high bytes and odd variants less well
            // covered.
            list.append(QUuid(random.generate(), quint16(random.generate()), quint16(random.generate()),
                uchar(random.generate()), uchar(random.generate()), uchar(random.generate()), uchar(random.generate()),
                uchar(random.generate()), uchar(random.generate()), uchar(random.generate()),
                uchar(random.generate())));
        }
        // Copied before either sort, so both orders start from the same 200 ids and must agree at
        // every position.
        QList<QUuid> byFields = list;
        std::sort(byFields.begin(), byFields.end(), messageIDPrecedes);
        std::sort(list.begin(), list.end(),
            [](const QUuid &a, const QUuid &b) { return uppercaseUUIDString(a) < uppercaseUUIDString(b); });
        QCOMPARE(byFields, list);
    }

    void equalTimesOrderByIdWhateverTheArrival()
    {
        const QUuid cid = QUuid::createUuid();
        // Both messages have time 5, so only the id can decide. The ids are set by hand because
        // random ones would make the right order unpredictable.
        const Message low = message(cid, 5, std::nullopt, {}, uuid("10000000-0000-0000-0000-000000000000"));
        const Message high = message(cid, 5, std::nullopt, {}, uuid("F0000000-0000-0000-0000-000000000000"));
        const Message earlier = message(cid, 4);
        MessageTimeline a;
        a.upsert(high);
        a.upsert(low);
        a.upsert(earlier);
        MessageTimeline b;
        b.upsert(low);
        b.upsert(earlier);
        b.upsert(high);
        const QList<QUuid> expected { earlier.id(), low.id(), high.id() };
        QCOMPARE(ids(a), expected);
        QCOMPARE(ids(b), expected);
        // The list version must break the tie the same way: high has the same time as low but goes
        // after it, at the end.
        QCOMPARE(ids(upsertingMessageInSortedCollection(high, { earlier, low })), expected);
    }

    void upsertReplacesInPlaceOrMoves()
    {
        const QUuid cid = QUuid::createUuid();
        const Message first = message(cid, 1);
        Message second = message(cid, 2);
        const Message third = message(cid, 3);
        MessageTimeline timeline;
        // upsert returns true when the id is new to the timeline and false when it replaced a held
        // row, as the edit below expects.
        for (const Message &m : { first, second, third })
            QVERIFY(timeline.upsert(m));
        second.body = QStringLiteral("edited");
        QVERIFY(!timeline.upsert(second));
        QCOMPARE(timeline.at(1).body, QStringLiteral("edited"));

        // A local send time replaced by the backend's: the row moves to its own place.
        Message moved = second;
        // The time goes from 2 to 10, past third at 3, so the row has to leave index 1 and end up
        // last without leaving a copy behind.
        moved.createdAt = at(10);
        timeline.upsert(moved);
        QCOMPARE(ids(timeline), (QList<QUuid> { first.id(), third.id(), second.id() }));
        QCOMPARE(timeline.size(), 3);
        // The list passed in still holds second at its old time 2, so the function has to find the
        // old row by id and not by the new time.
        QCOMPARE(ids(upsertingMessageInSortedCollection(moved, { first, second, third })), ids(timeline));
    }

    void replaceDropsTheLocalRowAndKeepsOneCopy_data()
    {
        QTest::addColumn<bool>("echoFirst");
        QTest::newRow("echo before the answer") << true;
        QTest::newRow("no echo yet") << false;
    }
    void replaceDropsTheLocalRowAndKeepsOneCopy()
    {
        QFETCH(bool, echoFirst);
        const QUuid cid = QUuid::createUuid();
        const Message local = message(cid, 1);
        // Has its own id and a slightly later time than the local row, so nothing but the replace
        // call links the two.
        const Message stored = message(cid, 1.5);
        MessageTimeline timeline;
        timeline.upsert(message(cid, 0));
        timeline.upsert(local);
        if (echoFirst)
            timeline.upsert(stored);
        // With the echo the timeline holds three rows and replace only has to drop the local one;
        // without it there are two and the stored message takes the local one's place. Both cases
        // end with two.
        timeline.replace(local.id(), stored);
        QCOMPARE(timeline.size(), 2);
        QVERIFY(!timeline.contains(local.id()));
        QCOMPARE(timeline.last().id(), stored.id());
        // Runs on the list after the replacement, where the local id is already gone and the
        // stored message is present. Doing it again must change nothing.
        QCOMPARE(ids(replacingMessageInSortedCollection(local.id(), stored, timeline.toList())), ids(timeline));
    }

    void mergeWinnerDependsOnTheSide()
    {
        const QUuid cid = QUuid::createUuid();
        Message held = message(cid, 5);
        held.body = QStringLiteral("held");
        Message fetched = held;
        fetched.body = QStringLiteral("fetched");
        const Message older = message(cid, 1);

        MessageTimeline olderPage;
        olderPage.upsert(held);
        // With false the held copy wins over the page's copy of the same id, while ids that are
        // new to the timeline are still added.
        olderPage.mergePage({ older, fetched }, false);
        QCOMPARE(olderPage.find(held.id())->body, QStringLiteral("held"));
        QCOMPARE(olderPage.size(), 2);
        QCOMPARE(olderPage.first().id(), older.id());

        MessageTimeline firstPage;
        firstPage.upsert(held);
        // With true the page's copy overwrites the held one.
        firstPage.mergePage({ older, fetched }, true);
        QCOMPARE(firstPage.find(held.id())->body, QStringLiteral("fetched"));

        // In mergeMessages the second argument wins for an id found in both, so swapping the
        // arguments swaps the surviving body.
        QCOMPARE(mergeMessages({ older, fetched }, { held }).last().body, QStringLiteral("held"));
        QCOMPARE(mergeMessages({ held }, { older, fetched }).last().body, QStringLiteral("fetched"));
    }

    // The root shows the backend's count plus the distinct replies seen since: a live reply
    // raises 5 to 6 (not to 1), and an own reply whose echo came first counts once.
    void replyCountStartsFromTheBackendsCount()
    {
        const QUuid cid = QUuid::createUuid();
        const Message root = message(cid, 1, std::nullopt, {}, QUuid::createUuid(), 5);
        MessageTimeline timeline;
        timeline.upsert(root);
        QCOMPARE(timeline.find(root.id())->replyCount, 5);

        timeline.upsert(message(cid, 2, root.id()));
        QCOMPARE(timeline.find(root.id())->replyCount, 6);
        QCOMPARE(timeline.heldReplyCount(root.id()), 1);

        const Message local = message(cid, 3, root.id());
        const Message stored = message(cid, 3.1, root.id());
        timeline.upsert(local);
        timeline.upsert(stored); // the echo, before the send returned
        // The local row and its echo have different ids and both count until the send returns: 6 +
        // 2 = 8. The replace below removes the local row and brings it to 7.
        QCOMPARE(timeline.find(root.id())->replyCount, 8);
        timeline.replace(local.id(), stored);
        QCOMPARE(timeline.find(root.id())->replyCount, 7);

        // The backend's own update of the root resets the base to its count.
        Message updatedRoot = root;
        updatedRoot.replyCount = 7;
        // Two replies are held at this point, but the count of 7 already includes them, so the
        // root shows 7 and not 9. The next new reply then makes 8.
        timeline.upsert(updatedRoot);
        QCOMPARE(timeline.find(root.id())->replyCount, 7);
        timeline.upsert(message(cid, 4, root.id()));
        QCOMPARE(timeline.find(root.id())->replyCount, 8);
    }

    // The backend's update of a root and the reply that caused it come in either order, an own
    // reply as a local row, its echo and its stored answer in any order: each reply counts once.
    // Steps: "X"/"Y" a reply from someone else, "L" the own local row, "E" its echo, "A" the send's
    // answer replacing the local row, "Rn" the root's update carrying the backend's count n.
    void eachReplyCountsOnceWhateverTheOrder_data()
    {
        // Each step has one expected number in the second column, read at the same index, so both
        // lists in a row must have the same length.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<qint64>>("shown");
        QTest::newRow("reply, then its root update") << QStringLiteral("X R6").split(u' ') << QList<qint64> { 6, 6 };
        QTest::newRow("root update, then its reply") << QStringLiteral("R6 X").split(u' ') << QList<qint64> { 6, 6 };
        // After R7 the root tells of two replies not yet held, so Y and X each arrive without
        // raising the 7.
        QTest::newRow("two updates, then both replies")
            << QStringLiteral("R6 R7 Y X").split(u' ') << QList<qint64> { 6, 7, 7, 7 };
        // R6 covers one unseen reply, so Y leaves 6. X goes beyond it and makes 7, which R7 then
        // confirms.
        QTest::newRow("update and replies interleaved")
            << QStringLiteral("R6 Y X R7").split(u' ') << QList<qint64> { 6, 6, 7, 7 };
        QTest::newRow("own: update, then answer") << QStringLiteral("L R6 A").split(u' ') << QList<qint64> { 6, 6, 6 };
        QTest::newRow("own: echo, update, answer")
            << QStringLiteral("L E R6 A").split(u' ') << QList<qint64> { 6, 7, 6, 6 };
        // R6 is already matched by the local row, so the echo counts as a further reply and shows
        // 7 until the answer removes the local row.
        QTest::newRow("own: update, echo, answer")
            << QStringLiteral("L R6 E A").split(u' ') << QList<qint64> { 6, 6, 7, 6 };
        QTest::newRow("own: answer, update") << QStringLiteral("L A R6").split(u' ') << QList<qint64> { 6, 6, 6 };
    }
    void eachReplyCountsOnceWhateverTheOrder()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<qint64>, shown);
        const QUuid cid = QUuid::createUuid();
        const Message root = message(cid, 1, std::nullopt, {}, QUuid::createUuid(), 5);
        const Message x = message(cid, 2, root.id());
        const Message y = message(cid, 2.5, root.id());
        const Message local = message(cid, 3, root.id());
        const Message stored = message(cid, 3.1, root.id());
        MessageTimeline timeline;
        timeline.upsert(root);
        QCOMPARE(timeline.find(root.id())->replyCount, 5);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString &step = steps.at(i);
            if (step == u"X")
                timeline.upsert(x);
            else if (step == u"Y")
                timeline.upsert(y);
            else if (step == u"L")
                timeline.upsert(local);
            else if (step == u"E")
                timeline.upsert(stored);
            else if (step == u"A")
                timeline.replace(local.id(), stored);
            else {
                Message updated = root;
                // Any step not matched above is read as a root update: "R6" gives 6. Only the
                // count differs from the original root.
                updated.replyCount = step.mid(1).toLongLong();
                timeline.upsert(updated);
            }
            QVERIFY2(timeline.find(root.id())->replyCount == shown.at(i),
                qPrintable(QStringLiteral("after %1: %2").arg(step).arg(timeline.find(root.id())->replyCount)));
        }
    }

    void repliesBeforeTheirRootAreCoveredByTheRootsCount()
    {
        const QUuid cid = QUuid::createUuid();
        const QUuid rootID = QUuid::createUuid();
        MessageTimeline timeline;
        // The reply is held before its root, so it has to be kept under a root id that the
        // timeline does not hold yet.
        timeline.upsert(message(cid, 10, rootID));
        // The root arrives later (an older page) with a count that already holds that reply.
        timeline.upsert(message(cid, 1, std::nullopt, {}, rootID, 3));
        // Stays at 3 and does not become 4, although one reply is held.
        QCOMPARE(timeline.find(rootID)->replyCount, 3);
        QCOMPARE(timeline.heldReplyCount(rootID), 1);
    }

    void removingTheLastReplyEmptiesItsIndexEntry()
    {
        const QUuid cid = QUuid::createUuid();
        const QUuid rootID = QUuid::createUuid();
        MessageTimeline timeline;
        const Message reply = message(cid, 2, rootID);
        timeline.upsert(reply);
        QVERIFY(timeline.remove(reply.id()));
        QVERIFY(!timeline.remove(reply.id()));
        // The entry itself must go; one left behind with a count of zero would make the map
        // non-empty.
        QVERIFY(timeline.heldReplyCounts().isEmpty());
        QVERIFY(timeline.isEmpty());
    }

    void insertsAtBothEndsKeepOrder()
    {
        const QUuid cid = QUuid::createUuid();
        MessageTimeline timeline;
        QList<Message> expected;
        for (int i = 0; i < 50; ++i)
            expected.append(message(cid, 100 + i));
        for (const Message &m : expected)
            timeline.upsert(m);
        QList<Message> older;
        for (int i = 0; i < 30; ++i)
            older.append(message(cid, 10 + i));
        timeline.mergePage(older, false);
        // The older page has times 10 to 39 and the held rows 100 to 149, so the whole page
        // belongs in front.
        expected = older + expected;
        QCOMPARE(ids(timeline), ids(expected));
        // Adding 30 rows in front shifts all the others, and a lookup by id must still reach the
        // right row.
        for (const Message &m : expected)
            QCOMPARE(timeline.find(m.id())->createdAt, m.createdAt);
        // Time 50 comes after the 30 older messages and before the one at 100, hence index 30.
        QCOMPARE(insertionIndex(message(cid, 50), expected), 30);
    }

    void indexAtOrAfterFindsPlacesOfHeldAndGoneMessages()
    {
        const QUuid cid = QUuid::createUuid();
        MessageTimeline timeline;
        QList<Message> held;
        for (int i = 0; i < 5; ++i)
            held.append(message(cid, 10 * (i + 1)));
        timeline.mergePage(held, true);
        QCOMPARE(timeline.indexAtOrAfter(held[2].createdAt, held[2].id()), 2);
        QCOMPARE(timeline.indexAtOrAfter(at(0), QUuid()), 0);
        // The rows are at 10, 20, 30, 40 and 50, so 35 falls between indexes 2 and 3 and gives 3.
        // Time 99 is past the last row and gives the size, 5, which is not a valid row index.
        QCOMPARE(timeline.indexAtOrAfter(at(35), QUuid()), 3);
        QCOMPARE(timeline.indexAtOrAfter(at(99), QUuid()), 5);
        // A message that went still has its place: the first one after it.
        timeline.remove(held[2].id());
        QCOMPARE(timeline.indexAtOrAfter(held[2].createdAt, held[2].id()), 2);
        QCOMPARE(timeline.at(2).id(), held[3].id());
    }

    // The earliest message (in message order) linking a wanted task decides, through edits that
    // add, change or drop a link, moves to another time, and removals.
    void earliestLinkedTaskFollowsEveryChange()
    {
        const QUuid cid = QUuid::createUuid();
        const QUuid taskA = QUuid::createUuid();
        const QUuid taskB = QUuid::createUuid();
        const auto any = [](const QUuid &) { return true; };
        MessageTimeline timeline;
        Message early = message(cid, 10);
        Message late = message(cid, 20);
        timeline.mergePage({ early, late }, true);
        QCOMPARE(timeline.earliestLinkedTaskID(any), std::nullopt);

        late.linkedTaskID = taskB;
        timeline.upsert(late);
        QCOMPARE(timeline.earliestLinkedTaskID(any), taskB);
        early.linkedTaskID = taskA;
        timeline.upsert(early);
        QCOMPARE(timeline.earliestLinkedTaskID(any), taskA);
        // Only wanted tasks count.
        QCOMPARE(timeline.earliestLinkedTaskID([&](const QUuid &id) { return id == taskB; }), taskB);

        // Moved after the other: the other is now the earliest.
        early.createdAt = at(30);
        timeline.upsert(early);
        QCOMPARE(timeline.earliestLinkedTaskID(any), taskB);
        // The link dropped by an edit.
        late.linkedTaskID.reset();
        timeline.upsert(late);
        QCOMPARE(timeline.earliestLinkedTaskID(any), taskA);
        timeline.remove(early.id());
        // late is still held but lost its link above, so a non-empty timeline can also give no
        // task.
        QCOMPARE(timeline.earliestLinkedTaskID(any), std::nullopt);
    }

    // Whatever order messages arrive in, near either end or anywhere between, each is placed in
    // time order.
    void everyArrivalOrderEndsInTimeOrder_data()
    {
        QTest::addColumn<QList<int>>("arrival");
        constexpr int count = 200;
        QList<int> ascending, descending, outsideIn, insideOut, shuffled;
        for (int i = 0; i < count; ++i) {
            ascending.append(i);
            descending.prepend(i);
            // Takes the lowest and highest remaining index in turn: 0, 199, 1, 198 and so on,
            // ending with 99, 100. Each new message then lands in the middle of those held.
            outsideIn.append(i % 2 == 0 ? i / 2 : count - 1 - i / 2);
        }
        for (int i = count - 1; i >= 0; --i)
            insideOut.append(outsideIn.at(i));
        shuffled = ascending;
        QRandomGenerator random(31);
        // Swaps each place with a random one at or below it. bounded excludes its upper limit, so
        // the + 1 lets an item stay where it is.
        for (qsizetype i = shuffled.size() - 1; i > 0; --i)
            shuffled.swapItemsAt(i, random.bounded(int(i) + 1));
        QTest::newRow("oldest first") << ascending;
        QTest::newRow("newest first") << descending;
        QTest::newRow("ends towards the middle") << outsideIn;
        QTest::newRow("middle towards the ends") << insideOut;
        QTest::newRow("shuffled") << shuffled;
    }
    void everyArrivalOrderEndsInTimeOrder()
    {
        QFETCH(QList<int>, arrival);
        const QUuid cid = QUuid::createUuid();
        QList<Message> byTime;
        // The index is also the rank in time, so byTime is the expected result and the arrival
        // numbers can be used directly as indexes into it.
        for (int i = 0; i < arrival.size(); ++i)
            byTime.append(message(cid, 1000 + i));
        MessageTimeline timeline;
        for (const int i : std::as_const(arrival))
            timeline.upsert(byTime.at(i));
        QCOMPARE(ids(timeline), ids(byTime));
    }
};

KAVLO_TEST(MessageTimelineTest)

} // namespace MessageTimelineSuite
#include "MessageTimelineTest.moc"
