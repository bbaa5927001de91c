/*
 * Drives the conversation timeline's scroll controller step by step and checks its scrolls, page
 * requests and focus handling. The controller reads a fake model, scrolls a recording view and
 * puts later work on a manual scheduler, so time passes only when a test runs a turn or advances
 * the clock. Tests set up model and view first and then send the notification. Most start from a
 * conversation already opened and settled, because automatic paging is held off until two turns
 * have passed.
 */
#include "KavloFeatures/Chat/Screen/ChatTimelineScrollController.h"

#include "tests/KavloFeatures/Chat/Screen/ChatScrollFakes.h"
#include "tests/support/KavloTest.h"

#include <QTest>

using namespace Qt::StringLiterals;

#include <memory>

namespace ChatTimelineScrollControllerSuite {

using namespace kavlo;
using namespace kavlo::testing;
using namespace std::chrono_literals;

namespace {

const QUuid conversation = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-0000000000c1}"));
const QUuid otherConversation = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-0000000000c2}"));

// The number is added to the first field of the id. Unsigned wrap-around makes negative numbers
// work too: `row(-29)` has `data1` 0x0FFFFFE3, and the naming in `Timeline` turns it back into
// "m-29". Older pages can therefore be numbered below m1.
QUuid row(int n)
{
    return QUuid(0x10000000u + uint(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// Both ends are included, so `rows(-29, 0)` is thirty rows. A range that ends before it starts is
// empty, which is how `Timeline(0)` gets an empty conversation.
QList<QUuid> rows(int from, int to)
{
    QList<QUuid> result;
    for (int n = from; n <= to; ++n)
        result.append(row(n));
    return result;
}

// A timeline of rows m1..m10 (oldest first), all built by the list, with older pages available.
struct Timeline {
    FakeChatScrollModel model;
    RecordingChatScrollView view;
    ManualChatScrollScheduler scheduler;
    // Held by pointer so that a test can destroy the controller while the fakes and the scheduled
    // work live on. Being the last member, it otherwise goes before the fakes it refers to.
    std::unique_ptr<ChatTimelineScrollController> controller;

    explicit Timeline(int count = 10)
    {
        setRows(rows(1, count));
        model.pagination.hasOlderMessages = true;
        view.name = [](const QUuid &id) { return QStringLiteral("m%1").arg(int(id.data1 - 0x10000000u)); };
        controller = std::make_unique<ChatTimelineScrollController>(model, view, scheduler);
    }
    // Gives model and view the same rows and sends no notification. Tests that need a row known to
    // one and lacking in the other remove it from `renderedRows` or `view.rows` afterwards.
    void setRows(const QList<QUuid> &list)
    {
        model.showRows(list);
        view.rows = QSet<QUuid>(list.cbegin(), list.cend());
    }
    // The empty middle value stands where a thread focus has its root, so this focus is aimed at
    // the timeline itself.
    void focusOn(const QUuid &id) { model.focus = FakeChatScrollModel::Focus { conversation, std::nullopt, id }; }
    //! Opens the conversation and lets the two settling turns run.
    void openAndSettle()
    {
        controller->conversationShown(conversation);
        scheduler.runTurn();
        scheduler.runTurn();
        // Drops the opening scroll, so later checks see only what the test itself causes.
        view.scrolls.clear();
    }
};

} // namespace

class ChatTimelineScrollControllerTest : public QObject {
    Q_OBJECT

private slots:
    void firstPositioning_data()
    {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<int>("focusRow"); // 0: no focus
        QTest::addColumn<bool>("focusBuilt"); // the focused row exists in the model and the list
        QTest::addColumn<QStringList>("scrolls");
        QTest::addColumn<bool>("positioningAfterCall");
        QTest::addColumn<bool>("suppressNext");

        QTest::newRow("newest, without animation")
            << 10 << 0 << false << QStringList { u"bottom m10 static"_s } << true << false;
        QTest::newRow("empty conversation: no scroll") << 0 << 0 << false << QStringList {} << true << false;
        QTest::newRow("built focus: centred, animated")
            << 10 << 4 << true << QStringList { u"centre m4 animated"_s } << false << true;
        QTest::newRow("focus not built yet: no scroll") << 10 << 42 << false << QStringList {} << false << true;
    }

    void firstPositioning()
    {
        QFETCH(int, rowCount);
        QFETCH(int, focusRow);
        QFETCH(bool, focusBuilt);
        QFETCH(QStringList, scrolls);
        QFETCH(bool, positioningAfterCall);
        QFETCH(bool, suppressNext);

        Timeline t(rowCount);
        if (focusRow) {
            t.focusOn(row(focusRow));
            if (!focusBuilt)
                t.model.renderedRows.remove(row(focusRow));
        }
        // No turn is run after this, so the checks describe the moment of opening. With a focus
        // there is no positioning at the bottom, whether or not the focused row could be centred.
        t.controller->conversationShown(conversation);

        QCOMPARE(t.view.scrolls, scrolls);
        QCOMPARE(t.controller->isConversationInitialBottomPositioning(), positioningAfterCall);
        QCOMPARE(t.controller->suppressNextConversationAutoScroll(), suppressNext);
        QCOMPARE(t.model.renderPasses, 1);
        // The retry runs even where m4 has just been centred. Nothing has reported the row as
        // visible yet, and only that consumes the focus.
        QCOMPARE(t.controller->isFocusRetryRunning(), focusRow != 0);
    }

    void positioningSettlesAfterTwoTurns()
    {
        Timeline t;
        t.controller->conversationShown(conversation);
        // One turn is not enough. The flag must hold through the first and fall with the second.
        t.scheduler.runTurn();
        QVERIFY(t.controller->isConversationInitialBottomPositioning());
        // The oldest row of a short page is visible during positioning: it must not page yet.
        t.controller->visibleRowsChanged(rows(1, 10));
        QCOMPARE(t.model.loadOlderCalls, 0);
        t.scheduler.runTurn();
        QVERIFY(!t.controller->isConversationInitialBottomPositioning());
    }

    void lateSettlingOfAPreviousConversationDoesNotEndANewPositioning()
    {
        Timeline t;
        t.controller->conversationShown(otherConversation);
        t.scheduler.runTurn();
        // Opened when the first conversation has one of its two turns left. The next turn is thus
        // the second for the old conversation and only the first for the new one. If the old work
        // simply cleared the flag, the new positioning would end a turn early and paging could
        // start too soon.
        t.controller->conversationShown(conversation);
        t.scheduler.runTurn(); // the first conversation's second turn runs here
        QVERIFY(t.controller->isConversationInitialBottomPositioning());
        t.scheduler.runTurn();
        QVERIFY(!t.controller->isConversationInitialBottomPositioning());
    }

    void automaticPaging_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("cameIntoView");
        QTest::addColumn<bool>("requests");

        // The only case that may request a page. Each case below changes one condition of it, so a
        // failure points at the condition that was not respected.
        QTest::newRow("settled, first row") << u"settled"_s << 1 << true;
        QTest::newRow("another row") << u"settled"_s << 5 << false;
        QTest::newRow("still positioning") << u"positioning"_s << 1 << false;
        QTest::newRow("nothing older") << u"no older"_s << 1 << false;
        QTest::newRow("already loading") << u"loading"_s << 1 << false;
        QTest::newRow("error line shown") << u"error"_s << 1 << false;
        QTest::newRow("same anchor again") << u"same anchor"_s << 1 << false;
        QTest::newRow("focus pending") << u"focus"_s << 1 << false;
    }

    void automaticPaging()
    {
        QFETCH(QString, situation);
        QFETCH(int, cameIntoView);
        QFETCH(bool, requests);

        Timeline t;
        // Here the settling turns are left out, so m1 arrives while positioning still runs.
        if (situation == u"positioning"_s)
            t.controller->conversationShown(conversation);
        else
            t.openAndSettle();
        if (situation == u"no older"_s)
            t.model.pagination.hasOlderMessages = false;
        if (situation == u"loading"_s)
            t.model.pagination.isLoadingOlderMessages = true;
        if (situation == u"error"_s)
            t.model.pagination.loadErrorMessage = QStringLiteral("offline");
        if (situation == u"focus"_s)
            t.focusOn(row(99)); // a message not loaded: the focus stays pending
        // Builds up a first request that brought nothing: m1 arrives, the load ends, and the
        // reader scrolls on to m5. The counter is then reset, so the final check counts only what
        // the second arrival of m1 causes, which must be nothing.
        if (situation == u"same anchor"_s) {
            t.controller->visibleRowsChanged({ row(1) });
            t.controller->loadingOlderMessagesChanged(true, false); // the page came back empty
            t.controller->visibleRowsChanged({ row(5) }); // scrolled away
            t.model.loadOlderCalls = 0;
        }

        t.controller->visibleRowsChanged({ row(cameIntoView) });

        QCOMPARE(t.model.loadOlderCalls, requests ? 1 : 0);
        // The anchor is the row to hold in place while a page loads, so it may be pending only if
        // a page was requested.
        QCOMPARE(t.controller->pendingOlderMessagesAnchorID().has_value(), requests);
    }

    void rowAlreadyInViewDoesNotComeIntoViewAgain()
    {
        Timeline t;
        t.openAndSettle();
        // With nothing older to load, m1 can enter the view without causing a request. Paging is
        // possible again before the second report, in which only m5 is new, so a controller that
        // looked at the visible rows instead of the newly arrived ones would request a page here.
        t.model.pagination.hasOlderMessages = false;
        t.controller->visibleRowsChanged(rows(1, 4));
        t.model.pagination.hasOlderMessages = true;
        t.controller->visibleRowsChanged(rows(1, 5)); // m1 stayed in view: not a new arrival
        QCOMPARE(t.model.loadOlderCalls, 0);
    }

    void olderPageKeepsTheReadersRow_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("page arrives") << false;
        QTest::newRow("load fails") << true;
    }

    void olderPageKeepsTheReadersRow()
    {
        QFETCH(bool, fails);
        Timeline t;
        t.openAndSettle();

        t.controller->visibleRowsChanged(rows(1, 3));
        QCOMPARE(t.model.loadOlderCalls, 1);
        t.model.pagination.isLoadingOlderMessages = true;
        // The start of a load, from not loading to loading, must not move the list. The scroll
        // belongs to its end.
        t.controller->loadingOlderMessagesChanged(false, true);
        QVERIFY(t.view.scrolls.isEmpty());

        if (fails)
            t.model.pagination.loadErrorMessage = QStringLiteral("offline");
        else
            t.setRows(rows(-29, 10)); // thirty older rows before m1
        // The rows or the error are in place before loading is reported as finished, because the
        // controller scrolls during that notification and needs the anchor row to be present in
        // the new list.
        t.model.pagination.isLoadingOlderMessages = false;
        t.controller->loadingOlderMessagesChanged(true, false);

        // Success and failure end alike: m1 returns to the top without animation and the pending
        // anchor is cleared. It is still remembered as the last automatic anchor, which prevents a
        // second request for the same row.
        QCOMPARE(t.view.scrolls, QStringList { u"top m1 static"_s });
        QVERIFY(!t.controller->pendingOlderMessagesAnchorID());
        QCOMPARE(t.controller->lastAutoLoadAnchorMessageID(), row(1));

        // The same row coming into view again never asks twice; the new first row asks once.
        t.controller->visibleRowsChanged({});
        t.controller->visibleRowsChanged(rows(1, 3));
        QCOMPARE(t.model.loadOlderCalls, 1);
        if (!fails) {
            // After the page arrived, m-29 is the first row and differs from the remembered m1, so
            // it may ask. It then becomes the remembered anchor itself, and its next arrival adds
            // no third request.
            t.controller->visibleRowsChanged(rows(-29, -27));
            QCOMPARE(t.model.loadOlderCalls, 2);
            t.controller->visibleRowsChanged({});
            t.controller->visibleRowsChanged(rows(-29, -27));
            QCOMPARE(t.model.loadOlderCalls, 2);
        }
    }

    void switchingConversationForgetsTheAnchor()
    {
        Timeline t;
        t.openAndSettle();
        t.controller->visibleRowsChanged(rows(1, 3));
        QCOMPARE(t.model.loadOlderCalls, 1);
        // Opening must forget the visible rows as well as the anchor. The same rows are reported
        // below with no empty report in between, so m1 would otherwise count as still in view and
        // the second request would not come.
        t.openAndSettle(); // shown again (another conversation with the same rows)
        QVERIFY(!t.controller->lastAutoLoadAnchorMessageID());
        t.controller->visibleRowsChanged(rows(1, 3));
        QCOMPARE(t.model.loadOlderCalls, 2);
    }

    void retryActionAnchorsOnTheFirstRow()
    {
        Timeline t;
        t.openAndSettle();
        t.model.pagination.loadErrorMessage = QStringLiteral("offline");
        // The error holds off automatic paging, but not the reader's explicit retry. The retry
        // sets the pending anchor and leaves the automatic one empty, so m1 is not marked as
        // having asked by itself.
        t.controller->retryOlderMessages();
        QCOMPARE(t.model.loadOlderCalls, 1);
        QCOMPARE(t.controller->pendingOlderMessagesAnchorID(), row(1));
        QVERIFY(!t.controller->lastAutoLoadAnchorMessageID());
        t.controller->loadingOlderMessagesChanged(true, false);
        QCOMPARE(t.view.scrolls, QStringList { u"top m1 static"_s });
    }

    void newestMessage_data()
    {
        QTest::addColumn<bool>("suppress");
        QTest::addColumn<bool>("focus");
        QTest::addColumn<QStringList>("scrolls");
        QTest::addColumn<bool>("suppressAfter");

        QTest::newRow("follows, animated") << false << false << QStringList { u"bottom m11 animated"_s } << false;
        QTest::newRow("swallowed once") << true << false << QStringList {} << false;
        // A focus still pending wins over the new message: m3 is centred again where m11 would
        // have been followed, and the flag is set for the message after it.
        QTest::newRow("focus pending re-centres it")
            << false << true << QStringList { u"centre m3 animated"_s } << true;
    }

    void newestMessage()
    {
        QFETCH(bool, suppress);
        QFETCH(bool, focus);
        QFETCH(QStringList, scrolls);
        QFETCH(bool, suppressAfter);

        Timeline t;
        t.openAndSettle();
        if (suppress) {
            // A focus applied and consumed leaves the flag set.
            t.focusOn(row(3));
            // Centres m3 and sets the flag. The visibility report that follows consumes the focus,
            // so what remains is the flag alone, without a focus that could explain the missing
            // scroll.
            t.controller->pendingFocusChanged();
            t.controller->visibleRowsChanged({ row(3) });
            QVERIFY(!t.model.focus);
            QVERIFY(t.controller->suppressNextConversationAutoScroll());
        }
        if (focus)
            t.focusOn(row(3));
        // Removes the centring done by the setup, so that only the reaction to m11 is compared.
        t.view.scrolls.clear();
        t.setRows(rows(1, 11));
        t.controller->lastMessageChanged();

        QCOMPARE(t.view.scrolls, scrolls);
        QCOMPARE(t.controller->suppressNextConversationAutoScroll(), suppressAfter);
        // The flag covers one message. It was used up by m11, so m12 is followed to the bottom as
        // usual.
        if (suppress) {
            t.setRows(rows(1, 12));
            t.controller->lastMessageChanged();
            QCOMPARE(t.view.scrolls, QStringList { u"bottom m12 animated"_s });
        }
    }

    void focusRetry_data()
    {
        // A row built before attempt n and never seen is centred on each attempt from n to 30,
        // that is 31 - n times: 26 times for n = 5, and once for n = 30.
        QTest::addColumn<int>("builtAtAttempt"); // the row appears before this attempt; 0: never
        QTest::addColumn<int>("visibleAtAttempt"); // it comes into view after this attempt; 0: never
        QTest::addColumn<int>("centringScrolls");
        QTest::addColumn<bool>("consumed");

        QTest::newRow("row never built: gives up after 30 attempts") << 0 << 0 << 0 << false;
        QTest::newRow("built at attempt 5, never in view: re-centred to the last attempt") << 5 << 0 << 26 << false;
        QTest::newRow("built at attempt 5, in view: consumed, retry ends") << 5 << 5 << 1 << true;
        QTest::newRow("built at attempt 30") << 30 << 0 << 1 << false;
    }

    void focusRetry()
    {
        QFETCH(int, builtAtAttempt);
        QFETCH(int, visibleAtAttempt);
        QFETCH(int, centringScrolls);
        QFETCH(bool, consumed);

        Timeline t;
        t.openAndSettle();
        // m0 lies just before the initial m1 to m10, so the focus starts without a row. The later
        // `rows(0, 10)` adds it.
        const QUuid target = row(0);
        t.focusOn(target);
        t.controller->pendingFocusChanged();
        QVERIFY(t.view.scrolls.isEmpty());

        // Forty steps go past the thirty attempts, so a retry that failed to stop would show up as
        // extra scrolls or a timer left pending.
        for (int attempt = 1; attempt <= 40; ++attempt) {
            if (attempt == builtAtAttempt)
                t.setRows(rows(0, 10));
            // One step of the clock is one attempt. Rows are added before it and visibility is
            // reported after it, so in the third case attempt 5 centres m0 once and the report
            // then ends the retry.
            t.scheduler.advance(120ms);
            if (attempt == visibleAtAttempt)
                t.controller->visibleRowsChanged({ target, row(1) });
        }

        QCOMPARE(t.view.scrolls.count(QStringLiteral("centre m0 animated")), centringScrolls);
        // Together with the count above, this shows that no scroll other than the centring took
        // place.
        QCOMPARE(t.view.scrolls.size(), centringScrolls);
        QCOMPARE(!t.model.focus.has_value(), consumed);
        QVERIFY(!t.scheduler.hasPendingTimers());
        QVERIFY(!t.controller->isFocusRetryRunning());
    }

    void focusRetryEndsWhenTheModelReplacesTheFocus()
    {
        Timeline t;
        t.openAndSettle();
        t.focusOn(row(0));
        t.controller->pendingFocusChanged();
        t.scheduler.advance(120ms);
        t.focusOn(row(7)); // replaced without a trigger reaching the controller
        t.setRows(rows(0, 10));
        // Both m0 and m7 exist by now, so either could be centred. The next attempt finds that the
        // focus is no longer the one it was started for and stops, without moving to the old row
        // or taking up the new one.
        t.scheduler.advance(10s);
        QVERIFY(t.view.scrolls.isEmpty());
        QVERIFY(!t.scheduler.hasPendingTimers());
    }

    void focusedRowAlreadyInViewCountsAsComingIntoView()
    {
        Timeline t;
        t.openAndSettle();
        // Leaves m1 to m6 recorded as visible and the request counter at one, which is the base
        // for the count of two at the end.
        t.controller->visibleRowsChanged(rows(1, 6)); // first row asks once
        t.controller->loadingOlderMessagesChanged(true, false);
        t.setRows(rows(-29, 10));
        t.view.scrolls.clear();

        t.focusOn(row(4));
        // m4 is still among the rows last reported as visible, and no new report will come for it.
        // The focus must therefore be consumed within this call, right after centring, or it would
        // stay pending and the retry would keep centring a row the reader already sees.
        t.controller->pendingFocusChanged();
        QCOMPARE(t.view.scrolls, QStringList { u"centre m4 animated"_s });
        QVERIFY(!t.model.focus);
        QVERIFY(!t.controller->isFocusRetryRunning());

        // Paging is not held off by a focus the reader already sees.
        t.controller->visibleRowsChanged(rows(-29, -20));
        QCOMPARE(t.model.loadOlderCalls, 2);
    }

    void scheduledWorkOutlivingTheControllerDoesNothing()
    {
        Timeline t;
        t.focusOn(row(0));
        t.model.renderedRows.remove(row(0));
        // Leaves both kinds of later work behind: the settling turns and the retry for the missing
        // m0.
        t.controller->conversationShown(conversation);
        t.controller.reset();
        // The row is made available after the controller is gone, so that a callback still acting
        // would have something to scroll to and be noticed. The five seconds below cover all
        // thirty attempts, which take 3.6 seconds.
        t.view.rows.insert(row(0));
        t.model.renderedRows.insert(row(0));
        t.scheduler.runTurn();
        t.scheduler.advance(5s);
        QVERIFY(t.view.scrolls.isEmpty());
    }

    void scrollingToARowTheListDoesNotHaveDoesNothing()
    {
        Timeline t;
        // Without this removal, opening the conversation would record "bottom m10 static", as in
        // `firstPositioning`.
        t.view.rows.remove(row(10)); // the model knows it; the list has not built it
        t.controller->conversationShown(conversation);
        QVERIFY(t.view.scrolls.isEmpty());
    }
};

KAVLO_TEST(ChatTimelineScrollControllerTest)

} // namespace ChatTimelineScrollControllerSuite
#include "ChatTimelineScrollControllerTest.moc"
