/*
 * Builds the errors that end a connection, pairing each kind with its description. Only a refused
 * join takes its text from the caller.
 */
#include "KavloData/Supabase/Realtime/SupabaseRealtimeTransportError.h"

namespace kavlo {

// The event loop searches this text for token phrases to decide whether to renew the token, so it
// must keep the server's wording.
SupabaseRealtimeTransportError SupabaseRealtimeTransportError::joinFailed(QString reason)
{
    return SupabaseRealtimeTransportError(Kind::joinFailed, std::move(reason));
}

SupabaseRealtimeTransportError SupabaseRealtimeTransportError::invalidEnvelope()
{
    return SupabaseRealtimeTransportError(
        Kind::invalidEnvelope, QStringLiteral("Realtime websocket sent an invalid payload."));
}

SupabaseRealtimeTransportError SupabaseRealtimeTransportError::connectionClosed()
{
    return SupabaseRealtimeTransportError(
        Kind::connectionClosed, QStringLiteral("Realtime websocket connection closed."));
}

SupabaseRealtimeTransportError SupabaseRealtimeTransportError::connectionLost()
{
    return SupabaseRealtimeTransportError(
        Kind::connectionLost, QStringLiteral("Realtime websocket stopped responding."));
}

} // namespace kavlo
