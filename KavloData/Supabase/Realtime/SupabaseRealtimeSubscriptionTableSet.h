#pragma once
//! The tables each live repository's realtime channel subscribes to.

#include <QStringList>

namespace kavlo {

// Every subscription filters on the workspace id, so a channel carries one workspace's rows.
struct SupabaseRealtimeSubscriptionTableSet final {
    SupabaseRealtimeSubscriptionTableSet() = delete;

    //! "conversations", "conversation_memberships", "messages", "message_attachments",
    //! "conversation_reads", "conversation_typing_states".
    [[nodiscard]] static QStringList conversation();
    //! "tasks", "task_subtasks", "task_attachments", "task_activity_events".
    [[nodiscard]] static QStringList tasks();
    //! "notifications".
    [[nodiscard]] static QStringList notifications();
};

} // namespace kavlo
