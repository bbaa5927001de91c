/*
 * Exercises the scripted HTTP and WebSocket server that other tests use as their backend. A test
 * sets up routes, sends requests with a real Qt client or a bare socket, and then checks both the
 * answer and what the backend recorded. Server and clients share the test's thread, so nothing is
 * answered until a wait or processEvents runs the event loop. Bare sockets are used where the
 * exact bytes or the moment of hanging up matter.
 */
#include "tests/support/LoopbackBackend.h"

#include "tests/support/KavloTest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

#include <memory>

namespace LoopbackBackendSuite {

using namespace kavlo::test;
using namespace Qt::StringLiterals;

namespace {

using ReplyPointer = std::unique_ptr<QNetworkReply>;

// The caller owns the reply, but the manager is its QObject parent. Declare the manager first, so
// that the reply is destroyed before it; the other way round the reply would be deleted twice.
ReplyPointer send(QNetworkAccessManager &network, const QByteArray &method, const QUrl &url,
    const QByteArray &body = {}, const HeaderList &headers = {})
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // A custom "HEAD" would make the client wait for a body.
    if (method == "HEAD")
        return ReplyPointer(network.head(request));
    // Sends any method name with its body as given, so one helper covers GET, POST, PATCH, PUT and
    // DELETE.
    return ReplyPointer(network.sendCustomRequest(request, method, body));
}

// True once the reply is over, whether it succeeded or failed, and false when the time runs out.
// The tests check the status or the error separately.
bool finished(const ReplyPointer &reply)
{
    return ::kavlo::test::waitFor([&] { return reply->isFinished(); }, kDefaultWaitMs);
}

// Gives 0 when no HTTP answer arrived, because the attribute is then an invalid QVariant.
int status(const ReplyPointer &reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// 1024 bytes, every value four times. Zero bytes, CR and LF are among them, so code that treats a
// body as text or ends it at a line break would damage it.
QByteArray everyByte()
{
    QByteArray bytes;
    for (int round = 0; round < 4; ++round) {
        for (int value = 0; value < 256; ++value)
            bytes.append(char(value));
    }
    return bytes;
}

// `pattern` repeated to `size` bytes, the last copy cut.
QByteArray repeated(const QByteArray &pattern, qint64 size)
{
    // For example, 251 bytes repeated to 100003 makes 398 full copies, 99898 bytes, and a last one
    // cut to 105. The pattern must not be empty unless the size is 0, or the loop would never end.
    QByteArray bytes;
    while (bytes.size() < size)
        bytes.append(pattern.left(qsizetype(size - bytes.size())));
    return bytes;
}

// Writes in small pieces, letting the server read between them, so it sees partial requests.
void writeInPieces(QTcpSocket &socket, const QByteArray &bytes, qsizetype pieceSize)
{
    for (qsizetype offset = 0; offset < bytes.size(); offset += pieceSize) {
        socket.write(bytes.mid(offset, pieceSize));
        // An empty write buffer means that the system has the bytes, not that the server has read
        // them; the processEvents call below gives it one more turn.
        QVERIFY(::kavlo::test::waitFor([&] { return socket.bytesToWrite() == 0; }, kDefaultWaitMs));
        QCoreApplication::processEvents();
    }
}

} // namespace

// Each test builds its own backend and clients, so routes and counts start from nothing and no
// test depends on another having run.
class LoopbackBackendTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answersRouteAndRecordsRequest_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("answerStatus");
        QTest::addColumn<QByteArray>("answerBody");
        QTest::newRow("GET") << QByteArray("GET") << QByteArray() << 200 << QByteArray(R"([{"id":"ABC"}])");
        QTest::newRow("POST json") << QByteArray("POST") << QByteArray(R"({"title":"Tâche"})") << 201
                                   << QByteArray(R"([{"id":"ABC"}])");
        QTest::newRow("PATCH") << QByteArray("PATCH") << QByteArray(R"({"done":true})") << 200 << QByteArray("[]");
        QTest::newRow("PUT binary") << QByteArray("PUT") << everyByte() << 200 << everyByte();
        QTest::newRow("DELETE no content") << QByteArray("DELETE") << QByteArray() << 204 << QByteArray();
        // The scripted body only supplies the length here: the answer announces 8 bytes and sends
        // none.
        QTest::newRow("HEAD") << QByteArray("HEAD") << QByteArray() << 200 << QByteArray("not sent");
    }
    void answersRouteAndRecordsRequest()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        QFETCH(int, answerStatus);
        QFETCH(QByteArray, answerBody);
        LoopbackBackend backend;
        QVERIFY(backend.isListening());
        // Kept as a reference, because the route stays with the backend and its request count is
        // read at the end. The request also carries select=*, which the route does not mention:
        // extra query items do not prevent a match.
        auto &route = backend.on(method, "/rest/v1/items")
                          .withQueryItem("id", "eq.ABC")
                          .reply(ScriptedResponse { answerStatus, { { "X-Answer", "scripted" } }, answerBody, false });
        // Must exist before the request is sent, since a spy records only what is emitted after it
        // was made.
        QSignalSpy received(&backend, &LoopbackBackend::requestReceived);
        QNetworkAccessManager network;

        const auto reply = send(network, method, backend.url("rest/v1/items?select=*&id=eq.ABC"), body,
            { { "apikey", "K" }, { "Authorization", "Bearer T" }, { "Content-Type", "application/json" } });
        QVERIFY(finished(reply));

        QCOMPARE(status(reply), answerStatus);
        QCOMPARE(reply->rawHeader("X-Answer"), QByteArray("scripted"));
        if (method == "HEAD") {
            QCOMPARE(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), answerBody.size());
            QCOMPARE(reply->readAll(), QByteArray());
        } else {
            QCOMPARE(reply->readAll(), answerBody);
        }
        QCOMPARE(backend.requestCount(), 1);
        QCOMPARE(received.size(), 1);
        QCOMPARE(route.requestCount(), 1);
        const RecordedRequest request = backend.requests().constFirst();
        QCOMPARE(request.method, method);
        QCOMPARE(request.path, u"/rest/v1/items"_s);
        // The inner parentheses keep the preprocessor from splitting the braced list at its
        // commas.
        QCOMPARE(request.queryItems, (QueryItemList { { u"select"_s, u"*"_s }, { u"id"_s, u"eq.ABC"_s } }));
        // Sent as "apikey" and found as "APIKEY": header names are looked up without regard to
        // case.
        QCOMPARE(request.header("APIKEY"), QByteArray("K"));
        QCOMPARE(request.header("authorization"), QByteArray("Bearer T"));
        QVERIFY(!request.hasHeader("X-Missing"));
        QCOMPARE(request.body, body);
        QVERIFY(request.matched);
        QCOMPARE(received.constFirst().constFirst().value<RecordedRequest>().target, request.target);
    }

    void decodesPathAndQueryLikeTheBackend()
    {
        LoopbackBackend backend;
        // Routes are written with the decoded path; the request below uses %20 and %C3%A9 and
        // still matches.
        backend.on("GET", u"/storage/v1/object/chat files/é.png"_s).reply(200, "found");
        QNetworkAccessManager network;

        const QByteArray target
            = "/storage/v1/object/chat%20files/%C3%A9.png?b=1&a=x%20y&a=z+w&n=%C3%A9&flag&t=12:00+02:00";
        // The leading slash is dropped because url() takes paths without one.
        const auto reply = send(network, "GET", backend.url(target.mid(1)));
        QVERIFY(finished(reply));

        QCOMPARE(status(reply), 200);
        const RecordedRequest request = backend.requests().constFirst();
        // The target stays exactly as sent, escapes included; only the path and the query items
        // are decoded.
        QCOMPARE(request.target, target);
        QCOMPARE(request.rawQuery, target.mid(target.indexOf('?') + 1));
        // A plus sign in the query decodes to a space, so "12:00+02:00" arrives as "12:00 02:00";
        // a client that means a plus has to send %2B. Repeated names stay separate and in order,
        // and "flag" without an equals sign gets an empty value.
        QCOMPARE(request.queryItems,
            (QueryItemList { { u"b"_s, u"1"_s }, { u"a"_s, u"x y"_s }, { u"a"_s, u"z w"_s }, { u"n"_s, u"é"_s },
                { u"flag"_s, u""_s }, { u"t"_s, u"12:00 02:00"_s } }));
        QCOMPARE(request.queryItemValues(u"a"), (QStringList { u"x y"_s, u"z w"_s }));
        QVERIFY(request.queryItemValue(u"missing").isNull());
    }

    void unmatchedRequestGets404AndIsRecorded()
    {
        LoopbackBackend backend;
        backend.on("GET", "/rest/v1/items").withQueryItem("id", "eq.A").reply(200);
        QNetworkAccessManager network;

        const auto wrongQuery = send(network, "GET", backend.url("rest/v1/items?id=eq.B"));
        const auto wrongMethod = send(network, "POST", backend.url("rest/v1/items?id=eq.A"), "{}");
        QVERIFY(finished(wrongQuery));
        QVERIFY(finished(wrongMethod));

        QCOMPARE(status(wrongQuery), 404);
        // The body repeats the method and target, so the client's side of a failing test shows
        // which request had no route.
        QVERIFY(wrongQuery->readAll().contains("no route for GET /rest/v1/items?id=eq.B"));
        QCOMPARE(status(wrongMethod), 404);
        QCOMPARE(backend.unmatchedRequests().size(), 2);
        // Unmatched requests are part of the overall count as well as of their own list.
        QCOMPARE(backend.requestCount(), 2);
    }

    void sequenceAnswersInOrderAndRepeatsTheLast()
    {
        LoopbackBackend backend;
        // Two answers for three requests: the first is used once, the last for as long as requests
        // keep coming.
        auto &route = backend.on("GET", "/auth/v1/user").reply(401, "expired").reply(200, "fresh");
        QNetworkAccessManager network;

        QList<int> statuses;
        QList<QByteArray> bodies;
        for (int i = 0; i < 3; ++i) {
            const auto reply = send(network, "GET", backend.url("auth/v1/user"));
            QVERIFY(finished(reply));
            statuses.append(status(reply));
            bodies.append(reply->readAll());
        }

        QCOMPARE(statuses, (QList<int> { 401, 200, 200 }));
        QCOMPARE(bodies, (QList<QByteArray> { "expired", "fresh", "fresh" }));
        QCOMPARE(route.requestCount(), 3);
    }

    void usedUpRouteLeavesRequestsToTheNext()
    {
        LoopbackBackend backend;
        // Of two routes that fit, the earlier one answers until its allowance is used up, and then
        // the later one takes over.
        auto &once = backend.on("POST", "/auth/v1/token").times(1).reply(500);
        auto &after = backend.on("POST", "/auth/v1/token").reply(200);
        backend.on("GET", "/once").times(1).reply(200);
        QNetworkAccessManager network;

        QList<int> statuses;
        for (const QByteArray path : { "auth/v1/token", "auth/v1/token", "once", "once" }) {
            const auto reply = send(network, path == "once" ? "GET" : "POST", backend.url(path), "{}");
            QVERIFY(finished(reply));
            statuses.append(status(reply));
        }

        // The second token request falls through to the later route, while the second "once"
        // request has no other route to go to and gets 404.
        QCOMPARE(statuses, (QList<int> { 500, 200, 200, 404 }));
        QCOMPARE(once.requestCount(), 1);
        QCOMPARE(after.requestCount(), 1);
    }

    void heldRouteAnswersOnReleaseWhileOthersFlow()
    {
        LoopbackBackend backend;
        auto &token = backend.on("POST", "/auth/v1/token").hold().replyWith([](const RecordedRequest &request) {
            return ScriptedResponse::json(200, "{\"echo\":" + request.body + '}');
        });
        backend.on("GET", "/rest/v1/items").reply(200, "[]");
        QNetworkAccessManager network;

        std::vector<ReplyPointer> held;
        for (int i = 0; i < 3; ++i)
            held.push_back(send(network, "POST", backend.url("auth/v1/token"), QByteArray::number(i)));
        // All three have to be held before the other request is sent; otherwise its answer would
        // not show that held requests leave the rest flowing.
        QVERIFY(::kavlo::test::waitFor([&] { return token.heldCount() == 3; }, kDefaultWaitMs));
        const auto other = send(network, "GET", backend.url("rest/v1/items"));
        QVERIFY(finished(other));

        QCOMPARE(status(other), 200);
        for (const auto &reply : held)
            QVERIFY(!reply->isFinished());

        token.release();
        // The count drops within release() itself; no turn of the event loop lies between the two
        // lines.
        QCOMPARE(token.heldCount(), 0);
        // A set checks that each echo came back exactly once without tying it to the order of the
        // replies; a doubled answer would leave fewer than three entries.
        QSet<QByteArray> bodies;
        for (const auto &reply : held) {
            QVERIFY(finished(reply));
            QCOMPARE(status(reply), 200);
            bodies.insert(reply->readAll());
        }
        QCOMPARE(bodies, (QSet<QByteArray> { R"({"echo":0})", R"({"echo":1})", R"({"echo":2})" }));

        // Released, the route answers at once.
        const auto later = send(network, "POST", backend.url("auth/v1/token"), "3");
        QVERIFY(finished(later));
        QCOMPARE(later->readAll(), QByteArray(R"({"echo":3})"));
    }

    void concurrentRequestsEachGetTheirOwnAnswer()
    {
        LoopbackBackend backend;
        backend.on("GET", "/rest/v1/items").replyWith([](const RecordedRequest &request) {
            return ScriptedResponse { 200, {}, request.queryItemValue(u"n").toUtf8(), false };
        });
        QNetworkAccessManager network;

        // All twenty are sent before the first wait, so they are under way together. Each answer
        // echoes the number from its own query, which exposes any mix-up between connections.
        std::vector<ReplyPointer> replies;
        for (int i = 0; i < 20; ++i)
            replies.push_back(send(network, "GET", backend.url("rest/v1/items?n=" + QByteArray::number(i))));

        for (int i = 0; i < 20; ++i) {
            QVERIFY(finished(replies[std::size_t(i)]));
            QCOMPARE(replies[std::size_t(i)]->readAll(), QByteArray::number(i));
        }
        // QNetworkAccessManager opens several connections to a host when requests overlap; with
        // only one, the check above would prove little.
        QVERIFY(backend.connectionCount() > 1);
    }

    void keepAliveServesSequentialRequestsOnOneConnection()
    {
        LoopbackBackend backend;
        backend.on("GET", "/ping").reply(200, "pong");
        QNetworkAccessManager network;

        // Each reply is finished before the next request goes out, so the client has an idle
        // connection to use again.
        for (int i = 0; i < 3; ++i) {
            const auto reply = send(network, "GET", backend.url("ping"));
            QVERIFY(finished(reply));
            QCOMPARE(reply->readAll(), QByteArray("pong"));
        }

        QCOMPARE(backend.connectionCount(), 1);
        for (const RecordedRequest &request : backend.requests())
            QCOMPARE(request.connection, 0);
    }

    // QNetworkAccessManager neither pipelines nor sends chunked bodies by default; other clients do.
    void pipelinedChunkedRequestsAnswerInOrder()
    {
        LoopbackBackend backend;
        auto &first = backend.on("POST", "/upload").hold().reply(201, "first");
        backend.on("GET", "/second").reply(200, "second");
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, backend.port());
        // The system completes the TCP handshake for a listening socket, so this blocking wait
        // succeeds even before the server has had a turn.
        QVERIFY(client.waitForConnected(kDefaultWaitMs));

        // The chunks "hel" and "lo" join to "hello". The extension after the first size has to be
        // ignored, and the trailer read to its end, or its bytes would be taken for the start of
        // the GET that follows.
        const QByteArray requests = "POST /upload HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                                    "3;name=value\r\nhel\r\n2\r\nlo\r\n0\r\nTrailer: t\r\n\r\n"
                                    "GET /second HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n";
        // Five bytes at a time cut through the request lines, the chunk sizes and the line ends.
        writeInPieces(client, requests, 5);
        QVERIFY(backend.waitForRequests(2));
        QCOMPARE(backend.requests().at(0).body, QByteArray("hello"));
        QCOMPARE(backend.requests().at(1).path, u"/second"_s);
        // The second answer is ready but must wait behind the held first one. A request answered on
        // another connection since then means the server has been through its loop: whatever it had
        // written for this client has been sent, and the client's next turn reads it.
        QNetworkAccessManager network;
        const auto later = send(network, "GET", backend.url("second"));
        QVERIFY(finished(later));
        QCOMPARE(later->readAll(), QByteArray("second"));
        QCoreApplication::processEvents();
        QCOMPARE(client.bytesAvailable(), qint64(0));

        first.release();
        QByteArray answers;
        QVERIFY(::kavlo::test::waitFor(
            [&] {
                answers += client.readAll();
                return answers.endsWith("second");
            },
            kDefaultWaitMs));
        QVERIFY(answers.startsWith("HTTP/1.1 201 Created\r\n"));
        QVERIFY(answers.indexOf("first") < answers.indexOf("HTTP/1.1 200 OK\r\n"));
        // The client can tell the two answers apart on the shared connection only because each one
        // announces its length.
        QCOMPARE(answers.count("Content-Length:"), 2);
    }

    // A body written in pieces arrives whole and in order, however it is framed, and the
    // connection serves the next request afterwards.
    void answerInPiecesArrivesWholeAndInOrder_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<qint64>("size");
        // 100003 bytes make 100 full pieces and a last one of 3. The rows below cover a body that
        // ends exactly on a piece, 4 times 1000, and one with no data, where only the closing
        // chunk is sent.
        QTest::newRow("announced length") << false << qint64(100'003);
        QTest::newRow("chunked") << true << qint64(100'003);
        QTest::newRow("chunked, a whole number of pieces") << true << qint64(4 * 1000);
        QTest::newRow("chunked, empty") << true << qint64(0);
    }
    void answerInPiecesArrivesWholeAndInOrder()
    {
        QFETCH(bool, chunked);
        QFETCH(qint64, size);
        // 1000 is not a multiple of 251, so successive pieces start at different places in the
        // pattern: 0, then 247, then 243. No two of the 101 pieces start at the same place, so
        // swapped or doubled pieces change the body.
        const QByteArray pattern = everyByte().left(251);
        ScriptedResponse answer { 200, {}, size > 0 ? pattern : QByteArray(), false };
        answer.inPiecesOf(1000);
        // With size 0 the body is empty and there is nothing to repeat.
        if (size > 0)
            answer.repeatedTo(size);
        if (chunked)
            answer.withHeader("Transfer-Encoding", "chunked");
        LoopbackBackend backend;
        backend.on("GET", "/stream").reply(answer);
        backend.on("GET", "/after").reply(200, "after");
        QNetworkAccessManager network;

        const auto reply = send(network, "GET", backend.url("stream"));
        QVERIFY(finished(reply));
        QCOMPARE(status(reply), 200);
        // A chunked answer must not announce a length as well; its end is marked by the last
        // chunk.
        QCOMPARE(reply->hasRawHeader("Content-Length"), !chunked);
        QVERIFY(reply->readAll() == repeated(pattern, size));
        const auto after = send(network, "GET", backend.url("after"));
        QVERIFY(finished(after));
        QCOMPARE(after->readAll(), QByteArray("after"));

        // Both answers came over one connection, so the client found the exact end of the streamed
        // body: a stray or missing byte would have spoiled the next answer.
        QCOMPARE(backend.connectionCount(), 1);
        // The plain answer to /after is not listed; only those written in pieces are.
        QCOMPARE(backend.streamedAnswers().size(), qsizetype(1));
        const StreamedAnswer streamed = backend.streamedAnswers().constFirst();
        QCOMPARE(streamed.method, QByteArray("GET"));
        QCOMPARE(streamed.path, u"/stream"_s);
        QCOMPARE(streamed.bodyBytes, size);
        QCOMPARE(streamed.bodyBytesWritten, size);
        QVERIFY(streamed.complete);
        QVERIFY(!streamed.connectionClosed);
    }

    // The client sets the pace: the next piece goes out only once the last has been taken, so a
    // client that hangs up part way leaves the answer cut off, with what was written on record.
    void aClientHangingUpCutsAStreamedAnswerOff()
    {
        // 100663296 bytes, meant to be far more than the socket buffers and the client take in
        // before it hangs up. With a small body the server could be done writing already, and
        // nothing would be cut off.
        constexpr qint64 offered = 96 * 1024 * 1024;
        LoopbackBackend backend;
        backend.on("GET", "/stream")
            .reply(ScriptedResponse { 200, {}, "x", false }.inPiecesOf(16 * 1024).repeatedTo(offered));
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, backend.port());
        QVERIFY(client.waitForConnected(kDefaultWaitMs));
        client.write("GET /stream HTTP/1.1\r\nHost: x\r\n\r\n");

        QByteArray received;
        QVERIFY(::kavlo::test::waitFor(
            [&] {
                received += client.readAll();
                return received.size() > 100'000;
            },
            kDefaultWaitMs));
        client.abort();
        // The server learns of the closed connection in a later turn of the event loop, so the
        // record is not final right after abort().
        QVERIFY(::kavlo::test::waitFor(
            [&] {
                const QList<StreamedAnswer> streamed = backend.streamedAnswers();
                return streamed.size() == 1 && streamed.constFirst().connectionClosed;
            },
            kDefaultWaitMs));

        const StreamedAnswer streamed = backend.streamedAnswers().constFirst();
        QVERIFY(received.startsWith("HTTP/1.1 200 OK\r\n"));
        QVERIFY(received.contains("Content-Length: " + QByteArray::number(offered) + "\r\n"));
        // The 4 skips the blank line that ends the headers, since `received` holds the whole
        // answer.
        const qint64 bodyReceived = received.size() - (received.indexOf("\r\n\r\n") + 4);
        // More may have been written than the client read, because bytes can still be in the
        // buffers when it hangs up; fewer would mean that the record is wrong.
        QVERIFY(streamed.bodyBytesWritten >= bodyReceived);
        QVERIFY2(streamed.bodyBytesWritten < offered, qPrintable(QString::number(streamed.bodyBytesWritten)));
        QVERIFY(!streamed.complete);
    }

    void malformedRequestGets400AndClose()
    {
        LoopbackBackend backend;
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, backend.port());
        QVERIFY(client.waitForConnected(kDefaultWaitMs));

        // Sent over a bare socket, since QNetworkAccessManager would not produce such a length.
        client.write("GET /x HTTP/1.1\r\nContent-Length: nope\r\n\r\n");
        QVERIFY(::kavlo::test::waitFor(
            [&] { return client.state() == QAbstractSocket::UnconnectedState; }, kDefaultWaitMs));

        // What arrived before the close stays in the socket's buffer and can still be read
        // afterwards.
        QVERIFY(client.readAll().startsWith("HTTP/1.1 400 Bad Request\r\n"));
        // The request could not be read as a whole, so it appears neither as matched nor as
        // unmatched.
        QCOMPARE(backend.requestCount(), 0);
    }

    void redirectAnswer_data()
    {
        QTest::addColumn<bool>("follow");
        QTest::newRow("refused") << false;
        QTest::newRow("followed") << true;
    }
    void redirectAnswer()
    {
        QFETCH(bool, follow);
        LoopbackBackend backend;
        backend.on("GET", "/auth/v1/verify").reply(ScriptedResponse::redirect(303, "/landing?code=1"));
        backend.on("GET", "/landing").reply(200, "landed");
        QNetworkAccessManager network;

        QNetworkRequest request(backend.url("auth/v1/verify?token=T"));
        // Qt 6 follows redirects by default, so only the refusing row needs an attribute. The
        // relative Location is resolved by the client against the address it asked for.
        if (!follow)
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        const ReplyPointer reply(network.get(request));
        QVERIFY(finished(reply));

        if (follow) {
            QCOMPARE(status(reply), 200);
            QCOMPARE(reply->readAll(), QByteArray("landed"));
            // Qt's client, following a redirect, now and then sends the first request a second time
            // on the same connection (seen on a loaded machine), so only the landing is counted.
            const QList<RecordedRequest> landed = backend.requests("GET", u"/landing");
            QCOMPARE(landed.size(), 1);
            QCOMPARE(landed.constFirst().queryItemValue(u"code"), u"1"_s);
            QVERIFY(!backend.requests("GET", u"/auth/v1/verify").isEmpty());
            QVERIFY(backend.unmatchedRequests().isEmpty());
        } else {
            QCOMPARE(status(reply), 303);
            QCOMPARE(reply->rawHeader("Location"), QByteArray("/landing?code=1"));
            QCOMPARE(backend.requestCount(), 1);
        }
    }

    void droppedConnectionIsATransportFailure()
    {
        LoopbackBackend backend;
        backend.on("GET", "/rest/v1/items").reply(ScriptedResponse::droppedConnection());
        QNetworkAccessManager network;

        const auto reply = send(network, "GET", backend.url("rest/v1/items"));
        QVERIFY(finished(reply));

        // No HTTP answer arrived, so the client reports a closed connection and has no status at
        // all, unlike a scripted 500.
        QCOMPARE(reply->error(), QNetworkReply::RemoteHostClosedError);
        QVERIFY(!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
    }

    void clientsVanishingMidRequestLeaveTheServerWorking()
    {
        LoopbackBackend backend;
        auto &held = backend.on("POST", "/held").hold().reply(200);
        backend.on("GET", "/ping").reply(200, "pong");
        {
            QTcpSocket partial;
            partial.connectToHost(QHostAddress::LocalHost, backend.port());
            QVERIFY(partial.waitForConnected(kDefaultWaitMs));
            // Announces 10 body bytes and sends 3, so this request is never complete and never
            // counts as held. At 46 bytes it fits into one piece of 64.
            writeInPieces(partial, "POST /held HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc", 64);
            QTcpSocket waiting;
            waiting.connectToHost(QHostAddress::LocalHost, backend.port());
            QVERIFY(waiting.waitForConnected(kDefaultWaitMs));
            writeInPieces(waiting, "POST /held HTTP/1.1\r\nContent-Length: 2\r\n\r\nok", 64);
            // The one held request is the complete one on `waiting`; the aborts must come after it
            // has reached the route.
            QVERIFY(::kavlo::test::waitFor([&] { return held.heldCount() == 1; }, kDefaultWaitMs));
            partial.abort();
            waiting.abort();
        }
        // A request answered since the aborts means the server has been through its loop and seen
        // both connections go.
        QNetworkAccessManager network;
        const auto before = send(network, "GET", backend.url("ping"));
        QVERIFY(finished(before));
        QCOMPARE(before->readAll(), QByteArray("pong"));
        held.release(); // answers a connection that is gone

        const auto reply = send(network, "GET", backend.url("ping"));
        QVERIFY(finished(reply));
        QCOMPARE(reply->readAll(), QByteArray("pong"));
    }

    void webSocketRecordsHandshakeAndExchangesFrames()
    {
        LoopbackBackend backend;
        QSignalSpy disconnectedOnServer(&backend, &LoopbackBackend::webSocketDisconnected);
        // The realtime address is derived from the HTTP one, so both share host and port.
        QUrl url = backend.url("realtime/v1/websocket?apikey=K&vsn=1.0.0");
        url.setScheme(u"ws"_s);
        QWebSocket first;
        QWebSocket second;
        QStringList firstReceived;
        QStringList secondReceived;
        connect(
            &first, &QWebSocket::textMessageReceived, this, [&](const QString &text) { firstReceived.append(text); });
        connect(
            &second, &QWebSocket::textMessageReceived, this, [&](const QString &text) { secondReceived.append(text); });
        QSignalSpy firstDisconnected(&first, &QWebSocket::disconnected);
        QSignalSpy secondDisconnected(&second, &QWebSocket::disconnected);

        // The sockets are opened one after the other, so that index 0 is sure to be `first` and
        // index 1 `second`.
        first.open(url);
        QVERIFY(backend.waitForWebSockets(1));
        second.open(backend.webSocketUrl());
        QVERIFY(backend.waitForWebSockets(2));
        // The backend's count does not show that the client has read the answer to its upgrade, so
        // the client's own state is awaited as well.
        QVERIFY(
            ::kavlo::test::waitFor([&] { return second.state() == QAbstractSocket::ConnectedState; }, kDefaultWaitMs));

        const RecordedRequest handshake = backend.webSocketHandshake(0);
        QCOMPARE(handshake.path, u"/realtime/v1/websocket"_s);
        QCOMPARE(handshake.queryItems, (QueryItemList { { u"apikey"_s, u"K"_s }, { u"vsn"_s, u"1.0.0"_s } }));
        QCOMPARE(backend.webSocketHandshake(1).path, u"/"_s);
        // An accepted upgrade is recorded as a handshake and not as an HTTP request.
        QCOMPARE(backend.requestCount(), 0);

        first.sendTextMessage(uR"({"event":"phx_join"})"_s);
        first.sendTextMessage(u"heartbeat"_s);
        QVERIFY(backend.waitForWebSocketFrames(0, 2));
        QCOMPARE(backend.webSocketFrames(0), (QStringList { uR"({"event":"phx_join"})"_s, u"heartbeat"_s }));
        QVERIFY(backend.webSocketFrames(1).isEmpty());

        backend.sendText(0, u"reply"_s);
        backend.sendTextToAll(u"broadcast"_s);
        // `first` gets the direct text and the broadcast, `second` only the broadcast.
        QVERIFY(::kavlo::test::waitFor(
            [&] { return firstReceived.size() == 2 && secondReceived.size() == 1; }, kDefaultWaitMs));
        QCOMPARE(firstReceived, (QStringList { u"reply"_s, u"broadcast"_s }));
        QCOMPARE(secondReceived, (QStringList { u"broadcast"_s }));

        backend.dropWebSocket(0);
        // QSignalSpy::wait looks only for a new emission and would time out if the signal had come
        // already; the size check covers that case.
        QVERIFY(firstDisconnected.wait(kDefaultWaitMs) || firstDisconnected.size() == 1);
        QVERIFY(!backend.isWebSocketOpen(0));
        QVERIFY(backend.isWebSocketOpen(1));
        QCOMPARE(secondDisconnected.size(), 0);

        second.close();
        QVERIFY(::kavlo::test::waitFor([&] { return !backend.isWebSocketOpen(1); }, kDefaultWaitMs));
        // One end came from the server's drop and one from the client's close, and both are
        // reported by the same signal.
        QCOMPARE(disconnectedOnServer.size(), 2);
    }

    void routedUpgradeIsAnsweredAsHttp()
    {
        LoopbackBackend backend;
        // A route that fits the upgrade request takes precedence over accepting the WebSocket,
        // which lets a test script a refused handshake.
        backend.on("GET", "/realtime/v1/websocket").reply(403, "bad apikey");
        QUrl url = backend.url("realtime/v1/websocket?apikey=wrong&vsn=1.0.0");
        url.setScheme(u"ws"_s);
        QWebSocket client;
        QSignalSpy connected(&client, &QWebSocket::connected);
        // `error` is both a signal and a getter in QWebSocket, so the overload has to be named.
        QSignalSpy failed(&client, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
        QSignalSpy disconnected(&client, &QWebSocket::disconnected);

        client.open(url);
        QVERIFY(disconnected.wait(kDefaultWaitMs) || disconnected.size() == 1);

        QVERIFY(!failed.isEmpty());
        QCOMPARE(failed.constFirst().constFirst().value<QAbstractSocket::SocketError>(),
            QAbstractSocket::ConnectionRefusedError);
        QCOMPARE(connected.size(), 0);
        QCOMPARE(backend.webSocketCount(), 0);
        // The refused upgrade counts as an ordinary HTTP request, in contrast to the accepted ones
        // in the test above.
        QCOMPARE(backend.requestCount(), 1);
        QCOMPARE(backend.requests().constFirst().header("Upgrade").toLower(), QByteArray("websocket"));
    }

    void destroyingTheBackendWithOpenConnectionsIsClean()
    {
        // Held by pointer so that it can be destroyed in the middle of the test while its clients
        // live on.
        auto backend = std::make_unique<LoopbackBackend>();
        backend->on("GET", "/held").hold();
        QNetworkAccessManager network;
        const auto heldReply = send(network, "GET", backend->url("held"));
        QWebSocket socket;
        QSignalSpy socketDisconnected(&socket, &QWebSocket::disconnected);
        socket.open(backend->webSocketUrl());
        // Both waits have to succeed before the reset, or the backend might be destroyed with
        // nothing open.
        QVERIFY(backend->waitForWebSockets(1));
        QVERIFY(backend->waitForRequests(1));

        backend.reset();

        // The held request was never answered, so only the closing of its connection can finish
        // the reply, and it has to finish with an error instead of hanging.
        QVERIFY(finished(heldReply));
        QVERIFY(heldReply->error() != QNetworkReply::NoError);
        QVERIFY(::kavlo::test::waitFor([&] { return socketDisconnected.size() == 1; }, kDefaultWaitMs));
    }
};

KAVLO_TEST(LoopbackBackendTest)

} // namespace LoopbackBackendSuite
#include "LoopbackBackendTest.moc"
