#pragma once
//! The durations the chat engine is built with.

#include "KavloFeatures/Shared/LiveUpdatesResubscribeDelays.h"

#include <chrono>

namespace kavlo {

// The defaults are the program's; the application model's timings take theirs from here, and
// tests pass the same or shorter values on a ManualClock.
struct ChatEngineDurations {
    //! Lifetime of another person's typing indicator.
    std::chrono::microseconds typingIndicatorTTL = std::chrono::seconds(6);
    //! Longest wait for one message send.
    std::chrono::microseconds messageSendTimeout = std::chrono::seconds(20);
    //! Wait before a dropped conversation stream is opened again.
    std::chrono::microseconds resubscribeDelay = LiveUpdatesResubscribeDelays {}.conversationEvents;

    friend bool operator==(const ChatEngineDurations &, const ChatEngineDurations &) = default;
};

} // namespace kavlo
