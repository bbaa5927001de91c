#pragma once
//! What a realtime transport needs for one connection attempt: where, and with which credentials.

#include <QString>
#include <QUrl>

namespace kavlo {

// Made fresh by the live client for every connection attempt, so each attempt carries the token
// that is current when it starts; a context already handed out is never updated. The access token
// is a secret: never log it or put it into an error text.
struct SupabaseRealtimeConnectionContext {
    //! Absolute ws or wss address with the "apikey" and "vsn" query items.
    QUrl websocketURL;
    //! The configured anonymous key, exactly as configured.
    QString anonKey;
    //! The current access token, trimmed, never empty.
    QString accessToken;
};

} // namespace kavlo
