/*
 * Serves HTTP/1, over TLS if asked, and WebSockets on one loopback port inside the test's process.
 * Bytes go from `readFrom` through the parsers into one exchange per request; `dispatch` finds the
 * route, `answer` fills the exchange and `flush` writes those at the front that are ready. A first
 * request that asks for an upgrade no route claims leaves this path, its socket going to
 * QWebSocketServer. The steps pass ids and not pointers, since handlers and signal receivers may
 * run the event loop and so end a connection. Nothing moves unless the event loop runs.
 */
#include "tests/support/LoopbackBackend.h"

#include "tests/support/EventWait.h"

#include <QFile>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <deque>
#include <utility>

namespace kavlo::test {

namespace detail {

//! One answer slot per request, in request order: HTTP/1.1 answers go out in the order the
//! requests came, so a held request also holds the answers behind it on its connection.
struct Exchange {
    // Counted from 0 on each connection and unique only there. An answer finds its slot by this
    // id, as positions in the deque shift when earlier answers go out.
    quint64 id = 0;
    QByteArray method;
    QString path;
    bool headRequest = false;
    bool closeAfter = false;
    // Set by `answer`, or at once for a refused request. `flush` stops at the first slot where it
    // is still false.
    bool ready = false;
    // The connection is aborted when this slot reaches the front, not when the answer is given.
    bool drop = false;
    //! Still to be written: the whole answer, or the head of one whose body goes out in pieces.
    QByteArray bytes;
    // The body of an answer written in pieces, made from `pattern` as it goes out.
    bool streamed = false;
    // Follows the Transfer-Encoding header the test scripted; each piece then goes out as one
    // chunk.
    bool chunked = false;
    QByteArray pattern;
    // This and `bodyWritten` count bytes of the body alone, without the sizes and line ends that
    // chunking adds.
    qint64 bodySize = 0;
    qint64 bodyWritten = 0;
    qsizetype pieceBytes = 0;
    //! Each piece also waits for `LoopbackBackend::releasePieces`.
    bool paced = false;
    //! Its entry in `LoopbackBackend::m_streamedAnswers`.
    qsizetype record = -1;
};

// What is kept for one accepted socket until it closes or is handed to the WebSocket server. The
// front of `exchanges` is the answer that goes out next.
struct HttpConnection {
    quint64 id = 0;
    // The same number as `id`, as the int that `RecordedRequest::connection` carries.
    int number = -1;
    // Turns null if the socket is deleted elsewhere, so it is tested before use.
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    //! The first request decides whether this connection is upgraded to a WebSocket.
    bool decided = false;
    //! No further requests are read (after a "Connection: close" request or a malformed one).
    bool readingStopped = false;
    // Set as soon as the socket disconnects. The entry stays until a queued call removes it, so
    // code further up the stack can still use its reference.
    bool gone = false;
    // Keeps the go-ahead to one per request, since `readFrom` runs again with each part of the
    // body that arrives. It is reset when the request is complete.
    bool continueSent = false;
    quint64 nextExchangeId = 0;
    std::deque<Exchange> exchanges;
    //! The entries in `LoopbackBackend::m_streamedAnswers` of the answers streamed on it.
    QList<qsizetype> streamedRecords;
};

} // namespace detail

namespace {

using detail::Exchange;
using detail::HttpConnection;

// Large enough for any URL or token a test sends; beyond it a client is sending garbage.
constexpr qsizetype kMaxHeadSize = 1024 * 1024;
// While reading is paced, what a socket takes from the system ahead of the backend: small, so the
// system's buffers fill and hold the client back.
constexpr qint64 kPacedSocketBufferSize = 16 * 1024;

// Header names are compared without regard to case. The lengths are passed along because a view
// need not end in a null byte.
bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && qstrnicmp(a.data(), a.size(), b.data(), b.size()) == 0;
}

// Splits a comma-separated header value into lower-case items: `Keep-Alive, Upgrade` gives
// `keep-alive` and `upgrade`. An empty value gives one empty item and not an empty list, which
// `parseBody` allows for.
QList<QByteArray> tokens(const QByteArray &value)
{
    QList<QByteArray> result;
    for (const QByteArray &part : value.split(','))
        result.append(part.trimmed().toLower());
    return result;
}

QString decodeQueryComponent(QByteArray component)
{
    // The backend reads a query as form data, where "+" is a space; a client that leaves "+" raw
    // (in a time zone offset, say) must see the value the backend would see.
    component.replace('+', ' ');
    // Decoded after the replacement above, so an escaped plus survives: `a%2Bb+c` gives `a+b c`.
    return QUrl::fromPercentEncoding(component);
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 406:
        return "Not Acceptable";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 413:
        return "Content Too Large";
    case 415:
        return "Unsupported Media Type";
    case 416:
        return "Range Not Satisfiable";
    case 422:
        return "Unprocessable Content";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    // Any other number a test scripts still gets a complete status line.
    default:
        return "Status";
    }
}

struct Head {
    QByteArray method;
    QByteArray target;
    QByteArray version;
    HeaderList headers;
    qsizetype end = 0; // offset just past the blank line
};

// The parsers keep nothing between calls. On `Incomplete` the caller leaves the bytes where they
// are and parses them again from the start when more have come; `Invalid` is what no further bytes
// could mend.
enum class Parse { Incomplete, Complete, Invalid };

// Expects the request line at the very start of `buffer`. `head` may be half filled on any result
// but `Complete`.
Parse parseHead(const QByteArray &buffer, Head &head)
{
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    // The limit is tested only while the blank line is missing, so a head that never ends cannot
    // grow the buffer for ever.
    if (end < 0)
        return buffer.size() > kMaxHeadSize ? Parse::Invalid : Parse::Incomplete;
    // Splitting at the line feed leaves a carriage return on each line but the last. `trimmed`
    // takes it off the request line, the loop below off the headers.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    // Three parts and a target that begins with a slash: `OPTIONS *` and targets that are whole
    // URLs are refused.
    if (requestLine.size() != 3 || requestLine[0].isEmpty() || !requestLine[1].startsWith('/')
        || !requestLine[2].startsWith("HTTP/1."))
        return Parse::Invalid;
    head.method = requestLine[0];
    head.target = requestLine[1];
    head.version = requestLine[2];
    head.headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        // No white space may precede the colon; folded lines are obsolete and refused.
        if (colon <= 0 || line[colon - 1] == ' ' || line[colon - 1] == '\t' || line[0] == ' ' || line[0] == '\t')
            return Parse::Invalid;
        head.headers.append({ line.left(colon), line.mid(colon + 1).trimmed() });
    }
    // Past the four bytes that end the head, which is where a body begins.
    head.end = end + 4;
    return Parse::Complete;
}

// Leaves `body` empty; `readFrom` sets it once the whole body is there.
RecordedRequest requestFromHead(const Head &head, int connectionNumber)
{
    RecordedRequest request;
    request.method = head.method;
    request.target = head.target;
    request.headers = head.headers;
    request.connection = connectionNumber;
    // The path is decoded while `target` and `rawQuery` keep the bytes as sent. `/a%20b?x=1&y`
    // gives the path `/a b` and the items `x` with `1` and `y` with an empty value.
    const qsizetype question = head.target.indexOf('?');
    request.path = QUrl::fromPercentEncoding(question < 0 ? head.target : head.target.left(question));
    if (question >= 0) {
        request.rawQuery = head.target.mid(question + 1);
        for (const QByteArray &item : request.rawQuery.split('&')) {
            if (item.isEmpty())
                continue;
            // Split at the first equals sign, so `a=b=c` is `a` with the value `b=c`. An item
            // without one gets a value that is empty but not null, where `queryItemValue` answers
            // a null string for an absent name.
            const qsizetype equals = item.indexOf('=');
            if (equals < 0)
                request.queryItems.append({ decodeQueryComponent(item), QStringLiteral("") });
            else
                request.queryItems.append(
                    { decodeQueryComponent(item.left(equals)), decodeQueryComponent(item.mid(equals + 1)) });
        }
    }
    return request;
}

// Asks for both headers, and looks through Connection as a list because clients send values such
// as `keep-alive, Upgrade`.
bool isWebSocketUpgrade(const RecordedRequest &request)
{
    return request.method == "GET" && tokens(request.header("Upgrade")).contains("websocket")
        && tokens(request.header("Connection")).contains("upgrade");
}

// HTTP/1.0 closes unless `keep-alive` is asked for, later versions stay open unless `close` is.
// When both words are there, `close` wins.
bool keepsAlive(const Head &head, const RecordedRequest &request)
{
    const QList<QByteArray> connection = tokens(request.header("Connection"));
    if (connection.contains("close"))
        return false;
    return head.version != "HTTP/1.0" || connection.contains("keep-alive");
}

// Reads the body that follows the head. `consumed` is the request's whole length in the buffer.
Parse parseBody(
    const QByteArray &buffer, const Head &head, const RecordedRequest &request, QByteArray &body, qsizetype &consumed)
{
    // Looked at before Content-Length, which is ignored when the body is chunked.
    const QList<QByteArray> transferCodings = tokens(request.header("Transfer-Encoding"));
    // An absent header comes back from `tokens` as one empty item, which must not count as a
    // coding.
    if (!transferCodings.isEmpty() && !(transferCodings.size() == 1 && transferCodings[0].isEmpty())) {
        // Only the chunking is undone: with `gzip, chunked` the chunks are joined and the body
        // stays compressed.
        if (transferCodings.last() != "chunked")
            return Parse::Invalid;
        body.clear();
        qsizetype position = head.end;
        // One chunk per turn: the size line in hexadecimal, the data and its line end. For the
        // size line `4` followed by `Wiki`, `position` moves on by 3 and then by 6.
        while (true) {
            const qsizetype lineEnd = buffer.indexOf("\r\n", position);
            if (lineEnd < 0)
                return Parse::Incomplete;
            QByteArray sizeText = buffer.mid(position, lineEnd - position);
            // A chunk's size may be followed by extensions after a semicolon; they are dropped.
            if (const qsizetype semicolon = sizeText.indexOf(';'); semicolon >= 0)
                sizeText.truncate(semicolon);
            bool ok = false;
            const qlonglong size = sizeText.trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0)
                return Parse::Invalid;
            position = lineEnd + 2;
            if (size == 0) {
                // Trailer fields, ignored, up to the blank line.
                while (true) {
                    const qsizetype trailerEnd = buffer.indexOf("\r\n", position);
                    if (trailerEnd < 0)
                        return Parse::Incomplete;
                    const bool blank = trailerEnd == position;
                    position = trailerEnd + 2;
                    if (blank) {
                        consumed = position;
                        return Parse::Complete;
                    }
                }
            }
            if (buffer.size() < position + size + 2)
                return Parse::Incomplete;
            body.append(buffer.constData() + position, size);
            if (buffer.mid(position + size, 2) != "\r\n")
                return Parse::Invalid;
            position += size + 2;
        }
    }
    const QList<QByteArray> lengths = request.headerValues("Content-Length");
    qlonglong length = 0;
    for (const QByteArray &value : lengths) {
        bool ok = false;
        const qlonglong parsed = value.toLongLong(&ok);
        if (!ok || parsed < 0 || (length != 0 && parsed != length))
            return Parse::Invalid;
        length = parsed;
    }
    // Without a Content-Length the length is 0, and the request is complete with its head.
    if (buffer.size() < head.end + length)
        return Parse::Incomplete;
    body = buffer.mid(head.end, length);
    // Bytes beyond this belong to the next request on the connection and stay in the buffer.
    consumed = head.end + length;
    return Parse::Complete;
}

// The bytes of an answer's head, with the two facts that decide how its body is written, if at
// all.
struct SerializedHead {
    QByteArray bytes;
    bool chunked = false;
    bool sendsBody = false;
};

// `closeAfter` shows in the head only when the test scripted no Connection header of its own.
SerializedHead serializeHead(const ScriptedResponse &response, bool headRequest, bool closeAfter)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    bool hasLength = false;
    bool chunked = false;
    bool hasConnection = false;
    for (const auto &[name, value] : response.headers) {
        out += name + ": " + value + "\r\n";
        hasLength = hasLength || sameName(name, "Content-Length");
        chunked = chunked || (sameName(name, "Transfer-Encoding") && tokens(value).contains("chunked"));
        hasConnection = hasConnection || sameName(name, "Connection");
    }
    // HTTP allows no body with these statuses, so no length is added for them and a scripted body
    // is not sent.
    const bool bodyless = response.status < 200 || response.status == 204 || response.status == 304;
    // An answer to HEAD still states the length its body would have had. A length or chunking the
    // test scripted stands as written, whatever the body's real size.
    if (!bodyless && !hasLength && !chunked)
        out += "Content-Length: " + QByteArray::number(response.bodySize()) + "\r\n";
    if (!hasConnection)
        out += closeAfter ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    out += "\r\n";
    return SerializedHead { out, chunked, !headRequest && !bodyless };
}

// The whole answer in one array, for responses that are not written in pieces.
QByteArray serialize(const ScriptedResponse &response, bool headRequest, bool closeAfter)
{
    const SerializedHead head = serializeHead(response, headRequest, closeAfter);
    QByteArray out = head.bytes;
    if (!head.sendsBody)
        return out;
    if (head.chunked) {
        // An empty chunk marks the end of a chunked body, so an empty body must go straight to the
        // closing chunk.
        if (!response.body.isEmpty())
            out += QByteArray::number(response.body.size(), 16) + "\r\n" + response.body + "\r\n";
        out += "0\r\n\r\n";
    } else {
        out += response.body;
    }
    return out;
}

// `size` bytes of `pattern` repeated, from `offset` on.
QByteArray repeatedPiece(const QByteArray &pattern, qint64 offset, qsizetype size)
{
    QByteArray piece;
    piece.reserve(size);
    // With the pattern `abc`, offset 4 and size 5, `at` is 1: the first turn takes `bc`, the
    // second `abc`, which gives `bcabc`. The pattern is not empty here, since an empty body has
    // size 0 and no piece is asked for.
    qsizetype at = qsizetype(offset % pattern.size());
    while (piece.size() < size) {
        const qsizetype take = std::min(size - piece.size(), pattern.size() - at);
        piece.append(pattern.constData() + at, take);
        at = 0;
    }
    return piece;
}

// Makes a scripted `Connection: close` header close the connection in fact, through
// `Exchange::closeAfter`.
bool responseCloses(const ScriptedResponse &response)
{
    for (const auto &[name, value] : response.headers) {
        if (sameName(name, "Connection") && tokens(value).contains("close"))
            return true;
    }
    return false;
}

} // namespace

// --- RecordedRequest ---------------------------------------------------------------------------

QByteArray RecordedRequest::header(QByteArrayView name) const
{
    // The first of several headers with the same name wins; `headerValues` gives them all. An
    // absent header and an empty one both answer empty, and `hasHeader` tells them apart.
    for (const auto &[key, value] : headers) {
        if (sameName(key, name))
            return value;
    }
    return {};
}

QList<QByteArray> RecordedRequest::headerValues(QByteArrayView name) const
{
    QList<QByteArray> values;
    for (const auto &[key, value] : headers) {
        if (sameName(key, name))
            values.append(value);
    }
    return values;
}

bool RecordedRequest::hasHeader(QByteArrayView name) const
{
    return std::any_of(headers.cbegin(), headers.cend(), [&](const auto &h) { return sameName(h.first, name); });
}

QString RecordedRequest::queryItemValue(QStringView name) const
{
    // Query names are compared exactly, case included, unlike header names.
    for (const auto &[key, value] : queryItems) {
        if (key == name)
            return value;
    }
    return {};
}

QStringList RecordedRequest::queryItemValues(QStringView name) const
{
    QStringList values;
    for (const auto &[key, value] : queryItems) {
        if (key == name)
            values.append(value);
    }
    return values;
}

bool RecordedRequest::hasQueryItem(QStringView name) const
{
    return std::any_of(queryItems.cbegin(), queryItems.cend(), [&](const auto &item) { return item.first == name; });
}

// --- ScriptedResponse --------------------------------------------------------------------------

ScriptedResponse ScriptedResponse::json(int status, QByteArray json)
{
    // The text goes out as it is and is not parsed, so a test can send broken JSON too.
    return ScriptedResponse { status, { { "Content-Type", "application/json; charset=utf-8" } }, std::move(json),
        false };
}

ScriptedResponse ScriptedResponse::redirect(int status, QByteArray location)
{
    return ScriptedResponse { status, { { "Location", std::move(location) } }, {}, false };
}

ScriptedResponse ScriptedResponse::droppedConnection()
{
    // The status 0 never reaches the wire, as `answer` serializes nothing for a dropped
    // connection.
    return ScriptedResponse { 0, {}, {}, true };
}

ScriptedResponse &ScriptedResponse::withHeader(QByteArray name, QByteArray value) &
{
    headers.append({ std::move(name), std::move(value) });
    return *this;
}

// Lets the same chain run on a temporary. What it returns refers to that temporary, which is gone
// at the end of the full expression, so the result has to be stored by value.
ScriptedResponse &&ScriptedResponse::withHeader(QByteArray name, QByteArray value) &&
{
    headers.append({ std::move(name), std::move(value) });
    return std::move(*this);
}

ScriptedResponse &ScriptedResponse::inPiecesOf(qsizetype bytes) &
{
    Q_ASSERT(bytes > 0);
    pieceBytes = bytes;
    return *this;
}

ScriptedResponse &&ScriptedResponse::inPiecesOf(qsizetype bytes) &&
{
    // Inside a member function `*this` is an lvalue, so this calls the overload above and not
    // itself. The other pairs below work the same way.
    return std::move(inPiecesOf(bytes));
}

// The body set so far is the pattern, so it has to be there first. The length counts only together
// with `inPiecesOf`; see `bodySize`.
ScriptedResponse &ScriptedResponse::repeatedTo(qint64 bytes) &
{
    Q_ASSERT(!body.isEmpty());
    repeatedBodyBytes = bytes;
    return *this;
}

ScriptedResponse &&ScriptedResponse::repeatedTo(qint64 bytes) &&
{
    return std::move(repeatedTo(bytes));
}

// Has an effect only together with `inPiecesOf`, since `answer` looks at it for answers in pieces
// alone.
ScriptedResponse &ScriptedResponse::pacedByTest() &
{
    pacedPieces = true;
    return *this;
}

ScriptedResponse &&ScriptedResponse::pacedByTest() &&
{
    return std::move(pacedByTest());
}

qint64 ScriptedResponse::bodySize() const
{
    // A length shorter than the body does not cut it: `repeatedTo(3)` on a body of 10 bytes still
    // sends 10.
    const bool repeated = pieceBytes > 0 && !body.isEmpty() && repeatedBodyBytes > body.size();
    return repeated ? repeatedBodyBytes : body.size();
}

// --- LoopbackRoute -----------------------------------------------------------------------------

LoopbackRoute::LoopbackRoute(LoopbackBackend *backend, QByteArray method, QString path)
    : m_backend(backend)
    , m_method(std::move(method))
    , m_path(std::move(path))
{
}

LoopbackRoute &LoopbackRoute::withQueryItem(QAnyStringView name, QAnyStringView value)
{
    m_queryItems.append({ name.toString(), value.toString() });
    return *this;
}

LoopbackRoute &LoopbackRoute::matching(Predicate predicate)
{
    m_predicate = std::move(predicate);
    return *this;
}

LoopbackRoute &LoopbackRoute::reply(ScriptedResponse response)
{
    m_replies.append([response = std::move(response)](const RecordedRequest &) { return response; });
    return *this;
}

LoopbackRoute &LoopbackRoute::reply(int status, QByteArray body)
{
    return reply(ScriptedResponse { status, {}, std::move(body), false });
}

LoopbackRoute &LoopbackRoute::replyWith(Handler handler)
{
    m_replies.append(std::move(handler));
    return *this;
}

// Limits the requests matched, held ones included. After that the route matches no more, and a
// later route for the same path can take over.
LoopbackRoute &LoopbackRoute::times(int count)
{
    m_limit = count;
    return *this;
}

// Applies to requests that arrive from now on. They are matched and recorded as usual; only their
// answers wait for `release`.
LoopbackRoute &LoopbackRoute::hold()
{
    m_holding = true;
    return *this;
}

void LoopbackRoute::release()
{
    // Cleared before anything is answered, so a request that arrives while a handler runs is
    // answered directly and not put on a list that nobody is going through.
    m_holding = false;
    // Answering may run a handler that adds to the route; take the list first.
    const QList<Held> held = std::exchange(m_held, {});
    // Answered in order of arrival. The reply is chosen only now, so replies added to the route
    // during the hold count.
    for (const Held &entry : held)
        m_backend->answer(entry.connection, entry.exchange, nextResponse(entry.request));
}

bool LoopbackRoute::matches(const RecordedRequest &request) const
{
    if (m_limit >= 0 && m_matchedCount >= m_limit)
        return false;
    if (request.method != m_method || request.path != m_path)
        return false;
    // The request must have each of these pairs; further items in its query do not matter.
    for (const auto &item : m_queryItems) {
        if (!request.queryItems.contains(item))
            return false;
    }
    // The predicate may run twice for one request: an upgrade request is matched once while only
    // peeked at and again in `dispatch`.
    return !m_predicate || m_predicate(request);
}

// Goes through the replies in order and repeats the last: with A and B scripted, four requests get
// A, B, B, B. A route without replies answers a default `ScriptedResponse`.
ScriptedResponse LoopbackRoute::nextResponse(const RecordedRequest &request)
{
    // Counted on before the handler runs, so a handler that turns the event loop does not have its
    // index used a second time.
    const int index = m_answeredCount++;
    if (m_replies.isEmpty())
        return ScriptedResponse {};
    return m_replies.at(std::min<qsizetype>(index, m_replies.size() - 1))(request);
}

// --- LoopbackBackend ---------------------------------------------------------------------------

QSslCertificate loopbackTlsCertificate()
{
    // If the file cannot be opened, a warning is printed and the certificate returned is null.
    QFile file(QStringLiteral(KAVLO_TEST_SUPPORT_DIR "/LoopbackTls.crt"));
    if (!file.open(QIODevice::ReadOnly))
        qWarning("LoopbackBackend cannot read its test certificate");
    return QSslCertificate(file.readAll(), QSsl::Pem);
}

namespace {

QTcpServer *makeServer(LoopbackScheme scheme, QObject *parent)
{
    // QSslServer is a QTcpServer and its sockets are QTcpSockets, so the rest of the backend
    // treats both schemes alike and asks for a QSslSocket only where encrypted bytes matter.
    if (scheme == LoopbackScheme::http)
        return new QTcpServer(parent);
    QFile keyFile(QStringLiteral(KAVLO_TEST_SUPPORT_DIR "/LoopbackTls.key"));
    if (!keyFile.open(QIODevice::ReadOnly))
        qWarning("LoopbackBackend cannot read its test key");
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(loopbackTlsCertificate());
    configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem));
    // On the server's side this means that no certificate is asked of the client.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    auto *server = new QSslServer(parent);
    server->setSslConfiguration(configuration);
    return server;
}

} // namespace

LoopbackBackend::LoopbackBackend(QObject *parent)
    : LoopbackBackend(LoopbackScheme::http, parent)
{
}

// Port 0 lets the system choose a free one, so several backends can run side by side. The
// WebSocket server never listens itself; it gets its sockets from `handOffToWebSocketServer`. A
// failure to listen only warns, and `isListening` then answers false.
LoopbackBackend::LoopbackBackend(LoopbackScheme scheme, QObject *parent)
    : QObject(parent)
    , m_scheme(scheme)
    , m_server(makeServer(scheme, this))
    , m_webSocketServer(new QWebSocketServer(QStringLiteral("LoopbackBackend"), QWebSocketServer::NonSecureMode, this))
{
    // Both signals may come for one connection. The slot takes whatever is pending, so a call that
    // finds nothing left does nothing.
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackBackend::acceptConnections);
    // A TLS connection joins the pending ones only once its handshake is done.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &LoopbackBackend::acceptConnections);
    connect(m_webSocketServer, &QWebSocketServer::newConnection, this, &LoopbackBackend::acceptWebSockets);
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qWarning("LoopbackBackend cannot listen on 127.0.0.1: %s", qPrintable(m_server->errorString()));
}

LoopbackBackend::~LoopbackBackend()
{
    // Sockets must not call back into this object while it is half destroyed, so every one is
    // cut off from it before it goes.
    m_server->close();
    for (auto &[id, connection] : m_connections) {
        if (QTcpSocket *socket = connection->socket) {
            disconnect(socket, nullptr, this, nullptr);
            socket->abort();
            delete socket;
        }
    }
    m_connections.clear();
    for (WebSocketEntry &entry : m_webSockets) {
        disconnect(entry.socket, nullptr, this, nullptr);
        entry.socket->abort();
        delete entry.socket;
    }
    m_webSockets.clear();
    disconnect(m_webSocketServer, nullptr, this, nullptr);
    // Also deletes the sockets still in their handshake, which were handed to it.
    delete m_webSocketServer;
    delete m_server;
}

bool LoopbackBackend::isListening() const
{
    return m_server->isListening();
}

quint16 LoopbackBackend::port() const
{
    return m_server->serverPort();
}

QUrl LoopbackBackend::baseUrl() const
{
    const QString scheme = m_scheme == LoopbackScheme::https ? QStringLiteral("https") : QStringLiteral("http");
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/").arg(scheme).arg(port()));
}

QUrl LoopbackBackend::url(QByteArrayView encodedPathAndQuery) const
{
    // The caller passes the path already encoded and so decides the exact escapes. Strict mode
    // does not mend malformed ones as the tolerant mode would.
    return baseUrl().resolved(QUrl::fromEncoded(encodedPathAndQuery.toByteArray(), QUrl::StrictMode));
}

QUrl LoopbackBackend::webSocketUrl() const
{
    // The port is that of HTTP, because an upgrade arrives there as an ordinary request first.
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port()));
}

LoopbackRoute &LoopbackBackend::on(QByteArrayView method, QAnyStringView path)
{
    // Each route has its own allocation, so the reference returned stays valid when more routes
    // are added.
    m_routes.push_back(std::unique_ptr<LoopbackRoute>(new LoopbackRoute(this, method.toByteArray(), path.toString())));
    return *m_routes.back();
}

// Searches the requests that went through `dispatch`. The handshake of an opened WebSocket is not
// among them; `webSocketHandshake` has it.
QList<RecordedRequest> LoopbackBackend::requests(QByteArrayView method, QStringView path) const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : m_requests) {
        if (request.method == method && request.path == path)
            found.append(request);
    }
    return found;
}

QList<RecordedRequest> LoopbackBackend::unmatchedRequests() const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : m_requests) {
        if (!request.matched)
            found.append(request);
    }
    return found;
}

bool LoopbackBackend::waitForRequests(int count, int timeoutMs)
{
    return ::kavlo::test::waitFor([&] { return requestCount() >= count; }, timeoutMs);
}

void LoopbackBackend::acceptConnections()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto connection = std::make_unique<HttpConnection>();
        // Never used again, so a held request or a queued call with an old id finds nothing and
        // cannot reach a newer connection by mistake.
        const quint64 id = m_acceptedCount++;
        connection->id = id;
        connection->number = int(id);
        connection->socket = socket;
        // `pauseReading` limits only the sockets that exist when it is called, so later ones get
        // the small buffer here.
        if (m_readAllowance)
            socket->setReadBufferSize(kPacedSocketBufferSize);
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { readFrom(id); });
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { connectionClosed(id); });
        // An answer written in pieces goes on each time the socket has passed some bytes on.
        const auto goOn = [this, id] {
            if (HttpConnection *connection = connectionById(id); connection && !connection->gone)
                flush(*connection);
        };
        connect(socket, &QTcpSocket::bytesWritten, this, goOn);
        // `writeNextPiece` also waits for encrypted bytes still in the socket, and this signal
        // tells when those have gone.
        if (auto *tls = qobject_cast<QSslSocket *>(socket))
            connect(tls, &QSslSocket::encryptedBytesWritten, this, goOn);
        m_connections.emplace(id, std::move(connection));
        // Bytes that came before `readyRead` was connected may raise no signal here. The read is
        // queued so that routes and receivers do not run inside this loop.
        if (socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(
                this, [this, id] { readFrom(id); }, Qt::QueuedConnection);
    }
}

// Null once the entry has been removed. An entry marked `gone` is still returned, so callers ask
// for that as well.
detail::HttpConnection *LoopbackBackend::connectionById(quint64 connectionId) const
{
    const auto found = m_connections.find(connectionId);
    return found == m_connections.end() ? nullptr : found->second.get();
}

void LoopbackBackend::connectionClosed(quint64 connectionId)
{
    HttpConnection *connection = connectionById(connectionId);
    if (!connection)
        return;
    connection->gone = true;
    // Marked right away and not in the queued part, so a test that waits for the closing sees it
    // at once.
    for (const qsizetype record : std::as_const(connection->streamedRecords))
        m_streamedAnswers[record].connectionClosed = true;
    // The socket may be signalling from inside a call made on it further up the stack (abort()
    // does), so it is deleted only after the event loop has unwound.
    QMetaObject::invokeMethod(
        this,
        [this, connectionId] {
            // Looked up anew, as the entry may already have been removed when this runs.
            const auto found = m_connections.find(connectionId);
            if (found == m_connections.end())
                return;
            if (QTcpSocket *socket = found->second->socket) {
                disconnect(socket, nullptr, this, nullptr);
                socket->deleteLater();
            }
            m_connections.erase(found);
        },
        Qt::QueuedConnection);
}

// The route added first wins, so a narrow route has to be added before a wide one for the same
// path.
LoopbackRoute *LoopbackBackend::findRoute(const RecordedRequest &request) const
{
    for (const auto &route : m_routes) {
        if (route->matches(request))
            return route.get();
    }
    return nullptr;
}

// Called for each arrival, so a request may come cut at any byte. It first settles whether the
// connection becomes a WebSocket, then moves bytes from the socket to the buffer, then parses as
// many requests as are complete and dispatches them.
void LoopbackBackend::readFrom(quint64 connectionId)
{
    HttpConnection *connection = connectionById(connectionId);
    if (!connection || connection->gone || !connection->socket)
        return;
    QTcpSocket *socket = connection->socket;

    if (!connection->decided) {
        // QWebSocketServer reads the handshake from the socket itself, so the first request is
        // only peeked at until it is known not to be an upgrade.
        QByteArray peeked = socket->peek(socket->bytesAvailable());
        qsizetype leading = 0;
        while (peeked.mid(leading, 2) == "\r\n")
            leading += 2;
        Head head;
        const Parse parsed = parseHead(peeked.mid(leading), head);
        // Nothing has been taken from the socket, so the next arrival peeks at the same bytes and
        // the new ones together.
        if (parsed == Parse::Incomplete)
            return;
        if (parsed == Parse::Complete) {
            RecordedRequest handshake = requestFromHead(head, connection->number);
            // A route for the handshake wins over the upgrade, which lets a test answer it with a
            // plain response. Blank lines before the request rule the hand-over out, since the
            // WebSocket server would find them still in the socket.
            if (leading == 0 && isWebSocketUpgrade(handshake) && !findRoute(handshake)) {
                handOffToWebSocketServer(connectionId, std::move(handshake));
                return;
            }
        }
        // A malformed head settles it too: the bytes go to the buffer and the loop below refuses
        // them.
        connection->decided = true;
    }

    if (connection->readingStopped) {
        // What comes after the last request to be answered is thrown away, so that it is neither
        // parsed nor left to pile up in the socket.
        socket->readAll();
        return;
    }
    if (m_readAllowance) {
        // With the allowance used up `take` is 0 and the bytes stay in the socket; the parsing
        // below still runs on what the buffer holds.
        const qint64 take = std::min(socket->bytesAvailable(), *m_readAllowance);
        if (take > 0) {
            connection->buffer += socket->read(take);
            *m_readAllowance -= take;
            m_bytesRead += take;
        }
    } else {
        const QByteArray arrived = socket->readAll();
        connection->buffer += arrived;
        m_bytesRead += arrived.size();
    }

    // Parse every complete request first and give each its answer slot; routes, handlers and
    // signal receivers run only afterwards, so a receiver that spins the event loop cannot
    // interleave with the parsing.
    QList<std::pair<quint64, RecordedRequest>> complete;
    // The refusal takes a slot like any other answer, so earlier requests are answered first.
    // Where the bad request ends is unknown, so the rest of the buffer is dropped and the
    // connection closes after this answer.
    auto refuse = [connection](int status) {
        Exchange exchange;
        exchange.id = connection->nextExchangeId++;
        exchange.closeAfter = true;
        exchange.ready = true;
        exchange.bytes = serialize(ScriptedResponse { status, {}, {}, false }, false, true);
        connection->exchanges.push_back(std::move(exchange));
        connection->readingStopped = true;
        connection->buffer.clear();
    };
    while (!connection->readingStopped) {
        while (connection->buffer.startsWith("\r\n"))
            connection->buffer.remove(0, 2);
        if (connection->buffer.isEmpty())
            break;
        Head head;
        const Parse headParsed = parseHead(connection->buffer, head);
        if (headParsed == Parse::Incomplete)
            break;
        if (headParsed == Parse::Invalid) {
            // Without a blank line `parseHead` can only have refused the size, hence 431; with
            // one, the head itself was malformed.
            refuse(connection->buffer.indexOf("\r\n\r\n") < 0 ? 431 : 400);
            break;
        }
        RecordedRequest request = requestFromHead(head, connection->number);
        QByteArray body;
        qsizetype consumed = 0;
        const Parse bodyParsed = parseBody(connection->buffer, head, request, body, consumed);
        if (bodyParsed == Parse::Invalid) {
            refuse(400);
            break;
        }
        if (bodyParsed == Parse::Incomplete) {
            // A client that asks first waits for the go-ahead before sending the body. It can only
            // be given when no earlier answer is still due on this connection.
            if (!connection->continueSent && tokens(request.header("Expect")).contains("100-continue")
                && connection->exchanges.empty()) {
                socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                connection->continueSent = true;
            }
            break;
        }
        connection->continueSent = false;
        // What is left may begin with the next request, which the next turn of the loop takes up.
        connection->buffer.remove(0, consumed);
        request.body = std::move(body);

        Exchange exchange;
        // Slots are added in the order of parsing and before any route runs, which is what keeps
        // the answers in request order whichever is ready first.
        exchange.id = connection->nextExchangeId++;
        exchange.method = request.method;
        exchange.path = request.path;
        exchange.headRequest = request.method == "HEAD";
        // A client refused an upgrade has nothing more to say on this connection.
        exchange.closeAfter = !keepsAlive(head, request) || isWebSocketUpgrade(request);
        // Ends the loop, so bytes behind a closing request are not looked at.
        if (exchange.closeAfter)
            connection->readingStopped = true;
        complete.append({ exchange.id, std::move(request) });
        connection->exchanges.push_back(std::move(exchange));
    }
    // Sends a refusal that is ready already. If requests before it still wait for their answers,
    // it stays in the queue until those have gone out.
    flush(*connection);

    // Takes ids and not `connection`, which a handler that turns the event loop may have caused to
    // be removed by the next request.
    for (auto &[exchangeId, request] : complete)
        dispatch(connectionId, exchangeId, std::move(request));
}

void LoopbackBackend::handOffToWebSocketServer(quint64 connectionId, RecordedRequest handshake)
{
    const auto found = m_connections.find(connectionId);
    QTcpSocket *socket = found->second->socket;
    // This object's slots are cut off first, so that `readFrom` and the WebSocket server do not
    // both take bytes from the socket.
    disconnect(socket, nullptr, this, nullptr);
    m_connections.erase(found);
    // The client's port is what this socket and the later QWebSocket have in common. It is stored
    // before `handleConnection`, so `acceptWebSockets` can take the handshake out by the same
    // port.
    m_pendingHandshakes.insert(socket->peerPort(), std::move(handshake));
    // The server owns the socket from here; it reads the handshake still waiting in it.
    socket->setParent(m_webSocketServer);
    m_webSocketServer->handleConnection(socket);
}

void LoopbackBackend::acceptWebSockets()
{
    while (QWebSocket *socket = m_webSocketServer->nextPendingConnection()) {
        // The id is the index in `m_webSockets`. Entries are removed only in the destructor, so an
        // id still works after its socket has closed, and its frames can be read then.
        const int id = int(m_webSockets.size());
        WebSocketEntry entry;
        entry.socket = socket;
        entry.handshake = m_pendingHandshakes.take(socket->peerPort());
        m_webSockets.push_back(std::move(entry));
        connect(socket, &QWebSocket::textMessageReceived, this, [this, id](const QString &text) {
            // Stored before the signal, so a receiver already finds the frame in
            // `webSocketFrames`. The lambda keeps the id because `entry` is a local that has been
            // moved into the list.
            m_webSockets[std::size_t(id)].frames.append(text);
            Q_EMIT webSocketTextReceived(id, text);
        });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, id](const QByteArray &bytes) {
            m_webSockets[std::size_t(id)].binaryFrames.append(bytes);
            Q_EMIT webSocketBinaryReceived(id, bytes);
        });
        connect(socket, &QWebSocket::disconnected, this, [this, id] {
            WebSocketEntry &entry = m_webSockets[std::size_t(id)];
            // Lets each closing be reported once, even if the socket should signal again.
            if (!entry.open)
                return;
            entry.open = false;
            entry.closeCode = entry.socket->closeCode();
            Q_EMIT webSocketDisconnected(id);
        });
        Q_EMIT webSocketConnected(id);
    }
}

void LoopbackBackend::dispatch(quint64 connectionId, quint64 exchangeId, RecordedRequest request)
{
    LoopbackRoute *route = findRoute(request);
    request.matched = route != nullptr;
    // Recorded before it is answered, so a handler that asks the backend for its requests finds
    // the one it is answering.
    m_requests.append(request);
    if (!route) {
        // Names the method and the target, so that a missing route shows in the client's error
        // text.
        const QByteArray text = "LoopbackBackend has no route for " + request.method + ' ' + request.target + '\n';
        answer(connectionId, exchangeId,
            ScriptedResponse { 404, { { "Content-Type", "text/plain; charset=utf-8" } }, text, false });
    } else {
        // Counted although the answer may be held, so a route with `times(1)` and `hold` takes one
        // request and no more.
        ++route->m_matchedCount;
        route->m_requests.append(request);
        if (route->m_holding)
            route->m_held.append({ connectionId, exchangeId, request });
        else
            answer(connectionId, exchangeId, route->nextResponse(request));
    }
    // Comes last, so unless the route holds the request, its answer has already been given to the
    // connection when receivers run.
    Q_EMIT requestReceived(request);
}

void LoopbackBackend::answer(quint64 connectionId, quint64 exchangeId, const ScriptedResponse &response)
{
    HttpConnection *connection = connectionById(connectionId);
    if (!connection || connection->gone)
        return; // the client went away while its request was held
    // Answers may be given out of order. With requests 0 and 1 and the first held, the answer to 1
    // fills its slot and `flush` writes nothing; when 0 is answered, both go out in one go.
    const auto found = std::find_if(connection->exchanges.begin(), connection->exchanges.end(),
        [&](const Exchange &exchange) { return exchange.id == exchangeId; });
    if (found == connection->exchanges.end())
        return; // an earlier answer closed the connection
    found->ready = true;
    found->drop = response.dropConnection;
    // Either side can ask for the closing: the request as it was read, or a header of the scripted
    // answer.
    found->closeAfter = found->closeAfter || responseCloses(response);
    if (!found->drop && response.pieceBytes > 0) {
        // Made only now that `closeAfter` is settled, because the head states it in its Connection
        // header.
        const SerializedHead head = serializeHead(response, found->headRequest, found->closeAfter);
        found->bytes = head.bytes;
        // A HEAD request or a status without a body gets the head alone, and no record of a
        // streamed answer.
        if (head.sendsBody) {
            found->streamed = true;
            found->chunked = head.chunked;
            found->pattern = response.body;
            found->bodySize = response.bodySize();
            found->pieceBytes = response.pieceBytes;
            found->paced = response.pacedPieces;
            // The index that the append below will give the record. The connection keeps it too,
            // so `connectionClosed` can mark the record when the exchange is already gone.
            found->record = m_streamedAnswers.size();
            m_streamedAnswers.append(StreamedAnswer { found->method, found->path, found->bodySize, 0, false, false });
            connection->streamedRecords.append(found->record);
        }
    } else if (!found->drop) {
        found->bytes = serialize(response, found->headRequest, found->closeAfter);
    }
    flush(*connection);
}

// Writes from the front of the queue and stops at the first slot that is not ready or not fully
// written. It is called again when an answer is given, when the socket has passed bytes on and
// when pieces are released.
void LoopbackBackend::flush(HttpConnection &connection)
{
    while (!connection.exchanges.empty() && connection.exchanges.front().ready && !connection.gone) {
        Exchange &exchange = connection.exchanges.front();
        QTcpSocket *socket = connection.socket;
        if (!socket)
            return;
        if (exchange.drop) {
            connection.readingStopped = true;
            // `exchange` refers into this queue and must not be used after this line.
            connection.exchanges.clear();
            socket->abort(); // signals disconnected at once; the connection is removed later
            return;
        }
        // Empties `bytes` as it writes them, so the head of a streamed answer goes out once
        // although `flush` comes by here for each piece.
        if (!exchange.bytes.isEmpty())
            socket->write(std::exchange(exchange.bytes, {}));
        // The answers behind one streamed wait until it is all written.
        if (exchange.streamed && !writeNextPiece(connection, exchange))
            return;
        // Copied, because `pop_front` destroys the exchange.
        const bool closeAfter = exchange.closeAfter;
        connection.exchanges.pop_front();
        if (closeAfter) {
            connection.readingStopped = true;
            // Answers due behind a closing one are dropped; when they are given later, `answer`
            // finds no slot and returns.
            connection.exchanges.clear();
            socket->disconnectFromHost(); // after the answer has been written
            return;
        }
    }
}

// Writes one piece at most and tells whether the answer is now complete. On false the exchange
// stays at the front, and the next `flush` carries on from `bodyWritten`.
bool LoopbackBackend::writeNextPiece(HttpConnection &connection, Exchange &exchange)
{
    QTcpSocket *socket = connection.socket;
    StreamedAnswer &record = m_streamedAnswers[exchange.record];
    if (exchange.bodyWritten < exchange.bodySize) {
        // Nothing is queued in the socket beyond one piece: what is written shows what the client
        // took, not what a buffer here holds.
        const auto *tls = qobject_cast<const QSslSocket *>(socket);
        if (socket->bytesToWrite() > 0 || (tls && tls->encryptedBytesToWrite() > 0))
            return false;
        // The allowance is shared by all paced answers: with two under way, `releasePieces(1)`
        // moves at most one of them on. It is spent only after the check above, so a busy socket
        // uses none up.
        if (exchange.paced) {
            if (m_pieceAllowance <= 0)
                return false;
            --m_pieceAllowance;
        }
        // A body of 10 bytes in pieces of 4 goes out as 4, 4 and 2. The third call brings
        // `bodyWritten` to 10, falls through to the end and returns true.
        const auto size = qsizetype(std::min<qint64>(exchange.pieceBytes, exchange.bodySize - exchange.bodyWritten));
        QByteArray piece = repeatedPiece(exchange.pattern, exchange.bodyWritten, size);
        // The chunk's size is written in hexadecimal, so a piece of 16 bytes begins with `10`.
        if (exchange.chunked)
            piece = QByteArray::number(size, 16) + "\r\n" + piece + "\r\n";
        socket->write(piece);
        exchange.bodyWritten += size;
        record.bodyBytesWritten = exchange.bodyWritten;
        if (exchange.bodyWritten < exchange.bodySize)
            return false;
    }
    if (exchange.chunked)
        socket->write("0\r\n\r\n");
    record.complete = true;
    return true;
}

// Adds to what was not yet used, so pieces released before an answer exists count for it later.
void LoopbackBackend::releasePieces(int count)
{
    m_pieceAllowance += count;
    // `flush` may abort a socket, but `connectionClosed` removes entries only in a queued call, so
    // this loop can go on through the map.
    for (auto &[id, connection] : m_connections) {
        if (!connection->gone)
            flush(*connection);
    }
}

void LoopbackBackend::pauseReading()
{
    // Having an allowance at all, even 0, is what switches to paced reading. A second call keeps
    // what is left of the first.
    if (!m_readAllowance)
        m_readAllowance = 0;
    for (auto &[id, connection] : m_connections) {
        if (connection->socket)
            connection->socket->setReadBufferSize(kPacedSocketBufferSize);
    }
}

void LoopbackBackend::allowReading(qint64 bytes)
{
    // Makes sure there is an allowance for the next line to add to, so calling this without
    // `pauseReading` starts pacing as well.
    if (!m_readAllowance)
        pauseReading();
    *m_readAllowance += bytes;
    // Reading runs routes and signal receivers, which may add connections: the waiting ones are
    // taken first.
    QList<quint64> waiting;
    // Bytes already waiting in a socket may raise no further `readyRead`, so their connections
    // have to be read from here.
    for (const auto &[id, connection] : m_connections) {
        if (connection->socket && !connection->gone && connection->socket->bytesAvailable() > 0)
            waiting.append(id);
    }
    // All of them draw on the one allowance, so the first may use it up and leave the others
    // waiting.
    for (const quint64 id : waiting)
        readFrom(id);
}

bool LoopbackBackend::isWebSocketOpen(int id) const
{
    // Answers false for an id that has not connected yet, where the accessors below assert.
    return id >= 0 && std::size_t(id) < m_webSockets.size() && m_webSockets[std::size_t(id)].open;
}

RecordedRequest LoopbackBackend::webSocketHandshake(int id) const
{
    Q_ASSERT(id >= 0 && std::size_t(id) < m_webSockets.size());
    return m_webSockets.at(std::size_t(id)).handshake;
}

QStringList LoopbackBackend::webSocketFrames(int id) const
{
    Q_ASSERT(id >= 0 && std::size_t(id) < m_webSockets.size());
    return m_webSockets.at(std::size_t(id)).frames;
}

void LoopbackBackend::sendText(int id, const QString &text)
{
    Q_ASSERT(id >= 0 && std::size_t(id) < m_webSockets.size());
    WebSocketEntry &entry = m_webSockets.at(std::size_t(id));
    // Sending to a socket that has closed does nothing and reports nothing.
    if (entry.open)
        entry.socket->sendTextMessage(text);
}

void LoopbackBackend::sendTextToAll(const QString &text)
{
    for (WebSocketEntry &entry : m_webSockets) {
        if (entry.open)
            entry.socket->sendTextMessage(text);
    }
}

void LoopbackBackend::dropWebSocket(int id)
{
    Q_ASSERT(id >= 0 && std::size_t(id) < m_webSockets.size());
    // Cuts the connection without a closing handshake, so the client sees a loss and not a close.
    m_webSockets.at(std::size_t(id)).socket->abort();
}

void LoopbackBackend::closeWebSocket(int id, QWebSocketProtocol::CloseCode code, const QString &reason)
{
    Q_ASSERT(id >= 0 && std::size_t(id) < m_webSockets.size());
    // Only begins the closing: the entry counts as open until the socket signals that it has
    // disconnected.
    m_webSockets.at(std::size_t(id)).socket->close(code, reason);
}

bool LoopbackBackend::waitForWebSockets(int count, int timeoutMs)
{
    return ::kavlo::test::waitFor([&] { return webSocketCount() >= count; }, timeoutMs);
}

QList<QByteArray> LoopbackBackend::webSocketBinaryFrames(int id) const
{
    Q_ASSERT(id >= 0 && std::size_t(id) < m_webSockets.size());
    return m_webSockets.at(std::size_t(id)).binaryFrames;
}

void LoopbackBackend::sendBinary(int id, const QByteArray &bytes)
{
    Q_ASSERT(id >= 0 && std::size_t(id) < m_webSockets.size());
    WebSocketEntry &entry = m_webSockets.at(std::size_t(id));
    if (entry.open)
        entry.socket->sendBinaryMessage(bytes);
}

bool LoopbackBackend::waitForWebSocketBinaryFrames(int id, int count, int timeoutMs)
{
    return ::kavlo::test::waitFor(
        [&] {
            // The index is checked first because the wait may begin before that socket has
            // connected.
            return std::size_t(id) < m_webSockets.size() && m_webSockets[std::size_t(id)].binaryFrames.size() >= count;
        },
        timeoutMs);
}

std::optional<QWebSocketProtocol::CloseCode> LoopbackBackend::webSocketCloseCode(int id) const
{
    Q_ASSERT(id >= 0 && std::size_t(id) < m_webSockets.size());
    return m_webSockets.at(std::size_t(id)).closeCode;
}

bool LoopbackBackend::waitForWebSocketClosed(int id, int timeoutMs)
{
    // The check of the index keeps an id that has not connected yet from counting as closed, since
    // `isWebSocketOpen` answers false for both.
    return ::kavlo::test::waitFor(
        [&] { return std::size_t(id) < m_webSockets.size() && !isWebSocketOpen(id); }, timeoutMs);
}

bool LoopbackBackend::waitForWebSocketFrames(int id, int count, int timeoutMs)
{
    return ::kavlo::test::waitFor(
        [&] { return std::size_t(id) < m_webSockets.size() && m_webSockets[std::size_t(id)].frames.size() >= count; },
        timeoutMs);
}

} // namespace kavlo::test
