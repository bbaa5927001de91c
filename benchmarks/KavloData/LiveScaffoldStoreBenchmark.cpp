// The live scaffold store's message operations in a conversation of 100 messages and in one of
// 10,000: reading a page of 30 and sending a message should cost about the same at both sizes
// (the store keeps no index, but its messages are stored in time order). The main prints each
// larger size's time as a multiple of the smaller's.

#include "KavloCore/Async/ManualClock.h"
#include "KavloData/LiveScaffold/LiveScaffoldWorkspaceStore.h"
#include "KavloData/LiveScaffold/ScaffoldCurrentUserStore.h"
#include "KavloData/LiveScaffold/ScaffoldWorkspaceSeed.h"

#include <benchmark/benchmark.h>
#include <memory>

using namespace kavlo;

namespace {

struct Fixture {
    std::shared_ptr<LiveScaffoldWorkspaceStore> store;
    QUuid channelID;
    Timestamp middle; // the creation time of the message halfway through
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
    return { std::move(store), channelID, middle };
}

// The page of 30 timeline messages before the middle of the conversation.
void BM_LiveScaffoldMessagesPage(benchmark::State &state)
{
    const Fixture conversation = conversationOf(state.range(0));
    for (auto _ : state) {
        MessagePage page = conversation.store->messagesPage(conversation.channelID, conversation.middle, 30);
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_LiveScaffoldMessagesPage)->Arg(100)->Arg(10'000);

// A fixed number of sends, so the conversation stays close to its starting size.
void BM_LiveScaffoldSendMessage(benchmark::State &state)
{
    const Fixture conversation = conversationOf(state.range(0));
    const MessageDraft draft(QStringLiteral("A new message"), {}, {});
    for (auto _ : state) {
        Message sent
            = conversation.store->sendMessage(draft, conversation.channelID, ScaffoldWorkspaceSeed::currentUserID());
        benchmark::DoNotOptimize(sent);
    }
}
BENCHMARK(BM_LiveScaffoldSendMessage)->Arg(100)->Arg(10'000)->Iterations(2'000);

void BM_LiveScaffoldMarkConversationRead(benchmark::State &state)
{
    const Fixture conversation = conversationOf(state.range(0));
    for (auto _ : state)
        conversation.store->markConversationRead(conversation.channelID, ScaffoldWorkspaceSeed::currentUserID());
}
BENCHMARK(BM_LiveScaffoldMarkConversationRead)->Arg(100)->Arg(10'000);

} // namespace
