#pragma once
//! When the live conversation stream polls: fallback polling while the socket is down, and the
//! reconciliation against the chat version while it is up.

#include <QtGlobal>

namespace kavlo {

struct ConversationFallbackPollingPolicy {
    //! The first fallback poll comes this long after the socket went down.
    quint64 initialIntervalSeconds = 10;
    //! The longest wait between two fallback polls.
    quint64 maxIntervalSeconds = 60;
    //! Each wait is the previous one times this, up to the longest.
    quint64 multiplier = 2;
    //! The period of the version check while connected; 0 turns reconciliation off.
    quint64 connectedReconciliationIntervalSeconds = 10;
    //! No reconciliation while the application is in the background.
    bool skipConnectedReconciliationWhenApplicationInactive = true;

    friend bool operator==(const ConversationFallbackPollingPolicy &, const ConversationFallbackPollingPolicy &)
        = default;
};

} // namespace kavlo
