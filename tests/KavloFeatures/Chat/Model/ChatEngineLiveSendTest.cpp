// A chat send through the live backend's services and the loopback backend double, in virtual
// time: a large file over a slow link is given the time it takes, a stalled upload ends as a send
// that ran out of time, the send's timer never cuts a stored message off from what belongs to it,
// and settling reads waiting for the backend go on once the live client has any request answered.

#include "KavloData/Supabase/Chat/SupabaseConversationRepository.h"
#include "KavloData/Supabase/Storage/SupabaseUploadService.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "tests/KavloFeatures/Chat/Model/ChatEngineFixture.h"
#include "tests/support/ChatDataCallFixture.h"
#include "tests/support/CoroutineRun.h"
#include "tests/support/KavloTest.h"

#include <QTemporaryDir>
#include <QTest>

namespace ChatEngineLiveSendSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;
using namespace std::chrono_literals;

namespace {

const char *const storedAt = "2024-03-05T14:07:09.654321Z";
const QString timedOut = QStringLiteral("Message send timed out. Check your connection and retry.");

//! A chat engine whose conversation repository and upload service are the live ones, over the
//! loopback backend, all on the fixture's clock. Workspace 1, channel 2, signed in as member 90.
struct LiveSendFixture {
    ChatDataCallFixture live;
    SupabaseConversationRepository conversations { live.chat, nullptr, {}, live.clock };
    SupabaseUploadService uploads { live.storage, QStringLiteral("message-attachments"),
        QStringLiteral("task-attachments"), 3600, live.clock,
        [next = std::make_shared<int>(100)] { return testID((*next)++); } };
    FakeChatHost host;
    std::unique_ptr<ChatEngine> engine;
    QTemporaryDir dir;

    LiveSendFixture()
    {
        host.workspaceID = testID(1);
        host.userID = testID(90);
        host.selectedConversation = testID(2);
        host.liveConversations = &conversations;
        host.liveUploads = &uploads;
        host.liveReachability = live.client->reachability().get();
        engine = std::make_unique<ChatEngine>(host, *live.clock);
        ChatWorkspaceSnapshot snapshot;
        snapshot.workspaceID = testID(1);
        snapshot.conversations = { conversation(testID(1), QStringLiteral("general"), 10, 0, testID(2)) };
        snapshot.messagesByConversation.insert(testID(2), {});
        engine->installWorkspace(snapshot);
    }

    //! The storage path of the n-th file uploaded (ids are drawn from 100 on, two per upload).
    [[nodiscard]] static QString uploadPath(int upload, const QString &name)
    {
        return QStringLiteral("/storage/v1/object/message-attachments/%1/%2/%3-%4")
            .arg(filterID(1), filterID(2), filterID(100 + 2 * upload), name);
    }

    [[nodiscard]] PendingComposerAttachmentDraft staged(const QString &name, const QByteArray &bytes)
    {
        return writtenStagedFile(dir.filePath(name), name, bytes);
    }

    [[nodiscard]] std::optional<MessageDeliveryState> stateOf(const QUuid &id) const
    {
        return deliveryStateOf(*engine, id);
    }
};

QByteArray storedRow()
{
    return jsonBytes(nlohmann::json::array({ messageRowJSON(6, 2, storedAt) }));
}

//! Runs the clock to the engine's next timer, which must be due `wait` from now.
bool advanceToTimer(const std::shared_ptr<ManualClock> &clock, std::chrono::microseconds wait)
{
    const Timestamp due = clock->now() + wait;
    if (!spinUntil([&] { return clock->nextWakeTime() == std::optional(due); }))
        return false;
    clock->advance(wait);
    return true;
}

} // namespace

class ChatEngineLiveSendTest final : public QObject {
    Q_OBJECT

private slots:
    // 5 MB at 1 Mbit/s takes 40 s, twice the send's timer: the row shows as sending while the file
    // moves, and the message is delivered once it is up.
    void aLargeFileOverASlowLinkIsDelivered()
    {
        constexpr qint64 fileBytes = 5'000'000;
        constexpr qint64 bytesPerSecond = 125'000; // 1 Mbit/s
        LiveSendFixture f;
        f.live.backend.pauseReading();
        auto &upload = f.live.backend.on("POST", LiveSendFixture::uploadPath(0, QStringLiteral("big.bin")))
                           .reply(ScriptedResponse::json(200, "{\"Key\":\"k\"}"));
        auto &send = f.live.backend.on("POST", "/rest/v1/rpc/send_message_and_mark_read")
                         .reply(ScriptedResponse::json(200, storedRow()));
        f.live.backend.on("GET", "/rest/v1/message_attachments").reply(ScriptedResponse::json(200, "[]"));
        QByteArray bytes(fileBytes, Qt::Uninitialized);
        for (qint64 index = 0; index < fileBytes; ++index)
            bytes[index] = char(index % 251);
        const QList<PendingComposerAttachmentDraft> files { f.staged(QStringLiteral("big.bin"), bytes) };

        const Timestamp start = f.live.clock->now();
        const auto local = f.engine->sendComposedMessage(QString(), files, {});
        QVERIFY(local);
        while (upload.requestCount() == 0) {
            const qint64 target = f.live.backend.bytesRead() + bytesPerSecond;
            f.live.backend.allowReading(bytesPerSecond);
            QVERIFY(spinUntil([&] { return upload.requestCount() > 0 || f.live.backend.bytesRead() >= target; }));
            f.live.clock->advance(1s);
            QCOMPARE(f.stateOf(*local), MessageDeliveryState::sending());
        }
        QVERIFY(f.live.clock->now() - start > 2 * ChatEngineDurations {}.messageSendTimeout);
        QVERIFY(upload.requests().constFirst().body == bytes);
        f.live.backend.allowReading(std::numeric_limits<qint32>::max());
        QVERIFY(spinUntil([&] { return f.stateOf(testID(6)).has_value(); }));
        QCOMPARE(f.stateOf(testID(6)), MessageDeliveryState::delivered());
        QVERIFY(!f.engine->messageDeliveryStates().contains(*local));
        QCOMPARE(send.requestCount(), 1);
        const Message *delivered = f.engine->messages(testID(2))->find(testID(6));
        QCOMPARE(delivered->attachments.size(), 1);
        QCOMPARE(delivered->attachments.at(0).byteSize, fileBytes);
        QCOMPARE(f.host.deletedFiles, files);
    }

    // An upload that moves nothing ends once the client's deadline has passed, as a send that ran out
    // of time; the message itself was never sent, and Retry is there.
    void aStalledUploadEndsWithTheTimeout()
    {
        LiveSendFixture f;
        f.live.backend.pauseReading();
        auto &upload = f.live.backend.on("POST", LiveSendFixture::uploadPath(0, QStringLiteral("big.bin")))
                           .reply(ScriptedResponse::json(200, "{\"Key\":\"k\"}"));
        auto &send = f.live.backend.on("POST", "/rest/v1/rpc/send_message_and_mark_read")
                         .reply(ScriptedResponse::json(200, storedRow()));
        constexpr qint64 fileBytes = 5'000'000;
        const QList<PendingComposerAttachmentDraft> files { f.staged(
            QStringLiteral("big.bin"), QByteArray(fileBytes, 'x')) };
        const auto local = f.engine->sendComposedMessage(QStringLiteral("the log"), files, {});
        settle();
        f.live.clock->advance(ChatEngineDurations {}.messageSendTimeout + 1s);
        settle();
        QCOMPARE(f.stateOf(*local), MessageDeliveryState::sending());
        // Past anything the bytes the system took in could have earned.
        f.live.clock->advance(SupabaseLiveClient::requestDeadline
            + std::chrono::seconds(fileBytes / SupabaseLiveClient::minimumTransferBytesPerSecond + 1));
        QVERIFY(spinUntil([&] { return f.stateOf(*local) != MessageDeliveryState::sending(); }));
        QCOMPARE(f.stateOf(*local), MessageDeliveryState::failed(timedOut));
        QCOMPARE(upload.requestCount(), 0);
        QCOMPARE(send.requestCount(), 0);
        QVERIFY(f.engine->pendingMessageSends().contains(*local));
        QVERIFY(f.host.deletedFiles.isEmpty());
    }

    // A backend without the send procedure stores the message, its mentions, the read marker and
    // its attachments one after the other. The timer fires while each of them is under way: before
    // the message is stored the write is abandoned and the row fails; after, the rest is written to
    // the end, and the message is delivered whole.
    void theTimerFiresAtEachWriteOfTheSeparatePath_data()
    {
        QTest::addColumn<QString>("heldWrite");
        QTest::newRow("the message") << QStringLiteral("/rest/v1/messages");
        QTest::newRow("its mentions") << QStringLiteral("/rest/v1/message_mentions");
        QTest::newRow("the read marker") << QStringLiteral("/rest/v1/rpc/mark_conversation_read");
        QTest::newRow("its attachments") << QStringLiteral("/rest/v1/message_attachments");
    }
    void theTimerFiresAtEachWriteOfTheSeparatePath()
    {
        QFETCH(QString, heldWrite);
        LiveSendFixture f;
        LoopbackBackend &backend = f.live.backend;
        backend.on("POST", LiveSendFixture::uploadPath(0, QStringLiteral("a.txt")))
            .reply(ScriptedResponse::json(200, "{\"Key\":\"k\"}"));
        backend.on("POST", "/rest/v1/rpc/send_message_and_mark_read")
            .reply(ScriptedResponse::json(
                404, R"({"message":"Could not find the function public.send_message_and_mark_read"})"));
        const QStringList writes { QStringLiteral("/rest/v1/messages"), QStringLiteral("/rest/v1/message_mentions"),
            QStringLiteral("/rest/v1/rpc/mark_conversation_read"), QStringLiteral("/rest/v1/message_attachments") };
        QList<LoopbackRoute *> routes;
        for (const QString &path : writes) {
            LoopbackRoute &route = backend.on("POST", path.toUtf8())
                                       .reply(ScriptedResponse::json(path == writes.first() ? 201 : 200,
                                           path == writes.first() ? storedRow() : QByteArray("[]")));
            if (path == heldWrite)
                route.hold();
            routes.append(&route);
        }
        backend.on("GET", "/rest/v1/message_attachments").reply(ScriptedResponse::json(200, "[]"));
        const QList<PendingComposerAttachmentDraft> files { f.staged(QStringLiteral("a.txt"), "abc") };

        const auto local = f.engine->sendComposedMessage(QStringLiteral("see @ana"), files, { testID(70) });
        LoopbackRoute &held = *routes.at(writes.indexOf(heldWrite));
        QVERIFY(spinUntil([&] { return held.heldCount() == 1; }));
        f.live.clock->advance(ChatEngineDurations {}.messageSendTimeout);
        settle();
        held.release();

        if (heldWrite == writes.first()) {
            // Abandoned before the backend answered: the row fails, and nothing follows the message.
            QVERIFY(spinUntil([&] { return f.stateOf(*local) != MessageDeliveryState::sending(); }));
            QCOMPARE(f.stateOf(*local), MessageDeliveryState::failed(timedOut));
            for (qsizetype write = 1; write < writes.size(); ++write)
                QCOMPARE(routes.at(write)->requestCount(), 0);
            QVERIFY(f.host.deletedFiles.isEmpty());
            return;
        }
        QVERIFY(spinUntil([&] { return f.stateOf(testID(6)).has_value(); }));
        QCOMPARE(f.stateOf(testID(6)), MessageDeliveryState::delivered());
        for (const LoopbackRoute *route : std::as_const(routes))
            QCOMPARE(route->requestCount(), 1);
        const Message *delivered = f.engine->messages(testID(2))->find(testID(6));
        QCOMPARE(delivered->mentionedUserIDs, QList<QUuid> { testID(70) });
        QCOMPARE(delivered->attachments.size(), 1);
        QVERIFY(f.host.toasts.isEmpty()); // nothing was left unrecorded
        QCOMPARE(f.host.deletedFiles, files);
        QVERIFY(f.engine->pendingMessageSends().isEmpty());
    }

    // A send timed out, and every read of where its copy would be was refused until the reads waited
    // for the backend. Whatever else the live client has answered with a success status, through
    // any of its area clients, tells the engine the backend was reached: the reads go on, after
    // their back-off. An answer with an error status tells nothing.
    void answeredCallsWakeSettlingReadsWaitingForTheBackend_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("reached");
        QTest::newRow("a read mark answered") << QStringLiteral("read mark") << true;
        QTest::newRow("a task call answered") << QStringLiteral("task call") << true;
        QTest::newRow("an upload answered") << QStringLiteral("upload") << true;
        QTest::newRow("a task call refused") << QStringLiteral("refused task call") << false;
    }
    void answeredCallsWakeSettlingReadsWaitingForTheBackend()
    {
        QFETCH(QString, call);
        QFETCH(bool, reached);
        LiveSendFixture f;
        LoopbackBackend &backend = f.live.backend;
        auto &send = backend.on("POST", "/rest/v1/rpc/send_message_and_mark_read").hold();
        backend.on("GET", "/rest/v1/messages")
            .withQueryItem("select", "created_at")
            .reply(ScriptedResponse::json(200, R"([{"created_at":"2024-03-05T14:07:09.654321Z"}])"));
        auto &pages = backend.on("GET", "/rest/v1/messages").reply(ScriptedResponse::json(503, "{}"));
        auto &readMark
            = backend.on("POST", "/rest/v1/rpc/mark_conversation_read").reply(ScriptedResponse::json(200, "[]"));
        auto &projects = backend.on("GET", "/rest/v1/projects")
                             .reply(ScriptedResponse::json(call == u"refused task call" ? 500 : 200, "[]"));
        auto &upload = backend.on("POST", LiveSendFixture::uploadPath(0, QStringLiteral("a.txt")))
                           .reply(ScriptedResponse::json(200, "{\"Key\":\"k\"}"));

        const auto local = f.engine->sendComposedMessage(QStringLiteral("ok"), {}, {});
        QVERIFY(spinUntil([&] { return send.heldCount() == 1; }));
        f.live.clock->advance(ChatEngineDurations {}.messageSendTimeout);
        QVERIFY(spinUntil([&] { return f.stateOf(*local) == MessageDeliveryState::failed(timedOut); }));
        for (int failed = 0; failed < ChatEngine::settlingReadFailureLimit; ++failed) {
            QVERIFY(advanceToTimer(f.live.clock, ChatEngine::settlingReadWait(failed)));
            QVERIFY(spinUntil([&] { return pages.requestCount() == failed + 1; }));
        }
        // Refused as often as they may be: nothing follows while nothing is answered.
        QVERIFY(spinUntil([&] { return f.live.clock->pendingSleeperCount() == 0; }));
        f.live.clock->advance(1h);
        settle();
        QCOMPARE(pages.requestCount(), ChatEngine::settlingReadFailureLimit);

        if (call == u"read mark") {
            f.engine->syncConversationReadState(testID(2), false);
            QVERIFY(spinUntil([&] { return readMark.requestCount() == 1; }));
        } else if (call == u"upload") {
            const auto uploaded = run(f.uploads.uploadMessageAttachment(
                MessageAttachmentUploadDraft(QStringLiteral("a.txt"), std::nullopt, QString(), QByteArray("abc")),
                testID(1), testID(2), testID(90)));
            QVERIFY(uploaded->value);
            QCOMPARE(upload.requestCount(), 1);
        } else {
            const auto read = run(f.live.tasks->projectRows(testID(1)));
            QCOMPARE(read->value.has_value(), reached);
            QCOMPARE(projects.requestCount(), 1);
        }
        settle();
        if (!reached) {
            QCOMPARE(f.live.clock->pendingSleeperCount(), 0);
            f.live.clock->advance(1h);
            settle();
            QCOMPARE(pages.requestCount(), ChatEngine::settlingReadFailureLimit);
            return;
        }
        QVERIFY(advanceToTimer(f.live.clock, ChatEngine::settlingReadWait(ChatEngine::settlingReadFailureLimit)));
        QVERIFY(spinUntil([&] { return pages.requestCount() == ChatEngine::settlingReadFailureLimit + 1; }));
    }
};

KAVLO_TEST(ChatEngineLiveSendTest)

} // namespace ChatEngineLiveSendSuite
#include "ChatEngineLiveSendTest.moc"
