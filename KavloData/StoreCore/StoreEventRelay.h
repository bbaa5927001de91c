#pragma once
//! Hands one of an in-memory store's change streams on as a facade's own stream.

#include "KavloCore/Async/AsyncStream.h"
#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Async/TaskHandle.h"

#include <QList>

#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace kavlo::detail {

// `source` must be the store's stream, opened by the caller in the same synchronous call that
// returns the relay's stream. Opening it inside the relay task instead (a turn later) would lose
// every event the store emits in between, such as those of a message sent right after the stream
// was requested.
//
// The returned stream delivers the store's events in the store's order, ends when the store's
// stream ends and fails with its error (a workspace the store refuses fails at once). When the
// consumer drops it or cancels its next(), the relay task is cancelled, which drops the store's
// stream and with it the store's registration. The task holds `store`, so the store lives as long
// as an open relay.
//
// `first` go out before the store's events: what the store holds beyond a consumer's baseline, read
// in the same synchronous call, so no event falls between them and the store's stream.
template <typename Event>
[[nodiscard]] AsyncStream<Event> relayStoreEvents(
    std::shared_ptr<const void> store, AsyncStream<Event> source, QList<Event> first = {})
{
    // Named members rather than a structured binding: clang 14 (the fuzz build) cannot capture one.
    auto made = AsyncStream<Event>::makeStream();
    auto &stream = made.first;
    auto &continuation = made.second;
    // std::function needs a copyable body; the store's stream itself is move-only.
    auto shared = std::make_shared<AsyncStream<Event>>(std::move(source));
    for (Event &event : first)
        continuation.yield(std::move(event));
    const TaskHandle relay = TaskHandle::start([store = std::move(store), source = std::move(shared), continuation](
                                                   std::stop_token stopToken) -> QCoro::Task<void> {
        try {
            while (std::optional<Event> event = co_await source->next(stopToken))
                continuation.yield(std::move(*event));
            continuation.finish();
        } catch (const CancellationError &) {
            continuation.finish();
        } catch (...) {
            continuation.finish(std::current_exception());
        }
    });
    continuation.setOnTermination([relay] { relay.cancel(); });
    return std::move(stream);
}

//! A stream that opens from a consumer's baseline: the store's stream `source`, opened by the caller
//! in this same call, then, read right after it, what the store holds beyond the baseline
//! (`beyondBaseline()`, nothing where the consumer gave none), so no change falls between the two.
//! A workspace the store refuses fails its stream by itself: a comparison that throws adds nothing.
template <typename Event, typename BeyondBaseline>
[[nodiscard]] AsyncStream<Event> relayStoreEventsFrom(
    std::shared_ptr<const void> store, AsyncStream<Event> source, BeyondBaseline beyondBaseline)
{
    QList<Event> first;
    try {
        first = beyondBaseline();
    } catch (...) {
        first.clear();
    }
    return relayStoreEvents(std::move(store), std::move(source), std::move(first));
}

} // namespace kavlo::detail
