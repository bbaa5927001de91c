/*
 * Gives the fixed table list of each kind of channel. The transport turns every name into one
 * row-change subscription in its join payload, so a table that is not listed delivers no changes.
 */
#include "KavloData/Supabase/Realtime/SupabaseRealtimeSubscriptionTableSet.h"

namespace kavlo {

QStringList SupabaseRealtimeSubscriptionTableSet::conversation()
{
    return { QStringLiteral("conversations"), QStringLiteral("conversation_memberships"), QStringLiteral("messages"),
        QStringLiteral("message_attachments"), QStringLiteral("conversation_reads"),
        QStringLiteral("conversation_typing_states") };
}

QStringList SupabaseRealtimeSubscriptionTableSet::tasks()
{
    return { QStringLiteral("tasks"), QStringLiteral("task_subtasks"), QStringLiteral("task_attachments"),
        QStringLiteral("task_activity_events") };
}

QStringList SupabaseRealtimeSubscriptionTableSet::notifications()
{
    return { QStringLiteral("notifications") };
}

} // namespace kavlo
