// The open timeline and thread as list models: newest first, changes applied once per turn as
// inserts, removals and dataChanged of the touched rows, an older page appended without a reset.

#include "KavloFeatures/Chat/View/ChatMessageRowListModel.h"

#include "tests/KavloFeatures/Chat/View/ChatViewFixture.h"
#include "tests/support/KavloTest.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace ChatMessageRowListModelSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;

namespace {

// The two models share the engine, view and renderer and differ only in their source. The testers
// come after the models they watch, so they are destroyed before them.
struct ListFixture : ChatViewFixture {
    explicit ListFixture(const QList<Message> &page)
        : ChatViewFixture(page)
    {
    }
    ChatMessageRowListModel timeline { *engine, view, renderer, ChatMessageRowListModel::Source::selectedConversation };
    ChatMessageRowListModel thread { *engine, view, renderer, ChatMessageRowListModel::Source::openThread };
    // Checks the model's signals and indexes against each other while the tests run and reports a
    // mismatch as a test failure, with no call needed from the tests.
    QAbstractItemModelTester timelineTester { &timeline, QAbstractItemModelTester::FailureReportingMode::QtTest };
    QAbstractItemModelTester threadTester { &thread, QAbstractItemModelTester::FailureReportingMode::QtTest };

    // Collected in row order, so the newest message's id comes first.
    QList<QUuid> timelineIDs() const
    {
        QList<QUuid> ids;
        for (int i = 0; i < timeline.rowCount(); ++i)
            ids.append(timeline.rowAt(i).id);
        return ids;
    }
};

// Numbers the messages upward, oldest first: from 100 with a count of 3 gives 100, 101 and 102.
// The rows run the other way, so the page's last message is the topmost row.
QList<Message> pageAt(const QUuid &conversationID, int from, int count)
{
    QList<Message> page;
    for (int i = 0; i < count; ++i)
        page.append(message(conversationID, from + i));
    return page;
}

//! Puts `messages` into the selected timeline and has the lists start afresh, as opening it does.
void holdAndOpen(ListFixture &f, const QList<Message> &messages)
{
    // The merge comes first, so that the fresh start in selectionChanged() finds the messages
    // already held and makes rows of no more than rowsPerStep of them.
    f.engine->mergeFirstPage(f.general.id(), MessagePage(messages, true));
    f.timeline.selectionChanged();
    settle();
}

} // namespace

class ChatMessageRowListModelTest final : public QObject {
    Q_OBJECT

private slots:
    void showsTheSelectedTimelineNewestFirst()
    {
        ListFixture f({});
        const QList<Message> first = pageAt(f.general.id(), 100, 3);
        f.apply({ ConversationEvent::messageCreated(first[0]), ConversationEvent::messageCreated(first[1]),
            ConversationEvent::messageCreated(first[2]) });
        settle();
        QCOMPARE(f.timelineIDs(), (QList<QUuid> { first[2].id(), first[1].id(), first[0].id() }));
        QCOMPARE(f.timeline.data(f.timeline.index(0), ChatMessageRowListModel::BodyTextRole).toString(), u"body"_qs);
    }

    void aBatchIsAppliedOnceAsInsertsAtTheTop()
    {
        ListFixture f({});
        f.apply({ ConversationEvent::messageCreated(message(f.general.id(), 100)) });
        settle();
        // The spies are created after the first message has settled, so its own insert is not
        // counted.
        QSignalSpy inserted(&f.timeline, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&f.timeline, &QAbstractItemModel::modelReset);
        const QList<Message> batch = pageAt(f.general.id(), 200, 5);
        QList<ConversationEvent> events;
        for (const Message &m : batch)
            events.append(ConversationEvent::messageCreated(m));
        f.apply(events);
        // Nothing changes inside the turn that made the change.
        QCOMPARE(f.timeline.rowCount(), 1);
        settle();
        QCOMPARE(f.timeline.rowCount(), 6);
        // Five messages arriving together give one signal for rows 0 to 4. Its arguments are the
        // parent, the first row and the last row, hence the indexes 1 and 2.
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted[0][1].toInt(), 0);
        QCOMPARE(inserted[0][2].toInt(), 4);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(f.timeline.rowAt(0).id, batch.last().id());
    }

    void anOlderPageIsAppendedWithoutAReset()
    {
        ListFixture f({});
        const QList<Message> newest = pageAt(f.general.id(), 500, 2);
        f.apply({ ConversationEvent::messageCreated(newest[0]), ConversationEvent::messageCreated(newest[1]) });
        settle();
        QSignalSpy inserted(&f.timeline, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&f.timeline, &QAbstractItemModel::modelReset);
        // Starts a request that stays open until the test answers it with a page. The settle() in
        // between lets the request go out first.
        f.engine->loadOlderMessages(f.general.id());
        settle();
        const QList<Message> older = pageAt(f.general.id(), 100, 30);
        f.host.conversations.pages.open(MessagePage(older, true));
        settle();
        QCOMPARE(reset.size(), 0);
        QCOMPARE(inserted.size(), 1);
        // Rows 0 and 1 are taken, so the 30 older messages become rows 2 to 31.
        QCOMPARE(inserted[0][1].toInt(), 2);
        QCOMPARE(inserted[0][2].toInt(), 31);
        // The page is ordered oldest first, so its first message ends up in the very last row.
        QCOMPARE(f.timeline.rowAt(31).id, older.first().id());
        QCOMPARE(f.timeline.rowAt(0).id, newest.last().id());
    }

    void anUpdateReportsOnlyItsRow()
    {
        ListFixture f({});
        const QList<Message> messages = pageAt(f.general.id(), 100, 4);
        QList<ConversationEvent> events;
        for (const Message &m : messages)
            events.append(ConversationEvent::messageCreated(m));
        f.apply(events);
        settle();
        // Created after the four inserts, so just the signals of the edit are counted.
        QSignalSpy changed(&f.timeline, &QAbstractItemModel::dataChanged);
        Message edited = messages[1];
        edited.body = u"edited @ann"_qs;
        f.apply({ ConversationEvent::messageUpdated(edited) });
        settle();
        QCOMPARE(changed.size(), 1);
        const int row = f.timeline.rowOf(edited.id());
        // Four messages fill rows 0 to 3 from the newest down, so the message at index 1 is in row
        // 3 - 1 = 2.
        QCOMPARE(row, 2);
        QCOMPARE(changed[0][0].value<QModelIndex>().row(), row);
        // The row's body is split again after the edit, with the mention at its end as a segment
        // of its own.
        QCOMPARE(f.timeline.rowAt(row).bodySegments.last().text(), u"@ann"_qs);

        // Repeating the same update changes nothing a row shows: no signal.
        f.apply({ ConversationEvent::messageUpdated(edited) });
        settle();
        QCOMPARE(changed.size(), 1);
    }

    void dayRoleSeparatesDays()
    {
        ListFixture f({});
        // The two messages are two minutes apart but on either side of midnight UTC, so the day
        // has to come from the calendar and not from the time between them.
        const Message late(QUuid::createUuid(), f.general.id(), QUuid::createUuid(), QString(),
            Timestamp::fromDateTime(QDateTime(QDate(2024, 3, 1), QTime(23, 59), QTimeZone::utc())), 0, false, {}, {});
        const Message early(QUuid::createUuid(), f.general.id(), QUuid::createUuid(), QString(),
            Timestamp::fromDateTime(QDateTime(QDate(2024, 3, 2), QTime(0, 1), QTimeZone::utc())), 0, false, {}, {});
        f.apply({ ConversationEvent::messageCreated(late), ConversationEvent::messageCreated(early) });
        settle();
        const QVariant newestDay = f.timeline.data(f.timeline.index(0), ChatMessageRowListModel::DayRole);
        const QVariant olderDay = f.timeline.data(f.timeline.index(1), ChatMessageRowListModel::DayRole);
        // The role gives the start of the message's day in milliseconds, so messages of one day
        // share one value whatever their hour.
        QCOMPARE(
            newestDay.toLongLong(), QDateTime(QDate(2024, 3, 2), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch());
        QCOMPARE(
            olderDay.toLongLong(), QDateTime(QDate(2024, 3, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch());
        QCOMPARE(
            f.timeline.data(f.timeline.index(0), ChatMessageRowListModel::DayTextRole).toString(), u"Mar 2, 2024"_qs);
        QCOMPARE(
            f.timeline.data(f.timeline.index(1), ChatMessageRowListModel::DayTextRole).toString(), u"Mar 1, 2024"_qs);

        // Read in Tokyo both messages fall on March 2, and the header names that day in the
        // reader's words and order.
        f.renderer.setTimeZone(QTimeZone("Asia/Tokyo"));
        f.renderer.setLocale(QLocale(u"en_GB"_qs));
        // Has the list start afresh, so that the day texts are read with the new zone and locale.
        f.timeline.selectionChanged();
        settle();
        QCOMPARE(f.timeline.rowCount(), 2);
        // Tokyo is nine hours ahead of UTC: 23:59 on March 1 reads as 08:59 and 00:01 on March 2
        // as 09:01, both on March 2.
        for (int row = 0; row < 2; ++row)
            QCOMPARE(f.timeline.data(f.timeline.index(row), ChatMessageRowListModel::DayTextRole).toString(),
                u"2 Mar 2024"_qs);
    }

    void openingAThreadUpdatesTheRootRowAndFillsTheThreadList()
    {
        ListFixture f({});
        const Message root = message(f.general.id(), 100);
        const Message other = message(f.general.id(), 101);
        f.apply({ ConversationEvent::messageCreated(root), ConversationEvent::messageCreated(other) });
        settle();
        QSignalSpy changed(&f.timeline, &QAbstractItemModel::dataChanged);
        f.engine->openThread(root.id());
        settle();
        // The root's row shows whether its thread is open, so that row is reported. The other
        // message looks the same as before and gets no signal.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].value<QModelIndex>().row(), f.timeline.rowOf(root.id()));
        QVERIFY(f.timeline.rowAt(f.timeline.rowOf(root.id())).isOpenThread);

        // The third argument makes the message a reply to the root. The page answers the request
        // that opening the thread has sent.
        f.host.conversations.threadPages.open(MessagePage({ message(f.general.id(), 102, root.id()) }, false));
        settle();
        QCOMPARE(f.thread.rowCount(), 1);
        // Threads are one level deep: a reply offers no thread of its own.
        QVERIFY(!f.thread.rowAt(0).canThreadReply);
        // The reply counts on its root; the reply itself does not join the timeline's rows.
        QCOMPARE(f.timeline.rowCount(), 2);
    }

    void selectingAnotherConversationFollowsIt()
    {
        ListFixture f({});
        f.apply({ ConversationEvent::messageCreated(message(f.general.id(), 100)) });
        settle();
        QCOMPARE(f.timeline.rowCount(), 1);
        f.host.selectedConversation = f.random.id();
        // Changing the host's selection is not enough here; the test also tells the model, which
        // then takes its rows from the other conversation.
        f.timeline.selectionChanged();
        settle();
        QCOMPARE(f.timeline.rowCount(), 0);
    }

    void aLongTimelineShowsItsNewestRowsAndReachesBackStepByStep()
    {
        constexpr int step = ChatMessageRowListModel::rowsPerStep;
        ListFixture f({});
        // Enough for two full steps and a rest of 10, so the rows reach the oldest message with
        // the second call for older ones.
        const QList<Message> held = pageAt(f.general.id(), 1000, 2 * step + 10);
        holdAndOpen(f, held);
        QCOMPARE(f.timeline.rowCount(), step);
        QCOMPARE(f.timeline.rowAt(0).id, held.last().id());
        // Row 0 is the message at index size - 1, so row step - 1 is the one at index size - step.
        QCOMPARE(f.timeline.rowAt(step - 1).id, held[held.size() - step].id());
        QVERIFY(f.timeline.hasOlderRows());

        // Held messages below the rows are no rows: an edit of one reports nothing.
        QSignalSpy changed(&f.timeline, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&f.timeline, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&f.timeline, &QAbstractItemModel::modelReset);
        // The fourth oldest message, far below the rows shown so far.
        Message edited = held[3];
        edited.body = u"edited"_qs;
        f.apply({ ConversationEvent::messageUpdated(edited) });
        settle();
        QCOMPARE(changed.size(), 0);
        QCOMPARE(inserted.size(), 0);
        // A message that is held but not yet a row has no row number, and rowOf() answers -1 for
        // it just as for a row that does not exist.
        QCOMPARE(f.timeline.rowOf(edited.id()), -1);

        // A live message still comes in at the top.
        const Message live = message(f.general.id(), 5000);
        f.apply({ ConversationEvent::messageCreated(live) });
        settle();
        // The rows grow by one; the oldest row shown is not dropped to keep the count at one step.
        QCOMPARE(f.timeline.rowCount(), step + 1);
        QCOMPARE(f.timeline.rowAt(0).id, live.id());

        f.timeline.showOlderRows();
        // The live message made the first insert and this step the second. It is there without a
        // settle(), so showOlderRows() adds its rows during the call.
        QCOMPARE(inserted.size(), 2);
        // Rows 0 to step were there, so the new ones run from step + 1 to 2 * step, which is
        // exactly one step of rows.
        QCOMPARE(inserted[1][1].toInt(), step + 1);
        QCOMPARE(inserted[1][2].toInt(), 2 * step);
        QVERIFY(f.timeline.hasOlderRows());
        f.timeline.showOlderRows();
        // Of the 2 * step + 11 messages, 2 * step + 1 were rows already, so this step is a short
        // one of 10.
        QCOMPARE(f.timeline.rowCount(), held.size() + 1);
        QVERIFY(!f.timeline.hasOlderRows());
        QCOMPARE(f.timeline.rowAt(f.timeline.rowCount() - 1).id, held.first().id());
        // The edit arrived while the message was below the rows and gave no signal, yet the row
        // shows it, because rows are made from the message as it is held now.
        QCOMPARE(f.timeline.rowAt(f.timeline.rowOf(edited.id())).bodyText, u"edited"_qs);
        QCOMPARE(reset.size(), 0);

        // Once the rows reach the oldest held message, an older page becomes rows as it arrives.
        f.engine->loadOlderMessages(f.general.id());
        settle();
        f.host.conversations.pages.open(MessagePage(pageAt(f.general.id(), 100, 30), true));
        settle();
        // The 30 messages join without another call to showOlderRows(), since no held message lies
        // between them and the last row.
        QCOMPARE(f.timeline.rowCount(), held.size() + 1 + 30);
        QCOMPARE(reset.size(), 0);
    }

    void anOlderPageBelowTheRowsWaitsForTheNextStep()
    {
        constexpr int step = ChatMessageRowListModel::rowsPerStep;
        ListFixture f({});
        // One message more than a step, so a single held message stays below the rows and the page
        // that arrives lands behind it.
        holdAndOpen(f, pageAt(f.general.id(), 1000, step + 1));
        QCOMPARE(f.timeline.rowCount(), step);
        f.engine->loadOlderMessages(f.general.id());
        settle();
        f.host.conversations.pages.open(MessagePage(pageAt(f.general.id(), 100, 30), true));
        settle();
        // The rows must not grow here: the page would otherwise appear beyond a message that is
        // not shown yet.
        QCOMPARE(f.timeline.rowCount(), step);
        QVERIFY(f.timeline.hasOlderRows());
        f.timeline.showOlderRows();
        // One step brings in the waiting message and the page's 30, 31 rows together, which needs
        // rowsPerStep to be at least 31.
        QCOMPARE(f.timeline.rowCount(), step + 1 + 30);
        QVERIFY(!f.timeline.hasOlderRows());
    }

    void aStepCountsRowsNotTheRepliesBetweenThem()
    {
        constexpr int step = ChatMessageRowListModel::rowsPerStep;
        ListFixture f({});
        QList<Message> held;
        // Roots get even numbers and replies odd ones, so they alternate: 1000 is a root, 1001 its
        // reply, 1002 the next root. That makes step + 5 possible rows among twice as many
        // messages.
        for (int i = 0; i < step + 5; ++i) {
            const Message root = message(f.general.id(), 1000 + 2 * i);
            held.append(root);
            held.append(message(f.general.id(), 1001 + 2 * i, root.id()));
        }
        holdAndOpen(f, held);
        // If replies were counted, a step would yield about half as many rows.
        QCOMPARE(f.timeline.rowCount(), step);
        f.timeline.showOlderRows();
        QCOMPARE(f.timeline.rowCount(), step + 5);
        // Checks that no reply slipped in as a row or as an empty one: each row has an id and can
        // be answered in a thread.
        for (int row = 0; row < f.timeline.rowCount(); ++row)
            QVERIFY(!f.timeline.rowAt(row).id.isNull() && f.timeline.rowAt(row).canThreadReply);
    }

    void revealReachesBackToAHeldRow_data()
    {
        QTest::addColumn<int>("target"); // index into the held messages, oldest first; -1: not held
        QTest::addColumn<int>("rows"); // rows after the reveal
        constexpr int step = ChatMessageRowListModel::rowsPerStep;
        // Must match the number of messages the test itself holds, or the expected rows would not
        // fit.
        constexpr int held = 3 * step + 20;
        QTest::newRow("already a row") << held - 1 << step;
        // This message becomes row number step, so step + 1 rows reach it, and one further step of
        // older rows is added above it: 2 * step + 1.
        QTest::newRow("just below the rows") << held - step - 1 << 2 * step + 1;
        // Reaching index 50 takes held - 50 rows. The added step would go past the oldest message,
        // so the count stops at held; this needs rowsPerStep to be at least 50.
        QTest::newRow("deep below, with a step above it") << 50 << held;
        QTest::newRow("the oldest held") << 0 << held;
        // An unknown id must leave the rows as they are, not reach back through the whole timeline
        // in search of it.
        QTest::newRow("not held") << -1 << step;
    }

    void revealReachesBackToAHeldRow()
    {
        QFETCH(int, target);
        QFETCH(int, rows);
        constexpr int step = ChatMessageRowListModel::rowsPerStep;
        ListFixture f({});
        const QList<Message> held = pageAt(f.general.id(), 1000, 3 * step + 20);
        holdAndOpen(f, held);
        // For -1 a new id is made that belongs to no held message.
        const QUuid id = target < 0 ? QUuid::createUuid() : held[target].id();
        QSignalSpy reset(&f.timeline, &QAbstractItemModel::modelReset);
        // Checked without a settle(), so the rows have to be there when reveal() returns.
        f.timeline.reveal(id);
        QCOMPARE(f.timeline.rowCount(), rows);
        // Reaching back adds rows below the shown ones; a reset would make a view lose its scroll
        // position.
        QCOMPARE(reset.size(), 0);
        if (target >= 0)
            QCOMPARE(f.timeline.rowAt(f.timeline.rowOf(id)).id, id);
    }

    void memberChangesRefreshShownRows()
    {
        ListFixture f({});
        const UserProfile ann = profile(u"Ann"_qs, u"ann"_qs);
        // Written by Ann's id while the member list does not name her yet, so the author is shown
        // as unknown at first.
        const Message m(QUuid::createUuid(), f.general.id(), ann.id(), QString(), at(100), 0, false, {}, {});
        f.apply({ ConversationEvent::messageCreated(m) });
        settle();
        QCOMPARE(f.timeline.rowAt(0).authorName, u"Unknown"_qs);
        f.view.memberList = { ann };
        // Called after the member list has changed, so that rows made again find the new profile.
        // The message itself is the same, and no conversation event is applied.
        f.renderer.markAllConversationRenderStateDirty();
        settle();
        QCOMPARE(f.timeline.rowAt(0).authorName, u"Ann"_qs);
    }
};

KAVLO_TEST(ChatMessageRowListModelTest)

} // namespace ChatMessageRowListModelSuite
#include "ChatMessageRowListModelTest.moc"
