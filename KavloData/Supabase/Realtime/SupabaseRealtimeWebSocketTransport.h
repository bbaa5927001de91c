#pragma once
//! The realtime channel client: one websocket per open stream, joined to one workspace's row
//! changes, kept alive by heartbeats and reconnected with a capped, jittered backoff.

#include "KavloCore/Async/AsyncStream.h"
#include "KavloCore/Async/Clock.h"
#include "KavloCore/Foundation/JsonCoding.h"
#include "KavloData/Supabase/Realtime/SupabaseConversationRealtimeStreamEvent.h"
#include "KavloData/Supabase/Realtime/SupabaseRealtimePostgresChange.h"
#include "KavloData/Supabase/Realtime/SupabaseRealtimeSubscriptionTableSet.h"
#include "KavloData/Supabase/Realtime/SupabaseRealtimeTransportError.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QObject;

namespace kavlo {

class SupabaseLiveClient;

// Every call of `events(for:)` runs its own reconnect loop with its own socket; the loops of one
// transport share only its constant settings. Everything runs on the main event loop.
//
// One connection: ask the client for a fresh connection context (address, anonymous key, current
// access token), open the socket with the "apikey" header, send the access-token frame and then
// the join frame (both binary), and read envelopes. A "phx_reply" to the join ("ref" "2") with
// the status "ok" yields `connected` once per connection; only then are "postgres_changes"
// envelopes delivered. A heartbeat goes out every `heartbeatInterval`.
//
// A connection always ends with a failure, and every failure becomes one `disconnected(reason)`
// followed by a wait of 1, 2, 4, 8, 16, then 30 s, each plus a jitter of up to 0.4 s. The delay
// belongs to the loop and is never reset, so a backend that keeps accepting and then dropping
// connections is not hammered once per second.
//
// Liveness: a socket can stay open after the server has gone (a half-open connection), and would
// then deliver nothing forever. So a heartbeat that has no reply carrying its ref when the next one
// is due, or a handshake or join that is not answered within `handshakeTimeout`, ends the
// connection with `connectionLost`.
//
// The stream never ends by itself: it finishes, without an error, only when its consumer drops it
// (or stops through its token); the loop then stops and the socket closes with code 1001.
//
// Tokens: a join refused for its access token (an expired one, above all) makes the client renew
// the token through its single-flight refresh, and the channel joins again at once with the new
// one; a renewed token refused again waits for the backoff. Every refresh of the client's session
// hands the new token to each joined channel in an "access_token" frame on its topic, so a channel
// is not dropped when the token it joined with expires.
//
// The access token travels only in those frames; it is never logged and no reason text can
// contain it. Incoming messages are capped at `maxIncomingMessageBytes`.
class SupabaseRealtimeWebSocketTransport final
    : public std::enable_shared_from_this<SupabaseRealtimeWebSocketTransport> {
public:
    //! A uniformly distributed jitter for one backoff wait.
    using JitterSource = std::function<std::chrono::nanoseconds()>;

    static constexpr qint64 maxIncomingMessageBytes = 4 * 1024 * 1024;
    static constexpr std::chrono::seconds handshakeTimeout { 60 };
    static constexpr std::chrono::seconds maxBackoff { 30 };
    static constexpr std::chrono::nanoseconds maxJitter { 400'000'000 };
    //! How often every transport of the backend services sends a heartbeat.
    static constexpr quint64 defaultHeartbeatIntervalSeconds = 25;

    //! A transport for `client` that joins `subscribedTables` (in that order) on every connection.
    //! Opens nothing until `events` is called. Without a clock it uses the system clock; without a
    //! jitter source, a uniform draw from 0 to `maxJitter` inclusive.
    [[nodiscard]] static std::shared_ptr<SupabaseRealtimeWebSocketTransport> create(
        std::shared_ptr<SupabaseLiveClient> client, QStringList subscribedTables,
        quint64 heartbeatIntervalSeconds = defaultHeartbeatIntervalSeconds, std::shared_ptr<Clock> clock = nullptr,
        JitterSource jitter = nullptr);
    //! The feed a repository opens its streams with: one new transport over `subscribedTables`
    //! with the default heartbeat, opened by nothing until a workspace's stream is asked for; every
    //! stream of that function (and of its copies) then runs on it, each with its own connection.
    //! Each repository has its own transport over its own tables, so a workspace in use has up to
    //! three realtime connections.
    [[nodiscard]] static SupabaseRealtimeEventStream eventStream(std::shared_ptr<SupabaseLiveClient> client,
        QStringList subscribedTables, std::shared_ptr<Clock> clock = nullptr);
    ~SupabaseRealtimeWebSocketTransport();

    SupabaseRealtimeWebSocketTransport(const SupabaseRealtimeWebSocketTransport &) = delete;
    SupabaseRealtimeWebSocketTransport &operator=(const SupabaseRealtimeWebSocketTransport &) = delete;

    [[nodiscard]] const QStringList &subscribedTables() const noexcept { return m_subscribedTables; }
    [[nodiscard]] quint64 heartbeatIntervalSeconds() const noexcept { return m_heartbeatIntervalSeconds; }

    //! The workspace's realtime feed. Returns at once; the first connection is attempted on the
    //! next event-loop turn. Dropping the stream stops its loop and closes its socket.
    [[nodiscard]] AsyncStream<SupabaseConversationRealtimeStreamEvent> events(QUuid workspaceID);

    //! The join payload: the broadcast settings, one "postgres_changes" entry per subscribed table
    //! filtered on the workspace, and the access token.
    [[nodiscard]] Json joinPayload(const QUuid &workspaceID, const QString &accessToken) const;

    //! The row change in a "postgres_changes" payload, or none when it names no table or no known
    //! event type. The change may lie in the payload's "data" object or in the payload itself.
    [[nodiscard]] static std::optional<SupabaseRealtimePostgresChange> parsePostgresChange(const Json &payload);
    //! Compact JSON bytes of an object or array; none for a missing value, null, any other JSON
    //! value, or one that cannot be written (invalid text, nesting too deep).
    [[nodiscard]] static std::optional<QByteArray> encodeJSONObject(const Json *value);
    //! The reason of a refused join: the payload's response "message", else its "reason" (each
    //! trimmed, if not empty), else "Realtime join failed.".
    [[nodiscard]] static QString parseJoinFailureReason(const Json &payload);
    //! Whether a refused join's reason says the access token was refused (expired, invalid or
    //! unreadable), so a renewed token can be joined with.
    [[nodiscard]] static bool isAccessTokenRefusal(const QString &joinFailureReason);
    //! One received message (a binary one's bytes, a text one's UTF-8) as a JSON object; throws
    //! the parser's `DecodingError` for bytes that are not JSON and `invalidEnvelope` for JSON
    //! that is not an object.
    [[nodiscard]] static Json receiveEnvelope(const QByteArray &message);

private:
    SupabaseRealtimeWebSocketTransport(std::shared_ptr<SupabaseLiveClient> client, QStringList subscribedTables,
        quint64 heartbeatIntervalSeconds, std::shared_ptr<Clock> clock, JitterSource jitter);

    using Continuation = AsyncStream<SupabaseConversationRealtimeStreamEvent>::Continuation;

    QCoro::Task<void> runEventLoop(QUuid workspaceID, Continuation continuation, std::stop_token stopToken);
    //! One connection, from the context to the close; never returns normally.
    //! Writes the access token it joins with into `joinToken`.
    QCoro::Task<void> runConnectedSession(
        QUuid workspaceID, Continuation continuation, std::stop_token stopToken, std::shared_ptr<QString> joinToken);

    std::shared_ptr<SupabaseLiveClient> m_client;
    QStringList m_subscribedTables;
    quint64 m_heartbeatIntervalSeconds;
    std::shared_ptr<Clock> m_clock;
    JitterSource m_jitter;
    //! Parent of the sockets still closing, so none outlives the transport.
    std::unique_ptr<QObject> m_socketOwner;
};

} // namespace kavlo
