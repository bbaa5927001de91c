// The preview store seeded with one conversation of 100,000 messages: the memory its source lists
// take, the memory the store holds once made, and the peak while it is made, each over the resident
// set before the source lists were built. The peak is the kernel's high-water mark (VmHWM), reset
// just before the store is made; freed heap is handed back before each resident reading, so the
// figures count what is held, not what the allocator keeps in reserve. Goal: the peak no higher than
// what the source lists and the store hold together at their largest, i.e. no message held twice.

#include "KavloCore/Async/ManualClock.h"
#include "KavloData/Mock/KavloMockStore.h"

#include <QFile>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <memory>

using namespace kavlo;

namespace {

double statusKiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toDouble();
    }
    return -1;
}

double residentMiB()
{
    malloc_trim(0);
    return statusKiB("VmRSS:") / 1024;
}

// Clearing the soft-dirty bits with 5 resets VmHWM to the current resident set (Linux 4.0 on).
bool resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// One workspace, one channel, `size` messages of distinct bodies, one a second; every tenth after
// the first replies to the first.
KavloMockStore::Contents contentsOf(qsizetype size, Timestamp end)
{
    const QUuid me = QUuid::createUuid();
    const QUuid workspaceID = QUuid::createUuid();
    const QUuid channelID = QUuid::createUuid();
    KavloMockStore::Contents contents;
    contents.currentUserID = me;
    contents.users.insert(me,
        UserProfile(me, QStringLiteral("Person"), QStringLiteral("@person"), QStringLiteral("p@example.org"),
            QStringLiteral("Member"), QStringLiteral("person.crop.circle"), QStringLiteral("Around"), true));
    contents.workspaces
        = { Workspace(workspaceID, QStringLiteral("Bench"), QStringLiteral("bench"), QString(), QString()) };
    contents.memberships = { WorkspaceMembership(QUuid::createUuid(), workspaceID, me, WorkspaceRole::owner) };
    const Timestamp start = end - std::chrono::seconds(size);
    contents.conversationsByWorkspace[workspaceID] = { Conversation(channelID, workspaceID, QStringLiteral("general"),
        QString(), ConversationKind::channel, false, { me }, 0, start) };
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
        messages.append(Message(id, channelID, me, QStringLiteral("Message %1, a body of ordinary length").arg(i),
            start + std::chrono::seconds(i), 0, false, {}, std::nullopt, parent, {}));
    }
    return contents;
}

void BM_MockStoreSeedingMemory(benchmark::State &state)
{
    auto clock = std::make_shared<ManualClock>();
    double sourceMiB = 0, storeMiB = 0, peakMiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double base = residentMiB();
        KavloMockStore::Contents contents = contentsOf(state.range(0), clock->now());
        sourceMiB = residentMiB() - base;
        if (!resetPeak()) {
            state.SkipWithError("cannot reset the peak resident set (/proc/self/clear_refs)");
            return;
        }
        state.ResumeTiming();
        auto store = std::make_unique<KavloMockStore>(clock, std::move(contents));
        state.PauseTiming();
        peakMiB = statusKiB("VmHWM:") / 1024 - base;
        storeMiB = residentMiB() - base;
        benchmark::DoNotOptimize(store);
        store.reset();
        state.ResumeTiming();
    }
    state.counters["source_MiB"] = sourceMiB;
    state.counters["store_MiB"] = storeMiB;
    state.counters["peak_MiB"] = peakMiB;
    std::printf("Seeding %lld messages: source lists %.1f MiB, store holds %.1f MiB, peak while seeding %.1f MiB "
                "(%.2fx the larger of the two)\n",
        static_cast<long long>(state.range(0)), sourceMiB, storeMiB, peakMiB, peakMiB / std::max(sourceMiB, storeMiB));
}
BENCHMARK(BM_MockStoreSeedingMemory)->ArgName("held")->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
