#pragma once
//! Hands one of the preview store's change streams on as a facade's own stream.

#include "KavloCore/Async/AsyncStream.h"
#include "KavloData/Mock/KavloMockStore.h"
#include "KavloData/Support/StoreEventRelay.h"

#include <memory>
#include <utility>

namespace kavlo::detail {

// The shared relay over the preview store: `source` must be the store's stream, opened in the
// same synchronous call (see relayStoreEvents for why).
template <typename Event>
[[nodiscard]] AsyncStream<Event> relayMockStoreEvents(std::shared_ptr<KavloMockStore> store, AsyncStream<Event> source)
{
    return relayStoreEvents<Event>(std::move(store), std::move(source));
}

} // namespace kavlo::detail
