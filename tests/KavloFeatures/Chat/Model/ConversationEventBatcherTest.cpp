/*
 * Checks when queued conversation events are handed on as one batch: when the window opened by the
 * first event ends, at once when 64 are waiting, or not at all after a clear. The test slots drive
 * a ManualClock by hand and record what the batcher's callback receives. They call settle()
 * between queueing and advancing, so that the timer is already running when the time passes.
 */
#include "KavloFeatures/Chat/Model/ConversationEventBatcher.h"

#include "tests/KavloFeatures/Chat/Model/ChatTestSupport.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace ConversationEventBatcherSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;
using namespace std::chrono_literals;

namespace {

// The number becomes the first field of the id, so equal numbers give equal events and the batches
// can be compared by content and order.
ConversationEvent removal(int n)
{
    return ConversationEvent::conversationRemoved(QUuid(uint(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

} // namespace

class ConversationEventBatcherTest final : public QObject {
    Q_OBJECT

private slots:
    // Events at 0, 50 and 100 ms: the first two go together at 80 ms; the third opens a new window.
    void theWindowOpensWithTheFirstEvent()
    {
        ManualClock clock;
        QList<QList<ConversationEvent>> batches;
        // The callback captures the list by reference, so the clock and the list are declared
        // before the batcher and outlive it.
        ConversationEventBatcher batcher(clock, [&](QList<ConversationEvent> batch) { batches.append(batch); });
        batcher.enqueueConversationEvent(removal(1));
        settle();
        clock.advance(50ms);
        batcher.enqueueConversationEvent(removal(2));
        settle();
        // 50 + 29 = 79 ms since the first event, one short of the window. The second event, at 50
        // ms, must not have restarted it, or the batch would be due at 130 ms.
        clock.advance(29ms);
        QVERIFY(batches.isEmpty());
        clock.advance(1ms);
        QCOMPARE(batches.size(), 1);
        QCOMPARE(batches.at(0), (QList<ConversationEvent> { removal(1), removal(2) }));
        // Now at 100 ms, with nothing pending: the third event's window runs from here to 180 ms.
        clock.advance(20ms);
        batcher.enqueueConversationEvent(removal(3));
        settle();
        // 179 ms in all, so still only the first batch.
        clock.advance(79ms);
        QCOMPARE(batches.size(), 1);
        clock.advance(1ms);
        QCOMPARE(batches.size(), 2);
        QCOMPARE(batches.at(1), QList<ConversationEvent> { removal(3) });
        QCOMPARE(batcher.stateApplyBatchCount(), 2);
    }

    void theSixtyFourthEventFlushesAtOnce()
    {
        ManualClock clock;
        QList<QList<ConversationEvent>> batches;
        ConversationEventBatcher batcher(clock, [&](QList<ConversationEvent> batch) { batches.append(batch); });
        // Numbers 0 to 62 make 63 events, one below the limit.
        for (int i = 0; i < 63; ++i)
            batcher.enqueueConversationEvent(removal(i));
        settle();
        QVERIFY(batches.isEmpty());
        // Neither settle() nor an advance follows: the full batch is delivered inside this call.
        batcher.enqueueConversationEvent(removal(63));
        QCOMPARE(batches.size(), 1);
        QCOMPARE(batches.at(0).size(), 64);
        QVERIFY(batcher.pendingConversationEvents().isEmpty());
        clock.advance(80ms);
        QCOMPARE(batches.size(), 1); // the timer was disarmed
        batcher.enqueueConversationEvent(removal(64)); // a new window
        settle();
        clock.advance(80ms);
        QCOMPARE(batches.size(), 2);
        QCOMPARE(batches.at(1).size(), 1);
    }

    // The window is 80 ms of time passing, whatever the wall clock reads: a clock set back while the
    // window is open must not hold the batch for the length of the step, nor one set forward flush
    // it early. The step comes before the timer starts (between the queueing and the next loop turn)
    // or while it waits.
    void theWindowLastsItsLengthAcrossWallClockSteps_data()
    {
        QTest::addColumn<std::chrono::microseconds>("step");
        QTest::addColumn<bool>("beforeTheTimerStarts");
        // Steps go both ways and from seconds to a day, each far longer than the window, so a
        // deadline read off the wall clock would miss by a wide margin.
        const QList<std::pair<const char *, std::chrono::microseconds>> steps { { "5 s forward", 5s },
            { "5 s back", -5s }, { "15 min forward", 15min }, { "15 min back", -15min }, { "an hour forward", 1h },
            { "an hour back", -1h }, { "a day back", -24h } };
        for (const auto &[name, step] : steps) {
            QTest::addRow("%s, before the timer starts", name) << step << true;
            QTest::addRow("%s, while the timer waits", name) << step << false;
        }
    }

    void theWindowLastsItsLengthAcrossWallClockSteps()
    {
        QFETCH(std::chrono::microseconds, step);
        QFETCH(bool, beforeTheTimerStarts);
        ManualClock clock;
        QList<QList<ConversationEvent>> batches;
        ConversationEventBatcher batcher(clock, [&](QList<ConversationEvent> batch) { batches.append(batch); });
        batcher.enqueueConversationEvent(removal(1));
        if (beforeTheTimerStarts)
            clock.stepWallClock(step);
        settle();
        if (!beforeTheTimerStarts)
            clock.stepWallClock(step);
        // Stops 1 ms short of the delay, so the two checks pin the flush to the exact end of the
        // window: a step forward must not bring it early, a step back must not keep it waiting.
        clock.advance(ConversationEventBatcher::conversationEventBatchDelay - 1ms);
        QVERIFY(batches.isEmpty());
        clock.advance(1ms);
        QCOMPARE(batches, QList<QList<ConversationEvent>> { { removal(1) } });
    }

    void clearDropsWithoutApplying()
    {
        ManualClock clock;
        int applied = 0;
        ConversationEventBatcher batcher(clock, [&](QList<ConversationEvent>) { ++applied; });
        batcher.enqueueConversationEvent(removal(1));
        settle();
        // Both ways out are tried after this: a second passes, well beyond the window, and then a
        // flush is asked for. Neither may reach the callback, since nothing is pending any more.
        batcher.clear();
        clock.advance(1s);
        batcher.flushPendingConversationEvents();
        QCOMPARE(applied, 0);
    }
};

KAVLO_TEST(ConversationEventBatcherTest)

} // namespace ConversationEventBatcherSuite
#include "ConversationEventBatcherTest.moc"
