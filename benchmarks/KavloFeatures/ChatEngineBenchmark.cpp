// The chat engine under live traffic: one batch of 64 created messages plus one older page of 30,
// in a conversation holding 100 and one holding 100,000 loaded messages (the cost must not grow with
// what is held: the ratio is printed after the table), the same batch carried into the open
// timeline's list model (rows built, inserted and reported; the same goal), and events per second
// from the stream's yield to the applied batch.
//
// Each iteration starts from a fresh engine holding exactly the history of its size (built outside
// the timed region from one list made once), so the small case stays small: the counters show the
// messages held before and after the timed work. The timed batch and page follow one untimed batch
// and page on the same engine, as in a running program where batches keep coming: otherwise the
// large case alone would pay for the caches that building its history just evicted.

#include "KavloCore/Async/ManualClock.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/View/ChatMessageRowListModel.h"
#include "tests/support/IdleServices.h"

#include <benchmark/benchmark.h>
#include <map>
#include <memory>

#include "benchmarks/support/BenchmarkRun.h"
#include "benchmarks/support/EventLoopWait.h"
#include "benchmarks/support/ReadyChatEngineHost.h"

using namespace kavlo;

namespace {

constexpr Timestamp epoch = Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);

Timestamp at(qint64 seconds)
{
    return epoch + std::chrono::seconds(seconds);
}

Message messageAt(const QUuid &conversationID, qint64 seconds)
{
    return Message(QUuid::createUuid(), conversationID, QUuid::createUuid(), QStringLiteral("benchmark body"),
        at(seconds), 0, false, {}, {});
}

// Answers every page at once with 30 messages just older than the cursor.
class ImmediateConversations final : public test::IdleConversationRepository {
public:
    QList<AsyncStream<ConversationEvent>::Continuation> streams;

    QCoro::Task<QList<Conversation>> conversations(QUuid, std::stop_token = {}) override
    {
        co_return QList<Conversation>();
    }
    QCoro::Task<MessagePage> messagesPage(
        QUuid conversationID, std::optional<Timestamp> before, int limit, std::stop_token = {}) override
    {
        const qint64 cursor = before ? (*before - epoch).count() / 1'000'000 : 0;
        QList<Message> page;
        for (int i = limit; i >= 1; --i)
            page.append(messageAt(conversationID, cursor - i));
        co_return MessagePage(page, true);
    }
    QCoro::Task<> markConversationRead(QUuid, QUuid) override { co_return; }
    AsyncStream<ConversationEvent> conversationEvents(QUuid, std::optional<ConversationStreamBaseline> = {}) override
    {
        auto made = AsyncStream<ConversationEvent>::makeStream();
        streams.append(made.second);
        return std::move(made.first);
    }
};

// The history of one size: a conversation and its messages, one a second, ending at `size`. Made
// once per size; every engine built from it shares the list until it changes its own copy.
struct History {
    QUuid workspace = QUuid::createUuid();
    QUuid user = QUuid::createUuid();
    Conversation conversation { QUuid::createUuid(), workspace, QStringLiteral("general"), QString(),
        ConversationKind::channel, false, {}, 0, at(0) };
    QList<Message> messages;
};

const History &historyOf(qint64 size)
{
    static std::map<qint64, std::unique_ptr<History>> made;
    std::unique_ptr<History> &history = made[size];
    if (!history) {
        history = std::make_unique<History>();
        history->messages.reserve(size);
        for (qint64 i = 0; i < size; ++i)
            history->messages.append(messageAt(history->conversation.id(), i));
    }
    return *history;
}

// One workspace with one conversation holding a history, its older pages still on the server.
struct Loaded {
    ManualClock clock;
    ImmediateConversations conversations;
    bench::ReadyChatEngineHost host;
    ChatEngine engine { host, clock };
    Conversation conversation;
    qint64 newest = 0;

    explicit Loaded(const History &history)
        : host(history.workspace, history.user, conversations)
        , conversation(history.conversation)
    {
        ChatWorkspaceSnapshot snapshot;
        snapshot.workspaceID = history.workspace;
        snapshot.conversations = { conversation };
        snapshot.messagesByConversation.insert(conversation.id(), history.messages);
        ConversationPaginationState paging;
        paging.hasOlderMessages = true;
        paging.oldestLoadedAt = at(0);
        snapshot.paginationByConversation.insert(conversation.id(), paging);
        engine.installWorkspace(snapshot);
        newest = history.messages.size();
    }

    [[nodiscard]] qsizetype held() const { return engine.messages(conversation.id())->size(); }

    QList<ConversationEvent> nextBatch(int size)
    {
        QList<ConversationEvent> batch;
        batch.reserve(size);
        for (int i = 0; i < size; ++i)
            batch.append(ConversationEvent::messageCreated(messageAt(conversation.id(), ++newest)));
        return batch;
    }

    //! False when the page did not come.
    [[nodiscard]] bool loadOlderPage()
    {
        engine.loadOlderMessages(conversation.id());
        return bench::waitUntil([this] { return !engine.messagePagination(conversation.id()).isLoadingOlderMessages; });
    }
};

// The held sizes the timed work started from and ended with, averaged over the iterations.
void reportHeld(benchmark::State &state, double before, double after)
{
    state.counters["held_before"] = benchmark::Counter(before, benchmark::Counter::kAvgIterations);
    state.counters["held_after"] = benchmark::Counter(after, benchmark::Counter::kAvgIterations);
}

void BM_ChatBatchAndOlderPage(benchmark::State &state)
{
    const History &history = historyOf(state.range(0));
    double before = 0, after = 0;
    bool pagesCame = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto loaded = std::make_unique<Loaded>(history);
        loaded->engine.applyConversationEvents(loaded->nextBatch(64));
        pagesCame = loaded->loadOlderPage() && pagesCame;
        const QList<ConversationEvent> batch = loaded->nextBatch(64);
        before += double(loaded->held());
        state.ResumeTiming();
        loaded->engine.applyConversationEvents(batch);
        pagesCame = loaded->loadOlderPage() && pagesCame;
        state.PauseTiming();
        after += double(loaded->held());
        loaded.reset();
        state.ResumeTiming();
    }
    if (!pagesCame)
        state.SkipWithError("an older page did not come");
    reportHeld(state, before, after);
}
BENCHMARK(BM_ChatBatchAndOlderPage)
    ->ArgName("held")
    ->Arg(100)
    ->Arg(100'000)
    ->Iterations(kavlo::bench::iterations(100))
    ->Unit(benchmark::kMicrosecond);

// The rest of the model as the open timeline needs it: the conversation is selected, nobody is a
// known member, no message links a task.
class TimelineViewHost final : public ChatViewHost {
public:
    explicit TimelineViewHost(ChatEngineHost &host, QUuid selected)
        : m_host(host)
        , m_selected(selected)
    {
    }
    KavloAppPhase appPhase() const override { return KavloAppPhase::ready; }
    std::optional<QUuid> selectedWorkspaceID() const override { return m_host.selectedWorkspaceID(); }
    std::optional<QUuid> currentUserID() const override { return m_host.currentUserID(); }
    std::optional<QUuid> selectedConversationID() const override { return m_selected; }
    void selectConversation(const QUuid &, bool) override { }
    void selectDashboard() override { }
    QList<UserProfile> members() const override { return {}; }
    std::optional<UserProfile> memberProfile(const QUuid &) const override { return std::nullopt; }
    std::optional<QString> linkedTaskTitle(const Message &) const override { return std::nullopt; }
    QList<Task> tasks() const override { return {}; }
    QString displayName(const Conversation &conversation) const override { return conversation.name; }
    bool isWorkspaceManager() const override { return true; }
    std::optional<ChatViewFocusTarget> pendingChatDeepLinkFocusTarget() const override { return std::nullopt; }
    void clearPendingChatDeepLinkFocus() override { }
    ConversationRepository &conversationRepository() override { return m_host.conversationRepository(); }
    UploadService &uploadService() override { return m_host.uploadService(); }
    void showToast(const ToastState &) override { }
    QCoro::Task<bool> loadWorkspace(std::optional<QUuid>, bool, bool) override { co_return false; }

private:
    ChatEngineHost &m_host;
    QUuid m_selected;
};

// The engine with the open timeline's rows over it.
struct LoadedTimeline {
    Loaded loaded;
    TimelineViewHost view { loaded.host, loaded.conversation.id() };
    ChatTimelineRenderer renderer { loaded.engine, view };
    ChatMessageRowListModel timeline { loaded.engine, view, renderer,
        ChatMessageRowListModel::Source::selectedConversation };

    explicit LoadedTimeline(const History &history)
        : loaded(history)
    {
    }
};

// A batch of 64 and an older page, each carried into the open timeline's rows on the next turn.
void BM_ChatTimelineUpdate(benchmark::State &state)
{
    const History &history = historyOf(state.range(0));
    double before = 0, after = 0;
    bool pagesCame = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto open = std::make_unique<LoadedTimeline>(history);
        open->loaded.engine.applyConversationEvents(open->loaded.nextBatch(64));
        open->timeline.flush();
        pagesCame = open->loaded.loadOlderPage() && pagesCame;
        open->timeline.flush();
        const QList<ConversationEvent> batch = open->loaded.nextBatch(64);
        before += double(open->timeline.rowCount());
        state.ResumeTiming();
        open->loaded.engine.applyConversationEvents(batch);
        open->timeline.flush();
        pagesCame = open->loaded.loadOlderPage() && pagesCame;
        open->timeline.flush();
        state.PauseTiming();
        after += double(open->timeline.rowCount());
        open.reset();
        state.ResumeTiming();
    }
    if (!pagesCame)
        state.SkipWithError("an older page did not come");
    reportHeld(state, before, after);
}
BENCHMARK(BM_ChatTimelineUpdate)
    ->ArgName("held")
    ->Arg(100)
    ->Arg(100'000)
    ->Iterations(kavlo::bench::iterations(100))
    ->Unit(benchmark::kMicrosecond);

void BM_ChatEventsFromStreamToAppliedBatch(benchmark::State &state)
{
    Loaded loaded(historyOf(1000));
    loaded.engine.startLiveUpdates(loaded.conversation.workspaceID());
    if (!bench::waitUntil([&loaded] { return !loaded.conversations.streams.isEmpty(); })) {
        state.SkipWithError("the engine opened no conversation stream");
        return;
    }
    const auto stream = loaded.conversations.streams.first();
    constexpr int eventsPerRound = 64 * 50;
    for (auto _ : state) {
        state.PauseTiming();
        const QList<ConversationEvent> events = loaded.nextBatch(eventsPerRound);
        const qint64 target = loaded.engine.stateApplyBatchCount() + eventsPerRound / 64;
        state.ResumeTiming();
        for (const ConversationEvent &event : events)
            stream.yield(event);
        if (!bench::waitUntil([&loaded, target] { return loaded.engine.stateApplyBatchCount() >= target; })) {
            state.SkipWithError("the events were not applied");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * eventsPerRound);
}
BENCHMARK(BM_ChatEventsFromStreamToAppliedBatch)
    ->Iterations(kavlo::bench::iterations(20))
    ->Unit(benchmark::kMillisecond);

} // namespace
