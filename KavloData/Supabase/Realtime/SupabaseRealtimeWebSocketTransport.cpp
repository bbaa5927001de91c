/*
 * Keeps a workspace's realtime channel open over a web socket and turns its messages into
 * connected, disconnected and row-change events. Each stream runs its own task: an outer loop
 * opens one connection after another, and an inner session takes one socket from handshake through
 * join to its failure. Socket signals, timers and token refreshes are all posted to one signal
 * stream, so only the session's loop acts on them. A session ends only by throwing, and the
 * failure decides between joining again at once with a renewed token and waiting for the backoff.
 * Cancellation finishes the stream without an error.
 */
#include "KavloData/Supabase/Realtime/SupabaseRealtimeWebSocketTransport.h"

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Async/SystemClock.h"
#include "KavloCore/Async/TaskHandle.h"
#include "KavloCore/Foundation/KavloError.h"
#include "KavloCore/Foundation/Logging.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "KavloData/Supabase/Realtime/RealtimeJsonMembers.h"
#include "KavloData/Supabase/Wire/WireCoding.h"

#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

namespace kavlo {

namespace {

// The join reply is recognised by this ref. The first token message uses "1" and later messages
// use UUID texts, so no other request shares it.
constexpr char joinRef[] = "2";

using detail::realtimeMember;
using detail::realtimeTextMember;

QByteArray frameBytes(const Json &frame)
{
    // The replace handler substitutes U+FFFD for bytes that are not UTF-8, where the default
    // handler would throw and end the connection.
    const std::string text = frame.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

//! What a `disconnected` event says about the failure that ended a connection.
QString failureReason(const std::exception_ptr &failure)
{
    // Rethrowing gives access to the type behind the pointer. The pointer must not be null, which
    // holds because the event loop gets here only after a session or a renewal threw.
    try {
        std::rethrow_exception(failure);
    } catch (const KavloError &error) {
        return error.description();
    } catch (...) {
        // Nothing else is thrown on purpose; its text is unknown, so it is not passed on.
        return QStringLiteral("Realtime websocket failed.");
    }
}

//! Whether a connection ended because its join was refused for the access token.
bool endedByTokenRefusal(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SupabaseRealtimeTransportError &error) {
        // The kind is checked first, so a token phrase in another error does not count. "Token has
        // expired 12 seconds ago" matches "token has expired" after lower-casing, while the
        // fallback "Realtime join failed." matches nothing and goes to the backoff.
        return error.kind() == SupabaseRealtimeTransportError::Kind::joinFailed
            && SupabaseRealtimeWebSocketTransport::isAccessTokenRefusal(error.description());
    } catch (...) {
        return false;
    }
}

// What the socket and the connection's timers report to the connection's one reading loop.
struct SocketSignal {
    enum class Kind { opened, message, failed, closed, heartbeatDue, handshakeDeadline, accessTokenRefreshed };
    Kind kind;
    // Filled for `message` only; text messages are stored as UTF-8, so both frame types take the
    // same path through the parser.
    QByteArray bytes;
    //! The failure's text; the new access token for `accessTokenRefreshed`.
    QString text;
};

using SocketSignals = AsyncStream<SocketSignal>;

// Derives from KavloError so that failureReason passes the socket's own text on to the
// disconnected event instead of the fixed fallback.
class SocketError final : public KavloError {
public:
    using KavloError::KavloError;
};

// Owns what one connection started, and undoes it however the connection ends: the timers stop,
// the socket stops reporting and closes with 1001 (going away), and is deleted once closed.
class ConnectionResources final {
public:
    // The owner becomes the socket's parent, so a socket that is still closing when the transport
    // is destroyed is deleted with it.
    explicit ConnectionResources(QObject *owner)
        : socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, owner))
        , listener(std::make_unique<QObject>())
    {
    }
    // A copy would close and delete the same socket a second time.
    ConnectionResources(const ConnectionResources &) = delete;
    ConnectionResources &operator=(const ConnectionResources &) = delete;
    ~ConnectionResources()
    {
        heartbeat.cancel();
        handshakeDeadline.cancel();
        accessTokenObservation = {};
        listener.reset(); // the socket's signals no longer reach the connection
        // The timer callback below runs after this object is gone, so it captures the pointer by
        // value and not `this`.
        QWebSocket *const closing = socket;
        // An unconnected socket has no disconnection left to report, so waiting for that signal
        // would leave it undeleted.
        if (closing->state() == QAbstractSocket::UnconnectedState) {
            closing->deleteLater();
            return;
        }
        // Connected before close() is called, so the disconnected signal cannot come too early to
        // trigger the deletion.
        QObject::connect(closing, &QWebSocket::disconnected, closing, &QObject::deleteLater);
        closing->close(QWebSocketProtocol::CloseCodeGoingAway);
        // A peer that never completes the closing handshake must not keep the socket forever.
        QTimer::singleShot(5000, closing, [closing] {
            // The socket is also the timer's context: if it closed in time and was deleted, this
            // callback never runs. When it does run, abort() may emit disconnected and request the
            // deletion twice, which Qt allows.
            closing->abort();
            closing->deleteLater();
        });
    }

    QWebSocket *socket;
    //! The context of the connection's signal handlers.
    std::unique_ptr<QObject> listener;
    // Stays empty until the socket opens, and for the whole connection when the heartbeat interval
    // is zero.
    TaskHandle heartbeat;
    TaskHandle handshakeDeadline;
    SupabaseLiveClient::AccessTokenObservation accessTokenObservation;
};

// A short count means the socket did not take the whole frame. Throwing ends the connection,
// because a join, token or heartbeat lost silently would leave the session waiting for an answer
// to something never sent.
void send(QWebSocket &socket, const Json &frame)
{
    const QByteArray bytes = frameBytes(frame);
    if (socket.sendBinaryMessage(bytes) != bytes.size())
        throw SocketError(QStringLiteral("Realtime websocket could not send a message."));
}

} // namespace

// A null clock and an empty jitter source fall back to the system clock and a random source;
// passing both makes the retry times repeatable.
SupabaseRealtimeWebSocketTransport::SupabaseRealtimeWebSocketTransport(std::shared_ptr<SupabaseLiveClient> client,
    QStringList subscribedTables, quint64 heartbeatIntervalSeconds, std::shared_ptr<Clock> clock, JitterSource jitter)
    : m_client(std::move(client))
    , m_subscribedTables(std::move(subscribedTables))
    , m_heartbeatIntervalSeconds(heartbeatIntervalSeconds)
    , m_clock(clock ? std::move(clock) : std::make_shared<SystemClock>())
    , m_jitter(jitter ? std::move(jitter) : JitterSource([] {
        // The upper bound of bounded() is exclusive, so the added 1 makes the range 0 to maxJitter
        // inclusive.
        return std::chrono::nanoseconds(QRandomGenerator::global()->bounded(qint64(maxJitter.count()) + 1));
    }))
    , m_socketOwner(std::make_unique<QObject>())
{
}

SupabaseRealtimeWebSocketTransport::~SupabaseRealtimeWebSocketTransport() = default;

// The streams and loops call shared_from_this(), which needs an object that a shared_ptr already
// owns, so instances are made here.
std::shared_ptr<SupabaseRealtimeWebSocketTransport> SupabaseRealtimeWebSocketTransport::create(
    std::shared_ptr<SupabaseLiveClient> client, QStringList subscribedTables, quint64 heartbeatIntervalSeconds,
    std::shared_ptr<Clock> clock, JitterSource jitter)
{
    return std::shared_ptr<SupabaseRealtimeWebSocketTransport>(new SupabaseRealtimeWebSocketTransport(
        std::move(client), std::move(subscribedTables), heartbeatIntervalSeconds, std::move(clock), std::move(jitter)));
}

SupabaseRealtimeEventStream SupabaseRealtimeWebSocketTransport::eventStream(
    std::shared_ptr<SupabaseLiveClient> client, QStringList subscribedTables, std::shared_ptr<Clock> clock)
{
    const std::shared_ptr<SupabaseRealtimeWebSocketTransport> transport
        = create(std::move(client), std::move(subscribedTables), defaultHeartbeatIntervalSeconds, std::move(clock));
    // The returned function keeps the transport alive. Each call starts a separate loop with its
    // own socket, even for a workspace that already has one.
    return [transport](QUuid workspaceID) { return transport->events(workspaceID); };
}

AsyncStream<SupabaseConversationRealtimeStreamEvent> SupabaseRealtimeWebSocketTransport::events(QUuid workspaceID)
{
    auto made = AsyncStream<SupabaseConversationRealtimeStreamEvent>::makeStream();
    AsyncStream<SupabaseConversationRealtimeStreamEvent> stream = std::move(made.first);
    const Continuation continuation = made.second;
    auto self = shared_from_this();
    // Capturing `self` keeps the transport alive while the loop runs, even after the caller has
    // dropped its last reference.
    auto body = [self, workspaceID, continuation](std::stop_token stopToken) -> QCoro::Task<void> {
        try {
            co_await self->runEventLoop(workspaceID, continuation, stopToken);
        } catch (const CancellationError &) {
        }
        // The loop leaves by CancellationError, swallowed above, so the consumer sees a plain end
        // of the stream.
        continuation.finish();
    };
    const TaskHandle loop = TaskHandle::start(std::move(body));
    // Ties the loop to its consumer: once the stream terminates, the stop token is triggered, and
    // the loop's waits and sleeps receive that token.
    continuation.setOnTermination([loop] { loop.cancel(); });
    return stream;
}

QCoro::Task<void> SupabaseRealtimeWebSocketTransport::runEventLoop(
    QUuid workspaceID, Continuation continuation, std::stop_token stopToken)
{
    // A coroutine frame keeps its parameters and locals alive but not the object it was called on,
    // so this reference holds the transport across each suspension.
    const std::shared_ptr<SupabaseRealtimeWebSocketTransport> self = shared_from_this();
    std::chrono::seconds delay { 1 };
    // Whether the last connection joined with a token renewed right after a refusal: a renewed
    // token that is refused again waits for the backoff before it is renewed once more, so a
    // backend that refuses every token is not asked for a refresh in a tight loop.
    bool lastJoinUsedRenewedToken = false;
    while (!stopToken.stop_requested()) {
        std::exception_ptr failure;
        // The session stores here the token it joins with, so a refusal can be matched to that
        // very token. It stays empty when the connection fails before the socket opens, and then
        // no renewal is tried.
        const auto joinToken = std::make_shared<QString>();
        try {
            co_await self->runConnectedSession(workspaceID, continuation, stopToken, joinToken);
        } catch (const CancellationError &) {
            // Cancellation is not a lost connection, so it leaves without a disconnected event or
            // a retry.
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        // The session may fail for another reason while a stop is pending; this check keeps an
        // ended stream from reporting a disconnect.
        if (stopToken.stop_requested())
            throw CancellationError();
        // `failure` is set here, because a session has no normal return.
        const QString reason = failureReason(failure);
        qCInfo(lcRealtime).noquote() << "[KavloRealtime] realtime connection ended:" << reason;
        continuation.yield(SupabaseConversationRealtimeStreamEvent::disconnected(reason));

        // A join refused for its token would be refused again with the same token after any wait:
        // the client never reads a token's expiry, and nothing else may refresh it for a long
        // time. So the refusal renews the token, and the channel joins again at once.
        if (endedByTokenRefusal(failure) && !lastJoinUsedRenewedToken && !joinToken->isEmpty()) {
            std::exception_ptr renewalFailure;
            try {
                // Passes the token that was refused, which may no longer be the client's current
                // one.
                co_await self->m_client->renewAccessTokenRefusedByRealtime(*joinToken);
            } catch (const CancellationError &) {
                throw;
            } catch (...) {
                renewalFailure = std::current_exception();
            }
            if (stopToken.stop_requested())
                throw CancellationError();
            if (!renewalFailure) {
                lastJoinUsedRenewedToken = true;
                // Skips both the wait and the doubling. For refusals in a row: the first renews
                // and joins at once, the second finds the flag set and waits, and the third may
                // renew again because the wait cleared the flag.
                continue;
            }
            qCInfo(lcRealtime).noquote() << "[KavloRealtime] realtime token renewal failed:"
                                         << failureReason(renewalFailure);
        }
        // A failed renewal also gets here, so it waits like any other failure and the next refusal
        // may try to renew again.
        lastJoinUsedRenewedToken = false;
        // The clamp also binds a jitter source passed in by the caller, so a wait is never shorter
        // than the backoff nor more than maxJitter longer.
        const auto jitter = std::clamp(self->m_jitter(), std::chrono::nanoseconds(0), maxJitter);
        const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(delay + jitter);
        co_await self->m_clock->sleep(wait, stopToken);
        // Doubled after the wait, so the waits start at 1, 2 and 4 seconds plus jitter and stop
        // growing at maxBackoff.
        delay = std::min(delay * 2, maxBackoff);
    }
    // Reached when the loop condition sees the stop, so this exit looks the same to the caller as
    // a cancelled wait.
    throw CancellationError();
}

QCoro::Task<void> SupabaseRealtimeWebSocketTransport::runConnectedSession(
    QUuid workspaceID, Continuation continuation, std::stop_token stopToken, std::shared_ptr<QString> joinToken)
{
    const std::shared_ptr<SupabaseRealtimeWebSocketTransport> self = shared_from_this();
    // Read again for each connection, so a retry uses the current address and token. An error here
    // is handled like a lost connection.
    const SupabaseRealtimeConnectionContext context = co_await self->m_client->realtimeConnectionContext();
    // The call above takes no stop token, so a stop requested meanwhile is first noticed here,
    // before a socket exists.
    if (stopToken.stop_requested())
        throw CancellationError();

    auto made = SocketSignals::makeStream();
    SocketSignals incoming = std::move(made.first);
    const SocketSignals::Continuation sink = made.second;
    // From here on each exit is a throw, and this object's destructor does the cleanup. It is
    // declared after the signal stream and is therefore destroyed before it.
    ConnectionResources resources(self->m_socketOwner.get());
    // Registered before anything waits, so no refresh after the context was read goes unseen.
    resources.accessTokenObservation = self->m_client->observeAccessTokenRefresh([sink](const QString &accessToken) {
        sink.yield({ SocketSignal::Kind::accessTokenRefreshed, {}, accessToken });
    });
    // Starts as the context's token and is replaced by each refresh, so one that arrives during
    // the handshake is already used for the join.
    QString accessToken = context.accessToken;
    QWebSocket *const socket = resources.socket;
    QObject *const listener = resources.listener.get();
    // Qt limits whole messages and single frames separately, so both need the bound.
    socket->setMaxAllowedIncomingMessageSize(quint64(maxIncomingMessageBytes));
    socket->setMaxAllowedIncomingFrameSize(quint64(maxIncomingMessageBytes));
    // The signals only post; the loop below is the one place that acts on them.
    QObject::connect(socket, &QWebSocket::connected, listener, [sink] {
        sink.yield({ SocketSignal::Kind::opened, {}, {} });
    });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, listener, [sink](const QByteArray &bytes) {
        sink.yield({ SocketSignal::Kind::message, bytes, {} });
    });
    QObject::connect(socket, &QWebSocket::textMessageReceived, listener, [sink](const QString &text) {
        sink.yield({ SocketSignal::Kind::message, text.toUtf8(), {} });
    });
    QObject::connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), listener,
        [sink, socket](QAbstractSocket::SocketError) {
            // The text is taken when the signal fires, because the loop reads it later, when the
            // socket's last error may be a different one.
            sink.yield({ SocketSignal::Kind::failed, {}, socket->errorString() });
        });
    // An error may be followed by a disconnect. The loop throws on whichever was posted first and
    // reads no further, so one lost connection is reported once.
    QObject::connect(socket, &QWebSocket::disconnected, listener, [sink] {
        sink.yield({ SocketSignal::Kind::closed, {}, {} });
    });

    const std::shared_ptr<Clock> clock = self->m_clock;
    auto deadlineBody = [clock, sink](std::stop_token token) -> QCoro::Task<void> {
        co_await clock->sleep(std::chrono::duration_cast<std::chrono::microseconds>(handshakeTimeout), token);
        sink.yield({ SocketSignal::Kind::handshakeDeadline, {}, {} });
    };
    // Started before the socket opens and cancelled by the join reply, so one limit covers
    // handshake and join together. A server that accepts the socket but never answers the join is
    // caught too.
    resources.handshakeDeadline = TaskHandle::start(std::move(deadlineBody));

    QNetworkRequest request(context.websocketURL);
    request.setRawHeader("apikey", context.anonKey.toUtf8());
    // Opened only after all handlers are connected, so no signal of the connection is missed.
    socket->open(request);

    // `opened` keeps the join from being sent twice; `joined` gates row changes, token updates and
    // the handshake deadline.
    bool opened = false;
    bool joined = false;
    // The ref of the one heartbeat still waiting for its reply; empty when none is outstanding.
    std::optional<std::string> unansweredHeartbeat;
    const std::string topic = "realtime:public:kavlo:" + lowercaseUUIDString(workspaceID).toStdString();

    while (true) {
        std::optional<SocketSignal> signal = co_await incoming.next(stopToken);
        if (!signal)
            throw SupabaseRealtimeTransportError::connectionClosed();
        switch (signal->kind) {
        case SocketSignal::Kind::failed:
            throw SocketError(signal->text.isEmpty() ? QStringLiteral("Realtime websocket failed.") : signal->text);
        case SocketSignal::Kind::closed:
            throw SupabaseRealtimeTransportError::connectionClosed();
        case SocketSignal::Kind::handshakeDeadline:
            // The deadline may already be queued when the join reply cancels its timer, so a late
            // one is ignored.
            if (!joined)
                throw SupabaseRealtimeTransportError::connectionLost();
            continue;
        case SocketSignal::Kind::heartbeatDue: {
            // A heartbeat has one interval to be answered: with 30 seconds, one sent at 30 must
            // have its reply by 60, or the connection counts as lost.
            if (unansweredHeartbeat)
                throw SupabaseRealtimeTransportError::connectionLost();
            // A new ref for each heartbeat, so only the reply to this one clears it.
            std::string ref = uppercaseUUIDString(QUuid::createUuid()).toStdString();
            send(*socket,
                Json {
                    { "topic", "phoenix" }, { "event", "heartbeat" }, { "payload", Json::object() }, { "ref", ref } });
            unansweredHeartbeat = std::move(ref);
            continue;
        }
        case SocketSignal::Kind::accessTokenRefreshed:
            accessToken = signal->text;
            // A joined channel is handed the new token on its own topic, as the protocol asks;
            // before the join reply the join's outcome decides (a refusal of the old token
            // joins again with this one).
            if (joined) {
                // The reply to this message has a ref that matches neither the join nor a
                // heartbeat, so the reading loop passes over it.
                send(*socket,
                    Json { { "topic", topic }, { "event", "access_token" },
                        { "payload", Json { { "access_token", accessToken.toStdString() } } },
                        { "ref", uppercaseUUIDString(QUuid::createUuid()).toStdString() } });
            }
            continue;
        case SocketSignal::Kind::opened: {
            if (opened)
                continue;
            opened = true;
            *joinToken = accessToken;
            // The token goes out ahead of the join and again inside the join payload. Nothing
            // waits for a reply to ref "1"; only the join reply decides.
            send(*socket,
                Json { { "topic", "phoenix" }, { "event", "access_token" },
                    { "payload", Json { { "access_token", accessToken.toStdString() } } }, { "ref", "1" } });
            send(*socket,
                Json { { "topic", topic }, { "event", "phx_join" },
                    { "payload", self->joinPayload(workspaceID, accessToken) }, { "ref", joinRef },
                    { "join_ref", joinRef } });
            const std::chrono::seconds interval(qint64(self->m_heartbeatIntervalSeconds));
            auto heartbeatBody = [clock, sink, interval](std::stop_token token) -> QCoro::Task<void> {
                while (!token.stop_requested()) {
                    // Sleeps first, so the first heartbeat is due one full interval after opening.
                    // The task only posts, and the reading loop does the sending, which keeps the
                    // heartbeat state in one place.
                    co_await clock->sleep(std::chrono::duration_cast<std::chrono::microseconds>(interval), token);
                    sink.yield({ SocketSignal::Kind::heartbeatDue, {}, {} });
                }
            };
            // With an interval of zero the task would post without pause, so zero turns heartbeats
            // off. After the join, silence from the server then no longer ends the connection.
            if (interval.count() > 0)
                resources.heartbeat = TaskHandle::start(std::move(heartbeatBody));
            continue;
        }
        case SocketSignal::Kind::message:
            break;
        }

        // JSON that is not an object throws and ends the connection, while an object without a
        // text "event" is merely skipped.
        const Json envelope = receiveEnvelope(signal->bytes);
        const std::optional<QString> event = realtimeTextMember(envelope, "event");
        if (!event)
            continue;
        // By reference: a received value is never copied (copying recurses, and the nesting of a
        // hostile message is only bounded by its size).
        static const Json emptyObject = Json::object();
        const Json *payloadMember = realtimeMember(envelope, "payload");
        // A missing or malformed payload reads as an empty object. A join reply of that kind has
        // no status and so counts as a refusal.
        const Json &payload = payloadMember && payloadMember->is_object() ? *payloadMember : emptyObject;
        if (*event == u"phx_reply") {
            const Json *ref = realtimeMember(envelope, "ref");
            if (!ref || !ref->is_string())
                continue;
            const std::string &refText = ref->get_ref<const std::string &>();
            if (refText == joinRef) {
                // Trimming and lower-casing accept " OK " as well; a missing status becomes empty
                // text and fails the comparison.
                const QString status = realtimeTextMember(payload, "status").value_or(QString()).trimmed().toLower();
                if (status != u"ok")
                    throw SupabaseRealtimeTransportError::joinFailed(parseJoinFailureReason(payload));
                // A repeated reply must not yield a second `connected`, since consumers may take
                // each one as a new join and read their list again.
                if (!joined) {
                    joined = true;
                    resources.handshakeDeadline.cancel();
                    continuation.yield(SupabaseConversationRealtimeStreamEvent::connected());
                }
            } else if (unansweredHeartbeat && refText == *unansweredHeartbeat) {
                // The reply's status is not looked at: an answer of any kind shows that the server
                // still responds.
                unansweredHeartbeat.reset();
            }
        } else if (*event == u"postgres_changes") {
            // Changes ahead of the join reply are dropped, so `connected` comes before the first
            // row change of each connection.
            if (!joined)
                continue;
            // A change that cannot be read is dropped alone, and the connection goes on.
            if (std::optional<SupabaseRealtimePostgresChange> change = parsePostgresChange(payload))
                continuation.yield(SupabaseConversationRealtimeStreamEvent::postgresChange(std::move(*change)));
        } else if (*event == u"phx_close" || *event == u"phx_error") {
            // Ends the whole connection, so the event loop opens a new socket instead of joining
            // again on this one. Events not named here are ignored.
            throw SupabaseRealtimeTransportError::connectionClosed();
        }
    }
}

Json SupabaseRealtimeWebSocketTransport::joinPayload(const QUuid &workspaceID, const QString &accessToken) const
{
    // The same filter text goes into each subscription, which keeps rows of other workspaces off
    // the channel.
    const std::string filter = "workspace_id=eq." + lowercaseUUIDString(workspaceID).toStdString();
    Json changes = Json::array();
    for (const QString &table : m_subscribedTables) {
        // One entry for each table, and "*" asks for inserts, updates and deletes. The
        // notification list gives one entry, the conversation list six.
        changes.push_back(
            Json { { "event", "*" }, { "schema", "public" }, { "table", table.toStdString() }, { "filter", filter } });
    }
    // Broadcast acknowledgements and echoes are switched off, as the reading loop has no use for
    // broadcast messages.
    return Json { { "config",
                      Json { { "broadcast", Json { { "ack", false }, { "self", false } } },
                          { "postgres_changes", std::move(changes) } } },
        { "access_token", accessToken.toStdString() } };
}

} // namespace kavlo
