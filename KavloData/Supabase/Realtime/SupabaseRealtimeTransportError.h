#pragma once
//! The failure that ends one realtime connection; its description becomes the `disconnected`
//! reason.

#include "KavloCore/Foundation/KavloError.h"

#include <QString>

namespace kavlo {

// No case ever carries the access token: the join reason is the server's own text, and every
// other description is fixed.
class SupabaseRealtimeTransportError final : public KavloError {
public:
    enum class Kind {
        //! The backend refused the channel join; the description is its reason.
        joinFailed,
        //! A message that is JSON but not an object.
        invalidEnvelope,
        //! The server closed the channel ("phx_close", "phx_error") or the socket.
        connectionClosed,
        //! The server stopped answering: no heartbeat reply by the next heartbeat, or no
        //! handshake or join reply in time. The socket may still look open (a half-open
        //! connection), so only this silence shows that it is gone.
        connectionLost,
    };

    [[nodiscard]] static SupabaseRealtimeTransportError joinFailed(QString reason);
    [[nodiscard]] static SupabaseRealtimeTransportError invalidEnvelope();
    [[nodiscard]] static SupabaseRealtimeTransportError connectionClosed();
    [[nodiscard]] static SupabaseRealtimeTransportError connectionLost();

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] int caseCode() const noexcept override { return int(m_kind); }

private:
    SupabaseRealtimeTransportError(Kind kind, QString description)
        : KavloError(std::move(description))
        , m_kind(kind)
    {
    }

    Kind m_kind;
};

} // namespace kavlo
