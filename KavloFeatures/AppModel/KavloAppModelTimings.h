#pragma once
//! The application model's durations, passed as one value.

#include "KavloFeatures/Chat/Model/ChatEngineDurations.h"
#include "KavloFeatures/Chat/View/ChatComposerDurations.h"
#include "KavloFeatures/Shared/LiveUpdatesResubscribeDelays.h"

#include <chrono>

namespace kavlo {

// Named fields, so a caller that changes one wait cannot shift the others along by position. The
// defaults are the program's; tests pass the same or shorter values on a ManualClock.
struct KavloAppModelTimings {
    //! How long an `appDefault` toast stays.
    std::chrono::microseconds toastDismissDelay = std::chrono::seconds(4);
    //! Lifetime of another person's typing indicator.
    std::chrono::microseconds typingIndicatorTTL = ChatEngineDurations {}.typingIndicatorTTL;
    //! Interval of the own typing heartbeat.
    std::chrono::microseconds typingHeartbeatInterval = ChatComposerDurations {}.typingHeartbeatInterval;
    //! Own typing ends after this long without input.
    std::chrono::microseconds typingInactivityTimeout = ChatComposerDurations {}.typingInactivityTimeout;
    //! Longest wait for one message send.
    std::chrono::microseconds messageSendTimeout = ChatEngineDurations {}.messageSendTimeout;
    //! Waits before a dropped change stream is opened again.
    LiveUpdatesResubscribeDelays resubscribeDelays;

    friend bool operator==(const KavloAppModelTimings &, const KavloAppModelTimings &) = default;
};

} // namespace kavlo
