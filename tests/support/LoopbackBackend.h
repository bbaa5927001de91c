#pragma once
//! An HTTP/1.1 and WebSocket server on 127.0.0.1 with scripted answers, recording every request.
//!
//! Live-backend code is tested against it with the real QNetworkAccessManager and QWebSocket:
//!
//!     LoopbackBackend backend;
//!     auto &refresh = backend.on("POST", "/auth/v1/token").withQueryItem("grant_type", "refresh_token");
//!     refresh.reply(401).reply(ScriptedResponse::json(200, R"({"access_token":"A"})"));
//!     ... point the client at backend.baseUrl() and run it ...
//!     QVERIFY(backend.waitForRequests(2));
//!     QCOMPARE(backend.requests().at(0).header("apikey"), QByteArray("K"));
//!
//! Routes are tried in the order they were added; the first that matches (method, decoded path,
//! the query items it asks for, its predicate, and not used up by `times()`) answers. A request no
//! route matches gets a 404 whose body names it, and is recorded with `matched == false`.
//!
//! The WebSocket server shares the HTTP port: an upgrade request (the first request of a
//! connection) on any path is handed to a QWebSocketServer unless a route matches it; then it is
//! answered like any request and the connection closed, which is how a test scripts a refused
//! handshake. So a realtime URL derived from `baseUrl()` by swapping "http" for "ws" reaches it.
//!
//! `LoopbackBackend(LoopbackScheme::https)` serves the same over TLS with the test certificate of
//! `loopbackTlsCertificate()` (valid for 127.0.0.1 and localhost); a client trusts it through
//! `TrustingNetworkAccessManager`.
//!
//! Everything runs on the thread's event loop; the waits spin it with a bound and return false on
//! time-out. QNetworkAccessManager opens at most six connections per host and queues further
//! requests itself, so at most six held requests reach the server at once.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebSocketProtocol>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QSslCertificate;
class QTcpServer;
class QWebSocket;
class QWebSocketServer;

namespace kavlo::test {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;
using QueryItemList = QList<std::pair<QString, QString>>;

inline constexpr int kDefaultWaitMs = 5000;

//! Plain HTTP, or HTTPS with the test certificate.
enum class LoopbackScheme { http, https };

//! The certificate the HTTPS backend presents (and the one a trusting client accepts).
[[nodiscard]] QSslCertificate loopbackTlsCertificate();

//! One request as the server received it.
struct RecordedRequest {
    QByteArray method;
    QByteArray target; //!< the request-target exactly as sent ("/p/a%20th?x=1")
    QString path; //!< percent-decoded path
    QByteArray rawQuery; //!< the query as sent, without "?"
    QueryItemList queryItems; //!< decoded in order; "+" reads as a space, as the backend reads it
    HeaderList headers; //!< in order, names as sent
    QByteArray body; //!< de-chunked
    int connection = -1; //!< number of the TCP connection it came on, from 0 in accept order
    bool matched = false; //!< false when no route answered it (it got the 404)

    //! First value of the header, names compared without case; empty when absent.
    [[nodiscard]] QByteArray header(QByteArrayView name) const;
    [[nodiscard]] QList<QByteArray> headerValues(QByteArrayView name) const;
    [[nodiscard]] bool hasHeader(QByteArrayView name) const;
    //! First value of the query item; a null QString when absent.
    [[nodiscard]] QString queryItemValue(QStringView name) const;
    [[nodiscard]] QStringList queryItemValues(QStringView name) const;
    [[nodiscard]] bool hasQueryItem(QStringView name) const;
};

//! A scripted answer. The server adds Content-Length (unless the headers carry Content-Length or
//! "Transfer-Encoding: chunked", then the body is sent as one chunk, or one chunk per piece) and a
//! Connection header.
struct ScriptedResponse {
    int status = 200;
    HeaderList headers;
    QByteArray body;
    //! Answer nothing and abort the connection: a transport failure as the client sees it.
    bool dropConnection = false;
    //! 0: the body is written at once. Otherwise it goes out a piece of at most this many bytes at
    //! a time, the next only once the socket has passed the last one on: an answer that reaches
    //! the client in many reads, as fast as the client takes it and no faster. Its progress shows
    //! in `LoopbackBackend::streamedAnswers()`.
    qsizetype pieceBytes = 0;
    //! Past the body's size: the body repeated (the last copy cut) up to this many bytes, made a
    //! piece at a time as it is written, so a test can offer far more than it ever holds. Only
    //! with `pieceBytes`.
    qint64 repeatedBodyBytes = 0;
    //! With `pieceBytes`: each piece waits, besides for the socket, for the test to let it go
    //! (`LoopbackBackend::releasePieces`), so the answer comes as slowly as the test paces it.
    bool pacedPieces = false;

    [[nodiscard]] static ScriptedResponse json(int status, QByteArray json);
    [[nodiscard]] static ScriptedResponse redirect(int status, QByteArray location);
    [[nodiscard]] static ScriptedResponse droppedConnection();

    ScriptedResponse &withHeader(QByteArray name, QByteArray value) &;
    ScriptedResponse &&withHeader(QByteArray name, QByteArray value) &&;
    //! Sets `pieceBytes`.
    ScriptedResponse &inPiecesOf(qsizetype bytes) &;
    ScriptedResponse &&inPiecesOf(qsizetype bytes) &&;
    //! Sets `repeatedBodyBytes`.
    ScriptedResponse &repeatedTo(qint64 bytes) &;
    ScriptedResponse &&repeatedTo(qint64 bytes) &&;
    //! Sets `pacedPieces`.
    ScriptedResponse &pacedByTest() &;
    ScriptedResponse &&pacedByTest() &&;

    //! The size of the body as sent.
    [[nodiscard]] qint64 bodySize() const;
};

//! How far one answer written in pieces got.
struct StreamedAnswer {
    QByteArray method; //!< of the request it answers
    QString path; //!< of the request it answers, decoded
    qint64 bodyBytes = 0; //!< the whole body
    //! Body bytes handed to the socket so far (chunk framing not counted). The socket takes the
    //! next piece only once it has passed the last one to the system, so this is at most one piece
    //! more than the system took; the system itself buffers some on the way to the client.
    qint64 bodyBytesWritten = 0;
    bool complete = false; //!< every byte of the answer was handed to the socket
    bool connectionClosed = false; //!< its connection has ended, from either side
};

class LoopbackBackend;

//! A route of the backend; lives as long as the backend. Setters return the route for chaining.
class LoopbackRoute final {
public:
    using Handler = std::function<ScriptedResponse(const RecordedRequest &)>;
    using Predicate = std::function<bool(const RecordedRequest &)>;

    // Held by reference (`auto &route = backend.on(...)`): a copy would hold and count on its own.
    LoopbackRoute(const LoopbackRoute &) = delete;
    LoopbackRoute &operator=(const LoopbackRoute &) = delete;

    //! Matches only requests carrying this decoded query item (other items may be present too).
    LoopbackRoute &withQueryItem(QAnyStringView name, QAnyStringView value);
    //! Matches only requests the predicate accepts.
    LoopbackRoute &matching(Predicate predicate);
    //! Appends an answer: the n-th request answered gets the n-th answer, the last one repeats.
    //! A route without answers replies 200 with an empty body.
    LoopbackRoute &reply(ScriptedResponse response);
    LoopbackRoute &reply(int status, QByteArray body = {});
    LoopbackRoute &replyWith(Handler handler);
    //! After this many matched requests the route no longer matches (later routes or the 404 get
    //! them).
    LoopbackRoute &times(int count);
    //! Holds matched requests unanswered until `release()`.
    LoopbackRoute &hold();
    //! Answers the held requests in arrival order and stops holding.
    void release();

    [[nodiscard]] int requestCount() const { return m_matchedCount; }
    [[nodiscard]] int heldCount() const { return int(m_held.size()); }
    [[nodiscard]] QList<RecordedRequest> requests() const { return m_requests; }

private:
    friend class LoopbackBackend;

    struct Held {
        quint64 connection;
        quint64 exchange;
        RecordedRequest request;
    };

    LoopbackRoute(LoopbackBackend *backend, QByteArray method, QString path);
    [[nodiscard]] bool matches(const RecordedRequest &request) const;
    ScriptedResponse nextResponse(const RecordedRequest &request);

    LoopbackBackend *m_backend;
    QByteArray m_method;
    QString m_path;
    QueryItemList m_queryItems;
    Predicate m_predicate;
    QList<Handler> m_replies;
    int m_answeredCount = 0;
    int m_matchedCount = 0;
    int m_limit = -1;
    bool m_holding = false;
    QList<Held> m_held;
    QList<RecordedRequest> m_requests;
};

namespace detail {
struct Exchange;
struct HttpConnection;
} // namespace detail

class LoopbackBackend final : public QObject {
    Q_OBJECT

public:
    explicit LoopbackBackend(QObject *parent = nullptr);
    explicit LoopbackBackend(LoopbackScheme scheme, QObject *parent = nullptr);
    ~LoopbackBackend() override;

    [[nodiscard]] bool isListening() const;
    [[nodiscard]] quint16 port() const;
    //! "http://127.0.0.1:PORT/" ("https://..." for the HTTPS backend)
    [[nodiscard]] QUrl baseUrl() const;
    //! `baseUrl()` resolved against an encoded relative reference, e.g. url("rest/v1/t?a=eq.1").
    [[nodiscard]] QUrl url(QByteArrayView encodedPathAndQuery) const;
    //! "ws://127.0.0.1:PORT/" (the same port as `baseUrl()`).
    [[nodiscard]] QUrl webSocketUrl() const;

    //! Adds a route for the method and the decoded path ("/rest/v1/items"). Methods compare
    //! exactly: a GET route does not answer HEAD.
    LoopbackRoute &on(QByteArrayView method, QAnyStringView path);

    // --- HTTP requests received, in arrival order --------------------------------------------
    [[nodiscard]] QList<RecordedRequest> requests() const { return m_requests; }
    [[nodiscard]] QList<RecordedRequest> requests(QByteArrayView method, QStringView path) const;
    [[nodiscard]] QList<RecordedRequest> unmatchedRequests() const;
    [[nodiscard]] int requestCount() const { return int(m_requests.size()); }
    void clearRequests() { m_requests.clear(); }
    //! TCP connections accepted so far (HTTP and WebSocket).
    [[nodiscard]] int connectionCount() const { return int(m_acceptedCount); }
    //! Spins the event loop until `requestCount() >= count` or the time is up.
    [[nodiscard]] bool waitForRequests(int count, int timeoutMs = kDefaultWaitMs);
    //! The answers written in pieces (`ScriptedResponse::pieceBytes`), in the order they began.
    [[nodiscard]] QList<StreamedAnswer> streamedAnswers() const { return m_streamedAnswers; }
    //! Lets `count` more pieces of the answers paced by the test go out, in the order the answers
    //! wait on their connections.
    void releasePieces(int count);

    // --- Pacing what clients send --------------------------------------------------------------
    //! From now on what HTTP clients send is read only as far as `allowReading` allows. The rest
    //! waits in the system's buffers, which fill and then hold the client back, as a slow link
    //! would; what the client reports sent runs ahead of what is read by about those buffers.
    void pauseReading();
    //! Lets `bytes` more be read, across all connections, and reads them as they are there (reading
    //! is paced from now on, if it was not yet).
    void allowReading(qint64 bytes);
    //! Bytes read from HTTP connections so far (heads and bodies as sent).
    [[nodiscard]] qint64 bytesRead() const { return m_bytesRead; }

    // --- WebSockets, numbered from 0 in connection order -------------------------------------
    [[nodiscard]] int webSocketCount() const { return int(m_webSockets.size()); }
    [[nodiscard]] bool isWebSocketOpen(int id) const;
    //! The upgrade request (path, query items such as "apikey" and "vsn", headers).
    [[nodiscard]] RecordedRequest webSocketHandshake(int id) const;
    //! Text messages received on the connection, in order.
    [[nodiscard]] QStringList webSocketFrames(int id) const;
    void sendText(int id, const QString &text);
    void sendTextToAll(const QString &text);
    //! Aborts the TCP connection without a close frame.
    void dropWebSocket(int id);
    //! Closes with a close frame.
    void closeWebSocket(
        int id, QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal, const QString &reason = {});
    [[nodiscard]] bool waitForWebSockets(int count, int timeoutMs = kDefaultWaitMs);
    [[nodiscard]] bool waitForWebSocketFrames(int id, int count, int timeoutMs = kDefaultWaitMs);

    // --- Binary WebSocket messages (recorded apart from the text ones) -----------------------
    //! Binary messages received on the connection, in order.
    [[nodiscard]] QList<QByteArray> webSocketBinaryFrames(int id) const;
    void sendBinary(int id, const QByteArray &bytes);
    [[nodiscard]] bool waitForWebSocketBinaryFrames(int id, int count, int timeoutMs = kDefaultWaitMs);
    //! Once the connection has closed, the close code as Qt reports it: the client's, or 1000
    //! (normal) when the connection ended without a close frame. None while it is open.
    [[nodiscard]] std::optional<QWebSocketProtocol::CloseCode> webSocketCloseCode(int id) const;
    //! Spins the event loop until the connection is closed or the time is up.
    [[nodiscard]] bool waitForWebSocketClosed(int id, int timeoutMs = kDefaultWaitMs);

Q_SIGNALS:
    void requestReceived(const kavlo::test::RecordedRequest &request);
    void webSocketConnected(int id);
    void webSocketTextReceived(int id, const QString &text);
    void webSocketDisconnected(int id);
    void webSocketBinaryReceived(int id, const QByteArray &bytes);

private:
    friend class LoopbackRoute;

    struct WebSocketEntry {
        QWebSocket *socket = nullptr;
        RecordedRequest handshake;
        QStringList frames;
        QList<QByteArray> binaryFrames;
        std::optional<QWebSocketProtocol::CloseCode> closeCode;
        bool open = true;
    };

    void acceptConnections();
    void readFrom(quint64 connectionId);
    void connectionClosed(quint64 connectionId);
    void handOffToWebSocketServer(quint64 connectionId, RecordedRequest handshake);
    void acceptWebSockets();
    void dispatch(quint64 connectionId, quint64 exchangeId, RecordedRequest request);
    void answer(quint64 connectionId, quint64 exchangeId, const ScriptedResponse &response);
    void flush(detail::HttpConnection &connection);
    //! Writes the next piece of the answer being streamed; true once it has all been handed over.
    bool writeNextPiece(detail::HttpConnection &connection, detail::Exchange &exchange);
    [[nodiscard]] LoopbackRoute *findRoute(const RecordedRequest &request) const;
    [[nodiscard]] detail::HttpConnection *connectionById(quint64 connectionId) const;

    LoopbackScheme m_scheme = LoopbackScheme::http;
    QTcpServer *m_server = nullptr;
    QWebSocketServer *m_webSocketServer = nullptr;
    std::vector<std::unique_ptr<LoopbackRoute>> m_routes;
    std::map<quint64, std::unique_ptr<detail::HttpConnection>> m_connections;
    quint64 m_acceptedCount = 0;
    QList<RecordedRequest> m_requests;
    QList<StreamedAnswer> m_streamedAnswers;
    //! Pieces of paced answers still let go.
    qint64 m_pieceAllowance = 0;
    //! While reading is paced, the bytes still allowed; none while it is not.
    std::optional<qint64> m_readAllowance;
    qint64 m_bytesRead = 0;
    //! Upgrade requests handed to the WebSocket server, by the client's port, until it accepts them.
    QHash<quint16, RecordedRequest> m_pendingHandshakes;
    std::vector<WebSocketEntry> m_webSockets;
};

} // namespace kavlo::test

// Tests take scripted answers as data columns.
Q_DECLARE_METATYPE(kavlo::test::ScriptedResponse)
