// A new chat stream after one and after ten virtual hours of a busy workspace: the chat engine over
// the live conversation repository, its reads answered by the tables double on the loopback
// backend, a teammate posting every ten seconds through the realtime feed. Each iteration, a few
// messages the old stream did not bring are stored, and the engine opens a new stream, whose first
// pass reads what the engine may have missed. What it reads must depend on that, not on how long
// the window has been open: the rows read and the time taken after ten hours stay near those after
// one (the ratios are printed after the table).

#include "KavloCore/Async/ManualClock.h"
#include "KavloData/Supabase/Chat/SupabaseConversationRepository.h"
#include "KavloData/Supabase/Wire/WireTimestamp.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "tests/support/ChatDataCallFixture.h"
#include "tests/support/ChatTablesDouble.h"

#include <QLoggingCategory>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "benchmarks/support/BenchmarkRun.h"
#include "benchmarks/support/EventLoopWait.h"
#include "benchmarks/support/ReadyChatEngineHost.h"

using namespace kavlo;
using namespace kavlo::test;

namespace {

using RealtimeEvent = SupabaseConversationRealtimeStreamEvent;

std::string idText(const QUuid &id)
{
    return lowercaseUUIDString(id).toStdString();
}

// One workspace of three channels, the engine installed from its first page and its stream running.
class BusyWorkspace {
public:
    BusyWorkspace()
        : m_tables(m_live.backend, m_me)
    {
        QLoggingCategory::setFilterRules(QStringLiteral("kavlo.*=false"));
        m_tables.workspaceMemberships.push_back({ { "id", nullptr }, { "workspace_id", idText(m_workspace) },
            { "user_id", idText(m_me) }, { "role", "member" } });
        const Timestamp start = m_live.clock->now();
        for (int channel = 0; channel < 3; ++channel) {
            const QUuid id = QUuid::createUuid();
            m_channels.append(id);
            m_tables.conversations.push_back({ { "id", idText(id) }, { "workspace_id", idText(m_workspace) },
                { "name", "channel-" + std::to_string(channel) }, { "topic", "" }, { "kind", "channel" },
                { "is_private", false }, { "created_by", nullptr }, { "created_at", text(start) },
                { "updated_at", text(start) }, { "last_activity_at", text(start) }, { "archived_at", nullptr } });
        }
        // The rows each read answers, as the backend would.
        m_tables.afterAnswer = [this](const RecordedRequest &request) {
            if (request.method == "GET" && request.path == u"/rest/v1/messages")
                m_rowsRead += qint64(ChatTablesDouble::select(m_tables.messages, request).size());
        };
        auto feeds = m_feeds;
        ConversationFallbackPollingPolicy polling;
        polling.connectedReconciliationIntervalSeconds = 0;
        m_repository = std::make_unique<SupabaseConversationRepository>(
            m_live.chat,
            [feeds](QUuid) {
                auto made = AsyncStream<RealtimeEvent>::makeStream();
                feeds->append(made.second);
                return std::move(made.first);
            },
            polling, m_live.clock);
        m_host = std::make_unique<bench::ReadyChatEngineHost>(m_workspace, m_me, *m_repository);
        m_engine = std::make_unique<ChatEngine>(*m_host, *m_live.clock);

        ChatWorkspaceSnapshot snapshot;
        snapshot.workspaceID = m_workspace;
        for (const QUuid &id : std::as_const(m_channels)) {
            snapshot.conversations.append(Conversation(
                id, m_workspace, QStringLiteral("channel"), QString(), ConversationKind::channel, false, {}, 0, start));
            snapshot.messagesByConversation.insert(id, {});
        }
        m_engine->installWorkspace(snapshot);
        m_engine->startLiveUpdates(m_workspace);
        turnUntil([&] { return !m_feeds->isEmpty(); });
        m_feeds->constLast().yield(RealtimeEvent::connected());
        settle();
    }

    ~BusyWorkspace()
    {
        m_engine->stopLiveUpdates();
        settle();
    }

    //! `duration` of a teammate posting every ten seconds, round the channels, each message on the
    //! feed as it commits; the stream's batches are let through every five minutes.
    void run(std::chrono::seconds duration)
    {
        QList<RealtimeEvent> batch;
        for (std::chrono::seconds passed { 0 }; passed < duration; passed += std::chrono::seconds(10)) {
            m_live.clock->advance(std::chrono::seconds(10));
            batch.append(insertOf(commit()));
            if (batch.size() == 30) {
                deliver(batch);
                batch.clear();
            }
        }
        deliver(batch);
    }

    //! A few messages stored while the old stream went, then a new stream whose first pass is through.
    void resubscribe(int missed)
    {
        for (int message = 0; message < missed; ++message) {
            m_live.clock->advance(std::chrono::seconds(2));
            commit();
        }
        const qsizetype streams = m_feeds->size();
        m_engine->retryChatLiveUpdates();
        // The new stream opens its feed once its first pass is through.
        turnUntil([&] { return m_feeds->size() > streams; });
        m_feeds->constLast().yield(RealtimeEvent::connected());
    }

    //! The stream's batch windows and the engine's pass, and every read they make answered: the
    //! clock then jumps by seconds, which would time out a read still in flight, and a stream whose
    //! catch-up keeps failing is in an outage, not busy. Each step waits a real moment in the event
    //! loop, since the loopback backend answers from its own thread; done once the backend has been
    //! asked nothing new for a few steps.
    void settle()
    {
        int quiet = 0;
        for (int step = 0; step < 5 || quiet < 5; ++step) {
            const qsizetype asked = m_live.backend.requests().size();
            m_live.clock->advance(std::chrono::milliseconds(200));
            bench::runPendingEvents();
            (void)bench::waitUntil([] { return false; }, std::chrono::milliseconds(2));
            quiet = m_live.backend.requests().size() == asked ? quiet + 1 : 0;
        }
    }

    [[nodiscard]] qint64 rowsRead() const { return m_rowsRead; }
    [[nodiscard]] qsizetype stored() const { return qsizetype(m_tables.messages.size()); }

private:
    static std::string text(Timestamp time) { return iso8601Timestamp(time).toStdString(); }

    //! Waits in the event loop until `done`.
    template <typename Predicate> static void turnUntil(Predicate done)
    {
        if (!bench::waitUntil(done))
            std::fprintf(stderr, "BM_ChatResubscription: a wait did not end\n");
    }

    //! A teammate's message stored now, in the next channel round.
    nlohmann::json commit()
    {
        const QUuid channel = m_channels.at(m_posted++ % m_channels.size());
        const std::string now = text(m_live.clock->now());
        nlohmann::json row { { "id", idText(QUuid::createUuid()) }, { "conversation_id", idText(channel) },
            { "author_id", idText(m_teammate) }, { "body", "A message of ordinary length, with a few words in it." },
            { "parent_message_id", nullptr }, { "reply_count", 0 }, { "is_edited", false }, { "created_at", now },
            { "updated_at", now } };
        m_tables.messages.push_back(row);
        for (nlohmann::json &listed : m_tables.conversations) {
            if (listed["id"] == row["conversation_id"])
                listed["last_activity_at"] = now;
        }
        ++m_tables.unreadCounts[idText(channel)];
        return row;
    }

    static RealtimeEvent insertOf(const nlohmann::json &row)
    {
        return RealtimeEvent::postgresChange(
            SupabaseRealtimePostgresChange { QStringLiteral("public"), QStringLiteral("messages"),
                SupabaseRealtimePostgresChangeEventType::insert, QByteArray::fromStdString(row.dump()), std::nullopt });
    }

    void deliver(const QList<RealtimeEvent> &inserts)
    {
        for (const RealtimeEvent &insert : inserts)
            m_feeds->constLast().yield(insert);
        settle();
    }

    ChatDataCallFixture m_live;
    const QUuid m_me = QUuid::createUuid();
    const QUuid m_teammate = QUuid::createUuid();
    const QUuid m_workspace = QUuid::createUuid();
    ChatTablesDouble m_tables;
    QList<QUuid> m_channels;
    std::shared_ptr<QList<AsyncStream<RealtimeEvent>::Continuation>> m_feeds
        = std::make_shared<QList<AsyncStream<RealtimeEvent>::Continuation>>();
    std::unique_ptr<SupabaseConversationRepository> m_repository;
    std::unique_ptr<bench::ReadyChatEngineHost> m_host;
    std::unique_ptr<ChatEngine> m_engine;
    qint64 m_rowsRead = 0;
    int m_posted = 0;
};

// Rows a resubscription read, by the hours the workspace had run.
std::map<qint64, double> g_rowsReadByHours;

void BM_ChatResubscription(benchmark::State &state)
{
    const qint64 hours = state.range(0);
    BusyWorkspace workspace;
    workspace.run(std::chrono::hours(hours));
    constexpr int missed = 5;
    qint64 rows = 0;
    for (auto _ : state) {
        const qint64 before = workspace.rowsRead();
        workspace.resubscribe(missed);
        state.PauseTiming();
        rows += workspace.rowsRead() - before;
        workspace.settle();
        state.ResumeTiming();
    }
    const double perResubscription = double(rows) / double(state.iterations());
    state.counters["stored"] = double(workspace.stored());
    state.counters["rows_read"] = perResubscription;
    g_rowsReadByHours[hours] = perResubscription;
    if (const auto first = g_rowsReadByHours.find(1);
        hours != 1 && first != g_rowsReadByHours.end() && first->second > 0) {
        std::printf("BM_ChatResubscription: after %lld hours a resubscription reads %.2fx the rows it reads "
                    "after 1 hour\n",
            static_cast<long long>(hours), perResubscription / first->second);
    }
}
BENCHMARK(BM_ChatResubscription)
    ->ArgName("hours")
    ->Arg(1)
    ->Arg(10)
    ->Iterations(kavlo::bench::iterations(20))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
