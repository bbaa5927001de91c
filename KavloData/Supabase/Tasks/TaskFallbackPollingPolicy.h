#pragma once
//! How often the live task stream polls the whole task list while its realtime channel is down.

#include <QtGlobal>

namespace kavlo {

// The waits between polls: `initialIntervalSeconds` before the first, then each wait is the
// previous one times `multiplier`, never more than `maxIntervalSeconds`. The live service assembly
// uses 15, 60 and 2, which gives waits of 15, 30, 60, 60, ... seconds. There are no defaults: every
// builder states its policy.
struct TaskFallbackPollingPolicy {
    quint64 initialIntervalSeconds;
    quint64 maxIntervalSeconds;
    quint64 multiplier;

    //! The wait that follows `currentSeconds`: the product with the multiplier (saturating instead
    //! of wrapping around), capped at the maximum.
    [[nodiscard]] quint64 nextIntervalSeconds(quint64 currentSeconds) const;

    friend bool operator==(const TaskFallbackPollingPolicy &, const TaskFallbackPollingPolicy &) = default;
};

} // namespace kavlo
