/*
 * Drives the thread panel's scroll controller by hand and checks which scrolls and page loads it
 * asks for. A `Thread` ties the controller to a fake model, a view that records each scroll as
 * text and a scheduler that moves only when told. Tests change the fakes first and then call the
 * matching controller method, since the controller reads the model's state during that call.
 * Opening a thread starts a positioning phase that two scheduler turns end, and automatic paging
 * waits for that end.
 */
#include "KavloFeatures/Chat/Screen/ChatThreadScrollController.h"

#include "tests/KavloFeatures/Chat/Screen/ChatScrollFakes.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace ChatThreadScrollControllerSuite {

using namespace Qt::StringLiterals;

using namespace kavlo;
using namespace kavlo::testing;

namespace {

const QUuid conversation = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-0000000000c1}"));
const QUuid root = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-0000000000aa}"));

// The number sits in the first field of the id, so it can be read back: `reply(3)` has `data1`
// 0x20000003, which the view's naming below turns into "r3".
QUuid reply(int n)
{
    return QUuid(0x20000000u + uint(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

struct Thread {
    FakeChatScrollModel model;
    RecordingChatScrollView view;
    ManualChatScrollScheduler scheduler;
    // Declared last because it is built from the three fakes above. It is then also destroyed
    // before them.
    ChatThreadScrollController controller { model, view, scheduler };

    explicit Thread(int replies)
    {
        setReplies(replies);
        model.threadPagination.hasOlderMessages = true;
        // Gives the recorded scrolls readable names. An entry such as "bottom r3 static" reads as
        // the edge aligned, the row, and whether the scroll was animated.
        view.name = [](const QUuid &id) {
            return id == root ? QStringLiteral("root") : QStringLiteral("r%1").arg(int(id.data1 - 0x20000000u));
        };
    }
    void setReplies(int count)
    {
        // Replaces all replies without telling the controller, so the test decides which
        // notification follows. The root goes into the view's rows but not into `threadRows`,
        // which is why a thread without replies still has a row to scroll to.
        model.threadRows.clear();
        view.rows = { root };
        for (int n = 1; n <= count; ++n) {
            model.threadRows.append(reply(n));
            view.rows.insert(reply(n));
        }
    }
    void focusOn(const QUuid &id) { model.focus = FakeChatScrollModel::Focus { conversation, root, id }; }
};

} // namespace

class ChatThreadScrollControllerTest : public QObject {
    Q_OBJECT

private slots:
    void firstPositioning_data()
    {
        QTest::addColumn<int>("replies");
        QTest::addColumn<QString>("focus"); // "", "root", "r2", "missing"
        QTest::addColumn<QStringList>("scrolls");
        QTest::addColumn<bool>("positioning");
        QTest::addColumn<bool>("focusLeftPending");

        QTest::newRow("newest reply") << 3 << u""_s << QStringList { u"bottom r3 static"_s } << true << false;
        QTest::newRow("no replies: the root") << 0 << u""_s << QStringList { u"bottom root static"_s } << true << false;
        QTest::newRow("focus on the root applies at once")
            << 0 << u"root"_s << QStringList { u"centre root animated"_s } << false << false;
        QTest::newRow("focus on a loaded reply")
            << 3 << u"r2"_s << QStringList { u"centre r2 animated"_s } << false << false;
        QTest::newRow("focus on a reply not loaded: stays put") << 3 << u"missing"_s << QStringList {} << false << true;
    }

    void firstPositioning()
    {
        QFETCH(int, replies);
        QFETCH(QString, focus);
        QFETCH(QStringList, scrolls);
        QFETCH(bool, positioning);
        QFETCH(bool, focusLeftPending);

        Thread t(replies);
        if (focus == u"root"_s)
            t.focusOn(root);
        else if (focus == u"r2"_s)
            t.focusOn(reply(2));
        else if (focus == u"missing"_s)
            t.focusOn(reply(9));
        // No scheduler turn runs after this call, so the checks see the state right after opening.
        // That is why positioning still counts as running when no focus is set.
        t.controller.threadShown(conversation, root);

        QCOMPARE(t.view.scrolls, scrolls);
        QCOMPARE(t.controller.isThreadInitialBottomPositioning(), positioning);
        QCOMPARE(t.model.focus.has_value(), focusLeftPending);
        QCOMPARE(t.model.renderPasses, 0);
    }

    void focusOnAReplyNotLoadedAppliesWhenTheRepliesChange()
    {
        Thread t(3);
        // Only r1 to r3 exist, so neither opening the thread nor the focus notification has a row
        // to centre.
        t.focusOn(reply(4));
        t.controller.threadShown(conversation, root);
        t.controller.pendingFocusChanged();
        QVERIFY(t.view.scrolls.isEmpty());

        t.setReplies(4);
        t.controller.replyCountChanged();
        QCOMPARE(t.view.scrolls, QStringList { u"centre r4 animated"_s });
        QVERIFY(!t.model.focus);
        // The new last reply that came with it does not pull the list to the bottom.
        t.controller.lastReplyChanged();
        QCOMPARE(t.view.scrolls.size(), 1);
        // The skipped notification was a single exception: the next new reply, r5, is followed to
        // the bottom again.
        t.setReplies(5);
        t.controller.lastReplyChanged();
        QCOMPARE(t.view.scrolls.last(), QStringLiteral("bottom r5 animated"));
    }

    void pagingKeepsTheReadersReply_data()
    {
        QTest::addColumn<bool>("focusPending");
        QTest::newRow("no focus") << false;
        // Unlike the timeline, a pending thread focus does not hold paging off.
        QTest::newRow("focus pending") << true;
    }

    void pagingKeepsTheReadersReply()
    {
        QFETCH(bool, focusPending);
        Thread t(5);
        t.controller.threadShown(conversation, root);
        t.controller.visibleRowsChanged({ reply(1), reply(2) });
        QCOMPARE(t.model.loadOlderThreadCalls, 0); // still positioning
        // Two turns end the positioning. The opening scroll to r5 is then cleared, so the later
        // check sees only what paging causes.
        t.scheduler.runTurn();
        t.scheduler.runTurn();
        t.view.scrolls.clear();
        if (focusPending)
            t.focusOn(reply(99));

        // Reporting an empty view first makes r1 arrive anew in the next call. It was already
        // reported visible during positioning, when it could not start a load.
        t.controller.visibleRowsChanged({});
        t.controller.visibleRowsChanged({ reply(1), reply(2) });
        QCOMPARE(t.model.loadOlderThreadCalls, 1);
        // The arguments are the old and the new loading state, so this is the end of a load. The
        // reply that triggered it goes back to the top without animation, and its next arrival
        // does not ask again.
        t.controller.loadingOlderMessagesChanged(true, false);
        QCOMPARE(t.view.scrolls, QStringList { u"top r1 static"_s });
        t.controller.visibleRowsChanged({});
        t.controller.visibleRowsChanged({ reply(1) });
        QCOMPARE(t.model.loadOlderThreadCalls, 1);
    }

    void retryActionAnchorsOnTheFirstReplyWhenThereIsOne_data()
    {
        QTest::addColumn<int>("replies");
        QTest::newRow("with replies") << 2;
        QTest::newRow("without replies") << 0;
    }

    void retryActionAnchorsOnTheFirstReplyWhenThereIsOne()
    {
        QFETCH(int, replies);
        Thread t(replies);
        t.controller.threadShown(conversation, root);
        // Called while positioning has not settled, so an explicit retry is not held back as
        // automatic paging is. It loads even without replies, but then there is no row to keep in
        // place and no anchor is set.
        t.controller.retryOlderMessages();
        QCOMPARE(t.model.loadOlderThreadCalls, 1);
        QCOMPARE(t.controller.pendingOlderThreadMessagesAnchorID().has_value(), replies > 0);
    }
};

KAVLO_TEST(ChatThreadScrollControllerTest)

} // namespace ChatThreadScrollControllerSuite
#include "ChatThreadScrollControllerTest.moc"
