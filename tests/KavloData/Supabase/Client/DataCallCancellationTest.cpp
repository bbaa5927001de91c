// A stop request from the caller reaches the request in flight: the exchange is aborted and the
// call fails with `CancellationError`, and a call stopped before it starts sends nothing.

#include "KavloCore/Async/CancellationError.h"
#include "KavloData/Supabase/Chat/SupabaseChatClient.h"
#include "KavloData/Supabase/Chat/SupabaseMessageClient.h"
#include "KavloData/Supabase/Client/SupabaseDataCall.h"
#include "KavloData/Supabase/Storage/SupabaseStorageClient.h"
#include "tests/support/ChatDataCallFixture.h"
#include "tests/support/CoroutineRun.h"
#include "tests/support/KavloTest.h"

#include <QTest>

#include <functional>
#include <stop_token>

namespace DataCallCancellationSuite {

using namespace kavlo;
using namespace kavlo::test;

namespace {

using Call = std::function<QCoro::Task<void>(std::shared_ptr<SupabaseLiveClient>, std::stop_token)>;

// One table row: the call to start, and the method and path the test holds on the backend. Both
// must match the request the call sends, or the held route would not see it and the wait for a
// held request could not succeed.
struct CancellableCall {
    Call call;
    QByteArray method;
    QString path;
};

// Drops the result so that calls with different result types fit the one `Call` signature. The
// task is taken by value and so lives in this coroutine's frame after the lambda that made it has
// returned. An exception passes through the `co_await`, so the caller still sees
// `CancellationError`.
template <typename T> QCoro::Task<void> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

} // namespace

} // namespace DataCallCancellationSuite

// The macro specialises a Qt template and has to stand at global scope, before the type is used in
// `addColumn` and `QFETCH`. That is why the suite's namespace is closed above and opened again
// below.
Q_DECLARE_METATYPE(DataCallCancellationSuite::CancellableCall)

namespace DataCallCancellationSuite {

class DataCallCancellationTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stopAbortsTheRequestInFlight_data()
    {
        QTest::addColumn<CancellableCall>("call");
        QTest::newRow("data call") << CancellableCall {
            [](auto client, std::stop_token stop) {
                SupabaseDataCall call { QStringLiteral("rest/v1/things"), QStringLiteral("GET"), {}, std::nullopt, {} };
                return discard(SupabaseDataCall::send(client, std::move(call), stop));
            },
            "GET", QStringLiteral("/rest/v1/things")
        };
        QTest::newRow("message page") << CancellableCall {
            [](auto client, std::stop_token stop) {
                return discard(SupabaseMessageClient::create(client)->messageRowsPage(
                    testID(2), std::nullopt, std::nullopt, 30, stop));
            },
            "GET", QStringLiteral("/rest/v1/messages")
        };
        QTest::newRow("message send") << CancellableCall {
            [](auto client, std::stop_token stop) {
                return discard(SupabaseChatClient::create(client)->sendMessageAndMarkReadAtomically(
                    MessageDraft(QStringLiteral("Hi"), {}, {}), testID(2), testID(9), stop));
            },
            "POST", QStringLiteral("/rest/v1/rpc/send_message_and_mark_read")
        };
        QTest::newRow("chat version") << CancellableCall {
            [](auto client, std::stop_token stop) {
                return discard(SupabaseChatClient::create(client)->workspaceChatVersion(testID(1), stop));
            },
            "POST", QStringLiteral("/rest/v1/rpc/workspace_chat_version")
        };
        QTest::newRow("upload") << CancellableCall {
            [](auto client, std::stop_token stop) {
                // The upload has no result to drop, so its task is returned as it is, without
                // `discard`.
                return SupabaseStorageClient::create(client)->uploadStorageObject(
                    QStringLiteral("files"), QStringLiteral("a/b.pdf"), QByteArray("x"), std::nullopt, stop);
            },
            "POST", QStringLiteral("/storage/v1/object/files/a/b.pdf")
        };
        QTest::newRow("current user") << CancellableCall { [](auto client, std::stop_token stop) {
                                                              return discard(client->currentAuthUser(stop));
                                                          },
            "GET", QStringLiteral("/auth/v1/user") };
    }
    void stopAbortsTheRequestInFlight()
    {
        QFETCH(CancellableCall, call);
        ChatDataCallFixture fixture;
        // The route is held before the call starts, so its request stays unanswered and the call
        // is still in flight when the stop comes.
        auto &route = fixture.backend.on(call.method, call.path).hold();
        std::stop_source stop;
        const auto outcome = observe(call.call(fixture.client, stop.get_token()));
        // Waits until the request has reached the backend. A stop requested earlier could end the
        // call before it sent anything, which is the case of the other test.
        QVERIFY(spinUntil([&] { return route.heldCount() == 1; }));
        QVERIFY(!outcome->finished);

        stop.request_stop();

        // The route still holds its answer here, so it is the stop that ends the call, not a
        // reply.
        QVERIFY(spinUntil([&] { return outcome->finished; }));
        QVERIFY(outcome->threw<CancellationError>());
        route.release();
        // Still one request after the release: a cancelled call is not sent again.
        QCOMPARE(fixture.backend.requestCount(), 1);
    }

    void aCallStoppedBeforeItStartsSendsNothing()
    {
        ChatDataCallFixture fixture;
        std::stop_source stop;
        stop.request_stop();
        const auto outcome = run(fixture.messages->messageRows(testID(2), stop.get_token()));
        QVERIFY(outcome->threw<CancellationError>());
        // The best-effort read is stopped as well: cancellation comes out as an error and is not
        // turned into an empty or partial result.
        const auto page = run(fixture.messages->messageAttachmentRowsBestEffort({ testID(3) }, stop.get_token()));
        QVERIFY(page->threw<CancellationError>());
        QCOMPARE(fixture.backend.requestCount(), 0);
    }
};

KAVLO_TEST(DataCallCancellationTest)

} // namespace DataCallCancellationSuite
#include "DataCallCancellationTest.moc"
