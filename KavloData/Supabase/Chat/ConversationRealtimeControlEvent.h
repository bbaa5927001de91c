#pragma once
//! What the side tasks of a live conversation stream post to its producer, one at a time.

#include "KavloData/Supabase/Realtime/SupabaseConversationRealtimeStreamEvent.h"

#include <optional>

namespace kavlo {

struct ConversationRealtimeControlEvent {
    enum class Kind {
        //! An event of the transport stream (`realtime` holds it).
        realtime,
        fallbackPollTick,
        connectedReconciliationTick,
        realtimeMessageBatchFlush,
        //! Time to try again a catch-up pass that failed while the socket was up.
        catchUpRetryTick,
    };

    Kind kind;
    std::optional<SupabaseConversationRealtimeStreamEvent> realtime;
};

} // namespace kavlo
