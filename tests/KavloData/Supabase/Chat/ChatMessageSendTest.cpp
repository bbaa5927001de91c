// The message send: the atomic procedure, and the older path of separate writes, which keeps a
// message once stored and reports what it could not record with it.

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Services/RequestNotSentError.h"
#include "KavloData/Supabase/Chat/MessageSendIncompleteError.h"
#include "KavloData/Supabase/Chat/SupabaseChatClient.h"
#include "KavloData/Supabase/Client/NetworkTransportError.h"
#include "tests/KavloData/Supabase/Client/LiveClientFixture.h"
#include "tests/support/ChatDataCallFixture.h"
#include "tests/support/CoroutineRun.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace ChatMessageSendSuite {

using namespace kavlo;
using namespace kavlo::test;
using Ordered = nlohmann::ordered_json;

namespace {

// Checks the two ways of sending a message: one procedure that does everything, and separate
// writes in the order message, mentions, read marker, attachments. Most tests script the backend,
// run a send and compare the recorded requests with the expected steps. Until the message row is
// stored, a failure ends the send with its own error. Afterwards, a failed mention or attachment
// write is reported together with the stored row, and a failed read marker does not fail the send.
// The last test uses a client that can renew its token, to separate writes that were refused from
// writes whose answer was lost.
const char *const storedAt = "2024-03-05T14:07:09.654321Z";

// A list of one row, message 6 in conversation 2, which serves as the answer of both the insert
// and the send procedure. Tests recognise the stored row by id 6.
QByteArray storedMessage()
{
    return jsonBytes(nlohmann::json::array({ messageRowJSON(6, 2, storedAt) }));
}

// An absent path stands for an attachment with no stored file. The other values reappear in the
// attachment row expected by separateWritesInOrder, such as the size 10 as byte_size.
MessageAttachment storedFile(std::optional<QString> path)
{
    return MessageAttachment(testID(70), AttachmentKind::document, QStringLiteral("plan.pdf"), QString(), 10,
        QStringLiteral("message-attachments"), std::move(path), QStringLiteral("application/pdf"));
}

// The parameters run in the opposite order to the constructor's: mentions come first here,
// attachments first there.
MessageDraft draftWith(QList<QUuid> mentions, QList<MessageAttachment> attachments)
{
    return MessageDraft(QStringLiteral("Hello"), std::move(attachments), std::move(mentions));
}

// Turns the recorded requests into "METHOD path" lines in the order they arrived, so one
// comparison covers which writes were made, how many and in what order.
QStringList trail(const LoopbackBackend &backend)
{
    QStringList steps;
    for (const RecordedRequest &request : backend.requests())
        steps.append(QString::fromLatin1(request.method) + u' ' + request.path);
    return steps;
}

const QString insertStep = QStringLiteral("POST /rest/v1/messages");
const QString mentionsStep = QStringLiteral("POST /rest/v1/message_mentions");
const QString markerStep = QStringLiteral("POST /rest/v1/rpc/mark_conversation_read");
// Expected only as a second try, after the marker procedure has failed with status 500. A marker
// answer with status 200 that cannot be read does not lead here.
const QString markerTableStep = QStringLiteral("POST /rest/v1/conversation_reads");
const QString attachmentsStep = QStringLiteral("POST /rest/v1/message_attachments");

} // namespace

// The ids keep their roles throughout: 2 is the conversation, 9 the author, 6 the stored message,
// and 7 a mentioned user.
class ChatMessageSendTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Neither path writes anything for a draft whose attachments all lack a stored file.
    void attachmentsWithoutStoredFilesFailBeforeAnyWrite_data()
    {
        QTest::addColumn<bool>("atomic");
        QTest::newRow("atomic") << true;
        QTest::newRow("separate writes") << false;
    }
    void attachmentsWithoutStoredFilesFailBeforeAnyWrite()
    {
        QFETCH(bool, atomic);
        ChatDataCallFixture fixture;
        // A path of only spaces and line breaks counts as missing, just like an absent one.
        const MessageDraft draft = draftWith({}, { storedFile(QStringLiteral(" \n")), storedFile(std::nullopt) });
        const auto error
            = liveErrorOf(atomic ? fixture.chat->sendMessageAndMarkReadAtomically(draft, testID(2), testID(9))
                                 : fixture.chat->sendMessageAndMarkReadLegacy(draft, testID(2), testID(9)));
        QVERIFY(error);
        QCOMPARE(error->kind(), SupabaseLiveError::Kind::requestFailed);
        // The client makes up this status itself: the request count below is zero, so no backend
        // answer can have supplied it.
        QCOMPARE(error->statusCode(), 400);
        QCOMPARE(error->description(), QStringLiteral("Attachment storage metadata is missing."));
        QCOMPARE(fixture.backend.requestCount(), 0);
        // The repository must not retry this on the separate-writes path.
        QVERIFY(!SupabaseChatClient::shouldFallbackToLegacySendMessageRPC(*error));
    }

    void emptyAnswerIsAnInvalidResponse_data()
    {
        QTest::addColumn<bool>("atomic");
        QTest::newRow("atomic") << true;
        QTest::newRow("message insert") << false;
    }
    void emptyAnswerIsAnInvalidResponse()
    {
        QFETCH(bool, atomic);
        ChatDataCallFixture fixture;
        // Both routes are registered for either data row, and the path chosen by the flag decides
        // which one is hit.
        fixture.backend.on("POST", "/rest/v1/rpc/send_message_and_mark_read").reply(200, "[]");
        fixture.backend.on("POST", "/rest/v1/messages").reply(200, "[]");
        // The mention would cause a second write on the separate path. A count of one request
        // shows that the send stops when no stored row comes back, since the later writes need its
        // id.
        const MessageDraft draft = draftWith({ testID(7) }, {});
        const auto error
            = liveErrorOf(atomic ? fixture.chat->sendMessageAndMarkReadAtomically(draft, testID(2), testID(9))
                                 : fixture.chat->sendMessageAndMarkReadLegacy(draft, testID(2), testID(9)));
        QVERIFY(error);
        QCOMPARE(error->kind(), SupabaseLiveError::Kind::invalidResponse);
        QCOMPARE(fixture.backend.requestCount(), 1);
    }

    // The procedure answers with a list, like the insert does, and the send hands back the row
    // itself.
    void atomicSendReturnsTheStoredRow()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("POST", "/rest/v1/rpc/send_message_and_mark_read").reply(200, storedMessage());
        const MessageRow row
            = syncWait(fixture.chat->sendMessageAndMarkReadAtomically(draftWith({}, {}), testID(2), testID(9)));
        QCOMPARE(row.id, testID(6));
    }

    void separateWritesInOrder()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("POST", "/rest/v1/messages").reply(201, storedMessage());
        fixture.backend.on("POST", "/rest/v1/message_mentions").reply(201, "[]");
        fixture.backend.on("POST", "/rest/v1/rpc/mark_conversation_read").reply(200, "[]");
        fixture.backend.on("POST", "/rest/v1/message_attachments").reply(201, "[]");
        // The draft carries several things to clean up before writing: a body with outer white
        // space, one attachment without a stored file, and user 7 mentioned twice. The expected
        // requests below hold "Hello", one attachment row and two mention rows.
        const MessageDraft draft(QStringLiteral(" Hello \n"),
            { storedFile(QStringLiteral("w/c/plan.pdf")), storedFile(std::nullopt) }, testID(5),
            { testID(7), testID(8), testID(7) });

        const MessageRow row = syncWait(fixture.chat->sendMessageAndMarkReadLegacy(draft, testID(2), testID(9)));

        QCOMPARE(row.id, testID(6));
        QCOMPARE(trail(fixture.backend), (QStringList { insertStep, mentionsStep, markerStep, attachmentsStep }));
        const QList<RecordedRequest> requests = fixture.backend.requests();
        // The ordered JSON type keeps keys as they were sent, so comparing the dumped text also
        // checks the order of the keys.
        const auto bodyOf = [&](int i) { return Ordered::parse(requests.at(i).body.toStdString()); };
        const auto text = [](const Ordered &json) { return QString::fromStdString(json.dump()); };
        QCOMPARE(text(bodyOf(0)),
            text((Ordered { { "conversation_id", bodyID(2) }, { "author_id", bodyID(9) }, { "body", "Hello" },
                { "parent_message_id", bodyID(5) } })));
        // Asks the backend to answer the insert with the stored row. Its id and creation time go
        // into the writes that follow.
        QCOMPARE(requests.at(0).header("Prefer"), QByteArray("return=representation"));
        // Mentions 7, 8, 7 become rows for 7 and 8: the first occurrence keeps its place and the
        // repeat is dropped.
        QCOMPARE(text(bodyOf(1)),
            text((Ordered::array({ Ordered { { "message_id", bodyID(6) }, { "conversation_id", bodyID(2) },
                                       { "mentioned_user_id", bodyID(7) } },
                Ordered { { "message_id", bodyID(6) }, { "conversation_id", bodyID(2) },
                    { "mentioned_user_id", bodyID(8) } } }))));
        // With merge-duplicates, a mention row that already exists is merged and does not fail the
        // insert as a conflict.
        QCOMPARE(requests.at(1).header("Prefer"), QByteArray("resolution=merge-duplicates,return=representation"));
        // The read time is the stored row's creation time, not the local clock.
        QCOMPARE(text(bodyOf(2)["last_read_at"]), text(Ordered(storedAt)));
        // The message is marked read for its author, who is user 9, not for the mentioned users.
        QCOMPARE(text(bodyOf(2)["user_id"]), text(Ordered(bodyID(9))));
        // The attachment without a path leaves no row. The empty caption is still sent as "" and
        // not left out.
        QCOMPARE(text(bodyOf(3)),
            text((Ordered::array({ Ordered { { "conversation_id", bodyID(2) }, { "message_id", bodyID(6) },
                { "uploaded_by", bodyID(9) }, { "storage_bucket", "message-attachments" },
                { "storage_object_path", "w/c/plan.pdf" }, { "mime_type", "application/pdf" },
                { "file_name", "plan.pdf" }, { "caption", "" }, { "byte_size", 10 } } }))));
        QCOMPARE(requests.at(3).header("Prefer"), QByteArray("return=representation"));
    }

    // A message write whose connection closes before its answer goes out once: Qt's HTTP/1.1 client
    // would send it again by itself, and a backend that had stored it would store a second copy with
    // nobody pressing anything. The outcome is an answer lost, which the send settles by reading.
    void aMessageWriteWhoseConnectionDropsGoesOutOnce_data()
    {
        QTest::addColumn<bool>("atomic");
        QTest::addColumn<QString>("dropped");
        QTest::newRow("the send procedure") << true << QStringLiteral("/rest/v1/rpc/send_message_and_mark_read");
        QTest::newRow("the message insert") << false << QStringLiteral("/rest/v1/messages");
        QTest::newRow("the attachment rows after the insert")
            << false << QStringLiteral("/rest/v1/message_attachments");
    }
    void aMessageWriteWhoseConnectionDropsGoesOutOnce()
    {
        QFETCH(bool, atomic);
        QFETCH(QString, dropped);
        ChatDataCallFixture fixture;
        // In the insert case this path is registered again on the next line, and the test relies
        // on this earlier route answering. The order of the two lines matters.
        auto &write = fixture.backend.on("POST", dropped).reply(ScriptedResponse::droppedConnection());
        fixture.backend.on("POST", "/rest/v1/messages").reply(201, storedMessage());
        fixture.backend.on("POST", "/rest/v1/rpc/mark_conversation_read").reply(200, "[]");
        // The stored file gives the separate path an attachment write to make, which the last data
        // row needs for its connection to be dropped there.
        const MessageDraft draft = draftWith({}, { storedFile(QStringLiteral("w/c/plan.pdf")) });
        const auto outcome = run(atomic ? fixture.chat->sendMessageAndMarkReadAtomically(draft, testID(2), testID(9))
                                        : fixture.chat->sendMessageAndMarkReadLegacy(draft, testID(2), testID(9)));
        QVERIFY(outcome->error);
        // Counts what reached the backend, so a repeat made below the client's own code would show
        // up too.
        QCOMPARE(write.requestCount(), 1);
        if (dropped == u"/rest/v1/message_attachments") {
            // The message is stored: the send says so, and names the files as not recorded.
            QVERIFY(outcome->errorAs<MessageSendIncompleteError>());
            // A failed attachment write must not lead to the message itself being inserted again.
            QCOMPARE(fixture.backend.requests("POST", u"/rest/v1/messages").size(), 1);
        } else {
            // Here the write that stores the message is the one that got no answer, so there is no
            // stored row to report and the transport failure comes out unchanged.
            QVERIFY(outcome->threw<NetworkTransportError>());
        }
    }

    // Without mentions or attachments those two writes are left out altogether and not sent with
    // empty lists, leaving the insert and the read marker.
    void separateWritesOfAPlainMessage()
    {
        ChatDataCallFixture fixture;
        fixture.backend.on("POST", "/rest/v1/messages").reply(201, storedMessage());
        fixture.backend.on("POST", "/rest/v1/rpc/mark_conversation_read").reply(200, "[]");
        syncWait(fixture.chat->sendMessageAndMarkReadLegacy(draftWith({}, {}), testID(2), testID(9)));
        QCOMPARE(trail(fixture.backend), (QStringList { insertStep, markerStep }));
        // A message outside a thread omits the key entirely, so not even a null parent is sent.
        QVERIFY(!fixture.backend.requests().first().body.contains("parent_message_id"));
    }

    // Once the message row exists it stays (others may have seen it, and a delete would not
    // reach them): a failed mention or attachment insert ends the send with an error that carries
    // the stored message and names what is missing, never with a plain failure that invites a
    // retry, and never with a delete.
    void failuresAfterTheMessageIsStored_data()
    {
        QTest::addColumn<ScriptedResponse>("mentions");
        QTest::addColumn<ScriptedResponse>("marker");
        QTest::addColumn<ScriptedResponse>("attachments");
        QTest::addColumn<bool>("mentionsMissing");
        QTest::addColumn<bool>("attachmentsMissing");
        QTest::addColumn<QStringList>("steps");

        const ScriptedResponse ok = ScriptedResponse::json(201, "[]");
        const ScriptedResponse refused = ScriptedResponse::json(403, R"({"message":"permission denied"})");
        // A failed mention write does not end the sequence: the read marker and the attachments
        // are still written, so as little as possible is missing from the stored message.
        const QStringList allSteps { insertStep, mentionsStep, markerStep, attachmentsStep };

        // A 404 that says the table could not be found means this backend keeps no mentions, so
        // nothing is reported missing. The 403 in the next row is a real refusal and is reported.
        QTest::newRow("no mentions table: mentions skipped, sent")
            << ScriptedResponse::json(404, R"({"message":"Could not find the table 'public.message_mentions'"})") << ok
            << ok << false << false << allSteps;
        QTest::newRow("mentions refused") << refused << ok << ok << true << false << allSteps;
        // Status 201 is not enough. The answer must also be a readable list, and an object leaves
        // the mentions counted as missing.
        QTest::newRow("mention answer unreadable")
            << ScriptedResponse::json(201, "{}") << ok << ok << true << false << allSteps;
        // The 500 is given to the procedure and to the table behind it, so both marker writes
        // appear in the steps. The message counts as sent all the same.
        QTest::newRow("read marker fails on both tries: sent")
            << ok << ScriptedResponse::json(500, {}) << ok << false << false
            << QStringList { insertStep, mentionsStep, markerStep, markerTableStep, attachmentsStep };
        // The procedure accepted the call, and only its answer is unreadable, so the table write
        // is not tried.
        QTest::newRow("read marker answer unreadable (no fallback for it): sent")
            << ok << ScriptedResponse::json(200, "{}") << ok << false << false << allSteps;
        QTest::newRow("attachments refused") << ok << ok << refused << false << true << allSteps;
        QTest::newRow("mentions and attachments refused") << refused << ok << refused << true << true << allSteps;
    }
    void failuresAfterTheMessageIsStored()
    {
        QFETCH(ScriptedResponse, mentions);
        QFETCH(ScriptedResponse, marker);
        QFETCH(ScriptedResponse, attachments);
        QFETCH(bool, mentionsMissing);
        QFETCH(bool, attachmentsMissing);
        QFETCH(QStringList, steps);
        ChatDataCallFixture fixture;
        fixture.backend.on("POST", "/rest/v1/messages").reply(201, storedMessage());
        fixture.backend.on("POST", "/rest/v1/message_mentions").reply(mentions);
        fixture.backend.on("POST", "/rest/v1/rpc/mark_conversation_read").reply(marker);
        // Gives the table the same answer as the procedure. In the rows where the procedure is not
        // refused, the expected steps show that this route stays unused.
        fixture.backend.on("POST", "/rest/v1/conversation_reads").reply(marker);
        fixture.backend.on("POST", "/rest/v1/message_attachments").reply(attachments);

        std::optional<MessageRow> sent;
        std::exception_ptr failure;
        // The exception is kept for later so that the steps can be compared first, whether the
        // send succeeded or failed.
        try {
            sent = syncWait(fixture.chat->sendMessageAndMarkReadLegacy(
                draftWith({ testID(7) }, { storedFile(QStringLiteral("a.pdf")) }), testID(2), testID(9)));
        } catch (...) {
            failure = std::current_exception();
        }

        QCOMPARE(trail(fixture.backend), steps);
        // With nothing missing, the send must return the row normally, even when the marker failed
        // or the mentions table does not exist. The optional is read only after the check that no
        // exception was caught.
        if (!mentionsMissing && !attachmentsMissing) {
            QVERIFY(!failure);
            QCOMPARE(sent->id, testID(6));
            return;
        }
        QVERIFY(failure);
        try {
            // An exception_ptr can be inspected only by throwing it again. The handlers then
            // separate the expected type from any other failure, which ends the test with a clear
            // message.
            std::rethrow_exception(failure);
        } catch (const MessageSendIncompleteError &error) {
            // The error has to carry the stored row itself, so that a caller can show the message
            // without sending it again.
            QCOMPARE(error.storedMessage().id, testID(6));
            QCOMPARE(error.storedMessage().conversationID, testID(2));
            // The two flags are checked separately: refused mentions with accepted attachments
            // must give true and false, not one shared mark.
            QCOMPARE(error.mentionsMissing(), mentionsMissing);
            QCOMPARE(error.attachmentsMissing(), attachmentsMissing);
            QVERIFY(error.description().startsWith(u"Your message was sent, but its"));
            QVERIFY(error.cause());
        } catch (...) {
            QFAIL("the send failed with another error than the incomplete send");
        }
    }

    // The write that stores the message tells a failure after which the backend cannot hold it
    // (its token could not be had or renewed, or a stop came while it waited for one, after the
    // backend had refused the request as unauthorized) from one that leaves it open (no answer came
    // to a request that went out): the first comes as `RequestNotSentError` around the failure.
    void aWriteThatNeverWentOutSaysSo_data()
    {
        QTest::addColumn<bool>("atomic");
        QTest::addColumn<QString>("course");
        QTest::addColumn<bool>("notSent");
        // Both paths go through the same four courses, which makes eight rows. Only the lost
        // answer expects no wrapper, since the backend may then have stored the message.
        for (const bool atomic : { true, false }) {
            const char *path = atomic ? "atomic" : "separate writes";
            QTest::addRow("%s: the token refresh fails", path) << atomic << QStringLiteral("refresh fails") << true;
            QTest::addRow("%s: refused again with the new token", path)
                << atomic << QStringLiteral("refused twice") << true;
            QTest::addRow("%s: stopped while the token is renewed", path)
                << atomic << QStringLiteral("stopped during refresh") << true;
            QTest::addRow("%s: the answer is lost", path) << atomic << QStringLiteral("answer lost") << false;
        }
    }
    void aWriteThatNeverWentOutSaysSo()
    {
        QFETCH(bool, atomic);
        QFETCH(QString, course);
        QFETCH(bool, notSent);
        LiveClientFixture fixture;
        const char *writePath = atomic ? "/rest/v1/rpc/send_message_and_mark_read" : "/rest/v1/messages";
        auto &write = fixture.backend.on("POST", writePath);
        // A dropped connection gives no verdict on the write, while the 401 is a definite refusal.
        // The 401 stays in place after the token is renewed, which is what makes the "refused
        // twice" course possible.
        if (course == u"answer lost")
            write.reply(ScriptedResponse::droppedConnection());
        else
            write.reply(ScriptedResponse::json(401, "{\"message\":\"JWT expired\"}"));
        auto &refresh = fixture.backend.on("POST", "/auth/v1/token").withQueryItem("grant_type", "refresh_token");
        if (course == u"refresh fails")
            refresh.reply(ScriptedResponse::droppedConnection());
        else
            refresh.reply(
                ScriptedResponse::json(200, "{\"access_token\":\"access-2\",\"refresh_token\":\"refresh-2\"}"));
        // Holding the refresh answer back creates a period in which the send is surely waiting for
        // its token, so the stop can be placed there without relying on timing.
        if (course == u"stopped during refresh")
            refresh.hold();
        const auto chat = SupabaseChatClient::create(fixture.makeSignedInClient());

        std::stop_source stop;
        const MessageDraft draft = draftWith({}, {});
        // The send is observed and not waited for with syncWait, because the test has to request
        // the stop and release the refresh while it is still running.
        const auto outcome
            = observe(atomic ? chat->sendMessageAndMarkReadAtomically(draft, testID(2), testID(9), stop.get_token())
                             : chat->sendMessageAndMarkReadLegacy(draft, testID(2), testID(9), stop.get_token()));
        if (course == u"stopped during refresh") {
            // The stop has to wait for this moment. Requested sooner, it could end the send before
            // the first write went out, and the write count at the end would be 0 and not 1.
            QVERIFY(spinUntil([&] { return refresh.heldCount() == 1; }));
            stop.request_stop();
            refresh.release();
        }
        QVERIFY(spinUntil([&] { return outcome->finished; }));
        QVERIFY(outcome->error);
        const std::optional<RequestNotSentError> wrapped = outcome->errorAs<RequestNotSentError>();
        // Checked in both directions: a lost answer must not be wrapped, because a caller told
        // that nothing was sent could send the message a second time.
        QCOMPARE(bool(wrapped), notSent);
        if (!notSent) {
            QVERIFY(outcome->threw<NetworkTransportError>());
            return;
        }
        // Its description is the failure's own, which is kept for the caller.
        const std::exception_ptr underlying = wrapped->underlying();
        QCOMPARE(wrapped->description(), failureDescription(underlying));
        // Each handler compares the course with the one that should lead to its type, so a failure
        // of the wrong kind shows up as a mismatch of names.
        try {
            std::rethrow_exception(underlying);
        } catch (const NetworkTransportError &) {
            QCOMPARE(course, QStringLiteral("refresh fails"));
        } catch (const SupabaseLiveError &error) {
            QCOMPARE(course, QStringLiteral("refused twice"));
            QCOMPARE(error.kind(), SupabaseLiveError::Kind::unauthorized);
        } catch (const CancellationError &) {
            QCOMPARE(course, QStringLiteral("stopped during refresh"));
        }
        // Refused twice means two writes: the first, and one repeat with the renewed token. In the
        // other two courses that get this far no new token was used, so the first write stays the
        // only one.
        QCOMPARE(write.requestCount(), course == u"refused twice" ? 2 : 1);
    }
};

KAVLO_TEST(ChatMessageSendTest)

} // namespace ChatMessageSendSuite
#include "ChatMessageSendTest.moc"
