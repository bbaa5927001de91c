/*
 * Drives the live Supabase client over real loopback HTTP against a scripted backend and checks
 * both sides: the bytes that go out and the value or error that comes back. A fixture owns the
 * backend, the saved session, a manual clock and the answer limits, and it makes the client from
 * them. A test scripts its routes, starts a request, then either waits for the outcome or steers
 * the exchange by holding a route, releasing pieces or moving the clock. That steering has to wait
 * until the backend has the request, or the test would act on an exchange that has not begun.
 */
#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/Supabase/Chat/SupabaseChatClient.h"
#include "KavloData/Supabase/Chat/SupabaseMessageClient.h"
#include "KavloData/Supabase/Client/NetworkTransportError.h"
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "KavloData/Supabase/Storage/SupabaseStorageClient.h"
#include "tests/KavloData/Supabase/Client/LiveClientFixture.h"
#include "tests/support/ChatDataCallFixture.h"
#include "tests/support/KavloTest.h"

#include <QTest>

#include <nlohmann/json.hpp>
#include <stop_token>

namespace SupabaseLiveClientRequestSuite {

using namespace kavlo;
using namespace kavlo::test;
using Kind = SupabaseLiveError::Kind;

namespace {

// Written in lower case and holding the letters a to f, so the request that must send it in upper
// case shows whether the conversion took place.
const QUuid workspaceID = QUuid::fromString(QStringLiteral("{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}"));

// The cap of the clients that test it: small, so an answer past it costs little to send.
constexpr qint64 smallCap = 256 * 1024;
// Offered past that cap: several times what the system may buffer between two loopback sockets
// (a few MiB by default, a few tens where raised), so a backend that got it all out had a client
// that read it all.
constexpr qint64 offeredBytes = 96 * 1024 * 1024;

// `pattern` repeated to `size` bytes, the last copy cut.
QByteArray repeated(const QByteArray &pattern, qint64 size)
{
    // Each pass appends a whole pattern or just the bytes still lacking: 251 bytes repeated to
    // 262144 give 1044 full copies (262044 bytes) and then the first 100. A size of zero gives an
    // empty array. The pattern must not be empty when the size is positive, as the loop would then
    // never grow the array.
    QByteArray bytes;
    while (bytes.size() < size)
        bytes.append(pattern.left(qsizetype(size - bytes.size())));
    return bytes;
}

// 4 MiB in pieces of 32 KiB, one each time the test lets the backend send: at a piece a second, a
// steady 256 kbit/s that runs past the fixed allowance on the time its bytes earn.
ScriptedResponse steadyFourMebibytes()
{
    // The bytes 0 to 250 make a pattern of 251, a prime length, so pieces of 32768 bytes each
    // begin at another offset in it and a swapped piece would not compare equal. The whole answer
    // is 4194304 / 32768 = 128 pieces, thus 128 seconds at a piece a second.
    QByteArray pattern;
    for (int value = 0; value < 251; ++value)
        pattern.append(char(value));
    return ScriptedResponse { 200, {}, pattern, false }.inPiecesOf(32 * 1024).repeatedTo(4 * 1024 * 1024).pacedByTest();
}

// Moves the client's clock on by `by`: true when the exchange is still open a second before, and has
// ended once the last second has passed.
bool openUntilTheLastSecond(ManualClock &clock, std::chrono::microseconds by, const Observed<QByteArray> &outcome)
{
    using namespace std::chrono_literals;
    // `by` counts from the clock's present reading, so the caller must subtract any time it has
    // already let pass. It has to be at least a second, or this first step would turn the clock
    // back.
    clock.advance(by - 1s);
    // Gives an end that came too early its chance to be delivered. Without this pass `finished`
    // would still be false and the early end would go unnoticed.
    QCoreApplication::processEvents();
    const bool openBefore = !outcome.finished;
    clock.advance(1s);
    // If the exchange had already ended, the result is false at once and nothing is waited for.
    // Otherwise the end arrives through the event loop, so it is waited for and not read straight
    // after the clock moves.
    return openBefore && spinUntil([&] { return outcome.finished; });
}

// Lets the backend send its paced answer a piece at a time until the exchange ends. After the client
// holds each piece (so the time it earned counts before the clock moves), the client's clock moves on
// by `perPiece` and `afterEachPiece` runs. False when a piece never reached the client.
bool readPieceByPiece(LiveClientFixture &fixture, const SupabaseLiveClient &client, const Observed<QByteArray> &outcome,
    std::chrono::seconds perPiece, const std::function<void()> &afterEachPiece)
{
    // Reads the first streamed answer without checking that there is one, so callers wait until
    // the backend lists it before they come here.
    const auto written = [&] { return fixture.backend.streamedAnswers().constFirst().bodyBytesWritten; };
    while (!outcome.finished) {
        const qint64 before = written();
        fixture.backend.releasePieces(1);
        // Both halves of the condition matter. `written() > before` makes sure the new piece has
        // left the backend, since the bytes held from the piece before would otherwise satisfy the
        // second half at once. Once the last piece is out the written count stays put, and only
        // the end of the exchange can finish the wait.
        if (!spinUntil([&] {
                return outcome.finished || (written() > before && client.largestAnswerBytesHeld() >= written());
            }))
            return false;
        // The clock stands still once the exchange is over, so the time a caller measures
        // afterwards is the time the exchange took and includes no extra step.
        if (!outcome.finished) {
            fixture.clock->advance(perPiece);
            afterEachPiece();
        }
    }
    return true;
}

// Turns tasks of different result types into one type, so that `startOperation` can return any of
// them. Only the value is dropped: an exception thrown by the inner task passes through `co_await`
// and reaches the outcome the test looks at. The task is taken by value and so lives in this
// coroutine's frame until it is done.
template <typename T> QCoro::Task<void> discardingValue(QCoro::Task<T> task)
{
    co_await task;
}

// Starts one client operation by name; the routes of `scriptBackend` let each of them succeed.
QCoro::Task<void> startOperation(const QString &name, std::shared_ptr<SupabaseLiveClient> client)
{
    // Not a coroutine itself: it picks a call and hands back its task, so `name` is needed only
    // until it returns. The inputs carry stray blanks, slashes and mixed case on purpose, and the
    // rows of `requestShapes_data` state what must be left of them on the wire.
    const SupabaseLiveClient::QueryItems orders { { QStringLiteral("order"), QStringLiteral("a.asc") },
        { QStringLiteral("order"), QStringLiteral("b.desc") }, { QStringLiteral("order"), QStringLiteral("c") } };
    // The first value is made of characters that a filter needs as they are: dot, brackets, comma,
    // colon and star. The second holds those that would change the query's meaning if sent bare,
    // such as `&`, which would begin another item.
    const SupabaseLiveClient::QueryItems filters { { QStringLiteral("id"), QStringLiteral("eq.(1,2):*") },
        { QStringLiteral("q"), QStringLiteral("a b+c&d=e") } };
    const SupabaseLiveClient::Headers headers { { "Accept", "text/plain" }, { "Prefer", "return=representation" } };
    if (name == u"sign in")
        return discardingValue(client->signIn(QStringLiteral(" Ada@Example.com\n"), QStringLiteral(" pass word ")));
    if (name == u"sign up")
        return discardingValue(client->signUp(QStringLiteral("ada@example.com "), QStringLiteral("secret123")));
    if (name == u"resend")
        return discardingValue(client->resendSignUpConfirmation(QStringLiteral(" ada@example.com")));
    if (name == u"current user")
        return discardingValue(client->currentAuthUser());
    if (name == u"profile")
        return discardingValue(client->profile(QUuid::fromString(QString::fromLatin1(userID))));
    if (name == u"upload")
        return discardingValue(
            SupabaseStorageClient::create(client)->uploadStorageObject(QStringLiteral(" task-attachments "),
                QStringLiteral("/ws/a b+c.png/"), QByteArrayLiteral("\x89PNG bytes"), QStringLiteral(" image/png ")));
    if (name == u"signed link")
        return discardingValue(SupabaseStorageClient::create(client)->signedDownloadURL(
            QStringLiteral(" "), QStringLiteral("x/y.pdf"), 10));
    if (name == u"chat version")
        return discardingValue(SupabaseChatClient::create(client)->workspaceChatVersion(workspaceID));
    if (name == u"patch with extra headers")
        return discardingValue(client->performRequest(QStringLiteral("/rest/v1/profiles/"), QStringLiteral("PATCH"),
            orders, QByteArrayLiteral("{\"x\":1}"), QStringLiteral("access-1"), headers));
    if (name == u"delete without body")
        return discardingValue(client->performRequest(QStringLiteral("rest/v1/rows"), QStringLiteral("DELETE"), filters,
            std::nullopt, QStringLiteral("access-1")));
    // `QByteArray()` is a body that is present but empty, unlike the `std::nullopt` of the DELETE
    // above. That difference decides whether a content type is sent. The empty token likewise
    // stands apart from a token that was given.
    if (name == u"empty body, empty token")
        return discardingValue(client->performRequest(
            QStringLiteral("rest/v1/rpc/ping"), QStringLiteral("POST"), {}, QByteArray(), QString()));
    // A name in the data table that matches no branch stops the whole run here, so a misspelled
    // row cannot pass as a request that was made. `qFatal` does not return, which is why no task
    // follows it.
    qFatal("unknown operation");
}

// Route paths are written decoded, as in `a b+c.png`, while the client sends them percent-encoded.
// Answers hold just enough for their operation to succeed: the profile query gets an empty array,
// so finding no row must not count as an error. The token route answers the password grant alone.
void scriptBackend(LoopbackBackend &backend)
{
    backend.on("POST", "/auth/v1/token")
        .withQueryItem("grant_type", "password")
        .reply(ScriptedResponse::json(200, "{\"access_token\":\"new-access\",\"refresh_token\":\"new-refresh\"}"));
    backend.on("GET", "/auth/v1/user").reply(ScriptedResponse::json(200, confirmedUserJSON()));
    backend.on("GET", "/rest/v1/profiles").reply(ScriptedResponse::json(200, "[]"));
    backend.on("POST", "/auth/v1/signup")
        .reply(ScriptedResponse::json(200, "{\"id\":\"" + QByteArray(userID) + "\",\"email\":\"ada@example.com\"}"));
    backend.on("POST", "/auth/v1/resend").reply(ScriptedResponse::json(200, "{}"));
    backend.on("POST", "/storage/v1/object/task-attachments/ws/a b+c.png")
        .reply(ScriptedResponse::json(200, "{\"Key\":\"k\"}"));
    backend.on("POST", "/storage/v1/object/sign/message-attachments/x/y.pdf")
        .reply(ScriptedResponse::json(200, "{\"signedURL\":\"/object/sign/message-attachments/x/y.pdf?token=t\"}"));
    backend.on("POST", "/rest/v1/rpc/workspace_chat_version").reply(ScriptedResponse::json(200, "7"));
    backend.on("PATCH", "/rest/v1/profiles").reply(ScriptedResponse::json(200, "[]"));
    backend.on("DELETE", "/rest/v1/rows").reply(204);
    backend.on("POST", "/rest/v1/rpc/ping").reply(204);
}

} // namespace

// Qt Test pairs each slot with the `_data` slot of the same name and runs it once per row. The
// tests that talk to a backend build their own fixture inside the slot, so routes, request counts,
// the clock and the saved session start fresh for every row. A failed QVERIFY or QCOMPARE returns
// from the slot at once, so later lines may rely on what was checked before them.
class SupabaseLiveClientRequestTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row streams its values in the order of the columns below, and its first value must be a
    // name that `startOperation` knows. An empty header column demands that the header be absent,
    // not that it be sent blank.
    void requestShapes_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("query"); // exactly as sent
        QTest::addColumn<QByteArray>("accept");
        QTest::addColumn<QByteArray>("authorization"); // empty: no header at all
        QTest::addColumn<QByteArray>("contentType"); // empty: no header at all
        QTest::addColumn<QByteArray>("body"); // JSON compared as JSON, else the raw bytes

        const QByteArray json = "application/json";
        const QByteArray bearer = "Bearer access-1";
        QTest::newRow("password sign-in: trimmed e-mail, password as typed, no bearer although signed in")
            << QStringLiteral("sign in") << QByteArray("POST") << QStringLiteral("/auth/v1/token")
            << QByteArray("grant_type=password") << json << QByteArray() << json
            << QByteArray("{\"email\":\"Ada@Example.com\",\"password\":\" pass word \"}");
        // `<redirect>` is a marker and not a body: `requestShapes` recognises it and then compares
        // the e-mail member alone.
        QTest::newRow("sign-up") << QStringLiteral("sign up") << QByteArray("POST") << QStringLiteral("/auth/v1/signup")
                                 << QByteArray() << json << QByteArray() << json << QByteArray("<redirect>");
        QTest::newRow("resend") << QStringLiteral("resend") << QByteArray("POST") << QStringLiteral("/auth/v1/resend")
                                << QByteArray() << json << QByteArray() << json << QByteArray("<redirect>");
        QTest::newRow("current user") << QStringLiteral("current user") << QByteArray("GET")
                                      << QStringLiteral("/auth/v1/user") << QByteArray() << json << bearer
                                      << QByteArray() << QByteArray();
        QTest::newRow("profile row: lower-case id filter")
            << QStringLiteral("profile") << QByteArray("GET") << QStringLiteral("/rest/v1/profiles")
            << (QByteArray("select=*&id=eq.") + userID + "&limit=1") << json << bearer << QByteArray() << QByteArray();
        QTest::newRow("upload: trimmed bucket and type, encoded path, no upsert")
            << QStringLiteral("upload") << QByteArray("POST")
            << QStringLiteral("/storage/v1/object/task-attachments/ws/a b+c.png") << QByteArray() << json << bearer
            << QByteArray("image/png") << QByteArray("\x89PNG bytes");
        // The call passes a bucket of one space and a lifetime of 10. The blank bucket falls back
        // to the default one, and 10 is below the floor, so 60 goes out.
        QTest::newRow("signing: blank bucket is message-attachments, lifetime raised to 60")
            << QStringLiteral("signed link") << QByteArray("POST")
            << QStringLiteral("/storage/v1/object/sign/message-attachments/x/y.pdf") << QByteArray() << json << bearer
            << json << QByteArray("{\"expiresIn\":60}");
        QTest::newRow("chat version: upper-case workspace id")
            << QStringLiteral("chat version") << QByteArray("POST")
            << QStringLiteral("/rest/v1/rpc/workspace_chat_version") << QByteArray() << json << bearer << json
            << QByteArray("{\"workspace_id\":\"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\"}");
        // The path is given as `/rest/v1/profiles/`, so the slashes at both ends go. The three
        // `order` items share one name and must stay three items in the order given, which a map
        // keyed by name would lose.
        QTest::newRow("PATCH: one slash between base and path, repeated items in order, Accept replaced")
            << QStringLiteral("patch with extra headers") << QByteArray("PATCH") << QStringLiteral("/rest/v1/profiles")
            << QByteArray("order=a.asc&order=b.desc&order=c") << QByteArray("text/plain") << bearer << json
            << QByteArray("{\"x\":1}");
        // Of `a b+c&d=e` the blank becomes %20, the plus %2B, the ampersand %26 and the equals
        // sign %3D. A bare plus is often read back as a blank, so it may not go out as it is.
        QTest::newRow("DELETE: filter characters pass, others are encoded")
            << QStringLiteral("delete without body") << QByteArray("DELETE") << QStringLiteral("/rest/v1/rows")
            << QByteArray("id=eq.(1,2):*&q=a%20b%2Bc%26d%3De") << json << bearer << QByteArray() << QByteArray();
        QTest::newRow("empty body still has a content type; empty token sends no bearer")
            << QStringLiteral("empty body, empty token") << QByteArray("POST") << QStringLiteral("/rest/v1/rpc/ping")
            << QByteArray() << json << QByteArray() << json << QByteArray();
    }

    // Runs one operation as a signed-in client and compares the first request recorded for the
    // expected method and path. A wrong path shows up as an empty list, before any header is
    // looked at.
    void requestShapes()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, accept);
        QFETCH(QByteArray, authorization);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);

        LiveClientFixture fixture;
        scriptBackend(fixture.backend);
        const auto client = fixture.makeSignedInClient();
        const auto outcome = run(startOperation(operation, client));
        QVERIFY2(!outcome->error, qPrintable(outcome->errorText()));

        const auto requests = fixture.backend.requests(method, path);
        QVERIFY(!requests.isEmpty());
        const RecordedRequest request = requests.first();
        QCOMPARE(request.rawQuery, query);
        QCOMPARE(request.header("apikey"), QByteArray(anonKey));
        // Compares the list of all values and not just one, so an extra `Accept` that was added
        // beside the default, where it should have replaced it, makes the row fail.
        QCOMPARE(request.headerValues("Accept"), QList<QByteArray> { accept });
        // Presence is checked apart from the value, because an absent header and one sent blank
        // would both compare equal to an empty array.
        QCOMPARE(request.hasHeader("Authorization"), !authorization.isEmpty());
        QCOMPARE(request.header("Authorization"), authorization);
        QCOMPARE(request.hasHeader("Content-Type"), !contentType.isEmpty());
        QCOMPARE(request.headerValues("Content-Type").size(), contentType.isEmpty() ? 0 : 1);
        QCOMPARE(request.header("Content-Type"), contentType);

        if (body == "<redirect>") {
            // The redirect target carries the challenge state: checked by the account tests.
            const auto sent = nlohmann::json::parse(request.body.toStdString());
            QCOMPARE(QString::fromStdString(sent.at("email").get<std::string>()), QStringLiteral("ada@example.com"));
            return;
        }
        // Parsing and dumping both sides evens out blanks and member order, as nlohmann's default
        // object keeps its keys sorted. An empty body is no JSON and would make the parser throw,
        // so it takes the raw comparison, as the image bytes do.
        if (contentType == "application/json" && !body.isEmpty())
            QCOMPARE(QByteArray::fromStdString(nlohmann::json::parse(request.body.toStdString()).dump()),
                QByteArray::fromStdString(nlohmann::json::parse(body.toStdString()).dump()));
        else
            QCOMPARE(request.body, body);
    }

    // `requestShapes` looks the upload up by its decoded path and so cannot tell how it was
    // escaped. Here the raw request target is compared.
    void uploadTargetKeepsSlashesAndEncodesTheRest()
    {
        LiveClientFixture fixture;
        scriptBackend(fixture.backend);
        const auto client = fixture.makeSignedInClient();
        QVERIFY(!run(startOperation(QStringLiteral("upload"), client))->error);
        const auto requests = fixture.backend.requests("POST", u"/storage/v1/object/task-attachments/ws/a b+c.png");
        QCOMPARE(requests.size(), 1);
        // The name went in as `/ws/a b+c.png/`. The outer slashes are dropped, the inner one stays
        // a separator, the blank becomes %20 and the plus %2B.
        QCOMPARE(requests.first().target, QByteArray("/storage/v1/object/task-attachments/ws/a%20b%2Bc.png"));
        // With upsert off, Supabase Storage refuses an upload to a name already in use and does
        // not replace the object there.
        QCOMPARE(requests.first().header("x-upsert"), QByteArray("false"));
    }

    void buildURL_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected"); // empty: none

        QTest::newRow("one slash each side")
            << QStringLiteral("https://p.supabase.co/") << QStringLiteral("/rest/v1/profiles/")
            << QStringLiteral("https://p.supabase.co/rest/v1/profiles");
        QTest::newRow("base without slash")
            << QStringLiteral("https://p.supabase.co") << QStringLiteral("rest/v1/profiles")
            << QStringLiteral("https://p.supabase.co/rest/v1/profiles");
        // One trailing slash is taken off the base and one is put in for the join: `base//`
        // becomes `base/`, and with `/rest/v1/x` after it the double slash is back.
        QTest::newRow("two slashes lose one")
            << QStringLiteral("https://p.supabase.co/base//") << QStringLiteral("rest/v1/x")
            << QStringLiteral("https://p.supabase.co/base//rest/v1/x");
        QTest::newRow("loopback http is allowed")
            << QStringLiteral("http://127.0.0.1:54321") << QStringLiteral("auth/v1/user")
            << QStringLiteral("http://127.0.0.1:54321/auth/v1/user");
        QTest::newRow("remote http is refused")
            << QStringLiteral("http://p.supabase.co") << QStringLiteral("x") << QString();
        // A path has to arrive already encoded, as a bare blank gives no URL at all. Query values
        // differ: they are passed raw and encoded on the way out.
        QTest::newRow("a path a URL may not hold")
            << QStringLiteral("https://p.supabase.co") << QStringLiteral("rest/v1/a b") << QString();
    }

    // The result is optional, so an address that is refused is reported as no value and not as an
    // error.
    void buildURL()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        LiveClientFixture fixture;
        KavloLiveConfiguration configuration = fixture.configuration();
        configuration.supabaseURL = QUrl(base);
        const auto client = fixture.makeClient(configuration);
        const std::optional<QUrl> url = client->buildURL(path, {});
        QCOMPARE(url.has_value(), !expected.isEmpty());
        if (url) {
            QCOMPARE(url->toString(QUrl::FullyEncoded), expected);
            // An empty item list must leave no query part, not even a lone question mark at the
            // end.
            QVERIFY(!url->hasQuery());
        }
    }

    void unconfiguredClientSendsNothing_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("key");
        QTest::newRow("no backend address") << QString() << QStringLiteral("k");
        QTest::newRow("plain http to a remote host") << QStringLiteral("http://p.supabase.co") << QStringLiteral("k");
        QTest::newRow("blank anonymous key") << QStringLiteral("<loopback>") << QStringLiteral(" \n");
    }

    // Tries each way into the client with a configuration it cannot use. The calls that need an
    // answer fail with `missingConfiguration`, while `restoreSession` gives a signed-out session
    // as a normal value, so a start without configuration is no error.
    void unconfiguredClientSendsNothing()
    {
        QFETCH(QString, url);
        QFETCH(QString, key);
        LiveClientFixture fixture;
        // Saved before the client exists, so `restoreSession` has credentials that it could use,
        // or wrongly clear.
        fixture.saveSession(QStringLiteral("access-1"), QStringLiteral("refresh-1"));
        KavloLiveConfiguration configuration = fixture.configuration();
        // Clears the fixture's working address first, so the row with an empty `url` really has
        // none. The `<loopback>` marker puts it back, because the backend's address is not known
        // when the rows are built; in that row the blank key is the one thing wrong.
        configuration.supabaseURL.reset();
        if (url == u"<loopback>")
            configuration.supabaseURL = fixture.backend.baseUrl();
        else if (!url.isEmpty())
            configuration.supabaseURL = QUrl(url);
        configuration.supabaseAnonKey = key;
        const auto client = fixture.makeClient(configuration);

        QCOMPARE(run(client->performRequest(QStringLiteral("rest/v1/x"), QStringLiteral("GET")))
                     ->errorKind<SupabaseLiveError>(),
            Kind::missingConfiguration);
        QCOMPARE(run(client->currentAuthUser())->errorKind<SupabaseLiveError>(), Kind::missingConfiguration);
        QCOMPARE(run(client->realtimeConnectionContext())->errorKind<SupabaseLiveError>(), Kind::missingConfiguration);
        QCOMPARE(run(client->signIn(QStringLiteral("a@b.c"), QStringLiteral("p")))->errorKind<SupabaseLiveError>(),
            Kind::missingConfiguration);
        QCOMPARE(run(client->completeAuthentication(QUrl(QStringLiteral("com.tovhal.kavlo://auth#access_token=a"))))
                     ->errorKind<SupabaseLiveError>(),
            Kind::missingConfiguration);
        const auto restored = run(client->restoreSession());
        QVERIFY(restored->value && restored->value->kind() == AuthSession::Kind::signedOut);
        QCOMPARE(fixture.backend.requestCount(), 0);
        // Nothing was signed out: the saved session is still there.
        QVERIFY(fixture.savedSession().has_value());
    }

    // The rows fix how an answer is sorted. A 401 is a refused session even with no text, while
    // 400 and 403 count as one only when the message speaks of the session. For other statuses,
    // such as 404 and 500, the same phrase changes nothing. The kind travels as an int, which Qt
    // Test can store and print without registering the enum.
    void failedAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("description");

        const int unauthorized = int(Kind::unauthorized);
        const int requestFailed = int(Kind::requestFailed);
        QTest::newRow("401 with an empty body")
            << 401 << QByteArray() << unauthorized
            << QStringLiteral("Your session is no longer valid. Please sign in again.");
        QTest::newRow("403 JWT expired in capitals")
            << 403 << QByteArray("{\"message\":\"JWT EXPIRED\"}") << unauthorized << QStringLiteral("JWT EXPIRED");
        QTest::newRow("404 with a session phrase is no refusal")
            << 404 << QByteArray("{\"message\":\"JWT expired\"}") << requestFailed << QStringLiteral("JWT expired");
        QTest::newRow("500 with a session phrase is no refusal")
            << 500 << QByteArray("{\"message\":\"JWT expired\"}") << requestFailed << QStringLiteral("JWT expired");
        // Both fields are there, and the longer text must win: `invalid_grant` on its own would
        // hide the phrase that makes this 400 a refused session.
        QTest::newRow("400: error_description is read before error")
            << 400
            << QByteArray("{\"error\":\"invalid_grant\",\"error_description\":\"Invalid Refresh Token: Not Found\"}")
            << unauthorized << QStringLiteral("Invalid Refresh Token: Not Found");
        QTest::newRow("403 without a session phrase")
            << 403 << QByteArray("{\"message\":\"  permission denied for table tasks \\n\"}") << requestFailed
            << QStringLiteral("permission denied for table tasks");
        QTest::newRow("msg only, with other members")
            << 422 << QByteArray("{\"code\":42,\"msg\":\"Too short\"}") << requestFailed << QStringLiteral("Too short");
        // Both fields are blank once trimmed, so neither counts as a message and the body itself
        // is used, without its outer blanks.
        QTest::newRow("blank fields give the whole body")
            << 409 << QByteArray(" {\"message\":\" \",\"msg\":\"\"} ") << requestFailed
            << QStringLiteral("{\"message\":\" \",\"msg\":\"\"}");
        // `error` holds an object where text is expected. That must not throw out of the error
        // handling, so the body is shown as it came.
        QTest::newRow("an object under error does not decode")
            << 400 << QByteArray("{\"error\":{\"code\":1}}") << requestFailed
            << QStringLiteral("{\"error\":{\"code\":1}}");
        QTest::newRow("an HTML page gives its trimmed text")
            << 502 << QByteArray("\n<html><body>Bad gateway</body></html>\n") << requestFailed
            << QStringLiteral("<html><body>Bad gateway</body></html>");
        QTest::newRow("500 with an empty body")
            << 500 << QByteArray() << requestFailed << QStringLiteral("The request failed with status 500.");
        // Keeps server text from starting a line of its own in a log. The line feed and the tab
        // each become one blank, carriage return and line feed become two, and the closing NUL
        // leaves nothing behind at the end.
        QTest::newRow("control characters become spaces")
            << 400 << QByteArray("{\"message\":\"one\\ntwo\\r\\n[KavloAuth] forged\\tline\\u0000\"}") << requestFailed
            << QStringLiteral("one two  [KavloAuth] forged line");
        QTest::newRow("bytes that are not UTF-8 give the empty message")
            << 418 << QByteArray("\xff\xfe\xfd") << requestFailed
            << QStringLiteral("The request failed with status 418.");
    }

    // Sends one plain request and checks how the failure is sorted, worded and numbered. A caller
    // that wants a refresh after `unauthorized` has to do it itself, hence exactly one request is
    // expected even for a 401.
    void failedAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(QString, description);
        LiveClientFixture fixture;
        fixture.backend.on("GET", "/rest/v1/x").reply(ScriptedResponse { status, {}, body, false });
        const auto client = fixture.makeSignedInClient();
        const auto outcome = run(client->performRequest(
            QStringLiteral("rest/v1/x"), QStringLiteral("GET"), {}, std::nullopt, QStringLiteral("access-1")));
        const auto error = outcome->errorAs<SupabaseLiveError>();
        QVERIFY(error);
        QCOMPARE(int(error->kind()), kind);
        QCOMPARE(error->description(), description);
        if (error->kind() == Kind::requestFailed)
            QCOMPARE(error->statusCode(), status);
        // The pipeline itself never refreshes, retries or signs out.
        QCOMPARE(fixture.backend.requestCount(), 1);
        QVERIFY(fixture.savedSession().has_value());
    }

    // Success bodies are handed on as raw bytes: no trimming, unlike error texts, and no check
    // that they are JSON. Decoding is left to the caller.
    void successfulAnswerBodyComesBackUntouched()
    {
        LiveClientFixture fixture;
        fixture.backend.on("DELETE", "/rest/v1/rows").reply(204);
        fixture.backend.on("GET", "/rest/v1/raw").reply(200, QByteArray("  not json \n"));
        const auto client = fixture.makeSignedInClient();
        const auto empty = run(client->performRequest(QStringLiteral("rest/v1/rows"), QStringLiteral("DELETE")));
        // An answer without a body is still a success. The optional must hold an empty array, and
        // it is checked first because the next line dereferences it.
        QVERIFY(empty->value);
        QVERIFY(empty->value->isEmpty());
        const auto raw = run(client->performRequest(QStringLiteral("rest/v1/raw"), QStringLiteral("GET")));
        QCOMPARE(raw->value, QByteArray("  not json \n"));
    }

    // A request answered with a success status tells the client's reachability, once, that the
    // backend was reached; an error status, a redirect, a dropped connection or a stopped exchange
    // tells it nothing.
    void onlyASuccessfulAnswerTellsTheBackendWasReached_data()
    {
        // The text is either a keyword that picks a special route or a number that the test turns
        // into the status.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("reached");
        QTest::newRow("200") << QStringLiteral("200") << true;
        QTest::newRow("204") << QStringLiteral("204") << true;
        QTest::newRow("302") << QStringLiteral("302") << false;
        QTest::newRow("401") << QStringLiteral("401") << false;
        QTest::newRow("503") << QStringLiteral("503") << false;
        QTest::newRow("a dropped connection") << QStringLiteral("dropped") << false;
        QTest::newRow("a stopped exchange") << QStringLiteral("stopped") << false;
    }
    void onlyASuccessfulAnswerTellsTheBackendWasReached()
    {
        QFETCH(QString, answer);
        QFETCH(bool, reached);
        LiveClientFixture fixture;
        LoopbackRoute &route = fixture.backend.on("GET", "/rest/v1/x");
        if (answer == u"dropped")
            route.reply(ScriptedResponse::droppedConnection());
        else if (answer == u"stopped")
            route.hold();
        else
            route.reply(ScriptedResponse { answer.toInt(), {}, QByteArray(), false });
        const auto client = fixture.makeSignedInClient();
        int told = 0;
        // Connected before the request starts, so no signal can be missed, and counted, so a
        // second one for the same answer would show.
        QObject::connect(client->reachability().get(), &BackendReachability::reached, [&] { ++told; });
        std::stop_source stop;
        const auto outcome = observe(client->performRequest(QStringLiteral("rest/v1/x"), QStringLiteral("GET"), {},
            std::nullopt, QStringLiteral("access-1"), {}, stop.get_token()));
        if (answer == u"stopped") {
            // Stopping only once the backend holds the request makes this an exchange cut short,
            // not one that never went out.
            QVERIFY(spinUntil([&] { return route.heldCount() == 1; }));
            stop.request_stop();
        }
        QVERIFY(spinUntil([&] { return outcome->finished; }));
        QCOMPARE(outcome->value.has_value(), reached);
        QCOMPARE(told, reached ? 1 : 0);
        if (answer == u"stopped")
            route.release();
    }

    // A dropped connection keeps its transport type and is not wrapped as a server's answer.
    // Callers can thus tell a network that failed from a session that was refused, and keep the
    // user signed in.
    void transportFailuresPassThroughUnchanged()
    {
        LiveClientFixture fixture;
        fixture.backend.on("GET", "/auth/v1/user").reply(ScriptedResponse::droppedConnection());
        const auto client = fixture.makeSignedInClient();
        const auto outcome = run(client->currentAuthUser());
        QVERIFY(outcome->errorAs<NetworkTransportError>());
        QVERIFY(!outcome->errorAs<SupabaseLiveError>());
        // No refresh for a transport failure, and nothing is signed out.
        QCOMPARE(fixture.backend.requests("POST", u"/auth/v1/token").size(), 0);
        QVERIFY(fixture.savedSession().has_value());
    }

    // Qt's HTTP/1.1 client sends a request again, a write too, when its connection closes before any
    // answer came. A write sent `once` goes out once and fails as an answer lost (a transport
    // failure); it is the same request on the wire as the one Qt may send again.
    void aWriteSentOnceGoesOutOnceWhenItsConnectionDrops_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("POST") << QByteArray("POST");
        QTest::newRow("PATCH") << QByteArray("PATCH");
        QTest::newRow("PUT") << QByteArray("PUT");
    }
    // Runs the same write under both delivery modes against a route that drops every connection,
    // then compares the first request of each. A new fixture per mode keeps the request counts
    // apart.
    void aWriteSentOnceGoesOutOnceWhenItsConnectionDrops()
    {
        QFETCH(QByteArray, method);
        QList<RecordedRequest> firstOfEach;
        // The order matters: the first requests are collected by position, so index 0 below is the
        // resendable one and index 1 the one sent once.
        for (const auto delivery : { SupabaseLiveClient::Delivery::resendable, SupabaseLiveClient::Delivery::once }) {
            LiveClientFixture fixture;
            auto &route = fixture.backend.on(method, "/rest/v1/rows").reply(ScriptedResponse::droppedConnection());
            fixture.backend.on("GET", "/rest/v1/raw").reply(200, QByteArray("[]"));
            const auto client = fixture.makeSignedInClient();
            const auto outcome = run(client->performRequest(QStringLiteral("rest/v1/rows"), QString::fromLatin1(method),
                {}, QByteArray("{\"body\":\"hello\"}"), QStringLiteral("access-1"), {}, {}, delivery));
            QVERIFY(outcome->errorAs<NetworkTransportError>());
            // A barrier: a request sent again would have reached the backend before this one.
            const auto after = run(client->performRequest(QStringLiteral("rest/v1/raw"), QStringLiteral("GET")));
            QVERIFY(!after->error);
            if (delivery == SupabaseLiveClient::Delivery::once) {
                QCOMPARE(route.requestCount(), 1);
                // Qt reports this code when a request would have to be sent again but its body
                // cannot be. It shows that the second sending was prevented, not merely that the
                // connection failed.
                QCOMPARE(outcome->errorAs<NetworkTransportError>()->code(), QNetworkReply::ContentReSendError);
            } else {
                // The control for the other mode. If Qt stopped repeating requests by itself, a
                // count of one under `once` would prove nothing, so the test fails and says why.
                QVERIFY2(route.requestCount() > 1, "Qt no longer sends a request again after its connection drops");
            }
            // Stored as a copy, because the fixture and the backend that recorded the request are
            // gone at the end of this pass.
            firstOfEach.append(route.requests().first());
        }
        const RecordedRequest &resendable = firstOfEach.at(0);
        const RecordedRequest &once = firstOfEach.at(1);
        QCOMPARE(once.method, resendable.method);
        QCOMPARE(once.path, resendable.path);
        QCOMPARE(once.rawQuery, resendable.rawQuery);
        QCOMPARE(once.body, resendable.body);
        // `Content-Length` and `Transfer-Encoding` are among the headers because a body handed
        // over in another way could end up sent in chunks, which the server would see as a
        // different request.
        for (const QByteArray &header :
            { QByteArray("Content-Type"), QByteArray("Content-Length"), QByteArray("Authorization"),
                QByteArray("apikey"), QByteArray("Accept"), QByteArray("Transfer-Encoding") })
            QCOMPARE(once.headerValues(header), resendable.headerValues(header));
    }

    // A stop made by the caller ends as `CancellationError`, which keeps it apart from the
    // time-out that the deadline gives. The wait for the held request makes sure there is an
    // exchange to abort.
    void aStopRequestAbortsTheExchange()
    {
        LiveClientFixture fixture;
        auto &route = fixture.backend.on("GET", "/rest/v1/slow").hold();
        const auto client = fixture.makeSignedInClient();
        std::stop_source stop;
        const auto outcome = observe(client->performRequest(QStringLiteral("rest/v1/slow"), QStringLiteral("GET"), {},
            std::nullopt, std::nullopt, {}, stop.get_token()));
        QVERIFY(spinUntil([&] { return route.heldCount() == 1; }));
        stop.request_stop();
        QVERIFY(spinUntil([&] { return outcome->finished; }));
        QVERIFY(outcome->errorAs<CancellationError>());
        route.release();
    }

    // An error text reaches the screen and the diagnostics log: bounded, and on one line.
    void errorTextsAreCutAndKeptOnOneLine_data()
    {
        // Lengths are counted in UTF-16 units, as QString does. The ellipsis comes on top of the
        // limit, so a cut text is one unit longer than the cap, while a text of exactly the cap is
        // left alone.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        const qsizetype cap = SupabaseLiveClient::maximumErrorMessageLength;
        const QString ellipsis = QString(QChar(0x2026));
        QTest::newRow("a long message") << "{\"message\":\"" + QByteArray(20000, 'x') + "\"}"
                                        << QString(cap, u'x') + ellipsis;
        QTest::newRow("a long plain body") << QByteArray(20 << 10, 'y') << QString(cap, u'y') + ellipsis;
        QTest::newRow("exactly at the limit") << QByteArray(cap, 'z') << QString(cap, u'z');
        // Each emoji takes two UTF-16 units, so the text has cap + 3. A cut right at the cap would
        // keep the first half of a pair, so the whole character goes and cap - 1 units remain
        // before the ellipsis.
        QTest::newRow("a cut never splits a character")
            << QByteArray(cap - 1, 'x') + QByteArray("\xF0\x9F\x98\x80\xF0\x9F\x98\x80")
            << QString(cap - 1, u'x') + ellipsis;
        // Holds U+2028, U+2029, U+0085 and DEL, each of which must become one blank. The literal
        // is split after every escape because a hex escape takes in all hex digits that follow:
        // `\xA8b` would be read as one number.
        QTest::newRow("line and paragraph separators and C1 controls") << QByteArray("a\xE2\x80\xA8"
                                                                                     "b\xE2\x80\xA9"
                                                                                     "c\xC2\x85"
                                                                                     "d\x7F"
                                                                                     "e")
                                                                       << QStringLiteral("a b c d e");
    }
    // Calls the static decoder directly, so neither a backend nor a client is needed.
    void errorTextsAreCutAndKeptOnOneLine()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QCOMPARE(SupabaseLiveClient::decodeErrorMessage(body), message);
    }

    // A redirect is a refusal: following one would carry the bearer token, the key, or a sign-in's
    // password to wherever it points, and save the tokens that place answers.
    void redirectsAreNeverFollowed_data()
    {
        // 307 and 308 matter most for the POST rows: a client that follows them repeats the method
        // and the body, which for the password grant includes the password.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("302 on the current user")
            << QStringLiteral("current user") << QByteArray("GET") << QStringLiteral("/auth/v1/user") << 302;
        QTest::newRow("307 on the password grant")
            << QStringLiteral("sign in") << QByteArray("POST") << QStringLiteral("/auth/v1/token") << 307;
        QTest::newRow("308 on a data call") << QStringLiteral("chat version") << QByteArray("POST")
                                            << QStringLiteral("/rest/v1/rpc/workspace_chat_version") << 308;
    }
    void redirectsAreNeverFollowed()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        LiveClientFixture fixture;
        // The target is registered under the same method and answers with usable tokens and a
        // confirmed user. Following the redirect would therefore look like a success, and both the
        // request count and the saved session would give it away.
        auto &elsewhere = fixture.backend.on(method, "/elsewhere")
                              .reply(ScriptedResponse::json(200,
                                  "{\"access_token\":\"stolen\",\"refresh_token\":\"stolen\",\"user\":"
                                      + confirmedUserJSON() + "}"));
        fixture.backend.on(method, path)
            .reply(ScriptedResponse::redirect(status, fixture.backend.url("elsewhere").toEncoded()));
        fixture.backend.on("GET", "/rest/v1/profiles").reply(ScriptedResponse::json(200, "[]"));
        const auto client = fixture.makeSignedInClient();

        const auto outcome = run(startOperation(operation, client));

        QCOMPARE(elsewhere.requestCount(), 0);
        const auto error = outcome->errorAs<SupabaseLiveError>();
        QVERIFY2(error, qPrintable(outcome->errorText()));
        // The redirect is reported like any other failed status and keeps its own number, for
        // example 307 for the sign-in.
        QCOMPARE(error->kind(), Kind::requestFailed);
        QCOMPARE(error->statusCode(), status);
        // The tokens must be the pair the fixture began with, neither replaced by those of the
        // target nor cleared because of the failure.
        QCOMPARE(fixture.savedSession(),
            std::optional(SupabaseSessionCredentials { QStringLiteral("access-1"), QStringLiteral("refresh-1") }));
    }

    // An answer is taken in as it arrives, so one past the cap is refused as soon as the cap is
    // reached, whether or not it announced its length: at no moment does the client hold much
    // more than the cap and one read buffer, and the backend never gets to hand over the whole
    // body. The client here reads with a small cap; the body offered is larger than anything the
    // system buffers between the two sockets, so handing it all over means it was all read.
    void anAnswerLargerThanTheCapIsRefused_data()
    {
        QTest::addColumn<ScriptedResponse>("answer");
        // True where the offered body is far larger than the socket buffers, so that the backend
        // must be seen to fail in sending it all. With small bodies the backend may have written
        // everything before the client refuses, so nothing can be asked of it.
        QTest::addColumn<bool>("cutOff");
        const qint64 cap = smallCap;
        // Announced past the cap, with the body never coming: refused on the announcement alone.
        QTest::newRow("announced length, no body") << ScriptedResponse { 200,
            { { "Content-Type", "application/json" }, { "Content-Length", QByteArray::number(cap + 1) } }, "[]", false }
                                                   << false;
        QTest::newRow("announced length, body coming")
            << ScriptedResponse::json(200, "[\"row\",").inPiecesOf(16 * 1024).repeatedTo(offeredBytes) << true;
        // No length announced: refused once the bytes read pass the cap.
        QTest::newRow("chunked body") << ScriptedResponse::json(200, "[\"row\",")
                                             .withHeader("Transfer-Encoding", "chunked")
                                             .inPiecesOf(16 * 1024)
                                             .repeatedTo(offeredBytes)
                                      << true;
        // Chunks of 1000 bytes do not line up with the 262144 of the cap, so the limit is crossed
        // inside a chunk and the count must run over bytes, not chunks.
        QTest::newRow("chunked body in small chunks") << ScriptedResponse::json(200, "[\"row\",")
                                                             .withHeader("Transfer-Encoding", "chunked")
                                                             .inPiecesOf(1000)
                                                             .repeatedTo(offeredBytes)
                                                      << true;
        // The tightest case: 262145 bytes, which is 36 pieces of 7168 and a rest of 4097. Only the
        // last byte is too much. `anAnswerUpToTheCapIsReadWhole` covers the same size without it.
        QTest::newRow("chunked body one byte past the cap") << ScriptedResponse::json(200, "[\"row\",")
                                                                   .withHeader("Transfer-Encoding", "chunked")
                                                                   .inPiecesOf(7 * 1024)
                                                                   .repeatedTo(cap + 1)
                                                            << false;
        // A refusal is no smaller: its error text is read under the same cap.
        QTest::newRow("chunked error body") << ScriptedResponse::json(500, "{\"message\":\"no\"}")
                                                   .withHeader("Transfer-Encoding", "chunked")
                                                   .inPiecesOf(16 * 1024)
                                                   .repeatedTo(offeredBytes)
                                            << true;
    }
    void anAnswerLargerThanTheCapIsRefused()
    {
        QFETCH(ScriptedResponse, answer);
        QFETCH(bool, cutOff);
        LiveClientFixture fixture;
        // Set before the client is made, as the fixture is where the client's limits come from.
        fixture.answerLimits.maximumBytes = smallCap;
        fixture.backend.on("GET", "/rest/v1/big").reply(answer);
        const auto client = fixture.makeSignedInClient();

        const auto outcome = run(client->performRequest(
            QStringLiteral("rest/v1/big"), QStringLiteral("GET"), {}, std::nullopt, QStringLiteral("access-1")));

        // The kind is `invalidResponse` for the error answer with status 500 too: passing the cap
        // outweighs the status, whose text was never read to its end.
        QCOMPARE(outcome->errorKind<SupabaseLiveError>(), Kind::invalidResponse);
        // The client bounded the transport's buffer before the answer came, so the transport read
        // only about one buffer ahead of it. How far past the buffer Qt's transport thread goes
        // depends on what the system hands it in one read and on how late the client's thread runs,
        // so that is bounded only loosely: well short of the cap, far short of the answer.
        QCOMPARE(fixture.network->largestReadBufferSize(), fixture.answerLimits.readBufferBytes);
        const qint64 readAhead = fixture.network->largestUnreadAnswerBytes();
        QVERIFY2(readAhead < smallCap, qPrintable(QString::number(readAhead)));
        // The client may go past the cap by one read buffer at most, because it can notice the
        // excess only after taking in the read that crosses it.
        const qint64 held = client->largestAnswerBytesHeld();
        QVERIFY2(held <= smallCap + fixture.answerLimits.readBufferBytes, qPrintable(QString::number(held)));
        if (!cutOff)
            return;
        // The backend learns of the closed connection some time after the client has given up, so
        // its record is polled until it says so.
        QVERIFY(spinUntil([&] {
            const auto streamed = fixture.backend.streamedAnswers();
            return streamed.size() == 1 && streamed.constFirst().connectionClosed;
        }));
        const StreamedAnswer streamed = fixture.backend.streamedAnswers().constFirst();
        // The client must have hung up in the middle. Had it read on and thrown the rest away, the
        // error would be the same but the whole body would have been written.
        QVERIFY(!streamed.complete);
        QVERIFY2(
            streamed.bodyBytesWritten < streamed.bodyBytes, qPrintable(QString::number(streamed.bodyBytesWritten)));
    }

    // The cap bounds an answer, not how it arrives: one of exactly the cap, in many pieces, is read
    // whole and in order.
    void anAnswerUpToTheCapIsReadWhole_data()
    {
        // The cap itself is still allowed. These answers have exactly 262144 bytes, so a
        // comparison that refuses at the cap, where it should refuse past it, fails here.
        QTest::addColumn<ScriptedResponse>("answer");
        // A pattern whose length divides no piece size, so a piece lost, repeated or misplaced shows.
        QByteArray pattern;
        for (int value = 0; value < 251; ++value)
            pattern.append(char(value));
        QTest::newRow("announced length, in pieces")
            << ScriptedResponse { 200, {}, pattern, false }.inPiecesOf(4096).repeatedTo(smallCap);
        QTest::newRow("chunked, in pieces")
            << ScriptedResponse { 200, { { "Transfer-Encoding", "chunked" } }, pattern, false }
                   .inPiecesOf(3000)
                   .repeatedTo(smallCap);
        // The body is already full length here, so calling `repeated` on it again in the test
        // gives one copy of the same bytes and the check works for all rows alike.
        QTest::newRow("chunked, at once")
            << ScriptedResponse { 200, { { "Transfer-Encoding", "chunked" } }, repeated(pattern, smallCap), false };
    }
    void anAnswerUpToTheCapIsReadWhole()
    {
        QFETCH(ScriptedResponse, answer);
        LiveClientFixture fixture;
        fixture.answerLimits.maximumBytes = smallCap;
        fixture.backend.on("GET", "/rest/v1/exact").reply(answer);
        const auto client = fixture.makeSignedInClient();

        const auto outcome = run(client->performRequest(
            QStringLiteral("rest/v1/exact"), QStringLiteral("GET"), {}, std::nullopt, QStringLiteral("access-1")));

        QVERIFY2(outcome->value, qPrintable(outcome->errorText()));
        QCOMPARE(qint64(outcome->value->size()), smallCap);
        // A plain comparison in QVERIFY keeps a mismatch from printing a quarter of a mebibyte of
        // binary data.
        QVERIFY(*outcome->value == repeated(answer.body, smallCap));
    }

    // A large page of rows below the cap, arriving in many small reads, decodes to every row.
    void aLargePageArrivingInPiecesDecodesWhole_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("announced length") << false;
        QTest::newRow("chunked") << true;
    }
    void aLargePageArrivingInPiecesDecodesWhole()
    {
        QFETCH(bool, chunked);
        // Each `é` is two bytes in UTF-8, so a piece of 2000 bytes may end in the middle of one.
        // Decoding piece by piece would damage such characters, whereas decoding the whole body
        // does not.
        const QString text = QString(400, u'é');
        nlohmann::json rows = nlohmann::json::array();
        for (int index = 0; index < 300; ++index) {
            nlohmann::json row = messageRowJSON(index + 1, 500, "2024-05-01T10:00:00.000000+00:00");
            // The index in front makes every body different, so rows that were swapped, lost or
            // doubled cannot compare equal. The 400 letters add 800 bytes a row, which takes the
            // page past 240000 bytes and 120 pieces.
            row["body"] = (QString::number(index) + u' ' + text).toStdString();
            rows.push_back(std::move(row));
        }
        const QByteArray page = QByteArray::fromStdString(rows.dump());
        ScriptedResponse answer = ScriptedResponse::json(200, page).inPiecesOf(2000);
        if (chunked)
            answer.withHeader("Transfer-Encoding", "chunked");
        LiveClientFixture fixture;
        // The cap is the exact size of the page, so the page fits with nothing to spare.
        fixture.answerLimits.maximumBytes = page.size();
        fixture.backend.on("GET", "/rest/v1/messages").reply(answer);
        const auto client = fixture.makeSignedInClient();

        const auto outcome = run(SupabaseMessageClient::create(client)->messageRows(testID(500)));

        QVERIFY2(outcome->value, qPrintable(outcome->errorText()));
        QCOMPARE(outcome->value->size(), qsizetype(300));
        // Rows must come back in the order they were sent: the one at index 7 has the ID made from
        // 8 and a body that begins with 7.
        for (int index = 0; index < 300; ++index) {
            const MessageRow &row = outcome->value->at(index);
            QCOMPARE(row.id, testID(index + 1));
            QCOMPARE(row.body, QString::number(index) + u' ' + text);
        }
        QVERIFY(fixture.backend.streamedAnswers().constFirst().complete);
    }

    // The transfer timeout only measures silence, so an answer trickling in would never end; the
    // overall deadline, on the client's clock, ends it as a time-out (not as a cancellation).
    void anExchangeEndsAtItsDeadline()
    {
        using namespace std::chrono_literals;
        LiveClientFixture fixture;
        auto &route = fixture.backend.on("GET", "/rest/v1/slow").hold();
        const auto client = fixture.makeSignedInClient();
        const auto outcome = observe(client->performRequest(
            QStringLiteral("rest/v1/slow"), QStringLiteral("GET"), {}, std::nullopt, QStringLiteral("access-1")));
        // The backend holding the request proves that the exchange has begun. If the clock moved
        // earlier, the time could pass before the deadline was counting.
        QVERIFY(spinUntil([&] { return route.heldCount() == 1; }));

        // Nothing has arrived, so no extra time was earned, and the end must fall in the last
        // second of the fixed allowance: not before it and not after.
        QVERIFY(openUntilTheLastSecond(*fixture.clock, SupabaseLiveClient::requestDeadline, *outcome));

        const auto error = outcome->errorAs<NetworkTransportError>();
        QVERIFY2(error, qPrintable(outcome->errorText()));
        QCOMPARE(error->code(), QNetworkReply::TimeoutError);
        QCOMPARE(outcome->errorText(), QStringLiteral("The request timed out."));
        route.release();
    }

    // Time is earned by the bytes that arrive, so an answer read at a steady rate runs past the
    // fixed allowance, while one that trickles in a byte a minute ends soon after it. The backend
    // sends a piece each time the test lets it, and the client's clock moves on between pieces.
    void anAnswerRunsAsLongAsItMoves_data()
    {
        QTest::addColumn<ScriptedResponse>("answer");
        // How far the client's clock moves after each piece. The real run does not wait that long,
        // since only the manual clock advances.
        QTest::addColumn<int>("secondsPerPiece");
        QTest::addColumn<bool>("completes");
        // 128 pieces at one second each, which is longer than the fixed allowance. The answer can
        // complete only because each 32 KiB earns at least the second it takes.
        QTest::newRow("4 MiB at 256 kbit/s") << steadyFourMebibytes() << 1 << true;
        // 200 pieces of one byte would need 200 minutes. A byte earns next to nothing, so the
        // fixed allowance runs out long before the body does.
        QTest::newRow("a byte a minute")
            << ScriptedResponse::json(200, "[\"row\",").inPiecesOf(1).repeatedTo(200).pacedByTest() << 60 << false;
    }

    void anAnswerRunsAsLongAsItMoves()
    {
        using namespace std::chrono_literals;
        QFETCH(ScriptedResponse, answer);
        QFETCH(int, secondsPerPiece);
        QFETCH(bool, completes);
        LiveClientFixture fixture;
        fixture.backend.on("GET", "/rest/v1/slow").reply(answer);
        const auto client = fixture.makeSignedInClient();

        const Timestamp start = fixture.clock->now();
        const auto outcome = observe(client->performRequest(
            QStringLiteral("rest/v1/slow"), QStringLiteral("GET"), {}, std::nullopt, QStringLiteral("access-1")));
        // `readPieceByPiece` reads the first streamed answer, so there has to be one before it is
        // called.
        QVERIFY(spinUntil([&] { return fixture.backend.streamedAnswers().size() == 1; }));
        QVERIFY(readPieceByPiece(fixture, *client, *outcome, std::chrono::seconds(secondsPerPiece), [] {}));
        const auto elapsed = fixture.clock->now() - start;

        if (completes) {
            QVERIFY2(outcome->value, qPrintable(outcome->errorText()));
            QCOMPARE(qint64(outcome->value->size()), answer.bodySize());
            QVERIFY(*outcome->value == repeated(answer.body, answer.bodySize()));
            // Without this the row could pass for the wrong reason: a transfer that ended within
            // the allowance would not show that bytes earn time.
            QVERIFY(elapsed > SupabaseLiveClient::requestDeadline);
            return;
        }
        const auto error = outcome->errorAs<NetworkTransportError>();
        QVERIFY2(error, qPrintable(outcome->errorText()));
        QCOMPARE(error->code(), QNetworkReply::TimeoutError);
        QVERIFY(!fixture.backend.streamedAnswers().constFirst().complete);
        // Cut at the first step past the allowance.
        QVERIFY(elapsed > SupabaseLiveClient::requestDeadline);
        // The clock moves in whole steps, so the end can be seen up to one step late, here a
        // minute. A longer delay would mean that the trickle had bought itself time.
        QVERIFY(elapsed <= SupabaseLiveClient::requestDeadline + std::chrono::seconds(secondsPerPiece));
    }

    // The deadline is time passing, not a distance on the wall clock: a clock set back while an
    // exchange stalls must not keep it open for the length of the step, nor one set forward cut off
    // an answer that has earned its time. The clock steps a minute into the exchange.
    void theDeadlineHoldsAcrossWallClockSteps_data()
    {
        using namespace std::chrono_literals;
        // A step is added to the wall clock alone, in either direction; the time that really
        // passes stays as it is. Each size is tried on a silent exchange and on one whose answer
        // keeps coming.
        QTest::addColumn<std::chrono::microseconds>("step");
        QTest::addColumn<bool>("answerMoves");
        const QList<std::pair<const char *, std::chrono::microseconds>> steps { { "5 s forward", 5s },
            { "5 s back", -5s }, { "15 min forward", 15min }, { "15 min back", -15min }, { "an hour forward", 1h },
            { "an hour back", -1h } };
        for (const auto &[name, step] : steps) {
            QTest::addRow("stalled, %s", name) << step << false;
            QTest::addRow("4 MiB at 256 kbit/s, %s", name) << step << true;
        }
    }

    // A silent exchange must end at the usual moment and a moving one must complete, whatever the
    // wall clock does in between.
    void theDeadlineHoldsAcrossWallClockSteps()
    {
        using namespace std::chrono_literals;
        QFETCH(std::chrono::microseconds, step);
        QFETCH(bool, answerMoves);
        const ScriptedResponse answer = steadyFourMebibytes();
        LiveClientFixture fixture;
        auto &stalled = fixture.backend.on("GET", "/rest/v1/stalled").hold();
        fixture.backend.on("GET", "/rest/v1/moving").reply(answer);
        const auto client = fixture.makeSignedInClient();
        // Measured on the steady clock, because the wall clock jumps during the test and a
        // difference taken from it would include the step.
        const Clock::SteadyTime start = fixture.clock->steadyNow();
        const auto outcome = observe(
            client->performRequest(answerMoves ? QStringLiteral("rest/v1/moving") : QStringLiteral("rest/v1/stalled"),
                QStringLiteral("GET"), {}, std::nullopt, QStringLiteral("access-1")));

        if (!answerMoves) {
            QVERIFY(spinUntil([&] { return stalled.heldCount() == 1; }));
            // A minute really passes first, on both clocks, and only then does the wall clock
            // jump. The allowance must be longer than that minute for the rest of the test to make
            // sense.
            fixture.clock->advance(1min);
            fixture.clock->stepWallClock(step);
            // Only the rest of the allowance is left to pass. A deadline kept on the wall clock
            // would fail either way: a step of 15 minutes forward would end the exchange before
            // the last second, and one back would leave it open long after.
            QVERIFY(openUntilTheLastSecond(*fixture.clock, SupabaseLiveClient::requestDeadline - 1min, *outcome));
            const auto error = outcome->errorAs<NetworkTransportError>();
            QVERIFY2(error, qPrintable(outcome->errorText()));
            QCOMPARE(error->code(), QNetworkReply::TimeoutError);
            stalled.release();
            return;
        }

        QVERIFY(spinUntil([&] { return fixture.backend.streamedAnswers().size() == 1; }));
        // Makes sure that the clock jumps once. The condition below holds for every piece after
        // the first minute, and a jump at each of them would be another test.
        bool stepped = false;
        QVERIFY(readPieceByPiece(fixture, *client, *outcome, 1s, [&] {
            // At a second a piece this is first true after 60 of the 128 pieces, so the answer is
            // in full flow with time earned before the step and more to earn after it.
            if (!stepped && fixture.clock->steadyNow() - start >= 1min) {
                fixture.clock->stepWallClock(step);
                stepped = true;
            }
        }));
        QVERIFY2(outcome->value, qPrintable(outcome->errorText()));
        QCOMPARE(qint64(outcome->value->size()), answer.bodySize());
        // The transfer must have outrun the fixed allowance in real passing time, or the row would
        // say nothing about earned time surviving the step.
        QVERIFY(fixture.clock->steadyNow() - start > SupabaseLiveClient::requestDeadline);
    }

    void errorTextsNeverCarryTokens()
    {
        // A refused request's description comes from the body alone, whatever was sent.
        LiveClientFixture fixture;
        // Two kinds of failure are covered: a connection that drops gives a transport error, and a
        // bare 500 gives a text made up from the status.
        fixture.backend.on("GET", "/auth/v1/user").reply(ScriptedResponse::droppedConnection());
        fixture.backend.on("GET", "/rest/v1/profiles").reply(500);
        // Both tokens contain the word `secret`, so one search finds either of them in a text.
        const auto client
            = fixture.makeSignedInClient(QStringLiteral("secret-access"), QStringLiteral("secret-refresh"));
        for (const QString &text : { run(client->currentAuthUser())->errorText(),
                 run(client->profile(QUuid::fromString(QString::fromLatin1(userID))))->errorText() }) {
            // An empty text would pass the search below without showing anything, so it is ruled
            // out first.
            QVERIFY(!text.isEmpty());
            QVERIFY2(!text.contains(u"secret"), qPrintable(text));
        }
    }
};

// Q_OBJECT stands in a source file here, so moc's output is included at the very end: it needs the
// complete class, and it sits outside the namespace because moc writes out the qualified names.
KAVLO_TEST(SupabaseLiveClientRequestTest)

} // namespace SupabaseLiveClientRequestSuite
#include "SupabaseLiveClientRequestTest.moc"
