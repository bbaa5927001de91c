// The live scaffold store's message operations in a conversation holding 100 messages and in one
// holding 100,000: reading a page of 30, sending a message, sending a reply to the conversation's
// first message (which recounts that root) and marking the conversation read should cost about the
// same at both sizes. The main prints each larger size's time as a multiple of the smaller's; the
// counter `held` is the conversation's size when each timed call started.

#include "KavloCore/Async/ManualClock.h"
#include "KavloData/LiveScaffold/LiveScaffoldWorkspaceStore.h"
#include "KavloData/LiveScaffold/ScaffoldCurrentUserStore.h"
#include "KavloData/LiveScaffold/ScaffoldWorkspaceSeed.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

#include "benchmarks/support/BenchmarkRun.h"

using namespace kavlo;

namespace {

struct Fixture {
    std::shared_ptr<LiveScaffoldWorkspaceStore> store;
    QUuid channelID;
    Timestamp middle; // the creation time of the message halfway through
    qsizetype held = 0;
};

// The pilot workspace, joined, whose "general" channel holds `size` messages (the welcome and the
// user's), all sent on a clock that never moves; every tenth is a reply to the welcome.
Fixture conversationOf(qsizetype size)
{
    auto clock = std::make_shared<ManualClock>();
    auto users = std::make_shared<ScaffoldCurrentUserStore>(ScaffoldWorkspaceSeed::currentUser());
    auto store = std::make_shared<LiveScaffoldWorkspaceStore>(users, ScaffoldWorkspaceSeed::currentUserID(), clock);
    store->joinWorkspace(LiveScaffoldWorkspaceStore::pilotInviteToken.toString());
    const QUuid channelID = LiveScaffoldWorkspaceStore::pilotGeneralChannelID;
    const QUuid root = LiveScaffoldWorkspaceStore::pilotWelcomeMessageID;
    Timestamp middle;
    for (qsizetype i = 1; i < size; ++i) {
        std::optional<QUuid> parent;
        if (i % 10 == 0)
            parent = root;
        const Message sent
            = store->sendMessage(MessageDraft(QStringLiteral("Message body of ordinary length"), {}, parent, {}),
                channelID, ScaffoldWorkspaceSeed::currentUserID());
        if (i == size / 2)
            middle = sent.createdAt;
    }
    return { std::move(store), channelID, middle, size };
}

// Sends `draft` once per iteration into a conversation that stays near its size: once sends have
// grown it by a tenth, it is built again outside the timed region.
void sendKeepingTheSize(benchmark::State &state, const MessageDraft &draft)
{
    const qsizetype size = state.range(0);
    Fixture conversation = conversationOf(size);
    double held = 0;
    for (auto _ : state) {
        if (conversation.held >= size + std::max<qsizetype>(size / 10, 1)) {
            state.PauseTiming();
            conversation = conversationOf(size);
            state.ResumeTiming();
        }
        held += double(conversation.held);
        Message sent
            = conversation.store->sendMessage(draft, conversation.channelID, ScaffoldWorkspaceSeed::currentUserID());
        benchmark::DoNotOptimize(sent);
        ++conversation.held;
    }
    state.counters["held"] = benchmark::Counter(held, benchmark::Counter::kAvgIterations);
}

// The page of 30 timeline messages before the middle of the conversation.
void BM_LiveScaffoldMessagesPage(benchmark::State &state)
{
    const Fixture conversation = conversationOf(state.range(0));
    for (auto _ : state) {
        MessagePage page = conversation.store->messagesPage(conversation.channelID, conversation.middle, 30);
        benchmark::DoNotOptimize(page);
    }
    state.counters["held"] = double(conversation.held);
}
BENCHMARK(BM_LiveScaffoldMessagesPage)->ArgName("held")->Arg(100)->Arg(100'000);

void BM_LiveScaffoldSendMessage(benchmark::State &state)
{
    sendKeepingTheSize(state, MessageDraft(QStringLiteral("A new message"), {}, {}));
}
BENCHMARK(BM_LiveScaffoldSendMessage)
    ->ArgName("held")
    ->Arg(100)
    ->Arg(100'000)
    ->Iterations(kavlo::bench::iterations(2'000));

// A reply to the welcome, the root that every tenth message already answers.
void BM_LiveScaffoldSendReply(benchmark::State &state)
{
    sendKeepingTheSize(
        state, MessageDraft(QStringLiteral("A new reply"), {}, LiveScaffoldWorkspaceStore::pilotWelcomeMessageID, {}));
}
BENCHMARK(BM_LiveScaffoldSendReply)
    ->ArgName("held")
    ->Arg(100)
    ->Arg(100'000)
    ->Iterations(kavlo::bench::iterations(2'000));

void BM_LiveScaffoldMarkConversationRead(benchmark::State &state)
{
    const Fixture conversation = conversationOf(state.range(0));
    for (auto _ : state)
        conversation.store->markConversationRead(conversation.channelID, ScaffoldWorkspaceSeed::currentUserID());
    state.counters["held"] = double(conversation.held);
}
BENCHMARK(BM_LiveScaffoldMarkConversationRead)->ArgName("held")->Arg(100)->Arg(100'000);

} // namespace
