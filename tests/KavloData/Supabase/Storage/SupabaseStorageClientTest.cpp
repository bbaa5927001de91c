/*
 * Checks how the storage client encodes object paths and buckets, judges signed links and uploads
 * files, and also covers the realtime address and the decoding of chat versions. Tests that talk
 * to a backend first script its replies on a LiveClientFixture, then make a client from the
 * fixture and wrap it in a storage or chat client. The resulting coroutine is run to an outcome
 * that holds a value or an error, and the requests the backend recorded are compared afterwards.
 * Where a call must be refused early, a request count of zero proves that nothing was sent.
 */
#include "KavloData/Supabase/Storage/SupabaseStorageClient.h"

#include "KavloData/Supabase/Chat/SupabaseChatClient.h"
#include "KavloData/Supabase/Client/NetworkTransportError.h"
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "tests/KavloData/Supabase/Client/LiveClientFixture.h"
#include "tests/support/KavloTest.h"

#include <QNetworkReply>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <limits>

namespace SupabaseStorageClientSuite {

using namespace kavlo;
using namespace kavlo::test;
using Kind = SupabaseLiveError::Kind;

namespace {

const QUuid workspaceID = QUuid::fromString(QStringLiteral("{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}"));

// Sets no access token, so it suits the tests that look at addresses alone; calls that need a
// session use the fixture's signed-in client.
KavloLiveConfiguration backendAt(const QString &url, const QString &anonKey = QStringLiteral("anon-key"))
{
    KavloLiveConfiguration configuration;
    configuration.supabaseURL = QUrl(url);
    configuration.supabaseAnonKey = anonKey;
    return configuration;
}

} // namespace

class SupabaseStorageClientTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Encoding works segment by segment: slashes between names stay separators, and everything
    // outside the unreserved characters becomes percent-encoded UTF-8. An empty second column
    // means the call must throw.
    void objectPathsAreEncoded_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("encoded"); // empty: invalidURL
        QTest::newRow("outer slashes go") << QStringLiteral("//ws/c/file.png/") << QStringLiteral("ws/c/file.png");
        QTest::newRow("space and plus") << QStringLiteral("ws/a b+c.png") << QStringLiteral("ws/a%20b%2Bc.png");
        QTest::newRow("non-ASCII letters as UTF-8 bytes")
            << QStringLiteral("ws/Straße.txt") << QStringLiteral("ws/Stra%C3%9Fe.txt");
        // The input is taken as a raw name, so its percent sign becomes %25 and %20 turns into
        // %2520. Callers must not encode a path beforehand.
        QTest::newRow("already encoded is encoded again") << QStringLiteral("ws/a%20b") << QStringLiteral("ws/a%2520b");
        QTest::newRow("unreserved characters pass") << QStringLiteral("a-b_c.d~e") << QStringLiteral("a-b_c.d~e");
        // Outer slashes are removed before outer blanks. Here the outermost characters are blanks,
        // so no slash is removed, and trimming then leaves /name/.
        QTest::newRow("slashes inside outer blanks survive") << QStringLiteral(" /name/ ") << QStringLiteral("/name/");
        // Dots are refused just as a whole segment of one or two; a..b, .c and d. are ordinary
        // names.
        QTest::newRow("dots inside names pass") << QStringLiteral("a..b/.c/d.") << QStringLiteral("a..b/.c/d.");
        // The backend would resolve these out of the bucket's folder.
        QTest::newRow("a parent segment") << QStringLiteral("ws/../other-ws/secret.pdf") << QString();
        QTest::newRow("a leading parent segment") << QStringLiteral("../x") << QString();
        QTest::newRow("a current segment") << QStringLiteral("ws/./x") << QString();
        QTest::newRow("a trailing parent segment") << QStringLiteral("ws/..") << QString();
        // Nothing is left once the outer slashes are gone, and an empty path is an error, not the
        // bucket's root.
        QTest::newRow("only slashes") << QStringLiteral("///") << QString();
        QTest::newRow("only blanks") << QStringLiteral(" \n ") << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void objectPathsAreEncoded()
    {
        QFETCH(QString, path);
        QFETCH(QString, encoded);
        try {
            QCOMPARE(SupabaseStorageClient::encodedStorageObjectPath(path), encoded);
            // Without this check, a call that returned an empty string instead of throwing would
            // pass the rows that expect an error.
            QVERIFY(!encoded.isEmpty());
        } catch (const SupabaseLiveError &error) {
            QVERIFY(encoded.isEmpty());
            QCOMPARE(error.kind(), Kind::invalidURL);
        }
    }

    // The scheme follows the backend's, https to wss and http to ws, and the key travels in the
    // query.
    void realtimeAddress_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::newRow("https without a path")
            << QStringLiteral("https://p.supabase.co")
            << QStringLiteral("wss://p.supabase.co/realtime/v1/websocket?apikey=anon-key&vsn=1.0.0");
        QTest::newRow("a path of only a slash")
            << QStringLiteral("https://p.supabase.co/")
            << QStringLiteral("wss://p.supabase.co/realtime/v1/websocket?apikey=anon-key&vsn=1.0.0");
        // The closing slash of /api/v2/ is dropped before the realtime path is appended, so no
        // double slash appears, and x=1 gives way to the realtime query.
        QTest::newRow("port and base path kept, query dropped")
            << QStringLiteral("HTTPS://p.supabase.co:8443/api/v2/?x=1")
            << QStringLiteral("wss://p.supabase.co:8443/api/v2/realtime/v1/websocket?apikey=anon-key&vsn=1.0.0");
        QTest::newRow("loopback http becomes ws")
            << QStringLiteral("http://127.0.0.1:54321")
            << QStringLiteral("ws://127.0.0.1:54321/realtime/v1/websocket?apikey=anon-key&vsn=1.0.0");
        // Plain http is accepted for loopback, as in the row above, but for a remote host there is
        // no address at all.
        QTest::newRow("remote http is not allowed") << QStringLiteral("http://p.supabase.co") << QString();
    }

    void realtimeAddress()
    {
        QFETCH(QString, base);
        QFETCH(QString, expected);
        LiveClientFixture fixture;
        const auto client = fixture.makeClient(backendAt(base));
        const std::optional<QUrl> url = client->buildRealtimeWebSocketURL();
        QCOMPARE(url.has_value(), !expected.isEmpty());
        if (url)
            QCOMPARE(url->toString(QUrl::FullyEncoded), expected);
    }

    // The context is built from what the client already holds: the configured token loses its
    // outer blanks and line break, and no request goes out to fetch or check it.
    void realtimeContextCarriesTheCurrentTrimmedToken()
    {
        LiveClientFixture fixture;
        KavloLiveConfiguration configuration = fixture.configuration();
        configuration.supabaseAccessToken = QStringLiteral("  access-1\n");
        const auto client = fixture.makeClient(configuration);
        const auto context = run(client->realtimeConnectionContext());
        QVERIFY2(!context->error, qPrintable(context->errorText()));
        QCOMPARE(context->value->accessToken, QStringLiteral("access-1"));
        QCOMPARE(context->value->anonKey, QString::fromLatin1(anonKey));
        // The fixture's backend speaks plain http, so the socket address is ws and not wss.
        QCOMPARE(context->value->websocketURL.scheme(), QStringLiteral("ws"));
        QCOMPARE(fixture.backend.requestCount(), 0);
    }

    // A missing session is reported from local state, before the backend is asked for anything.
    void realtimeContextWithoutASession()
    {
        LiveClientFixture fixture;
        const auto client = fixture.makeClient(fixture.configuration());
        QCOMPARE(run(client->realtimeConnectionContext())->errorKind<SupabaseLiveError>(), Kind::missingSession);
        QCOMPARE(fixture.backend.requestCount(), 0);
    }

    // The backend address behind these rows has the base path /api/. A link has to match its
    // scheme, host and port, lie under /storage/v1, and not leave that folder once its path is
    // resolved.
    void signedLinksAreTrustedOnlyInThisBackendsStorage_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("storage root") << QStringLiteral("https://p.supabase.co/storage/v1") << true;
        QTest::newRow("host in capitals, default port written out")
            << QStringLiteral("https://P.SUPABASE.CO:443/STORAGE/V1/object/sign/x?token=t") << true;
        QTest::newRow("trailing slash") << QStringLiteral("https://p.supabase.co/storage/v1/") << true;
        // The text starts with /storage/v1, so a plain prefix comparison would accept it; the
        // match has to end at a segment boundary.
        QTest::newRow("storage/v10") << QStringLiteral("https://p.supabase.co/storage/v10/x") << false;
        // The base path /api is not part of the storage root, which is expected directly below the
        // host.
        QTest::newRow("under the base path") << QStringLiteral("https://p.supabase.co/api/storage/v1/x") << false;
        QTest::newRow("not storage") << QStringLiteral("https://p.supabase.co/storage") << false;
        QTest::newRow("another host") << QStringLiteral("https://evil.example/storage/v1/x") << false;
        QTest::newRow("another scheme") << QStringLiteral("http://p.supabase.co/storage/v1/x") << false;
        QTest::newRow("another port") << QStringLiteral("https://p.supabase.co:8443/storage/v1/x") << false;
        // The two parent segments cancel storage and v1, so the link would end up at
        // /rest/v1/profiles.
        QTest::newRow("traversal out of storage")
            << QStringLiteral("https://p.supabase.co/storage/v1/../../rest/v1/profiles") << false;
        // %2e and %2E both stand for a dot, so these are parent segments too; looking for dots in
        // the encoded text would miss them.
        QTest::newRow("encoded traversal")
            << QStringLiteral("https://p.supabase.co/storage/v1/%2e%2e/%2E%2E/rest/v1/x") << false;
        // The slashes are encoded, so ..%2F..%2Frest looks like one long name until it is decoded
        // into two parent segments and rest.
        QTest::newRow("encoded slash traversal")
            << QStringLiteral("https://p.supabase.co/storage/v1/object/..%2F..%2Frest") << false;
        // %5C is a backslash, which some servers and parsers treat as a slash, so it must count as
        // a separator here as well.
        QTest::newRow("backslash traversal")
            << QStringLiteral("https://p.supabase.co/storage/v1/object/..%5C..%5Crest") << false;
        QTest::newRow("dots inside a name")
            << QStringLiteral("https://p.supabase.co/storage/v1/object/a..b.png") << true;
        // Another parser than Qt's may read another host out of these, or send the credentials.
        QTest::newRow("user info") << QStringLiteral("https://user:pw@p.supabase.co/storage/v1/object/x") << false;
        QTest::newRow("a user name alone") << QStringLiteral("https://user@p.supabase.co/storage/v1/object/x") << false;
        // The literal contains one backslash. A parser that reads it as a slash ends the host at
        // evil.example, while one that does not takes that part for a user name and finds
        // p.supabase.co.
        QTest::newRow("a backslash before the host")
            << QStringLiteral("https://evil.example\\@p.supabase.co/storage/v1/object/x") << false;
    }

    void signedLinksAreTrustedOnlyInThisBackendsStorage()
    {
        QFETCH(QString, link);
        QFETCH(bool, trusted);
        LiveClientFixture fixture;
        const auto client = fixture.makeClient(backendAt(QStringLiteral("https://p.supabase.co/api/")));
        QCOMPARE(SupabaseStorageClient::create(client)->isTrustedSignedStorageDownloadURL(QUrl(link)), trusted);
    }

    // The backend may answer with a path or a full link, under either of two member names. Rows
    // that succeed put 0 in the kind column, which is not looked at for them.
    void signedDownloadLinks_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expectedPath"); // empty: the call fails
        QTest::addColumn<int>("kind");
        QTest::newRow("a path under the storage API") << QByteArray("{\"signedURL\":\"/object/sign/b/x.pdf?token=t\"}")
                                                      << QStringLiteral("/storage/v1/object/sign/b/x.pdf") << 0;
        // This path already contains storage/v1, so it gets just its leading slash; adding the
        // prefix again would double it.
        QTest::newRow("a path without its leading slash")
            << QByteArray("{\"signedURL\":\"storage/v1/object/sign/b/x.pdf?token=t\"}")
            << QStringLiteral("/storage/v1/object/sign/b/x.pdf") << 0;
        QTest::newRow("only the snake-case member") << QByteArray("{\"signed_url\":\"/object/sign/b/x.pdf?token=t\"}")
                                                    << QStringLiteral("/storage/v1/object/sign/b/x.pdf") << 0;
        // A blank member counts as missing. The answer names y.pdf instead of the requested x.pdf,
        // which shows that the path really comes from signed_url.
        QTest::newRow("a blank camel-case member falls back")
            << QByteArray("{\"signedURL\":\"  \",\"signed_url\":\"/object/sign/b/y.pdf?token=t\"}")
            << QStringLiteral("/storage/v1/object/sign/b/y.pdf") << 0;
        QTest::newRow("no link at all") << QByteArray("{}") << QString() << int(Kind::invalidResponse);
        // The path is a proper storage path, but the host is not the backend's, so the link is
        // refused with invalidURL instead of being handed on.
        QTest::newRow("an absolute link elsewhere")
            << QByteArray("{\"signedURL\":\"https://evil.example/storage/v1/object/sign/b/x.pdf\"}") << QString()
            << int(Kind::invalidURL);
    }

    void signedDownloadLinks()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, expectedPath);
        QFETCH(int, kind);
        LiveClientFixture fixture;
        fixture.backend.on("POST", "/storage/v1/object/sign/b/x.pdf").reply(ScriptedResponse::json(200, answer));
        const auto client = fixture.makeSignedInClient();
        const auto outcome = run(SupabaseStorageClient::create(client)->signedDownloadURL(
            QStringLiteral("b"), QStringLiteral("x.pdf"), 3600));
        // Compared before the outcome, so the rows that end in an error also prove that the
        // lifetime of 3600 seconds was sent.
        QCOMPARE(fixture.backend.requests().first().body, QByteArray("{\"expiresIn\":3600}"));
        if (expectedPath.isEmpty()) {
            // No row expects unauthorized, so it stands in for "no such error" and makes the
            // comparison fail when the call succeeded or threw another type.
            QCOMPARE(int(outcome->errorKind<SupabaseLiveError>().value_or(Kind::unauthorized)), kind);
            return;
        }
        QVERIFY2(!outcome->error, qPrintable(outcome->errorText()));
        QCOMPARE(outcome->value->host(), QStringLiteral("127.0.0.1"));
        // The answers carry no host, so host and port have to be filled in from the backend the
        // client was configured with.
        QCOMPARE(outcome->value->port(), int(fixture.backend.port()));
        QCOMPARE(outcome->value->path(), expectedPath);
        QCOMPARE(outcome->value->query(), QStringLiteral("token=t"));
    }

    // The bucket comes from stored attachment records, which any member can write: it must never
    // reach another workspace's file or another backend path.
    void hostileBucketsAreRefusedBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("bucket");
        QTest::addColumn<bool>("upload");
        // Each name would change the address if pasted in raw. With a question mark at the end,
        // the object path would slip into the query; four parent segments are just enough to climb
        // from /storage/v1/object/sign/ to the root.
        const QStringList buckets { QStringLiteral("message-attachments/other-ws/c/x.pdf?"),
            QStringLiteral("../../../../rest/v1/rpc/delete_workspace?"), QStringLiteral(".."), QStringLiteral("."),
            QStringLiteral("a b"), QStringLiteral("a%2Fb"), QStringLiteral("a\\b"), QStringLiteral("b#x"),
            QStringLiteral("bücher") };
        // Each bucket is tried for signing and for uploading, which makes 18 rows from 9 names,
        // because both calls put the bucket into an address.
        for (const QString &bucket : buckets) {
            QTest::newRow(qPrintable(QStringLiteral("sign ") + bucket)) << bucket << false;
            QTest::newRow(qPrintable(QStringLiteral("upload ") + bucket)) << bucket << true;
        }
    }
    void hostileBucketsAreRefusedBeforeAnyRequest()
    {
        QFETCH(QString, bucket);
        QFETCH(bool, upload);
        LiveClientFixture fixture;
        const auto client = fixture.makeSignedInClient();
        const auto outcome = upload ? run(SupabaseStorageClient::create(client)->uploadStorageObject(
                                 bucket, QStringLiteral("x.pdf"), "x", std::nullopt))
                                    : run([](auto client, QString bucket) -> QCoro::Task<void> {
                                          // Waits for the link and drops it, so that both branches
                                          // of the conditional give an outcome without a value.
                                          // Client and bucket are passed as parameters because a
                                          // coroutine copies those into its frame, while captures
                                          // would stay in the temporary lambda object.
                                          co_await SupabaseStorageClient::create(client)->signedDownloadURL(
                                              bucket, QStringLiteral("x.pdf"), 60);
                                      }(client, bucket));
        QCOMPARE(outcome->errorKind<SupabaseLiveError>(), Kind::invalidURL);
        QCOMPARE(fixture.backend.requestCount(), 0);
    }

    void plainBucketsAreOnePathSegment_data()
    {
        QTest::addColumn<QString>("bucket");
        QTest::addColumn<QString>("segment");
        QTest::newRow("trimmed") << QStringLiteral(" task-files \n") << QStringLiteral("task-files");
        // A blank bucket is not an error: it selects message-attachments, which the upload test
        // below relies on when it passes a single blank.
        QTest::newRow("blank is the default") << QStringLiteral("  ") << QStringLiteral("message-attachments");
        QTest::newRow("letters, digits, dot, underscore, hyphen")
            << QStringLiteral("My_Bucket-2.v1") << QStringLiteral("My_Bucket-2.v1");
    }
    void plainBucketsAreOnePathSegment()
    {
        QFETCH(QString, bucket);
        QFETCH(QString, segment);
        QCOMPARE(SupabaseStorageClient::encodedStorageBucket(bucket), segment);
    }

    // The client has no backend address either, so more than one thing is wrong. Getting
    // invalidURL shows that the path, which is empty without its slashes, is checked first.
    void anUnusableObjectPathIsRefusedBeforeAnythingElse()
    {
        LiveClientFixture fixture;
        KavloLiveConfiguration unconfigured;
        const auto client = fixture.makeClient(unconfigured);
        const auto outcome = run(SupabaseStorageClient::create(client)->uploadStorageObject(
            QStringLiteral("b"), QStringLiteral("//"), "x", std::nullopt));
        QCOMPARE(outcome->errorKind<SupabaseLiveError>(), Kind::invalidURL);
        QCOMPARE(fixture.backend.requestCount(), 0);
    }

    // The first attempt is answered with 401, the client fetches access-2 from the token route,
    // and the upload is sent again. The second attempt must carry the same bytes and type with the
    // new token.
    void anUploadHasItsOwnContentTypeAndIsResentAfterARefresh()
    {
        LiveClientFixture fixture;
        auto &upload = fixture.backend.on("POST", "/storage/v1/object/message-attachments/ws/file.bin");
        // Replies are used up in order, 401 for the first attempt and 200 for the second.
        upload.reply(401).reply(ScriptedResponse::json(200, "{}"));
        fixture.backend.on("POST", "/auth/v1/token")
            .reply(ScriptedResponse::json(200, "{\"access_token\":\"access-2\"}"));
        const auto client = fixture.makeSignedInClient();

        // The length is needed because the data starts with a zero byte, at which the constructor
        // would otherwise stop and leave the array empty: three control bytes and five characters
        // make 8.
        const QByteArray bytes("\x00\x01\x02 file", 8);
        const auto outcome = run(SupabaseStorageClient::create(client)->uploadStorageObject(
            QStringLiteral(" "), QStringLiteral("ws/file.bin"), bytes, QStringLiteral(" ")));
        QVERIFY2(!outcome->error, qPrintable(outcome->errorText()));
        QCOMPARE(upload.requestCount(), 2);
        for (const RecordedRequest &request : upload.requests()) {
            QCOMPARE(request.body, bytes);
            // The blank content type becomes the general binary type. Comparing the whole list
            // also catches a second Content-Type header added beside it.
            QCOMPARE(request.headerValues("Content-Type"), QList<QByteArray> { "application/octet-stream" });
        }
        QCOMPARE(upload.requests().last().header("Authorization"), QByteArray("Bearer access-2"));
    }

    // An upload runs as long as it moves: the largest attachment, sent at 1 Mbit/s, takes far
    // longer than the fixed allowance and still finishes, while one the backend stops taking ends
    // as a time-out. The backend reads a second's worth at a time, and the client's clock moves a
    // second each time.
    void aSlowUploadRunsAsLongAsItMoves_data()
    {
        QTest::addColumn<qint64>("readableBytes"); // what the backend reads before it stops; -1: all
        QTest::newRow("32 MiB at 1 Mbit/s") << qint64(-1);
        QTest::newRow("stalls half-way") << qint64(16 * 1024 * 1024);
        QTest::newRow("stalls before the request is read") << qint64(0);
    }

    void aSlowUploadRunsAsLongAsItMoves()
    {
        using namespace std::chrono_literals;
        QFETCH(qint64, readableBytes);
        // 33,554,432 bytes at 125,000 a second take about 268 seconds on the client's clock.
        constexpr qint64 attachmentBytes = 32 * 1024 * 1024;
        constexpr qint64 bytesPerSecond = 125'000; // 1 Mbit/s
        LiveClientFixture fixture;
        // Reading is paused before the upload starts, so the backend takes nothing until the loop
        // below allows it.
        fixture.backend.pauseReading();
        auto &upload = fixture.backend.on("POST", "/storage/v1/object/task-attachments/ws/large.bin")
                           .reply(ScriptedResponse::json(200, "{\"Key\":\"task-attachments/ws/large.bin\"}"));
        const auto client = fixture.makeSignedInClient();
        // A pattern whose length divides no step, so a byte lost or repeated on the way shows.
        QByteArray bytes(attachmentBytes, Qt::Uninitialized);
        // 125,000 leaves a remainder of 2 when divided by 251, so data shifted by one step no
        // longer lines up with the pattern. The array starts uninitialised, so the loop has to
        // write every byte.
        for (qint64 index = 0; index < attachmentBytes; ++index)
            bytes[index] = char(index % 251);

        const Timestamp start = fixture.clock->now();
        // The upload is started but not waited for, since the loop below has to feed the backend
        // and move the clock while it runs.
        const auto outcome = observe(SupabaseStorageClient::create(client)->uploadStorageObject(
            QStringLiteral("task-attachments"), QStringLiteral("ws/large.bin"), bytes, QStringLiteral("x/y")));
        // For -1 the limit is out of reach, so the loop ends when the request has arrived; for 0
        // the loop body is not entered at all.
        const qint64 limit = readableBytes < 0 ? std::numeric_limits<qint64>::max() : readableBytes;
        const auto answered = [&] { return outcome->finished || upload.requestCount() > 0; };
        while (!answered() && fixture.backend.bytesRead() < limit) {
            // The last step is cut to the limit: 16 MiB is 134 full steps and a rest of 27,216
            // bytes, so the backend stops at exactly the wanted byte.
            const qint64 target = std::min(fixture.backend.bytesRead() + bytesPerSecond, limit);
            fixture.backend.allowReading(target - fixture.backend.bytesRead());
            // The bytes must have moved before the clock does, or the client would see a second
            // pass without progress. The last step may hold fewer bytes than its target, so a
            // complete request ends the wait too.
            QVERIFY(spinUntil([&] { return answered() || fixture.backend.bytesRead() >= target; }));
            fixture.clock->advance(1s);
        }

        if (readableBytes >= 0) {
            // The upload must still be under way when the backend stops reading; otherwise the
            // time-out below would not be due to the stall.
            QVERIFY(!answered());
            // Past anything the bytes sent could have earned.
            fixture.clock->advance(SupabaseLiveClient::requestDeadline
                + std::chrono::seconds(attachmentBytes / SupabaseLiveClient::minimumTransferBytesPerSecond + 1));
            QVERIFY(spinUntil([&] { return outcome->finished; }));
            const auto error = outcome->errorAs<NetworkTransportError>();
            QVERIFY2(error, qPrintable(outcome->errorText()));
            // The stall shows up as a transport error with Qt's time-out code, not as a
            // SupabaseLiveError.
            QCOMPARE(error->code(), QNetworkReply::TimeoutError);
            QCOMPARE(upload.requestCount(), 0);
            return;
        }
        // The loop may end as soon as the backend has the whole request, which can be before the
        // client has seen the reply.
        QVERIFY(spinUntil([&] { return outcome->finished; }));
        QVERIFY2(!outcome->error, qPrintable(outcome->errorText()));
        QCOMPARE(upload.requestCount(), 1);
        QVERIFY(upload.requests().constFirst().body == bytes);
        // It took the client's clock well past the fixed allowance.
        QVERIFY(fixture.clock->now() - start > SupabaseLiveClient::requestDeadline + 120s);
    }

    // A version may come as a number, a text, or inside an object or list. -1 can stand for "none"
    // because negative versions are raised to 0 and so do not come out of the decoder.
    void chatVersionAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<qint64>("version"); // -1: none
        QTest::newRow("a number") << QByteArray("42") << qint64(42);
        QTest::newRow("a text") << QByteArray("\"42\"") << qint64(42);
        QTest::newRow("a text with blanks") << QByteArray("\" 42 \"") << qint64(42);
        QTest::newRow("a negative number") << QByteArray("-3") << qint64(0);
        QTest::newRow("a negative text") << QByteArray("\"-3\"") << qint64(0);
        QTest::newRow("a plus sign") << QByteArray("\"+7\"") << qint64(7);
        QTest::newRow("bare text") << QByteArray(" 9 \n") << qint64(9);
        QTest::newRow("letters") << QByteArray("\"abc\"") << qint64(-1);
        QTest::newRow("an empty object") << QByteArray("{}") << qint64(-1);
        QTest::newRow("an empty array") << QByteArray("[]") << qint64(-1);
        // The member's name decides, whatever its letter case: 5 is taken although other holds a
        // readable number too.
        QTest::newRow("a named member in any letter case")
            << QByteArray("{\"Chat_Version\":\"5\",\"other\":1}") << qint64(5);
        // The decoder's own order of names counts, not the order in the object: version is
        // preferred to value, so the result is 3.
        QTest::newRow("wanted names in their order") << QByteArray("{\"value\":2,\"version\":3}") << qint64(3);
        QTest::newRow("the only readable member") << QByteArray("{\"a\":\"x\",\"b\":11}") << qint64(11);
        // Without a known name, a member is used just when it is the single readable one. In the
        // row above x is no number, which leaves 11; here 1 and 2 compete and there is no answer.
        QTest::newRow("two readable members") << QByteArray("{\"a\":1,\"b\":2}") << qint64(-1);
        // null and x are skipped, and the object is decoded like an answer of its own, so its 8
        // comes before the 9.
        QTest::newRow("the first readable element") << QByteArray("[null,\"x\",{\"result\":8},9]") << qint64(8);
        QTest::newRow("a fraction inside a list is truncated") << QByteArray("[7.9]") << qint64(7);
        // This is 2 to the power of 63, one more than a qint64 can hold. It gives no version
        // rather than a wrapped or capped one.
        QTest::newRow("beyond 64 bits") << QByteArray("\"9223372036854775808\"") << qint64(-1);
        QTest::newRow("not UTF-8") << QByteArray("\xff") << qint64(-1);
    }

    void chatVersionAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(qint64, version);
        const std::optional<qint64> decoded = SupabaseChatClient::decodeWorkspaceChatVersionResponse(answer);
        QCOMPARE(decoded, version < 0 ? std::nullopt : std::optional<qint64>(version));
    }

    // The backend answered with 200, so asking again would not help: the call ends with
    // invalidResponse. The total count of 1 also rules out a token refresh along the way.
    void anUnreadableChatVersionIsNotRetried()
    {
        LiveClientFixture fixture;
        auto &route = fixture.backend.on("POST", "/rest/v1/rpc/workspace_chat_version")
                          .reply(ScriptedResponse::json(200, "\"not a number\""));
        const auto client = fixture.makeSignedInClient();
        const auto outcome = run(SupabaseChatClient::create(client)->workspaceChatVersion(workspaceID));
        QCOMPARE(outcome->errorKind<SupabaseLiveError>(), Kind::invalidResponse);
        QCOMPARE(route.requestCount(), 1);
        QCOMPARE(fixture.backend.requestCount(), 1);
    }
};

KAVLO_TEST(SupabaseStorageClientTest)

} // namespace SupabaseStorageClientSuite
#include "SupabaseStorageClientTest.moc"
