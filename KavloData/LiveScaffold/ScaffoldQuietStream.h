#pragma once
//! A change stream with nothing to report, open until its consumer drops it.

#include "KavloCore/Async/AsyncStream.h"

#include <utility>

namespace kavlo::detail {

// The scaffold has no task or notification changes to report. A stream that ended at once would
// look to the model like a dropped connection, and it would open the stream again every few
// seconds for the whole run; so the stream stays open and silent instead. Its producer side lives
// in the stream's own termination callback, which is released when the consumer drops the stream
// or cancels its read, and with it the stream.
template <typename T> [[nodiscard]] AsyncStream<T> scaffoldQuietStream()
{
    // Not a structured binding: clang 14 cannot capture one.
    auto made = AsyncStream<T>::makeStream();
    const typename AsyncStream<T>::Continuation continuation = made.second;
    continuation.setOnTermination([continuation] {});
    return std::move(made.first);
}

} // namespace kavlo::detail
