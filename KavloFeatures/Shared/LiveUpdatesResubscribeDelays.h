#pragma once
//! How long each live-updates stream waits before a dropped stream is opened again.

#include <chrono>

namespace kavlo {

// One field per stream, so the model, the chat side and tests that shorten one wait name it and
// cannot shift the others along by position.
struct LiveUpdatesResubscribeDelays {
    std::chrono::microseconds conversationEvents = std::chrono::seconds(2);
    std::chrono::microseconds taskEvents = std::chrono::seconds(2);
    std::chrono::microseconds notificationEvents = std::chrono::seconds(2);

    friend bool operator==(const LiveUpdatesResubscribeDelays &, const LiveUpdatesResubscribeDelays &) = default;
};

} // namespace kavlo
