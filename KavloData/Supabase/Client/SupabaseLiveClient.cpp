#include "KavloData/Supabase/Client/SupabaseLiveClient.h"

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Async/SystemClock.h"
#include "KavloCore/Foundation/Logging.h"
#include "KavloCore/Foundation/NonEmptyText.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloCore/Services/AuthServiceError.h"
#include "KavloData/Supabase/Client/NetworkTransportError.h"
#include "KavloData/Supabase/Client/SupabaseErrorBody.h"
#include "KavloData/Supabase/Session/KeychainSupabaseSessionStore.h"
#include "KavloData/Supabase/Session/SupabaseAuthCallbackPayload.h"
#include "KavloData/Supabase/Session/SupabaseConfirmationLinks.h"
#include "KavloData/Supabase/Support/DotSegments.h"
#include "KavloData/Supabase/Support/SupabaseCurrentUser.h"
#include "KavloData/Supabase/Support/URLAuthority.h"
#include "KavloData/Supabase/Wire/SearchNotificationRecords.h"
#include "KavloData/Supabase/Wire/WireDecoder.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace kavlo {

using namespace std::chrono_literals;

namespace {

constexpr int requestTimeoutMilliseconds = 60'000;
constexpr auto authCallbackChallengeLifetime = 86'400s;

//! The token trimmed, or empty when it holds a character no token has (such a token could forge
//! request headers).
QString usableToken(const QString &token)
{
    const QString trimmed = token.trimmed();
    return SupabaseLiveClient::isWellFormedToken(trimmed) ? trimmed : QString();
}

//! Query text: letters, digits, "-._~" and the characters the data calls use in filters pass.
QString percentEncodedQueryPart(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral(",():*")));
}

// One answer of the backend as the transport delivered it.
struct HttpAnswer {
    int statusCode = 0;
    QByteArray body;
    QByteArray location;
    QUrl url;
};

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// Told how many bytes of one answer are held at a moment, each time more arrive.
using AnswerBytesHeldObserver = std::function<void(qint64)>;

// One exchange as its reply's signal handlers see it: the body read so far, and what ended the
// exchange other than its answer.
struct ExchangeWatch {
    QPointer<QNetworkReply> reply;
    SupabaseAnswerLimits limits;
    AnswerBytesHeldObserver noteBytesHeld;
    QByteArray body;
    //! Of the request body, as the transport has reported them sent.
    qint64 bytesSent = 0;
    //! Of the answer body, as taken from the transport.
    qint64 bytesReceived = 0;
    bool deadlinePassed = false;
    bool answerTooLarge = false;

    //! The time the exchange has earned by moving bytes, in either direction, beyond its fixed
    //! allowance.
    [[nodiscard]] std::chrono::microseconds earnedTime() const
    {
        constexpr qint64 rate = SupabaseLiveClient::minimumTransferBytesPerSecond;
        const qint64 moved = bytesSent + bytesReceived;
        return std::chrono::seconds(moved / rate) + std::chrono::microseconds((moved % rate) * 1'000'000 / rate);
    }

    void noteSent(qint64 sent) { bytesSent = std::max(bytesSent, sent); }

    void abortBecause(bool ExchangeWatch::*reason)
    {
        if (!reply || reply->isFinished())
            return;
        this->*reason = true;
        reply->abort();
    }

    // Lets go of what was read and stops the transfer: nothing more of the answer is wanted.
    void refuseAsTooLarge()
    {
        answerTooLarge = true;
        body = QByteArray();
        if (reply && !reply->isFinished())
            reply->abort();
    }

    // An announced length past the cap is refused before any of the body is read; one within it
    // sizes the body once.
    void checkAnnouncedLength()
    {
        if (answerTooLarge || !reply)
            return;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!length.isValid())
            return;
        const qint64 announced = length.toLongLong();
        if (announced > limits.maximumBytes)
            refuseAsTooLarge();
        else if (announced > body.capacity())
            body.reserve(announced);
    }

    // Moves what the transport holds into the body, or refuses the answer when that would take the
    // body past the cap. The transport reads at most one buffer ahead, so at no moment is more held
    // than the cap plus that buffer.
    void takeArrivedBytes()
    {
        if (answerTooLarge || !reply)
            return;
        const qint64 arrived = reply->bytesAvailable();
        if (arrived <= 0)
            return;
        bytesReceived += arrived;
        if (noteBytesHeld)
            noteBytesHeld(body.size() + arrived);
        if (arrived > limits.maximumBytes - body.size()) {
            refuseAsTooLarge();
            return;
        }
        // Everything, so that the reply tells the transport its buffer is free again.
        body.append(reply->readAll());
    }
};

// A request body the transport can read once only. Qt's HTTP/1.1 client sends a request again when
// its connection closes before the answer (resetting the body to do so); this body refuses the
// reset, and Qt then fails the exchange with `ContentReSendError` instead. It refuses only once
// some of it was read: before that nothing of the request has gone out. Not a QBuffer: Qt reads a
// QBuffer's bytes directly and resets them without asking it.
class SendOnceBody final : public QIODevice {
public:
    explicit SendOnceBody(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    bool reset() override { return !m_read && QIODevice::reset(); }
    bool seek(qint64 position) override { return (!m_read || position == pos()) && QIODevice::seek(position); }

protected:
    qint64 readData(char *data, qint64 maximum) override
    {
        const qint64 count = std::min<qint64>(maximum, m_bytes.size() - pos());
        if (count <= 0)
            return 0;
        m_read = true;
        std::memcpy(data, m_bytes.constData() + pos(), size_t(count));
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    bool m_read = false;
};

// Aborts the exchange once its deadline has passed on the client's steady clock: the fixed allowance
// plus what its bytes have earned so far, however they trickle (the transfer timeout only measures
// silence). The deadline is looked at again each time it comes, so a transfer that keeps moving
// pushes it on. Measured on the wall clock, a step back would let a stalled exchange hang on for the
// length of the step, and a step forward would cut off one that has earned its time. Ends quietly
// when the exchange ends first and stops it.
QCoro::Task<void> abortAtDeadline(
    std::shared_ptr<Clock> clock, std::shared_ptr<ExchangeWatch> watch, std::stop_token exchangeEnded)
{
    const Clock::SteadyTime start = clock->steadyNow();
    try {
        while (true) {
            const Clock::SteadyTime deadline = start + SupabaseLiveClient::requestDeadline + watch->earnedTime();
            const Clock::SteadyTime now = clock->steadyNow();
            if (now >= deadline)
                break;
            co_await clock->sleep(std::chrono::ceil<std::chrono::microseconds>(deadline - now), exchangeEnded);
        }
    } catch (const CancellationError &) {
        co_return;
    }
    watch->abortBecause(&ExchangeWatch::deadlinePassed);
}

// Sends one request and waits for its answer without blocking the loop.
//
// - A stop request on `stopToken` aborts the exchange with `CancellationError`.
// - No redirect is followed: the redirect answer itself is the answer. Following one would send
//   the bearer token, the key and a sign-in's password to wherever the backend (or anyone in
//   between) points.
// - The body is read as it arrives, with the reply's buffer bounded by `limits.readBufferBytes`
//   (left unbounded, Qt reads a whole answer into memory, and reports its progress too seldom to
//   stop it in time). An answer larger than `limits.maximumBytes` is refused as `invalidResponse`:
//   by its announced length before the body is read, else as soon as the bytes read would pass
//   the cap. `noteBytesHeld` hears how much of the answer is held each time more arrives.
// - An exchange still running at its deadline (`requestDeadline`, plus one second for every
//   `minimumTransferBytesPerSecond` bytes sent or received) is aborted as a time-out, as is one
//   that Qt's transfer timeout ends (which Qt 6.4 reports as a cancellation).
// - A failure to exchange at all is a `NetworkTransportError`; an answer without an HTTP status is
//   `invalidResponse`. Any HTTP status, 4xx and 5xx included (for which Qt also sets an error), is
//   an answer.
// - With `delivery` `once`, a request with a body goes out once: where Qt would send it again after
//   its connection closed without an answer, the exchange fails with
//   `NetworkTransportError(ContentReSendError)` (see `SendOnceBody`).
QCoro::Task<HttpAnswer> exchange(std::shared_ptr<QNetworkAccessManager> network, std::shared_ptr<Clock> clock,
    SupabaseAnswerLimits limits, AnswerBytesHeldObserver noteBytesHeld, QNetworkRequest request, QByteArray verb,
    std::optional<QByteArray> body, std::stop_token stopToken,
    SupabaseLiveClient::Delivery delivery = SupabaseLiveClient::Delivery::resendable)
{
    if (stopToken.stop_requested())
        throw CancellationError();

    request.setTransferTimeout(requestTimeoutMilliseconds);
    SupabaseRedirectBlockingDelegate::attach(request);
    // Every step of an upload earns time against the deadline, not only one step a tenth of a
    // second.
    if (body)
        request.setAttribute(QNetworkRequest::EmitAllUploadProgressSignalsAttribute, true);

    QNetworkReply *sent = nullptr;
    if (body && delivery == SupabaseLiveClient::Delivery::once) {
        // The same request as a byte array sends, length included; only the body is read from a
        // device that refuses to be read twice. It lives as long as the reply.
        request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
        auto *once = new SendOnceBody(*body);
        if (verb == "POST")
            sent = network->post(request, once);
        else if (verb == "PUT")
            sent = network->put(request, once);
        else
            sent = network->sendCustomRequest(request, verb, once);
        once->setParent(sent);
    } else if (verb == "GET" && !body)
        sent = network->get(request);
    else if (verb == "POST" && body)
        sent = network->post(request, *body);
    else if (verb == "PUT" && body)
        sent = network->put(request, *body);
    else if (body)
        sent = network->sendCustomRequest(request, verb, *body);
    else
        sent = network->sendCustomRequest(request, verb);
    const std::unique_ptr<QNetworkReply, ReplyDeleter> reply(sent);
    // Before the answer can come: the transport reads no further ahead of the handlers below.
    reply->setReadBufferSize(std::max<qint64>(limits.readBufferBytes, 1));

    const auto watch = std::make_shared<ExchangeWatch>();
    watch->reply = reply.get();
    watch->limits = limits;
    watch->noteBytesHeld = std::move(noteBytesHeld);
    QObject::connect(
        reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [watch] { watch->checkAnnouncedLength(); });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [watch] { watch->takeArrivedBytes(); });
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, reply.get(),
        [watch](qint64 sent, qint64) { watch->noteSent(sent); });

    {
        std::stop_source exchangeEnded;
        abortAtDeadline(clock, watch, exchangeEnded.get_token());
        const auto abort = [raw = reply.get()] { raw->abort(); };
        std::optional<std::stop_callback<decltype(abort)>> onStop;
        if (stopToken.stop_possible())
            onStop.emplace(stopToken, abort);
        if (!reply->isFinished())
            co_await qCoro(reply.get()).waitForFinished();
        exchangeEnded.request_stop();
    }
    if (stopToken.stop_requested())
        throw CancellationError();
    if (watch->answerTooLarge)
        throw SupabaseLiveError::invalidResponse();
    const QNetworkReply::NetworkError error = reply->error();
    // Nobody asked to cancel, so a cancelled transfer ran out of time.
    if (watch->deadlinePassed || error == QNetworkReply::OperationCanceledError)
        throw NetworkTransportError(QNetworkReply::TimeoutError);
    // An answer that came complete before any handler ran passes the same checks here.
    watch->checkAnnouncedLength();
    watch->takeArrivedBytes();
    if (watch->answerTooLarge)
        throw SupabaseLiveError::invalidResponse();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        if (error != QNetworkReply::NoError)
            throw NetworkTransportError(error);
        throw SupabaseLiveError::invalidResponse();
    }
    // A connection lost or timed out after the headers came is still no answer.
    if (NetworkTransportError::isTransportFailure(error))
        throw NetworkTransportError(error);

    HttpAnswer answer;
    answer.statusCode = status.toInt();
    answer.body = std::move(watch->body);
    answer.location = reply->rawHeader("Location");
    answer.url = reply->url();
    co_return answer;
}

// --- Confirmation-link helpers --------------------------------------------------------------

//! The query of a verification link rebuilt from a forwarded one: the token (its hash preferred),
//! the type, and where the backend sends the user afterwards. None without a type or a token.
std::optional<SupabaseLiveClient::QueryItems> verificationQueryItems(const QUrl &url, const QUrl &redirectURL)
{
    const auto parameters = SupabaseAuthCallbackPayload::parameters(url);
    const auto type = parameters.find(QStringLiteral("type"));
    if (type == parameters.end())
        return std::nullopt;
    SupabaseQueryItem tokenItem;
    if (const auto hash = parameters.find(QStringLiteral("token_hash")); hash != parameters.end())
        tokenItem = { QStringLiteral("token_hash"), hash.value() };
    else if (const auto token = parameters.find(QStringLiteral("token")); token != parameters.end())
        tokenItem = { QStringLiteral("token"), token.value() };
    else
        return std::nullopt;
    return SupabaseLiveClient::QueryItems { tokenItem, { QStringLiteral("type"), type.value() },
        { QStringLiteral("redirect_to"), redirectURL.toString(QUrl::FullyEncoded) } };
}

} // namespace

void SupabaseRedirectBlockingDelegate::attach(QNetworkRequest &request)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
}

// --- Construction --------------------------------------------------------------------------------

SupabaseLiveClient::SupabaseLiveClient(KavloLiveConfiguration configuration,
    std::shared_ptr<QNetworkAccessManager> urlSession, std::shared_ptr<SupabaseSessionStore> sessionStore,
    std::shared_ptr<Clock> clock, SupabaseAnswerLimits answerLimits)
    : m_configuration(std::move(configuration))
    , m_urlSession(std::move(urlSession))
    , m_sessionStore(std::move(sessionStore))
    , m_clock(std::move(clock))
    , m_answerLimits(answerLimits)
    // Configured tokens come first; a blank one is filled from the saved session once it is read.
    , m_accessToken(usableToken(m_configuration.supabaseAccessToken))
    , m_refreshToken(usableToken(m_configuration.supabaseRefreshToken))
{
}

SupabaseLiveClient::~SupabaseLiveClient() = default;

std::function<void(qint64)> SupabaseLiveClient::answerBytesHeldObserver()
{
    return [client = weak_from_this()](qint64 bytes) {
        if (const std::shared_ptr<SupabaseLiveClient> self = client.lock())
            self->m_largestAnswerBytesHeld = std::max(self->m_largestAnswerBytesHeld, bytes);
    };
}

std::shared_ptr<SupabaseLiveClient> SupabaseLiveClient::create(KavloLiveConfiguration configuration,
    std::shared_ptr<QNetworkAccessManager> urlSession, std::unique_ptr<SupabaseSessionStore> sessionStore,
    std::shared_ptr<Clock> clock, SupabaseAnswerLimits answerLimits)
{
    std::shared_ptr<SupabaseSessionStore> store = sessionStore
        ? std::shared_ptr<SupabaseSessionStore>(std::move(sessionStore))
        : std::make_shared<KeychainSupabaseSessionStore>(configuration);
    if (!clock)
        clock = std::make_shared<SystemClock>();
    const std::shared_ptr<SupabaseLiveClient> client(
        new SupabaseLiveClient(std::move(configuration), std::move(urlSession), store, std::move(clock), answerLimits));
    client->m_savedSessionLoad = std::make_shared<SharedTask<void>>(loadSavedSession(client, store));
    return client;
}

QCoro::Task<void> SupabaseLiveClient::loadSavedSession(
    std::weak_ptr<SupabaseLiveClient> client, std::shared_ptr<SupabaseSessionStore> store)
{
    std::optional<SupabaseSessionCredentials> saved;
    try {
        saved = co_await store->load();
    } catch (...) {
        // An unreadable saved session counts as none: nothing is reported and nothing is cleared.
        qCInfo(lcStore) << "[KavloAuth] The saved session could not be read; starting without it.";
    }
    const std::shared_ptr<SupabaseLiveClient> self = client.lock();
    if (!self || !saved)
        co_return;
    if (self->m_accessToken.isEmpty())
        self->m_accessToken = usableToken(saved->accessToken);
    if (self->m_refreshToken.isEmpty())
        self->m_refreshToken = usableToken(saved->refreshToken);
}

QCoro::Task<void> SupabaseLiveClient::awaitSavedSession()
{
    const std::shared_ptr<SharedTask<void>> load = m_savedSessionLoad;
    if (load && !load->isFinished())
        co_await load->result();
}

// --- Request pipeline ------------------------------------------------------------------------------

std::optional<QUrl> SupabaseLiveClient::validatedSupabaseBaseURL() const
{
    return m_configuration.validatedSupabaseURL();
}

QString SupabaseLiveClient::encodedQuery(const QueryItems &items)
{
    QStringList pieces;
    pieces.reserve(items.size());
    for (const SupabaseQueryItem &item : items) {
        QString piece = percentEncodedQueryPart(item.name);
        if (item.value)
            piece += u'=' + percentEncodedQueryPart(*item.value);
        pieces.append(piece);
    }
    return pieces.join(u'&');
}

std::optional<QUrl> SupabaseLiveClient::buildURL(const QString &path, const QueryItems &queryItems) const
{
    const std::optional<QUrl> base = validatedSupabaseBaseURL();
    if (!base)
        return std::nullopt;
    QString text = base->toString(QUrl::FullyEncoded);
    if (text.endsWith(u'/'))
        text.chop(1);
    text += u'/' + strippingSlashes(path);
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    if (!queryItems.isEmpty())
        url.setQuery(encodedQuery(queryItems), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QCoro::Task<QByteArray> SupabaseLiveClient::performRequest(QString path, QString method, QueryItems queryItems,
    std::optional<QByteArray> body, std::optional<QString> accessToken, Headers headers, std::stop_token stopToken,
    Delivery delivery)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    if (!m_configuration.isSupabaseConfigured())
        throw SupabaseLiveError::missingConfiguration();
    const std::optional<QUrl> url = buildURL(path, queryItems);
    if (!url)
        throw SupabaseLiveError::invalidURL();

    QNetworkRequest request(*url);
    request.setRawHeader("apikey", m_configuration.supabaseAnonKey.toUtf8());
    request.setRawHeader("Accept", "application/json");
    if (accessToken && !accessToken->isEmpty()) {
        // A token is checked where it comes in; this only keeps a header from ever being forged.
        if (!isWellFormedToken(*accessToken))
            throw SupabaseLiveError::missingSession();
        request.setRawHeader("Authorization", "Bearer " + accessToken->toUtf8());
    }
    if (body)
        request.setRawHeader("Content-Type", "application/json");
    for (auto header = headers.cbegin(); header != headers.cend(); ++header)
        request.setRawHeader(header.key(), header.value());

    AnswerBytesHeldObserver noteBytesHeld = self->answerBytesHeldObserver();
    const HttpAnswer answer
        = co_await exchange(self->m_urlSession, self->m_clock, self->m_answerLimits, std::move(noteBytesHeld),
            std::move(request), method.toLatin1(), std::move(body), std::move(stopToken), delivery);
    if (answer.statusCode >= 200 && answer.statusCode <= 299) {
        self->m_reachability->noteReached();
        co_return answer.body;
    }
    // Anything else, a redirect included, is a refusal.
    SupabaseErrorBody error = readSupabaseErrorBody(answer.body);
    if (isSessionInvalid(answer.statusCode, error.message, error.errorCode))
        throw SupabaseLiveError::unauthorized(std::move(error.message));
    throw SupabaseLiveError::requestFailed(answer.statusCode, std::move(error.message), std::move(error.errorCode));
}

// --- Session tokens and the single-flight refresh --------------------------------------------------

QCoro::Task<std::optional<QString>> SupabaseLiveClient::currentAccessToken()
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    co_await self->awaitSavedSession();
    if (const auto token = nonEmpty(self->m_accessToken))
        co_return token;
    if (self->m_refreshToken.isEmpty())
        co_return std::nullopt;
    co_await self->refreshSession();
    co_return nonEmpty(self->m_accessToken);
}

QCoro::Task<QString> SupabaseLiveClient::recoverFromRefusal(SupabaseLiveError refusal)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    if (self->m_refreshToken.isEmpty()) {
        // Nothing to refresh with: the session is over.
        co_await self->clearSession();
        throw refusal;
    }
    co_await self->refreshSession();
    const std::optional<QString> token = nonEmpty(self->m_accessToken);
    if (!token)
        throw SupabaseLiveError::missingSession();
    co_return *token;
}

QCoro::Task<void> SupabaseLiveClient::refreshSession()
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    if (const std::shared_ptr<SharedTask<void>> inFlight = self->m_refreshSessionTask) {
        co_await inFlight->result();
        co_return;
    }
    const std::optional<QString> token = nonEmpty(self->m_refreshToken);
    if (!token)
        throw SupabaseLiveError::missingSession();

    // Testing for a refresh in flight and storing the new one happen without a pause in between,
    // so at most one refresh request is ever out. The refresh runs as a task of its own: a caller
    // that goes away does not take it along.
    const auto task = std::make_shared<SharedTask<void>>(self->performSessionRefresh(*token));
    self->m_refreshSessionTask = task;
    try {
        co_await task->result();
    } catch (...) {
        if (self->m_refreshSessionTask == task)
            self->m_refreshSessionTask.reset();
        throw;
    }
    if (self->m_refreshSessionTask == task)
        self->m_refreshSessionTask.reset();
}

QCoro::Task<void> SupabaseLiveClient::performSessionRefresh(QString refreshTokenSent)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    const quint64 generation = self->m_sessionGeneration;
    // A sign-out (or another sign-in) while the refresh was out makes its outcome stale: the new
    // tokens must neither bring the old session back nor be saved, and its refusal must not end
    // the new session.
    const auto superseded
        = [&] { return self->m_sessionGeneration != generation || self->m_refreshToken != refreshTokenSent; };
    std::optional<SupabaseLiveError> refusal;
    bool invalidAnswer = false;
    try {
        RefreshSessionRequest request;
        request.refreshToken = refreshTokenSent;
        const QByteArray body = encodeWireBody(request);
        const QueryItems query { { QStringLiteral("grant_type"), QStringLiteral("refresh_token") } };
        const QByteArray bytes
            = co_await self->performRequest(QStringLiteral("auth/v1/token"), QStringLiteral("POST"), query, body);
        if (superseded()) {
            qCInfo(lcNet) << "[KavloAuth] A session refresh finished after the session changed; its result is dropped.";
            co_return;
        }
        // An answer that does not read as a refresh answer (an empty body, a list, a null or
        // numeric token, cut-off JSON, an error object sent with 200) is no word from the backend
        // about the refresh token: a proxy or a glitch can produce it. Its decoding error says
        // what was wrong, and the session stays for the next try.
        const auto response = makeJSONDecoder().decode<RefreshSessionResponse>(QByteArrayView(bytes));
        const QString accessToken = response.accessToken.trimmed();
        const QString refreshToken = response.refreshToken ? response.refreshToken->trimmed() : QString();
        if (accessToken.isEmpty()) {
            // The backend answered the refresh and gave no session: that ends this one.
            invalidAnswer = true;
        } else if (!isWellFormedToken(accessToken) || (!refreshToken.isEmpty() && !isWellFormedToken(refreshToken))) {
            // A token no backend issues (one that could forge a header) is garbled too: refused,
            // and nothing is signed out.
            throw SupabaseLiveError::invalidResponse();
        } else {
            const bool renewed = self->m_accessToken != accessToken;
            self->m_accessToken = accessToken;
            if (!refreshToken.isEmpty())
                self->m_refreshToken = refreshToken;
            // Open realtime channels keep the token they joined with until they are told.
            if (renewed)
                self->notifyAccessTokenRefreshed();
            // A failed save is reported, but the new tokens stay in use.
            co_await self->persistSession();
            co_return;
        }
    } catch (const SupabaseLiveError &error) {
        if (error.kind() != SupabaseLiveError::Kind::unauthorized)
            throw;
        refusal = error;
    }
    // The backend refused the refresh token (or answered without an access token). Sign out, unless
    // the session changed meanwhile: a sign-in brought a session of its own, which must survive
    // this old refusal, or a sign-out already happened.
    if (!superseded()) {
        qCInfo(lcNet) << "[KavloAuth] The session refresh was refused; signing out.";
        co_await self->clearSession();
    }
    if (invalidAnswer)
        throw SupabaseLiveError::invalidResponse();
    throw *refusal;
}

QCoro::Task<void> SupabaseLiveClient::persistSession()
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    SupabaseSessionCredentials credentials;
    credentials.accessToken = self->m_accessToken.trimmed();
    credentials.refreshToken = self->m_refreshToken.trimmed();
    // Removing a saved session is always an explicit clear, never a save of nothing.
    if (credentials.accessToken.isEmpty() && credentials.refreshToken.isEmpty())
        co_return;
    co_await self->m_sessionStore->save(std::move(credentials));
}

void SupabaseLiveClient::adoptSession(QString accessToken, QString refreshToken)
{
    // A refresh of the session held before is stale from here on.
    ++m_sessionGeneration;
    m_accessToken = std::move(accessToken);
    m_refreshToken = std::move(refreshToken);
}

bool SupabaseLiveClient::isEmailNotConfirmedRefusal(const SupabaseLiveError &error)
{
    if (error.kind() != SupabaseLiveError::Kind::requestFailed || error.statusCode() < 400 || error.statusCode() > 499)
        return false;
    // The current form names it by code; the older "invalid_grant" form only in its wording.
    return error.errorCode().compare(u"email_not_confirmed", Qt::CaseInsensitive) == 0
        || error.message().trimmed().compare(u"Email not confirmed", Qt::CaseInsensitive) == 0;
}

QCoro::Task<void> SupabaseLiveClient::clearSession()
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    co_await self->awaitSavedSession();
    ++self->m_sessionGeneration;
    self->m_accessToken.clear();
    self->m_refreshToken.clear();
    co_await self->m_sessionStore->clear();
}

// --- Confirmation challenge -----------------------------------------------------------------------------

QUrl SupabaseLiveClient::appendingAuthState(const QString &state, const QUrl &url)
{
    if (!url.isValid())
        return url;
    QStringList pieces;
    if (url.hasQuery()) {
        const QStringList existing = url.query(QUrl::FullyEncoded).split(u'&', Qt::SkipEmptyParts);
        for (const QString &piece : existing) {
            const QString name = QUrl::fromPercentEncoding(piece.section(u'=', 0, 0).toLatin1());
            if (name.compare(u"state", Qt::CaseInsensitive) != 0)
                pieces.append(piece);
        }
    }
    pieces.append(encodedQuery({ { QStringLiteral("state"), state } }));
    QUrl result = url;
    result.setQuery(pieces.join(u'&'), QUrl::StrictMode);
    return result.isValid() ? result : url;
}

std::optional<QUrl> SupabaseLiveClient::authenticationRedirectURLWithState()
{
    const std::optional<QUrl> redirect = m_configuration.resolvedSupabaseRedirectURL();
    if (!redirect)
        return std::nullopt;
    const QString state = lowercaseUUIDString(QUuid::createUuid());
    // Saved before the URL leaves the client: a link made for it must find it.
    m_sessionStore->saveAuthCallbackChallenge({ state, m_clock->now() + authCallbackChallengeLifetime });
    return appendingAuthState(state, *redirect);
}

void SupabaseLiveClient::verifyAuthCallbackState(const std::optional<QString> &state, bool requiresMatchingState)
{
    const QString trimmed = state ? state->trimmed() : QString();
    std::optional<SupabaseAuthCallbackChallenge> challenge;
    if (!trimmed.isEmpty()) {
        challenge = m_sessionStore->loadAuthCallbackChallenge();
        if (challenge && !(challenge->expiresAt < m_clock->now()) && trimmed == challenge->state) {
            // One use only.
            m_sessionStore->clearAuthCallbackChallenge();
            return;
        }
    }
    if (requiresMatchingState) {
        // A link that carries a challenge this device holds none of may be one it asked for but
        // could not keep: say so rather than that the link came from elsewhere.
        if (!challenge && !trimmed.isEmpty()) {
            if (const std::optional<QString> problem = m_sessionStore->authCallbackChallengeStorageProblem())
                throw SupabaseLiveError::invalidAuthCallback(*problem);
        }
        throw SupabaseLiveError::invalidAuthCallback();
    }
    // A callback that came back from the backend's verification consumes the challenge either way.
    m_sessionStore->clearAuthCallbackChallenge();
}

// --- Accounts ---------------------------------------------------------------------------------------

QCoro::Task<SupabaseAuthUser> SupabaseLiveClient::currentAuthUser(std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    auto operation = [self, stopToken](QString token) -> QCoro::Task<SupabaseAuthUser> {
        const QByteArray bytes = co_await self->performRequest(
            QStringLiteral("auth/v1/user"), QStringLiteral("GET"), {}, std::nullopt, token, {}, stopToken);
        co_return makeJSONDecoder().decode<SupabaseAuthUser>(QByteArrayView(bytes));
    };
    co_return co_await self->withAuthenticatedToken(std::move(operation), stopToken);
}

QCoro::Task<std::optional<ProfileRow>> SupabaseLiveClient::profile(QUuid userID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    const QueryItems query { { QStringLiteral("select"), QStringLiteral("*") },
        { QStringLiteral("id"), QStringLiteral("eq.") + lowercaseUUIDString(userID) },
        { QStringLiteral("limit"), QStringLiteral("1") } };
    auto operation = [self, query, stopToken](QString token) -> QCoro::Task<std::optional<ProfileRow>> {
        const QByteArray bytes = co_await self->performRequest(
            QStringLiteral("rest/v1/profiles"), QStringLiteral("GET"), query, std::nullopt, token, {}, stopToken);
        const auto rows = makeJSONDecoder().decode<QList<ProfileRow>>(QByteArrayView(bytes));
        if (rows.isEmpty())
            co_return std::nullopt;
        co_return rows.first();
    };
    co_return co_await self->withAuthenticatedToken(std::move(operation), stopToken);
}

QCoro::Task<std::optional<ProfileRow>> SupabaseLiveClient::profileIgnoringFailure(QUuid userID)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    try {
        co_return co_await self->profile(userID);
    } catch (...) {
        // The user is then built from the auth user alone.
        co_return std::nullopt;
    }
}

namespace {

//! The address to report when confirmation is still needed: the account's, else the typed one.
QString reportedEmail(const SupabaseAuthUser &user, const QString &typedEmail)
{
    return nonEmpty(user.email).value_or(typedEmail.trimmed());
}

} // namespace

QCoro::Task<AuthSession> SupabaseLiveClient::restoreSession()
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    if (!self->m_configuration.isSupabaseConfigured())
        co_return AuthSession::signedOut();
    co_await self->awaitSavedSession();

    bool sessionIsOver = false;
    try {
        const SupabaseAuthUser user = co_await self->currentAuthUser();
        if (!user.isConfirmed()) {
            co_await self->clearSession();
            co_return AuthSession::signedOut();
        }
        const std::optional<ProfileRow> profile = co_await self->profileIgnoringFailure(user.id);
        co_await self->persistSession();
        co_return AuthSession::authenticated(makeCurrentUser(user, profile));
    } catch (const SupabaseLiveError &error) {
        using Kind = SupabaseLiveError::Kind;
        sessionIsOver = error.kind() == Kind::unauthorized || error.kind() == Kind::missingSession
            || (error.kind() == Kind::requestFailed
                && isSessionInvalid(error.statusCode(), error.message(), error.errorCode()));
        if (!sessionIsOver)
            throw;
    }
    // A dead session (or none at all, the normal first start) signs out quietly. Anything else,
    // such as no network, was thrown above and keeps the saved session for the next start.
    co_await self->clearSession();
    co_return AuthSession::signedOut();
}

QCoro::Task<AuthSession> SupabaseLiveClient::signIn(QString email, QString password)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    if (!self->m_configuration.isSupabaseConfigured())
        throw SupabaseLiveError::missingConfiguration();
    co_await self->awaitSavedSession();

    const QString trimmedEmail = email.trimmed();
    PasswordSignInRequest request;
    request.email = trimmedEmail;
    request.password = password;
    const QByteArray body = encodeWireBody(request);
    const QueryItems query { { QStringLiteral("grant_type"), QStringLiteral("password") } };
    QByteArray bytes;
    bool confirmationRequired = false;
    try {
        bytes = co_await self->performRequest(QStringLiteral("auth/v1/token"), QStringLiteral("POST"), query, body);
    } catch (const SupabaseLiveError &error) {
        if (!isEmailNotConfirmedRefusal(error))
            throw;
        confirmationRequired = true;
    }
    if (confirmationRequired)
        throw AuthServiceError::emailConfirmationRequired(trimmedEmail);
    const auto response = makeJSONDecoder().decode<PasswordSignInResponse>(QByteArrayView(bytes));
    const QString accessToken = response.accessToken.trimmed();
    const QString refreshToken = response.refreshToken ? response.refreshToken->trimmed() : QString();
    if (!isWellFormedToken(accessToken) || (!refreshToken.isEmpty() && !isWellFormedToken(refreshToken)))
        throw SupabaseLiveError::invalidResponse();

    self->adoptSession(accessToken, refreshToken);
    co_await self->persistSession();

    // WORKAROUND: g++ 12 destroys temporaries twice when a conditional expression holds a
    // co_await, so the two sources of the user are taken in two statements.
    std::optional<SupabaseAuthUser> answeredUser = response.user;
    if (!answeredUser)
        answeredUser = co_await self->currentAuthUser();
    const SupabaseAuthUser user = *answeredUser;
    if (!user.isConfirmed()) {
        co_await self->clearSession();
        throw AuthServiceError::emailConfirmationRequired(reportedEmail(user, trimmedEmail));
    }
    const std::optional<ProfileRow> profile = co_await self->profileIgnoringFailure(user.id);
    co_return AuthSession::authenticated(makeCurrentUser(user, profile));
}

QCoro::Task<SignUpResult> SupabaseLiveClient::signUp(QString email, QString password)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    if (!self->m_configuration.isSupabaseConfigured())
        throw SupabaseLiveError::missingConfiguration();
    co_await self->awaitSavedSession();

    const std::optional<QUrl> redirect = self->authenticationRedirectURLWithState();
    PasswordSignUpRequest request;
    request.email = email.trimmed();
    request.password = password;
    if (redirect) {
        request.redirectTo = redirect->toString(QUrl::FullyEncoded);
        request.emailRedirectTo = request.redirectTo;
    }
    const QByteArray bytes = co_await self->performRequest(
        QStringLiteral("auth/v1/signup"), QStringLiteral("POST"), {}, encodeWireBody(request));
    const auto response = makeJSONDecoder().decode<PasswordSignUpResponse>(QByteArrayView(bytes));
    if (!response.user)
        throw SupabaseLiveError::invalidResponse();
    const SupabaseAuthUser &user = *response.user;

    const std::optional<QString> accessToken = response.resolvedAccessToken();
    const QString refreshToken = response.resolvedRefreshToken().value_or(QString());
    if ((accessToken && !isWellFormedToken(*accessToken))
        || (!refreshToken.isEmpty() && !isWellFormedToken(refreshToken)))
        throw SupabaseLiveError::invalidResponse();
    if (!accessToken) {
        // Any session held before the sign-up goes too; the challenge just made stays pending.
        co_await self->clearSession();
        co_return SignUpResult::confirmationRequired(reportedEmail(user, email));
    }
    self->adoptSession(*accessToken, refreshToken);
    if (!user.isConfirmed()) {
        co_await self->clearSession();
        co_return SignUpResult::confirmationRequired(reportedEmail(user, email));
    }
    co_await self->persistSession();
    self->m_sessionStore->clearAuthCallbackChallenge();
    const std::optional<ProfileRow> profile = co_await self->profileIgnoringFailure(user.id);
    co_return SignUpResult::authenticated(makeCurrentUser(user, profile));
}

QCoro::Task<void> SupabaseLiveClient::resendSignUpConfirmation(QString email)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    if (!self->m_configuration.isSupabaseConfigured())
        throw SupabaseLiveError::missingConfiguration();
    const QString trimmedEmail = email.trimmed();
    if (trimmedEmail.isEmpty())
        throw SupabaseLiveError::requestFailed(
            400, QStringLiteral("Enter your email to resend the confirmation link."));

    ResendSignUpConfirmationRequest request;
    request.email = trimmedEmail;
    if (const std::optional<QUrl> redirect = self->authenticationRedirectURLWithState())
        request.options = ResendSignUpConfirmationRequest::Options { redirect->toString(QUrl::FullyEncoded) };
    co_await self->performRequest(
        QStringLiteral("auth/v1/resend"), QStringLiteral("POST"), {}, encodeWireBody(request));
}

// --- Confirmation links ---------------------------------------------------------------------------------

bool SupabaseLiveClient::isAcceptableCallbackURL(const QUrl &url) const
{
    return isAppSchemeAuthenticationURL(url) || matchesConfiguredAuthenticationRedirectURL(url, m_configuration);
}

QCoro::Task<AuthSession> SupabaseLiveClient::completeAuthentication(QUrl url)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    if (!self->m_configuration.isSupabaseConfigured())
        throw SupabaseLiveError::missingConfiguration();
    co_await self->awaitSavedSession();

    // Until the state check has passed, nothing of the client changes.
    const ResolvedAuthenticationCallback resolved = co_await self->resolvedAuthenticationCallback(url);
    const SupabaseAuthCallbackPayload payload(resolved.url);
    self->verifyAuthCallbackState(payload.state, resolved.requiresMatchingState);

    const QString linkRefreshToken = payload.refreshToken.value_or(QString()).trimmed();
    if (!isWellFormedToken(payload.accessToken.trimmed())
        || (!linkRefreshToken.isEmpty() && !isWellFormedToken(linkRefreshToken)))
        throw SupabaseLiveError::invalidAuthCallback();
    self->adoptSession(payload.accessToken.trimmed(), linkRefreshToken);

    // From here a failure leaves nobody signed in: the link's tokens are not trusted until they
    // have loaded their user, and any session held before the link is gone already.
    std::exception_ptr failure;
    std::optional<SupabaseAuthUser> user;
    try {
        user = co_await self->currentAuthUser();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await self->clearSession();
        std::rethrow_exception(failure);
    }
    const std::optional<ProfileRow> profile = co_await self->profileIgnoringFailure(user->id);
    try {
        co_await self->persistSession();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await self->clearSession();
        std::rethrow_exception(failure);
    }
    co_return AuthSession::authenticated(makeCurrentUser(*user, profile));
}

QCoro::Task<ResolvedAuthenticationCallback> SupabaseLiveClient::resolvedAuthenticationCallback(QUrl url)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    if (SupabaseAuthCallbackPayload::containsAuthenticationParameters(url)) {
        // Tokens may only arrive where this application asked for them; such a link is never
        // tried as a verification link, whatever else it carries.
        if (!self->isAcceptableCallbackURL(url))
            throw SupabaseLiveError::invalidAuthCallback();
        ResolvedAuthenticationCallback direct;
        direct.url = url;
        direct.requiresMatchingState = true;
        co_return direct;
    }
    ResolvedAuthenticationCallback verified;
    if (isTrustedSupabaseVerificationURL(url, self->m_configuration)) {
        verified.url = co_await self->resolvedSupabaseVerificationCallbackURL(url);
        co_return verified;
    }
    if (const std::optional<QUrl> forwarded = self->forwardedVerificationURL(url)) {
        verified.url = co_await self->resolvedSupabaseVerificationCallbackURL(*forwarded);
        co_return verified;
    }
    throw SupabaseLiveError::invalidAuthCallback();
}

std::optional<QUrl> SupabaseLiveClient::forwardedVerificationURL(const QUrl &url)
{
    if (!SupabaseAuthCallbackPayload::containsVerificationParameters(url))
        return std::nullopt;
    if (!isAcceptableCallbackURL(url))
        throw SupabaseLiveError::invalidAuthCallback();
    const std::optional<QUrl> base = validatedSupabaseBaseURL();
    if (!base)
        throw SupabaseLiveError::invalidAuthCallback();
    const std::optional<QUrl> redirect = authenticationRedirectURLForForwardedVerification(url);
    if (!redirect)
        throw SupabaseLiveError::invalidAuthCallback();
    const std::optional<QueryItems> items = verificationQueryItems(url, *redirect);
    if (!items)
        throw SupabaseLiveError::invalidAuthCallback();
    // From the root of the backend's authority, whatever path the configured address has.
    QUrl address = base->resolved(QUrl(QStringLiteral("/auth/v1/verify")));
    if (!address.isValid())
        address = *base;
    address.setQuery(encodedQuery(*items), QUrl::StrictMode);
    if (!address.isValid())
        throw SupabaseLiveError::invalidAuthCallback();
    return address;
}

std::optional<QUrl> SupabaseLiveClient::authenticationRedirectURLForForwardedVerification(const QUrl &url)
{
    const std::optional<QUrl> redirect = m_configuration.resolvedSupabaseRedirectURL();
    if (!redirect)
        return std::nullopt;
    const auto parameters = SupabaseAuthCallbackPayload::parameters(url);
    if (const auto state = parameters.find(QStringLiteral("state")); state != parameters.end())
        return appendingAuthState(state.value(), *redirect);
    // The pending challenge is reused, not consumed: the link coming back will consume it.
    const std::optional<SupabaseAuthCallbackChallenge> challenge = m_sessionStore->loadAuthCallbackChallenge();
    if (challenge && !(challenge->expiresAt < m_clock->now()))
        return appendingAuthState(challenge->state, *redirect);
    return redirect;
}

QCoro::Task<QUrl> SupabaseLiveClient::resolvedSupabaseVerificationCallbackURL(QUrl url)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    SupabaseRedirectBlockingDelegate::attach(request);
    AnswerBytesHeldObserver noteBytesHeld = self->answerBytesHeldObserver();
    const HttpAnswer answer = co_await exchange(self->m_urlSession, self->m_clock, self->m_answerLimits,
        std::move(noteBytesHeld), std::move(request), QByteArrayLiteral("GET"), std::nullopt, {});

    // Any status is read on: the redirect is the expected answer, and an error may come as 200.
    const QString location = QString::fromUtf8(answer.location).trimmed();
    if (!location.isEmpty()) {
        const QUrl reference(location);
        const QUrl target = url.resolved(reference);
        if (reference.isValid() && target.isValid()) {
            if (SupabaseAuthCallbackPayload::containsAuthenticationParameters(target)
                && self->isAcceptableCallbackURL(target))
                co_return target;
            throw SupabaseLiveError::invalidAuthCallback();
        }
    }
    if (answer.url.isValid() && SupabaseAuthCallbackPayload::containsAuthenticationParameters(answer.url)
        && self->isAcceptableCallbackURL(answer.url))
        co_return answer.url;
    QString message = decodeErrorMessage(answer.body);
    if (!message.isEmpty())
        throw SupabaseLiveError::requestFailed(answer.statusCode, std::move(message));
    throw SupabaseLiveError::invalidAuthCallback();
}

// --- Realtime addressing ------------------------------------------------------------------------

std::optional<QUrl> SupabaseLiveClient::buildRealtimeWebSocketURL() const
{
    const std::optional<QUrl> base = validatedSupabaseBaseURL();
    if (!base || !base->isValid())
        return std::nullopt;
    QUrl url = *base;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        url.setScheme(QStringLiteral("wss"));
    else if (scheme == u"http")
        url.setScheme(QStringLiteral("ws"));
    const QString basePath = strippingSlashes(url.path(QUrl::FullyDecoded));
    const QString suffix = QStringLiteral("/realtime/v1/websocket");
    url.setPath(basePath.isEmpty() ? suffix : u'/' + basePath + suffix, QUrl::DecodedMode);
    url.setQuery(encodedQuery({ { QStringLiteral("apikey"), m_configuration.supabaseAnonKey },
                     { QStringLiteral("vsn"), QStringLiteral("1.0.0") } }),
        QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

QCoro::Task<SupabaseRealtimeConnectionContext> SupabaseLiveClient::realtimeConnectionContext()
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    if (!self->m_configuration.isSupabaseConfigured())
        throw SupabaseLiveError::missingConfiguration();
    const std::optional<QString> token = co_await self->currentAccessToken();
    if (!token)
        throw SupabaseLiveError::missingSession();
    const std::optional<QUrl> url = self->buildRealtimeWebSocketURL();
    if (!url)
        throw SupabaseLiveError::invalidURL();
    SupabaseRealtimeConnectionContext context;
    context.websocketURL = *url;
    context.anonKey = self->m_configuration.supabaseAnonKey;
    context.accessToken = *token;
    co_return context;
}

QCoro::Task<void> SupabaseLiveClient::renewAccessTokenRefusedByRealtime(QString refusedAccessToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = shared_from_this();
    co_await self->awaitSavedSession();
    // The channel may have been refused a token that is no longer the held one: then the held one
    // is the renewal, and three transports refused at once cost at most one refresh.
    const std::optional<QString> held = nonEmpty(self->m_accessToken);
    if (held && *held != refusedAccessToken.trimmed())
        co_return;
    if (self->m_refreshToken.isEmpty())
        throw SupabaseLiveError::missingSession();
    co_await self->refreshSession();
}

SupabaseLiveClient::AccessTokenObservation SupabaseLiveClient::observeAccessTokenRefresh(AccessTokenObserver observer)
{
    const quint64 id = m_nextAccessTokenObserverID++;
    m_accessTokenObservers.emplace(id, std::move(observer));
    return AccessTokenObservation(weak_from_this(), id);
}

void SupabaseLiveClient::notifyAccessTokenRefreshed()
{
    // A copy: an observer may end its own (or another) registration while it is told.
    const std::map<quint64, AccessTokenObserver> observers = m_accessTokenObservers;
    for (const auto &[id, observer] : observers) {
        if (m_accessTokenObservers.contains(id))
            observer(m_accessToken);
    }
}

SupabaseLiveClient::AccessTokenObservation::AccessTokenObservation(std::weak_ptr<SupabaseLiveClient> client, quint64 id)
    : m_client(std::move(client))
    , m_id(id)
{
}

SupabaseLiveClient::AccessTokenObservation::AccessTokenObservation(AccessTokenObservation &&other) noexcept
    : m_client(std::move(other.m_client))
    , m_id(std::exchange(other.m_id, 0))
{
}

SupabaseLiveClient::AccessTokenObservation &SupabaseLiveClient::AccessTokenObservation::operator=(
    AccessTokenObservation &&other) noexcept
{
    if (this != &other) {
        release();
        m_client = std::move(other.m_client);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

SupabaseLiveClient::AccessTokenObservation::~AccessTokenObservation()
{
    release();
}

void SupabaseLiveClient::AccessTokenObservation::release()
{
    if (const std::shared_ptr<SupabaseLiveClient> client = m_client.lock(); client && m_id != 0)
        client->m_accessTokenObservers.erase(m_id);
    m_client.reset();
    m_id = 0;
}

} // namespace kavlo
