// Realtime message inserts through the live conversation stream: how many `messageCreated` events
// per second the stream's producer delivers. The feed is in memory and time is virtual, so neither
// a socket nor the 120 ms batch window is counted; the batch's mention and attachment reads go to
// the loopback backend double, as they would go to the backend. Goal: at least 100,000 events/s
// in a Release build.

#include "KavloCore/Async/ManualClock.h"
#include "KavloCore/Async/TaskHandle.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/Configuration/KavloLiveConfiguration.h"
#include "KavloData/Supabase/Chat/SupabaseChatClient.h"
#include "KavloData/Supabase/Chat/SupabaseConversationRepository.h"
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "KavloData/Supabase/Wire/WireTimestamp.h"
#include "tests/support/ChatTablesDouble.h"
#include "tests/support/LoopbackBackend.h"
#include "tests/support/SessionStoreFixture.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QNetworkAccessManager>

#include <benchmark/benchmark.h>
#include <memory>
#include <nlohmann/json.hpp>

#include "benchmarks/support/EventLoopWait.h"

using namespace kavlo;
using namespace kavlo::test;

namespace {

using RealtimeEvent = SupabaseConversationRealtimeStreamEvent;

std::string lower(const QUuid &id)
{
    return lowercaseUUIDString(id).toStdString();
}

// Holds one live stream over an in-memory backend, with the feed that drives it and the consumer
// that counts what comes out. Members are built in declaration order, whatever the constructor's
// list says: `tables` takes `backend` and `me`, so both must stay declared above it.
class StreamBench {
public:
    StreamBench()
        : clock(std::make_shared<ManualClock>())
        , network(std::make_shared<QNetworkAccessManager>())
        , tables(backend, me)
        , counts(std::make_shared<Counts>())
    {
        // The rule is process-wide and silences the `kavlo.` logging categories, so that log
        // output does not add to the measured time.
        QLoggingCategory::setFilterRules(QStringLiteral("kavlo.*=false"));
        configuration.supabaseURL = backend.baseUrl();
        configuration.supabaseAnonKey = QStringLiteral("anon-key");
        configuration.supabaseAccessToken = QStringLiteral("access-token");
        client = SupabaseLiveClient::create(configuration, network, sessions.makeStore(configuration), clock);
        // The membership and the conversation are in place before the repository exists, so
        // whatever it reads once the stream starts already finds them.
        tables.workspaceMemberships.push_back(
            { { "workspace_id", lower(workspace) }, { "user_id", lower(me) }, { "role", "member" } });
        tables.conversations.push_back({ { "id", lower(conversation) }, { "workspace_id", lower(workspace) },
            { "name", "general" }, { "topic", "" }, { "kind", "channel" }, { "is_private", false },
            { "created_at", "2024-03-05T14:07:09.120000Z" }, { "updated_at", "2024-03-05T14:07:09.120000Z" },
            { "last_activity_at", "2024-03-05T14:07:09.120000Z" }, { "archived_at", nullptr } });

        // The factory below captures this copy of the shared pointer instead of `this`, so the
        // feed lives for as long as the repository keeps the factory.
        auto feed = m_feed;
        ConversationFallbackPollingPolicy policy;
        policy.connectedReconciliationIntervalSeconds = 0;
        repository = std::make_unique<SupabaseConversationRepository>(
            SupabaseChatClient::create(client),
            [feed](QUuid) {
                // Each call makes a new stream, keeps its producing end in the feed and returns
                // the consuming end. A second call would replace the continuation, and later
                // yields would then go to the newer stream.
                auto made = AsyncStream<RealtimeEvent>::makeStream();
                feed->continuation = made.second;
                feed->opened = true;
                return std::move(made.first);
            },
            policy, clock);
        auto stream = std::make_shared<AsyncStream<ConversationEvent>>(repository->conversationEvents(workspace));
        auto sink = counts;
        // The loop ends when next() returns no value. Events of other kinds are consumed without
        // being counted. The coroutine shares ownership of the stream and the counters and does
        // not touch the bench itself.
        consumer = TaskHandle::start([stream, sink](std::stop_token token) -> QCoro::Task<void> {
            while (std::optional<ConversationEvent> event = co_await stream->next(token)) {
                if (event->kind() == ConversationEvent::Kind::messageCreated)
                    ++sink->created;
                else if (event->kind() == ConversationEvent::Kind::typingStateChanged)
                    ++sink->typing;
            }
        });
        // Until the factory has run, the continuation is only default-constructed and belongs to
        // no stream, so nothing may be yielded before this wait succeeds. On failure `ready` stays
        // false and the benchmark reports an error.
        if (!waitUntil([&] { return m_feed->opened; }))
            return;
        m_feed->continuation.yield(RealtimeEvent::connected());
        // The catch-up of the connection is not part of what is measured: a typing row is
        // announced only after it.
        auto typing = nlohmann::json { { "conversation_id", lower(conversation) }, { "user_id", lower(other) } };
        m_feed->continuation.yield(RealtimeEvent::postgresChange(SupabaseRealtimePostgresChange {
            QStringLiteral("public"), QStringLiteral("conversation_typing_states"),
            SupabaseRealtimePostgresChangeEventType::insert, QByteArray::fromStdString(typing.dump()), std::nullopt }));
        // `typing` starts at zero, so the first typing event to reach the consumer is enough to
        // end the wait.
        ready = waitUntil([&] { return counts->typing > 0; });
    }
    ~StreamBench() { consumer.cancel(); }

    // Whether the stream was open and caught up once made.
    bool ready = false;

    // The qualified name is needed: inside the class a plain waitUntil would find this member and
    // call itself.
    template <typename Predicate> [[nodiscard]] bool waitUntil(Predicate done) { return kavlo::bench::waitUntil(done); }

    //! `count` inserts of new messages, as the transport hands them over.
    QList<RealtimeEvent> makeInserts(int count)
    {
        QList<RealtimeEvent> inserts;
        inserts.reserve(count);
        for (int i = 0; i < count; ++i) {
            // `m_serial` grows across calls, so creation times keep rising by one microsecond.
            // With batches of 250, the first ends at offset 250 and the second starts at 251.
            // Together with a fresh id per row, this keeps any insert from repeating an earlier
            // one.
            const QString created
                = iso8601Timestamp(Timestamp::fromMicrosecondsSinceEpoch(1'800'000'000'000'000 + ++m_serial));
            const nlohmann::json row { { "id", lower(QUuid::createUuid()) }, { "conversation_id", lower(conversation) },
                { "author_id", lower(other) }, { "body", "A message of ordinary length, with a few words in it." },
                { "parent_message_id", nullptr }, { "reply_count", 0 }, { "is_edited", false },
                { "created_at", created.toStdString() }, { "updated_at", created.toStdString() } };
            // The row is serialized here, while the caller has timing paused, so producing the
            // JSON text is not part of the result.
            SupabaseRealtimePostgresChange change { QStringLiteral("public"), QStringLiteral("messages"),
                SupabaseRealtimePostgresChangeEventType::insert, QByteArray::fromStdString(row.dump()), std::nullopt };
            inserts.append(RealtimeEvent::postgresChange(std::move(change)));
        }
        return inserts;
    }

    //! Feeds the inserts, lets the batch window pass and waits until all were announced; false when
    //! they were not.
    [[nodiscard]] bool deliver(const QList<RealtimeEvent> &inserts)
    {
        // `created` is never reset, so the goal is relative to it: after two batches of 250 it
        // stands at 500, and a third batch waits for 750.
        const qint64 target = counts->created + inserts.size();
        for (const RealtimeEvent &insert : inserts)
            m_feed->continuation.yield(insert);
        // The producer queues every row, then waits for its batch timer.
        if (!waitUntil([&] { return clock->pendingSleeperCount() > 0; }))
            return false;
        // The clock moves only when told to, so the order matters: a timer registered after the
        // advance would still have the whole window ahead of it, and the wait below would not see
        // the batch.
        clock->advance(SupabaseConversationRepository::realtimeMessageBatchWindow);
        return waitUntil([&] { return counts->created >= target; });
    }

    // Running totals over the life of the bench, written by the consumer and read by the waits.
    struct Counts {
        qint64 created = 0;
        qint64 typing = 0;
    };

    const QUuid me = QUuid::fromString(QStringLiteral("abcdef00-0000-4000-8000-000000000090"));
    const QUuid other = QUuid::fromString(QStringLiteral("abcdef00-0000-4000-8000-000000000091"));
    const QUuid workspace = QUuid::fromString(QStringLiteral("abcdef00-0000-4000-8000-000000000001"));
    const QUuid conversation = QUuid::fromString(QStringLiteral("abcdef00-0000-4000-8000-000000000010"));
    LoopbackBackend backend;
    SessionStoreFixture sessions;
    KavloLiveConfiguration configuration;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<QNetworkAccessManager> network;
    std::shared_ptr<SupabaseLiveClient> client;
    ChatTablesDouble tables;
    std::shared_ptr<Counts> counts;
    std::unique_ptr<SupabaseConversationRepository> repository;
    // Declared after the repository and therefore destroyed before it; the destructor has already
    // cancelled it by then.
    TaskHandle consumer;

private:
    // Links the repository's stream factory to the code that plays the transport. `opened` tells
    // that `continuation` belongs to a real stream.
    struct Feed {
        AsyncStream<RealtimeEvent>::Continuation continuation;
        bool opened = false;
    };
    std::shared_ptr<Feed> m_feed = std::make_shared<Feed>();
    qint64 m_serial = 0;
};

// One bench serves all iterations of a run, so the set-up is paid once, outside the timed loop,
// and later batches arrive in a conversation that has already received the earlier ones.
void BM_RealtimeMessageInserts(benchmark::State &state)
{
    StreamBench bench;
    if (!bench.ready) {
        state.SkipWithError("the change stream did not open");
        return;
    }
    const int batch = int(state.range(0));
    qint64 delivered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QList<RealtimeEvent> inserts = bench.makeInserts(batch);
        state.ResumeTiming();
        if (!bench.deliver(inserts)) {
            state.SkipWithError("the inserts were not announced");
            break;
        }
        // Reached only after a complete batch, so a failed delivery adds nothing to the rate.
        delivered += batch;
    }
    // A rate counter is divided by the elapsed time: ten batches of 4000 in 0.2 s would show as
    // 200,000 events per second.
    state.counters["messageCreated"] = benchmark::Counter(double(delivered), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(delivered);
}

} // namespace

// Wall-clock time is used because deliver() waits on the event loop, and time spent blocked there
// would be missing from CPU time.
BENCHMARK(BM_RealtimeMessageInserts)
    ->ArgName("batch")
    ->Arg(250)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
