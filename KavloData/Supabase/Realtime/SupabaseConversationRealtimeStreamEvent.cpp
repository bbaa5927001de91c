/*
 * Builds the three kinds of stream element. Each factory sets the kind and only the field that
 * belongs to it, so the kind tells a consumer which accessor holds a value.
 */
#include "KavloData/Supabase/Realtime/SupabaseConversationRealtimeStreamEvent.h"

namespace kavlo {

SupabaseConversationRealtimeStreamEvent SupabaseConversationRealtimeStreamEvent::connected()
{
    return SupabaseConversationRealtimeStreamEvent(Kind::connected);
}

SupabaseConversationRealtimeStreamEvent SupabaseConversationRealtimeStreamEvent::disconnected(
    std::optional<QString> reason)
{
    SupabaseConversationRealtimeStreamEvent event(Kind::disconnected);
    event.m_reason = std::move(reason);
    return event;
}

SupabaseConversationRealtimeStreamEvent SupabaseConversationRealtimeStreamEvent::postgresChange(
    SupabaseRealtimePostgresChange change)
{
    SupabaseConversationRealtimeStreamEvent event(Kind::postgresChange);
    event.m_change = std::move(change);
    return event;
}

const SupabaseRealtimePostgresChange &SupabaseConversationRealtimeStreamEvent::change() const
{
    Q_ASSERT(m_change);
    // Without assertions a wrong call gets here. The reference returned must outlive the call, so
    // the empty change is static.
    static const SupabaseRealtimePostgresChange none;
    return m_change ? *m_change : none;
}

} // namespace kavlo
