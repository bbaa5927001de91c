#pragma once
//! The live backend's shared core: session tokens, sign-in, the request pipeline with the
//! single-flight token refresh, confirmation links and realtime addressing. The calls of each
//! endpoint area are clients of their own over it (`SupabaseChatClient`, `SupabaseTaskClient`,
//! `SupabaseWorkspaceClient`, `SupabaseSearchClient`, `SupabaseNotificationClient`,
//! `SupabaseStorageClient`), each beside its feature's repository.

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Async/Clock.h"
#include "KavloCore/Async/SharedTask.h"
#include "KavloCore/Services/AuthSession.h"
#include "KavloCore/Services/BackendReachability.h"
#include "KavloCore/Services/SignUpResult.h"
#include "KavloData/Configuration/KavloLiveConfiguration.h"
#include "KavloData/Supabase/Client/SupabaseLiveError.h"
#include "KavloData/Supabase/Client/SupabaseRealtimeConnectionContext.h"
#include "KavloData/Supabase/Session/SupabaseSessionStore.h"
#include "KavloData/Supabase/Wire/AuthRecords.h"
#include "KavloData/Supabase/Wire/ProfileWorkspaceRecords.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <concepts>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

class QNetworkAccessManager;
class QNetworkRequest;

namespace kavlo {

//! One item of a request's query. A name may repeat; an item without a value is written as the
//! bare name.
struct SupabaseQueryItem {
    QString name;
    std::optional<QString> value;

    friend bool operator==(const SupabaseQueryItem &, const SupabaseQueryItem &) = default;
};

//! The outcome of resolving a confirmation link: the callback URL to read the tokens from, and
//! whether its state must match the pending challenge (only a link that came straight to the
//! application must; one that came back from the backend's verification need not).
struct ResolvedAuthenticationCallback {
    QUrl url;
    bool requiresMatchingState = false;
};

//! How much of one answer the client takes in. The bytes are taken from the transport as they
//! arrive, and the transport reads at most `readBufferBytes` ahead of the client, so an answer
//! refused for its size has cost at most about `maximumBytes + readBufferBytes`, however large it
//! is and whether or not it announced its length.
struct SupabaseAnswerLimits {
    //! The cap the program reads with: larger than any page or row list the backend sends.
    static constexpr qint64 defaultMaximumBytes = 32 * 1024 * 1024;
    static constexpr qint64 defaultReadBufferBytes = 64 * 1024;

    //! The largest answer body read; a larger one (exactly this many bytes still pass) is
    //! `invalidResponse`.
    qint64 maximumBytes = defaultMaximumBytes;
    //! How far the transport may read ahead of the client.
    qint64 readBufferBytes = defaultReadBufferBytes;
};

// Refuses every redirect of the one request it is attached to, so the redirect answer itself
// (status, "Location", body) is delivered instead of being followed. Every backend request has it:
// following a redirect would carry the bearer token, the key or a sign-in's password to wherever
// it points. The backend's verification link answers with a redirect whose "Location" carries the
// new session, which the client reads itself.
class SupabaseRedirectBlockingDelegate final {
public:
    SupabaseRedirectBlockingDelegate() = delete;
    static void attach(QNetworkRequest &request);
};

// The live client is an actor: every member runs on the main event loop, and its coroutines
// interleave only where they wait (a network exchange, the secret store, the shared refresh).
// No lock is taken anywhere.
//
// Lifetime: the client is always held by a `std::shared_ptr` (see `create`), and every coroutine
// it runs holds one for as long as it runs, so dropping the service container while requests or a
// token refresh are in flight is safe: they finish against a live client, then the client goes.
// The network access manager is shared for the same reason.
//
// Tokens: the client holds the access and refresh token (trimmed; empty means none) and keeps
// them in its session store. They are sent only in the "Authorization" header of data calls and in
// the refresh body, and never appear in a log line or an error description.
//
// Time: the confirmation challenge's lifetime is read from the injected clock.
class SupabaseLiveClient final : public std::enable_shared_from_this<SupabaseLiveClient> {
public:
    using QueryItems = QList<SupabaseQueryItem>;

    //! The largest answer the program reads from the backend, in bytes; a larger one is
    //! `invalidResponse`. A client made with other `SupabaseAnswerLimits` uses its own.
    static constexpr qint64 maximumAnswerBytes = SupabaseAnswerLimits::defaultMaximumBytes;
    //! How long any one exchange may take, on the client's steady clock, beyond the time its
    //! transfer has earned: every `minimumTransferBytesPerSecond` bytes sent or received add a
    //! second. So a body sent (or an answer read) at a steady rate above that minimum is never cut
    //! off, however large, while one that trickles in ends soon after this allowance. Besides it, a
    //! transfer that stays silent for a minute ends too. Either is a time-out.
    static constexpr std::chrono::seconds requestDeadline { 120 };
    //! The slowest steady transfer let run to its end: 16 KiB/s, about 130 kbit/s. Sending a
    //! 32 MiB attachment earns 2048 s on top of the allowance; at 1 Mbit/s it takes about 270 s.
    static constexpr qint64 minimumTransferBytesPerSecond = 16 * 1024;
    //! The longest error text taken from an answer, in UTF-16 code units (a longer one is cut).
    static constexpr qsizetype maximumErrorMessageLength = 500;
    //! Extra request headers; each replaces a standard header of the same name.
    using Headers = QMap<QByteArray, QByteArray>;
    //! Whether the transport may send a request a second time by itself. Qt's HTTP/1.1 client sends
    //! a request again, a POST too, when its connection closes before any answer came: a write the
    //! backend had already carried out would be carried out twice, with nobody asking.
    enum class Delivery {
        //! Qt may send it again (reads, and writes that are the same when done twice).
        resendable,
        //! It goes out once: where Qt would send it again, the exchange fails with
        //! `NetworkTransportError` (`ContentReSendError`), an answer lost, which leaves whether the
        //! backend carried it out unknown.
        once,
    };

    //! The client of `configuration`, sending through `urlSession`. Without a session store it
    //! makes a `KeychainSupabaseSessionStore` of the configuration; without a clock it uses the
    //! system clock. Sends nothing; the saved session is read once, in the background, and every
    //! operation that needs the tokens waits for that read (its failure counts as nothing saved).
    //! Configured tokens come first, each one independently of the other. Every answer is read
    //! within `answerLimits`.
    [[nodiscard]] static std::shared_ptr<SupabaseLiveClient> create(KavloLiveConfiguration configuration,
        std::shared_ptr<QNetworkAccessManager> urlSession, std::unique_ptr<SupabaseSessionStore> sessionStore = nullptr,
        std::shared_ptr<Clock> clock = nullptr, SupabaseAnswerLimits answerLimits = {});
    ~SupabaseLiveClient();

    SupabaseLiveClient(const SupabaseLiveClient &) = delete;
    SupabaseLiveClient &operator=(const SupabaseLiveClient &) = delete;

    [[nodiscard]] const KavloLiveConfiguration &configuration() const noexcept { return m_configuration; }
    [[nodiscard]] const SupabaseAnswerLimits &answerLimits() const noexcept { return m_answerLimits; }
    //! The clock the client reads the time from (also for the times its area clients send).
    [[nodiscard]] const std::shared_ptr<Clock> &clock() const noexcept { return m_clock; }
    //! Told of every request `performRequest` sends that the backend answers with a success status,
    //! whichever area client sent it: the one place where the backend is known to be reached. An
    //! error status, a failed or cancelled exchange tells it nothing. Lives as long as the client.
    [[nodiscard]] const std::shared_ptr<BackendReachability> &reachability() const noexcept { return m_reachability; }
    //! The most bytes of one answer the client has held at any moment so far: what it had read of
    //! the body plus what the transport had waiting for it. Stays within about
    //! `maximumBytes + readBufferBytes` of its limits whatever the backend sends.
    [[nodiscard]] qint64 largestAnswerBytesHeld() const noexcept { return m_largestAnswerBytesHeld; }

    // --- Request pipeline (used by every data call) -------------------------------------------

    //! One exchange with the backend: `path` relative to the backend base ("rest/v1/profiles"),
    //! `method` "GET", "POST", "PATCH", "DELETE" (or any other verb), the query items in order,
    //! an optional body (zero bytes still count as a body and send "Content-Type"), the bearer
    //! token (none or empty sends no "Authorization"), and extra headers applied last.
    //!
    //! Returns the body of a 2xx answer as it came, once `reachability()` has been told. Fails with
    //! `missingConfiguration` (nothing sent), `invalidURL`, `invalidResponse` (not an HTTP answer, or one larger than
    //! the `maximumBytes` of `answerLimits()`, refused as soon as that many have come), `unauthorized` (the answer
    //! means the session is no longer valid) or `requestFailed` (any other status, a redirect included: none is
    //! followed), and with `NetworkTransportError` when no answer came (a time-out when its deadline, see
    //! `requestDeadline`, passes). A stop request on `stopToken` aborts the exchange with `CancellationError`. Never
    //! retries; changes no token. A request with a body whose `delivery` is `once` is never sent again by the transport
    //! either.
    QCoro::Task<QByteArray> performRequest(QString path, QString method, QueryItems queryItems = {},
        std::optional<QByteArray> body = std::nullopt, std::optional<QString> accessToken = std::nullopt,
        Headers headers = {}, std::stop_token stopToken = {}, Delivery delivery = Delivery::resendable);

    //! Runs `operation(accessToken)` for the signed-in user and returns its result: the
    //! operation sends its request(s) through `performRequest` with the token it is given.
    //!
    //! Fails with `missingConfiguration` or `missingSession` without running the operation. When
    //! the operation fails with `unauthorized` and a refresh token is held, the token is refreshed
    //! once (shared with every other refused call at that moment) and the operation runs once more
    //! with the new token; its second outcome is final. Without a refresh token the session is
    //! cleared and `unauthorized` passed on. Every other failure passes through unchanged.
    //!
    //! A stop request on `stopToken` fails the call with `CancellationError` before the operation
    //! runs and before its second run; the operation itself passes the same token to
    //! `performRequest`, so an exchange in flight is aborted too. A refresh shared with other
    //! calls is never cancelled by one of them.
    //!
    //! The operation may run twice, so it must hold its inputs by value and send the same request
    //! both times. It is a callable `(QString accessToken) -> QCoro::Task<T>`; it is kept alive
    //! by this call for as long as the call runs.
    //!
    //! WORKAROUND: g++ 12 destroys a lambda (or any aggregate) temporary twice when it is created
    //! inside an expression that holds a co_await. Name the operation first and pass it with
    //! `std::move(operation)`; likewise build query items and headers in named locals.
    template <typename Operation>
    auto withAuthenticatedToken(Operation operation, std::stop_token stopToken = {})
        -> QCoro::Task<typename std::invoke_result_t<Operation &, QString>::value_type>;

    //! The request URL: the allowed backend base, exactly one "/", the path without outer "/",
    //! and the query items in order (no "?" when there are none). None when the base is not
    //! allowed or the result is no valid URL.
    [[nodiscard]] std::optional<QUrl> buildURL(const QString &path, const QueryItems &queryItems) const;
    //! The configured backend address when `KavloLiveConfiguration::isAllowedSupabaseURL` accepts it.
    [[nodiscard]] std::optional<QUrl> validatedSupabaseBaseURL() const;
    //! The error text of a failed answer's body: the first non-blank of "message",
    //! "error_description", "error", "msg", else the whole body as UTF-8 text (empty when it is
    //! not UTF-8); control characters turned into spaces, trimmed, and cut to
    //! `maximumErrorMessageLength` (ending in "…" when cut).
    [[nodiscard]] static QString decodeErrorMessage(QByteArrayView body);
    //! 401 always; 400 and 403 when the message names one of the session phrases.
    [[nodiscard]] static bool isSessionInvalid(int statusCode, const QString &message);
    //! The same, and also 400 and 403 when the answer's error code says the session is gone.
    [[nodiscard]] static bool isSessionInvalid(int statusCode, const QString &message, const QString &errorCode);
    //! Whether a token holds only characters a token may hold (the JSON Web Token alphabet and
    //! plain base64's), so it can go into a request header as it is.
    [[nodiscard]] static bool isWellFormedToken(QStringView token);

    //! The access token, trimmed; refreshes first when only a refresh token is held. None when
    //! there is no token at all (no failure).
    QCoro::Task<std::optional<QString>> currentAccessToken();
    //! Signs out locally: both tokens emptied, then the saved session removed (its failure is
    //! thrown). The pending confirmation challenge is left alone.
    QCoro::Task<void> clearSession();

    // --- Accounts ----------------------------------------------------------------------------

    //! The user of the held tokens, or `signedOut` when there is no usable session (which then
    //! is cleared). Other failures (no network, a 5xx) are thrown and keep the saved session.
    QCoro::Task<AuthSession> restoreSession();
    //! Password sign-in. An account whose address is not confirmed (an answered user without a
    //! confirmation, or the backend's refusal saying so) fails with
    //! `AuthServiceError::emailConfirmationRequired` and leaves nothing saved. Tokens outside the
    //! token alphabet are an `invalidResponse`.
    QCoro::Task<AuthSession> signIn(QString email, QString password);
    QCoro::Task<SignUpResult> signUp(QString email, QString password);
    QCoro::Task<void> resendSignUpConfirmation(QString email);
    //! Completes a sign-in from a confirmation link: a direct callback carrying the tokens and the
    //! one-time state, the backend's verification link, or a verification link forwarded to the
    //! application. Anything else fails with `invalidAuthCallback`.
    QCoro::Task<AuthSession> completeAuthentication(QUrl url);

    //! GET "auth/v1/user" for the signed-in user.
    QCoro::Task<SupabaseAuthUser> currentAuthUser(std::stop_token stopToken = {});
    //! The profile row of `userID`, or none.
    QCoro::Task<std::optional<ProfileRow>> profile(QUuid userID, std::stop_token stopToken = {});

    // --- Realtime and storage -------------------------------------------------------------------

    //! What a realtime transport needs for one connection attempt, with the current token.
    QCoro::Task<SupabaseRealtimeConnectionContext> realtimeConnectionContext();
    //! After the realtime channel refused `refusedAccessToken` as expired or invalid: makes sure
    //! the next connection context carries a newer token. When the held token is already another
    //! one (a refresh or a sign-in came in between), nothing is sent; otherwise the session is
    //! refreshed through the same single-flight refresh as a refused data call, with its outcomes
    //! (a refused refresh signs out). Without a refresh token it fails with `missingSession` and
    //! leaves the session alone: a data call's refusal decides about signing out.
    QCoro::Task<void> renewAccessTokenRefusedByRealtime(QString refusedAccessToken);

    //! Told the new access token after every refresh that replaced it.
    using AccessTokenObserver = std::function<void(const QString &accessToken)>;
    //! Keeps an observer registered until it is destroyed (or the client is gone).
    class AccessTokenObservation final {
    public:
        AccessTokenObservation() = default;
        AccessTokenObservation(AccessTokenObservation &&other) noexcept;
        AccessTokenObservation &operator=(AccessTokenObservation &&other) noexcept;
        AccessTokenObservation(const AccessTokenObservation &) = delete;
        AccessTokenObservation &operator=(const AccessTokenObservation &) = delete;
        ~AccessTokenObservation();

    private:
        friend class SupabaseLiveClient;
        AccessTokenObservation(std::weak_ptr<SupabaseLiveClient> client, quint64 id);
        void release();

        std::weak_ptr<SupabaseLiveClient> m_client;
        quint64 m_id = 0;
    };
    //! Registers `observer`; it is called on the client's loop, after the new token is held and
    //! before it is saved, so an open realtime channel can be handed the token at once. An
    //! observer must not call back into the client.
    [[nodiscard]] AccessTokenObservation observeAccessTokenRefresh(AccessTokenObserver observer);
    //! "wss://host[:port][/base]/realtime/v1/websocket?apikey=<key>&vsn=1.0.0" (ws for a loopback
    //! http backend); none when no allowed backend address is configured.
    [[nodiscard]] std::optional<QUrl> buildRealtimeWebSocketURL() const;
    //! The query text of `items` as sent: names and values percent-encoded, keeping letters,
    //! digits and "-._~,():*" as they are (a "+" is encoded, so the backend does not read a space).
    [[nodiscard]] static QString encodedQuery(const QueryItems &items);
    //! `url` with every "state" query item (any letter case) removed and one "state" = `state`
    //! appended; unchanged when it cannot be rebuilt.
    [[nodiscard]] static QUrl appendingAuthState(const QString &state, const QUrl &url);

private:
    SupabaseLiveClient(KavloLiveConfiguration configuration, std::shared_ptr<QNetworkAccessManager> urlSession,
        std::shared_ptr<SupabaseSessionStore> sessionStore, std::shared_ptr<Clock> clock,
        SupabaseAnswerLimits answerLimits);
    //! Told how much of one answer is held each time more of it arrives; keeps the most as
    //! `largestAnswerBytesHeld()` for as long as the client lives.
    [[nodiscard]] std::function<void(qint64)> answerBytesHeldObserver();

    static QCoro::Task<void> loadSavedSession(
        std::weak_ptr<SupabaseLiveClient> client, std::shared_ptr<SupabaseSessionStore> store);
    //! Waits until the saved session has been read at start (at once afterwards).
    QCoro::Task<void> awaitSavedSession();

    //! After an operation was refused as unauthorized: refreshes and returns the token for the
    //! second run, or clears the session and throws `refusal`.
    QCoro::Task<QString> recoverFromRefusal(SupabaseLiveError refusal);
    QCoro::Task<void> refreshSession();
    QCoro::Task<void> performSessionRefresh(QString refreshTokenSent);
    //! Holds the tokens of a new session; a refresh of the session before it is stale from now.
    void adoptSession(QString accessToken, QString refreshToken);
    //! Tells every access-token observer the held token.
    void notifyAccessTokenRefreshed();
    [[nodiscard]] static bool isEmailNotConfirmedRefusal(const SupabaseLiveError &error);
    QCoro::Task<void> persistSession();

    //! The profile row, with any failure counted as none.
    QCoro::Task<std::optional<ProfileRow>> profileIgnoringFailure(QUuid userID);

    [[nodiscard]] std::optional<QUrl> authenticationRedirectURLWithState();
    void verifyAuthCallbackState(const std::optional<QString> &state, bool requiresMatchingState);

    QCoro::Task<ResolvedAuthenticationCallback> resolvedAuthenticationCallback(QUrl url);
    QCoro::Task<QUrl> resolvedSupabaseVerificationCallbackURL(QUrl url);
    [[nodiscard]] std::optional<QUrl> forwardedVerificationURL(const QUrl &url);
    [[nodiscard]] std::optional<QUrl> authenticationRedirectURLForForwardedVerification(const QUrl &url);
    //! A link on the application's scheme for "auth", or on the configured redirect URL.
    [[nodiscard]] bool isAcceptableCallbackURL(const QUrl &url) const;

    KavloLiveConfiguration m_configuration;
    std::shared_ptr<QNetworkAccessManager> m_urlSession;
    std::shared_ptr<SupabaseSessionStore> m_sessionStore;
    std::shared_ptr<Clock> m_clock;
    SupabaseAnswerLimits m_answerLimits;
    std::shared_ptr<BackendReachability> m_reachability = std::make_shared<BackendReachability>();
    qint64 m_largestAnswerBytesHeld = 0;
    QString m_accessToken;
    QString m_refreshToken;
    //! Counts the sessions held: a sign-out and every new session bump it, so a refresh that
    //! finds another generation when it comes back drops its outcome.
    quint64 m_sessionGeneration = 0;
    //! The refresh in flight; only `refreshSession` sets and resets it.
    std::shared_ptr<SharedTask<void>> m_refreshSessionTask;
    //! The read of the saved session at start.
    std::shared_ptr<SharedTask<void>> m_savedSessionLoad;
    //! Who is told about a refreshed access token, by registration number.
    std::map<quint64, AccessTokenObserver> m_accessTokenObservers;
    quint64 m_nextAccessTokenObserverID = 1;
};

template <typename Operation>
auto SupabaseLiveClient::withAuthenticatedToken(Operation operation, std::stop_token stopToken)
    -> QCoro::Task<typename std::invoke_result_t<Operation &, QString>::value_type>
{
    // Held for the whole call: the client outlives every operation it runs.
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    if (!self->m_configuration.isSupabaseConfigured())
        throw SupabaseLiveError::missingConfiguration();
    if (stopToken.stop_requested())
        throw CancellationError();
    const std::optional<QString> token = co_await self->currentAccessToken();
    if (!token)
        throw SupabaseLiveError::missingSession();
    if (stopToken.stop_requested())
        throw CancellationError();

    // No co_await may sit in a handler, so the refusal is carried out of it.
    std::optional<SupabaseLiveError> refusal;
    try {
        co_return co_await operation(*token);
    } catch (const SupabaseLiveError &error) {
        if (error.kind() != SupabaseLiveError::Kind::unauthorized)
            throw;
        refusal = error;
    }
    const QString retryToken = co_await self->recoverFromRefusal(std::move(*refusal));
    if (stopToken.stop_requested())
        throw CancellationError();
    co_return co_await operation(retryToken);
}

} // namespace kavlo
