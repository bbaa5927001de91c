#pragma once
//! The composer's own typing waits and their defaults, which the application model's timings read.

#include <chrono>

namespace kavlo {

struct ChatComposerDurations {
    //! Interval of the own typing heartbeat.
    std::chrono::microseconds typingHeartbeatInterval = std::chrono::seconds(2);
    //! Own typing ends after this long without input.
    std::chrono::microseconds typingInactivityTimeout = std::chrono::seconds(3);
};

} // namespace kavlo
