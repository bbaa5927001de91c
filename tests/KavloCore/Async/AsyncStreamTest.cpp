/*
 * Checks the contract between the two ends of an AsyncStream: the stream, which one consumer reads
 * with next(), and the copyable continuation, through which producers yield elements, finish or
 * fail. Most tests start a reading coroutine under observe(), act on the producer side, and then
 * look at the recorded outcome. A consumer that is already waiting is woken by a posted event, so
 * those tests call runOneTurn() before they expect progress. Cancelling through a stop token takes
 * effect inline and needs no turn. Termination is watched from the producer side through
 * setOnTermination() and isTerminated().
 */
#include "KavloCore/Async/AsyncStream.h"

#include "KavloCore/Async/CancellationError.h"
#include "tests/KavloCore/Async/Observed.h"
#include "tests/support/KavloTest.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace AsyncStreamSuite {

using namespace kavlo;
using namespace kavlo::test;

namespace {

using Stream = AsyncStream<int>;

// Delivers the events already posted to this thread without blocking, which is enough to run a
// wake-up that yield() or finish() has scheduled.
void runOneTurn()
{
    QCoreApplication::sendPostedEvents();
}

// Reads until the end, appending what arrives; an error escapes to the observer.
QCoro::Task<void> drain(Stream *stream, std::shared_ptr<QList<int>> received, std::stop_token token = {})
{
    while (const auto value = co_await stream->next(token))
        received->append(*value);
}

// The text has to match the expectedError column of the buffered-elements test, which compares it
// with what the observer caught.
std::exception_ptr streamError()
{
    return std::make_exception_ptr(KavloError(QStringLiteral("The stream broke.")));
}

} // namespace

class AsyncStreamTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The ending column picks how the producer stops: finish() without an error, finish() with
    // one, or the last continuation going away. An empty expectedError stands for an end without
    // an error.
    void bufferedElementsComeFirstThenTheEnd_data()
    {
        QTest::addColumn<QList<int>>("yields");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("expectedError");
        QTest::newRow("finish") << QList<int> { 1, 2, 3 } << QStringLiteral("finish") << QString();
        QTest::newRow("finish with error")
            << QList<int> { 1, 2 } << QStringLiteral("error") << QStringLiteral("The stream broke.");
        QTest::newRow("error before any element")
            << QList<int> {} << QStringLiteral("error") << QStringLiteral("The stream broke.");
        QTest::newRow("last continuation dropped") << QList<int> { 7 } << QStringLiteral("drop") << QString();
    }
    void bufferedElementsComeFirstThenTheEnd()
    {
        QFETCH(QList<int>, yields);
        QFETCH(QString, ending);
        QFETCH(QString, expectedError);

        auto [stream, continuation] = Stream::makeStream();
        // The original continuation is cleared right after the copy, so the optional holds the
        // only one left. Without that, the reset() in the "drop" case would leave a producer alive
        // and the stream would not end.
        auto producer = std::make_optional(continuation);
        continuation = {};
        for (int value : yields)
            producer->yield(value);
        if (ending == u"finish")
            producer->finish();
        else if (ending == u"error")
            producer->finish(streamError());
        else
            producer.reset();
        // After "drop" the optional is empty, so the late yield is tried only for the two finish()
        // endings.
        if (producer)
            producer->yield(99); // after the end: dropped

        // Shared with the coroutine, whose frame keeps its own reference to the list.
        auto received = std::make_shared<QList<int>>();
        const auto reading = observe(drain(&stream, received));

        QVERIFY(reading->finished); // everything was buffered: no wait, no turn
        QCOMPARE(*received, yields);
        QCOMPARE(reading->errorText(), expectedError);
    }

    // The error is handed out by one next() call and then used up. The call after it completes
    // with an empty optional, the ordinary end of the stream.
    void theFinishErrorIsThrownOnceThenTheStreamEnds()
    {
        auto [stream, continuation] = Stream::makeStream();
        continuation.finish(streamError());
        QVERIFY(observe(stream.next())->error);
        const auto after = observe(stream.next());
        QVERIFY(after->finished && !after->error);
        QCOMPARE(*after->value, std::optional<int>());
    }

    // yield() only buffers and schedules, so a producer never runs consumer code inside its own
    // call. One turn is enough for both 1 and 2: once resumed, the drain loop finds the second
    // element buffered and goes on without waiting again.
    void aWaitingConsumerResumesOnTheNextTurnNotInsideYield()
    {
        auto [stream, continuation] = Stream::makeStream();
        auto received = std::make_shared<QList<int>>();
        const auto reading = observe(drain(&stream, received));

        continuation.yield(1);
        continuation.yield(2);
        QVERIFY(received->isEmpty());
        runOneTurn();
        QCOMPARE(*received, (QList<int> { 1, 2 }));

        continuation.yield(3);
        continuation.finish();
        // finish() follows the same rule as yield(): the reader learns of the end on the next
        // turn, after it has received the 3 that was buffered first.
        QVERIFY(!reading->finished);
        runOneTurn();
        QCOMPARE(*received, (QList<int> { 1, 2, 3 }));
        QVERIFY(reading->finished && !reading->error);
    }

    // The stream ends when no continuation is left, not when a particular one goes. Clearing the
    // first leaves the waiting next() pending, and clearing the copy ends it with an empty
    // optional.
    void droppingTheLastContinuationEndsAWaitingConsumer()
    {
        auto [stream, continuation] = Stream::makeStream();
        const auto reading = observe(stream.next());
        auto copy = continuation;
        continuation = {};
        runOneTurn();
        QVERIFY(!reading->finished); // a copy still produces

        copy = {};
        runOneTurn();
        QVERIFY(reading->finished && !reading->error);
        QCOMPARE(*reading->value, std::optional<int>());
    }

    // Each row lists steps to run in order, and the first of them already terminates the stream.
    // Rows with further steps prove that a later finish, failure or drop does not run the callback
    // again.
    void terminationRunsExactlyOnce_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("consumer dropped") << QStringList { QStringLiteral("dropConsumer") };
        QTest::newRow("finished") << QStringList { QStringLiteral("finish") };
        QTest::newRow("finished with error") << QStringList { QStringLiteral("fail") };
        QTest::newRow("last continuation dropped") << QStringList { QStringLiteral("dropContinuation") };
        QTest::newRow("finished, then consumer dropped")
            << QStringList { QStringLiteral("finish"), QStringLiteral("dropConsumer") };
        QTest::newRow("consumer dropped, then finished")
            << QStringList { QStringLiteral("dropConsumer"), QStringLiteral("finish"), QStringLiteral("fail") };
        QTest::newRow("pending next cancelled")
            << QStringList { QStringLiteral("cancelNext"), QStringLiteral("dropConsumer") };
    }
    void terminationRunsExactlyOnce()
    {
        QFETCH(QStringList, steps);
        // Held by pointer so that the dropConsumer step can destroy the stream in the middle of
        // the test.
        auto stream = std::make_unique<Stream>();
        Stream::Continuation continuation;
        std::tie(*stream, continuation) = Stream::makeStream();
        // Being a continuation itself, this copy would keep the producer side open, which is why
        // the dropContinuation step has to reset it along with the original.
        auto spare = std::make_optional(continuation); // a second copy, to look from the producer side
        int terminations = 0;
        continuation.setOnTermination([&terminations] { ++terminations; });
        std::stop_source stop;

        for (const auto &step : steps) {
            if (step == u"dropConsumer") {
                stream.reset();
            } else if (step == u"finish") {
                continuation.finish();
            } else if (step == u"fail") {
                continuation.finish(streamError());
            } else if (step == u"dropContinuation") {
                continuation = {};
                spare.reset();
            } else if (step == u"cancelNext") {
                // request_stop() resumes the pending call before it returns, so the exception can
                // be checked without a turn in between.
                const auto pending = observe(stream->next(stop.get_token()));
                stop.request_stop();
                QVERIFY(pending->threw<CancellationError>());
            }
            // Checked inside the loop, so the count must reach 1 at the first step and stay there.
            // For "finish", "dropConsumer" it reads 1 and then 1 again.
            QCOMPARE(terminations, 1);
        }
        if (spare) {
            QVERIFY(spare->isTerminated());
            spare->yield(1); // a no-op
        }
        // Catches a termination that was posted rather than run at once, which the checks inside
        // the loop would miss.
        runOneTurn();
        QCOMPARE(terminations, 1);
    }

    // The reference count shows who holds the element: 2 while the test and the buffer share it, 1
    // once the stream is dropped. The last yield() leaves it at 1, so a terminated stream keeps
    // nothing it is given.
    void droppingTheConsumerDiscardsWhatIsBuffered()
    {
        auto [stream, continuation] = AsyncStream<std::shared_ptr<int>>::makeStream();
        auto element = std::make_shared<int>(1);
        continuation.yield(element);
        QCOMPARE(element.use_count(), 2);
        stream = {};
        QCOMPARE(element.use_count(), 1);
        QVERIFY(continuation.isTerminated());
        continuation.yield(element);
        QCOMPARE(element.use_count(), 1);
    }

    // A producer that registers late still gets its notification, since the callback runs inside
    // setOnTermination() when the stream is already over.
    void aCallbackSetAfterTerminationRunsAtOnce()
    {
        auto [stream, continuation] = Stream::makeStream();
        stream = {};
        int terminations = 0;
        continuation.setOnTermination([&terminations] { ++terminations; });
        QCOMPARE(terminations, 1);
    }

    void settingTheCallbackAgainReplacesTheOneNotYetRun()
    {
        auto [stream, continuation] = Stream::makeStream();
        QList<int> ran;
        continuation.setOnTermination([&ran] { ran.append(1); });
        continuation.setOnTermination([&ran] { ran.append(2); });
        continuation.finish();
        QCOMPARE(ran, QList<int> { 2 });
    }

    // The first element is consumed before the stop, so the request hits a drain loop that is
    // waiting in its second next(). The error goes to that call alone: a later next() without a
    // token sees a plain end, and the 2 yielded afterwards is never received.
    void cancellingAPendingNextWakesItInlineAndTerminatesTheStream()
    {
        auto [stream, continuation] = Stream::makeStream();
        int terminations = 0;
        continuation.setOnTermination([&terminations] { ++terminations; });
        std::stop_source stop;
        auto received = std::make_shared<QList<int>>();
        const auto reading = observe(drain(&stream, received, stop.get_token()));
        continuation.yield(1);
        runOneTurn();

        stop.request_stop();

        QVERIFY(reading->threw<CancellationError>());
        QCOMPARE(terminations, 1);
        QVERIFY(continuation.isTerminated());
        continuation.yield(2);
        QCOMPARE(*received, QList<int> { 1 });
        const auto after = observe(stream.next());
        QVERIFY(after->finished && !after->error && !*after->value);
    }

    // An element is already buffered here, yet the stopped token wins: next() throws instead of
    // returning the 1.
    void anAlreadyStoppedTokenThrowsAndTerminates()
    {
        auto [stream, continuation] = Stream::makeStream();
        continuation.yield(1);
        std::stop_source stop;
        stop.request_stop();
        QVERIFY(observe(stream.next(stop.get_token()))->threw<CancellationError>());
        QVERIFY(continuation.isTerminated());
    }

    // Only one next() may wait at a time. The refused call gets a std::logic_error and does not
    // disturb the first, which still receives the 5.
    void aSecondConcurrentNextIsRefused()
    {
        auto [stream, continuation] = Stream::makeStream();
        const auto first = observe(stream.next());
        const auto second = observe(stream.next());
        QVERIFY(second->threw<std::logic_error>());
        continuation.yield(5);
        runOneTurn();
        QCOMPARE(*first->value, std::optional<int>(5));
    }

    void destroyingTheConsumerWhileANextIsPendingNeverResumesIt()
    {
        // The stream lives outside the awaiting coroutine's frame, as a member would.
        auto stream = std::make_unique<Stream>();
        Stream::Continuation continuation;
        std::tie(*stream, continuation) = Stream::makeStream();
        int terminations = 0;
        continuation.setOnTermination([&terminations] { ++terminations; });
        std::stop_source stop;
        // The observed coroutine lives on its own, apart from the stream, so it can stay suspended
        // after the stream is gone.
        const auto pending = observe(stream->next(stop.get_token()));
        continuation.yield(1); // schedules a wake-up for the turn

        // The wake-up posted by yield(1) is still outstanding at this point. It must not resume
        // the reader when the turn comes.
        stream.reset();

        QCOMPARE(terminations, 1);
        runOneTurn();
        QVERIFY(!pending->finished); // not resumed inside its owner's teardown, nor afterwards
        continuation = {};
        runOneTurn();
        QVERIFY(!pending->finished);

        stop.request_stop(); // its owner's cancel still ends it cleanly
        QVERIFY(pending->threw<CancellationError>());
    }

    // The move replaces what first was reading, which terminates firstContinuation. The buffered 2
    // and the link to secondContinuation travel with the moved stream, so reading from first now
    // returns 2.
    void moveAssigningTerminatesTheReplacedStream()
    {
        auto [first, firstContinuation] = Stream::makeStream();
        auto [second, secondContinuation] = Stream::makeStream();
        secondContinuation.yield(2);
        first = std::move(second);
        QVERIFY(firstContinuation.isTerminated());
        QVERIFY(!secondContinuation.isTerminated());
        QCOMPARE(*observe(first.next())->value, std::optional<int>(2));
    }

    // A stream without a producer ends at once instead of waiting for ever, and a continuation
    // without a stream ignores yield() and finish() and reports itself terminated.
    void defaultConstructedSidesAreInert()
    {
        Stream stream;
        const auto reading = observe(stream.next());
        QVERIFY(reading->finished && !*reading->value);
        const Stream::Continuation continuation;
        continuation.yield(1);
        continuation.finish();
        QVERIFY(continuation.isTerminated());
    }
};

KAVLO_TEST(AsyncStreamTest)

} // namespace AsyncStreamSuite
#include "AsyncStreamTest.moc"
