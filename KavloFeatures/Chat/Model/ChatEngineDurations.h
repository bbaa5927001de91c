#pragma once
//! The durations the chat engine is built with.

#include "KavloFeatures/Shared/LiveUpdatesResubscribeDelays.h"

#include <chrono>

namespace kavlo {

// The defaults are the program's; the application model's timings take theirs from here, and
// tests pass the same or shorter values on a ManualClock.
struct ChatEngineDurations {
    //! How long another person's typing shows when the backend gave it no expiry: a local lifetime.
    std::chrono::microseconds typingIndicatorTTL = std::chrono::seconds(6);
    //! Longest wait for the write of a message, once its files are uploaded.
    std::chrono::microseconds messageSendTimeout = std::chrono::seconds(20);
    //! Wait before a dropped conversation stream is opened again.
    std::chrono::microseconds resubscribeDelay = LiveUpdatesResubscribeDelays {}.conversationEvents;
    //! Longest a send whose attempt ended without an answer shows as sending, without Retry, while a
    //! message that may be its stored copy is still told apart (its attachments are being read, or
    //! a running send may be its own). A copy that proves itself later still ends the send.
    std::chrono::microseconds copyHoldBack = std::chrono::minutes(2);

    friend bool operator==(const ChatEngineDurations &, const ChatEngineDurations &) = default;
};

} // namespace kavlo
