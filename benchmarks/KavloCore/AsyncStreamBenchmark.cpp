// AsyncStream throughput: elements per second through yield() and next().

#include "KavloCore/Async/AsyncStream.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>

#include "benchmarks/support/EventLoopWait.h"

using namespace kavlo;

namespace {

struct Consumed {
    std::int64_t count = 0;
    std::int64_t sum = 0;
    bool ended = false;
};

QCoro::Task<void> consume(AsyncStream<int> *stream, std::shared_ptr<Consumed> consumed)
{
    while (const auto value = co_await stream->next()) {
        ++consumed->count;
        consumed->sum += *value;
    }
    consumed->ended = true;
}

// A burst: the producer yields a batch while nobody waits, then the consumer drains the buffer.
// No event-loop turn is involved; this is the cost of the buffer and of next() itself.
void BM_AsyncStreamBurst(benchmark::State &state)
{
    const auto batch = int(state.range(0));
    for (auto _ : state) {
        auto [stream, continuation] = AsyncStream<int>::makeStream();
        for (int i = 0; i < batch; ++i)
            continuation.yield(i);
        continuation.finish();
        auto consumed = std::make_shared<Consumed>();
        consume(&stream, consumed);
        if (consumed->count != batch || !consumed->ended)
            state.SkipWithError("the consumer did not receive the whole batch");
        benchmark::DoNotOptimize(consumed->sum);
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_AsyncStreamBurst)->ArgName("batch")->Arg(1)->Arg(64)->Arg(4096);

// A hand-off: the consumer waits in next(), each yield wakes it on the next turn of the event loop,
// which each iteration waits for. This is the realtime path, one event at a time.
void BM_AsyncStreamHandOff(benchmark::State &state)
{
    auto [stream, continuation] = AsyncStream<int>::makeStream();
    auto consumed = std::make_shared<Consumed>();
    consume(&stream, consumed);
    int next = 0;
    for (auto _ : state) {
        continuation.yield(next++);
        if (!bench::waitUntil([&] { return consumed->count == next; })) {
            state.SkipWithError("the consumer did not receive an element");
            return;
        }
    }
    continuation.finish();
    if (!bench::waitUntil([&] { return consumed->ended; }) || consumed->count != next)
        state.SkipWithError("the consumer did not receive every element");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AsyncStreamHandOff);

} // namespace
