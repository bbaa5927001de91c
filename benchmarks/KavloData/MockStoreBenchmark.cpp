// The preview store's message operations in a conversation of 100 messages and in one of 100,000:
// reading a page of 30, sending a message and marking the conversation read should cost about the
// same at both sizes. The main prints each larger size's time as a multiple of the smaller's.

#include "KavloCore/Async/ManualClock.h"
#include "KavloData/Mock/KavloMockStore.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

#include "benchmarks/support/BenchmarkRun.h"

using namespace kavlo;
using namespace std::chrono_literals;

namespace {

const QUuid me = QUuid::fromString(QStringLiteral("aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa"));
const QUuid other = QUuid::fromString(QStringLiteral("bbbbbbbb-bbbb-bbbb-bbbb-bbbbbbbbbbbb"));
const QUuid workspaceID = QUuid::fromString(QStringLiteral("11111111-1111-1111-1111-111111111111"));
const QUuid channelID = QUuid::fromString(QStringLiteral("33333333-3333-3333-3333-333333333333"));

struct Fixture {
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<KavloMockStore> store;
    Timestamp middle; // the creation time of the message halfway through
};

// One workspace with one public channel holding `size` messages, one a second apart and ending a
// second before the clock's now; every tenth message after the first is a reply to the first.
Fixture conversationOf(qsizetype size)
{
    auto clock = std::make_shared<ManualClock>();
    const Timestamp start = clock->now() - std::chrono::seconds(size);
    KavloMockStore::Contents contents;
    contents.currentUserID = me;
    for (const QUuid &id : { me, other }) {
        contents.users.insert(id,
            UserProfile(id, QStringLiteral("Person"), QStringLiteral("@person"), QStringLiteral("p@example.org"),
                QStringLiteral("Member"), QStringLiteral("person.crop.circle"), QStringLiteral("Around"), true));
    }
    contents.workspaces
        = { Workspace(workspaceID, QStringLiteral("Bench"), QStringLiteral("bench"), QString(), QString()) };
    contents.memberships = { WorkspaceMembership(QUuid::createUuid(), workspaceID, me, WorkspaceRole::member),
        WorkspaceMembership(QUuid::createUuid(), workspaceID, other, WorkspaceRole::owner) };
    contents.conversationsByWorkspace[workspaceID] = { Conversation(channelID, workspaceID, QStringLiteral("general"),
        QString(), ConversationKind::channel, false, { me, other }, 5, start) };
    QList<Message> &messages = contents.messagesByConversation[channelID];
    messages.reserve(size);
    QUuid firstID;
    for (qsizetype i = 0; i < size; ++i) {
        const QUuid id = QUuid::createUuid();
        std::optional<QUuid> parent;
        if (i == 0)
            firstID = id;
        else if (i % 10 == 0)
            parent = firstID;
        messages.append(Message(id, channelID, other, QStringLiteral("Message body of ordinary length"),
            start + std::chrono::seconds(i), 0, false, {}, std::nullopt, parent, {}));
    }
    const Timestamp middle = start + std::chrono::seconds(size / 2);
    return { clock, std::make_shared<KavloMockStore>(clock, std::move(contents)), middle };
}

// The page of 30 root messages before the middle of the conversation.
void BM_MockStoreMessagesPage(benchmark::State &state)
{
    const Fixture conversation = conversationOf(state.range(0));
    for (auto _ : state) {
        MessagePage page = conversation.store->messagesPage(channelID, conversation.middle, 30);
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_MockStoreMessagesPage)->ArgName("held")->Arg(100)->Arg(100'000);

// A fixed number of sends, so the conversation stays close to its starting size.
void BM_MockStoreSendMessage(benchmark::State &state)
{
    const Fixture conversation = conversationOf(state.range(0));
    const MessageDraft draft(QStringLiteral("A new message"), {}, {});
    for (auto _ : state) {
        Message sent = conversation.store->sendMessage(draft, channelID, me);
        benchmark::DoNotOptimize(sent);
    }
}
BENCHMARK(BM_MockStoreSendMessage)
    ->ArgName("held")
    ->Arg(100)
    ->Arg(100'000)
    ->Iterations(kavlo::bench::iterations(5'000));

void BM_MockStoreMarkConversationRead(benchmark::State &state)
{
    const Fixture conversation = conversationOf(state.range(0));
    for (auto _ : state)
        conversation.store->markConversationRead(channelID, me);
}
BENCHMARK(BM_MockStoreMarkConversationRead)->ArgName("held")->Arg(100)->Arg(100'000);

} // namespace
