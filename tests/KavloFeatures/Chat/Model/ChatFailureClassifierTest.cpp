/*
 * Pins down how chat code interprets failures: whether an error's text means access was denied,
 * which reason code a live-updates failure yields, and above all whether a failed send may have
 * been stored anyway. These checks are table-driven: a slot ending in _data fills rows, and Qt
 * Test runs the slot of the same name once per row. The send rule is tested twice, first on
 * exceptions built by hand and then on what the live client throws against a scripted backend, so
 * both routes must give the same verdicts. The remaining checks cover keys, user-facing messages
 * and equality of related chat types. The class holds no fields, so slots build their own inputs
 * and can run in isolation.
 */
#include "KavloFeatures/Chat/Model/ChatFailureClassifier.h"

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Foundation/FailureDescription.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloFeatures/Chat/Model/ChatComposerSheet.h"
#include "KavloFeatures/Chat/Model/ChatEngineErrors.h"
#include "KavloFeatures/Chat/Model/ChatRenderedMessageDayGroup.h"
#include "KavloFeatures/Chat/Model/ConversationPaginationState.h"
#include "KavloFeatures/Shared/LiveUpdatesStream.h"
#include "tests/KavloFeatures/Chat/Model/ChatTestSupport.h"
#include "tests/support/ChatDataCallFixture.h"
#include "tests/support/KavloTest.h"

#include <QTcpServer>
#include <QTest>

namespace ChatFailureClassifierSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;

// Qt Test finds the private slots through the meta-object, so a check placed outside that section
// would not run. Because Q_OBJECT sits in a .cpp file, the moc output has to be included at the
// end, after the class is complete.
class ChatFailureClassifierTest final : public QObject {
    Q_OBJECT

private slots:
    // The two verdicts are nested in these rows: a policy error needs both the table name
    // conversation_reads and a denial phrase, while access denied needs the phrase alone. Hence
    // "permission denied for table messages" gives false and true, and "conversation_reads timed
    // out" gives false twice.
    void classifiesByText_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("policy");
        QTest::addColumn<bool>("denied");
        QTest::newRow("read table policy")
            << QStringLiteral("new row violates row-level security policy for table \"conversation_reads\"") << true
            << true;
        QTest::newRow("permission denied elsewhere")
            << QStringLiteral("permission denied for table messages") << false << true;
        QTest::newRow("upper case") << QStringLiteral("FORBIDDEN") << false << true;
        // Matching ignores case, and the table name may stand anywhere in the text relative to the
        // denial phrase.
        QTest::newRow("mixed case with table") << QStringLiteral("conversation_reads: Not Authorized") << true << true;
        // The bare word "unauthorized" is not a denial phrase, although "Not Authorized" in the
        // row above is one. Loosening the match to a shared fragment would break this row.
        QTest::newRow("unauthorized alone") << QStringLiteral("unauthorized") << false << false;
        QTest::newRow("table without a denial") << QStringLiteral("conversation_reads timed out") << false << false;
        QTest::newRow("white space only") << QStringLiteral(" \n\t ") << false << false;
        QTest::newRow("network") << QStringLiteral("The network connection was lost.") << false << false;
    }
    void classifiesByText()
    {
        QFETCH(QString, description);
        QFETCH(bool, policy);
        QFETCH(bool, denied);
        QCOMPARE(isConversationReadStatePolicyError(backendError(description)), policy);
        QCOMPARE(isConversationAccessDenied(backendError(description)), denied);
    }

    // The expected code is the domain in lower case with punctuation and spaces turned into
    // underscores, then an underscore and the number. "Some-Domain.Name x" with 7 becomes
    // some_domain_name_x_7.
    void reasonCodes_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("expected");
        // The minus sign of the number survives, so the replacement of punctuation must apply to
        // the domain only and not to the finished string.
        QTest::newRow("url loading") << false << QStringLiteral("NSURLErrorDomain") << qint64(-1009)
                                     << QStringLiteral("nsurlerrordomain_-1009");
        QTest::newRow("punctuation and spaces")
            << false << QStringLiteral("Some-Domain.Name x") << qint64(7) << QStringLiteral("some_domain_name_x_7");
        // Without a domain the number is dropped too: 3 does not appear in the result.
        QTest::newRow("empty domain") << false << QString() << qint64(3) << QStringLiteral("unknown_error");
        // The cancelled flag is decisive even when a usable domain and number are present.
        QTest::newRow("cancelled wins") << true << QStringLiteral("Anything") << qint64(1)
                                        << QStringLiteral("cancelled");
    }
    void reasonCodes()
    {
        QFETCH(bool, cancelled);
        QFETCH(QString, domain);
        QFETCH(qint64, code);
        QFETCH(QString, expected);
        QCOMPARE(liveUpdatesReasonCode(cancelled, domain, code), expected);
    }

    // Whether a failed send may be stored all the same: yes when no answer that can be read says
    // what became of the request, no for a refusal and for whatever fails before it goes out.
    void sendOutcomes_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("unknown");
        // These words serve both as row names and as the keys handed to liveSendFailure, so
        // changing one here also changes which failure is built.
        for (const char *kind : { "connection reset", "host unreachable", "network lost", "cut answer",
                 "unreadable answer", "502", "503", "504" })
            QTest::newRow(kind) << QString::fromUtf8(kind) << true;
        QTest::newRow("the send's timer") << QStringLiteral("timer") << true;
        QTest::newRow("aborted in flight") << QStringLiteral("aborted") << true;
        QTest::newRow("connection refused") << QStringLiteral("connection refused") << true;
        QTest::newRow("unknown host") << QStringLiteral("unknown host") << true;
        QTest::newRow("the client's time-out") << QStringLiteral("request timed out") << true;
        QTest::newRow("success without a row, or too large") << QStringLiteral("invalid response") << true;
        QTest::newRow("refused 422") << QStringLiteral("refused") << false;
        // Among the server errors only 502, 503 and 504 leave the outcome open. The neighbours
        // 500, 501 and 505 count as an answer to the request, so the rule cannot be a plain range
        // check on 5xx.
        QTest::newRow("500") << QStringLiteral("500") << false;
        QTest::newRow("501") << QStringLiteral("501") << false;
        QTest::newRow("505") << QStringLiteral("505") << false;
        QTest::newRow("400") << QStringLiteral("400") << false;
        // 408 and 429 count as refusals like the other 4xx rows, even though their names suggest a
        // passing condition.
        QTest::newRow("408") << QStringLiteral("408") << false;
        QTest::newRow("429") << QStringLiteral("429") << false;
        QTest::newRow("session refused") << QStringLiteral("unauthorized") << false;
        QTest::newRow("no session") << QStringLiteral("no session") << false;
        QTest::newRow("not configured") << QStringLiteral("not configured") << false;
        QTest::newRow("a preview backend's refusal") << QStringLiteral("preview") << false;
        // A null exception pointer must be accepted and answered with false. sendOutcomes leaves
        // its pointer unset for this row.
        QTest::newRow("no failure") << QString() << false;
    }
    void sendOutcomes()
    {
        QFETCH(QString, failure);
        QFETCH(bool, unknown);
        std::exception_ptr error;
        // Keys named in this chain become typed errors directly; other non-empty keys fall through
        // to liveSendFailure. A new row therefore needs either a branch here or a key that helper
        // understands.
        if (failure == u"timer")
            error = std::make_exception_ptr(MessageSendTimeoutError());
        else if (failure == u"aborted")
            error = std::make_exception_ptr(CancellationError());
        else if (failure == u"connection refused")
            error = std::make_exception_ptr(NetworkTransportError(QNetworkReply::ConnectionRefusedError));
        else if (failure == u"unknown host")
            error = std::make_exception_ptr(NetworkTransportError(QNetworkReply::HostNotFoundError));
        else if (failure == u"request timed out")
            error = std::make_exception_ptr(NetworkTransportError(QNetworkReply::TimeoutError));
        else if (failure == u"invalid response")
            error = std::make_exception_ptr(SupabaseLiveError::invalidResponse());
        else if (failure == u"unauthorized")
            error = std::make_exception_ptr(SupabaseLiveError::unauthorized(QString()));
        else if (failure == u"no session")
            error = std::make_exception_ptr(SupabaseLiveError::missingSession());
        else if (failure == u"not configured")
            error = std::make_exception_ptr(SupabaseLiveError::missingConfiguration());
        else if (failure == u"preview")
            error = backendError(QStringLiteral("Message body cannot be empty."));
        else if (!failure.isEmpty())
            error = liveSendFailure(failure);
        QCOMPARE(isSendOutcomeUnknown(error), unknown);
    }

    // The same rule against what the live client really throws when the send procedure's answer
    // comes back this way over the wire.
    void sendOutcomesOverTheWire_data()
    {
        QTest::addColumn<std::optional<ScriptedResponse>>("answer"); // none: nothing listens
        QTest::addColumn<bool>("unknown");
        QTest::newRow("connection dropped") << std::optional(ScriptedResponse::droppedConnection()) << true;
        // The body holds 7 bytes while the header promises 400, so the client has a success status
        // but an incomplete answer. The message may already be stored, hence true.
        QTest::newRow("answer cut inside its body") << std::optional(ScriptedResponse::json(200, R"([{"id":)")
                                                                         .withHeader("Content-Length", "400")
                                                                         .withHeader("Connection", "close"))
                                                    << true;
        // An empty array is valid JSON with status 200, yet it carries no stored message to
        // confirm the send, so the outcome stays unknown.
        QTest::newRow("success without a row") << std::optional(ScriptedResponse::json(200, "[]")) << true;
        QTest::newRow("success that does not decode") << std::optional(ScriptedResponse::json(200, "[{")) << true;
        for (const int status : { 502, 503, 504 }) {
            // addRow formats its name like printf, giving the three statuses distinct row names;
            // newRow would take the text literally.
            QTest::addRow("gateway %d", status)
                << std::optional(ScriptedResponse::json(status, "<html>Bad Gateway</html>")) << true;
        }
        QTest::newRow("nothing listens") << std::optional<ScriptedResponse>() << true;
        QTest::newRow("refused 400") << std::optional(ScriptedResponse::json(400, R"({"message":"body too long"})"))
                                     << false;
        QTest::newRow("refused 409") << std::optional(ScriptedResponse::json(409, R"({"message":"duplicate key"})"))
                                     << false;
        QTest::newRow("statement failed 500")
            << std::optional(ScriptedResponse::json(500, R"({"message":"division by zero"})")) << false;
    }
    void sendOutcomesOverTheWire()
    {
        QFETCH(std::optional<ScriptedResponse>, answer);
        QFETCH(bool, unknown);
        ChatDataCallFixture fixture;
        std::shared_ptr<SupabaseChatClient> chat = fixture.chat;
        if (answer) {
            // The scripted reply has to be registered before the send, under the path the client
            // posts to.
            fixture.backend.on("POST", "/rest/v1/rpc/send_message_and_mark_read").reply(*answer);
        } else {
            // Listening without naming a port lets the system pick a free one. The number must be
            // read before close, since a closed QTcpServer reports port 0. After that nothing
            // accepts connections there, and the send fails at the transport.
            QTcpServer vacated;
            QVERIFY(vacated.listen(QHostAddress::LocalHost));
            // Works on a copy, so the fixture's own configuration keeps its address. The session
            // store is built from the same changed copy as the client.
            KavloLiveConfiguration configuration = fixture.configuration;
            configuration.supabaseURL = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(vacated.serverPort()));
            vacated.close();
            chat = SupabaseChatClient::create(SupabaseLiveClient::create(
                configuration, fixture.network, fixture.sessions.makeStore(configuration), fixture.clock));
        }
        std::exception_ptr failure;
        try {
            syncWait(chat->sendMessageAndMarkReadAtomically(
                MessageDraft(QStringLiteral("hi"), {}, {}), QUuid::createUuid(), QUuid::createUuid()));
        } catch (...) {
            failure = std::current_exception();
        }
        // This check keeps the false rows honest. If the send wrongly succeeded, the pointer would
        // stay null, which classifies as false, and a row such as "refused 400" would pass without
        // any failure.
        QVERIFY(failure);
        QCOMPARE(isSendOutcomeUnknown(failure), unknown);
    }

    void cancellationIsRecognised()
    {
        // Cancellation is recognised by the error itself and not by its wording: a backend error
        // whose text is "cancelled" must not count.
        QVERIFY(isCancellation(std::make_exception_ptr(CancellationError())));
        QVERIFY(!isCancellation(backendError(QStringLiteral("cancelled"))));
    }

    // Keys join workspace, kind and, where there is one, the target id with vertical bars. The ids
    // go in upper case and must come out lower case, so that differently written forms of one id
    // share a key.
    void syncKeysUseLowerCaseIds()
    {
        const QUuid workspace = *parseUUID(u"AAAAAAAA-0000-0000-0000-00000000000B");
        const QUuid conversation = *parseUUID(u"CCCCCCCC-0000-0000-0000-00000000000D");
        QCOMPARE(notificationReadStateSyncKey(SearchResultDestination::conversation(conversation), workspace),
            QStringLiteral("aaaaaaaa-0000-0000-0000-00000000000b|conversation|cccccccc-0000-0000-0000-00000000000d"));
        // Reuses the conversation's id on purpose: only the kind segment then separates the two
        // keys.
        QCOMPARE(notificationReadStateSyncKey(SearchResultDestination::task(conversation), workspace),
            QStringLiteral("aaaaaaaa-0000-0000-0000-00000000000b|task|cccccccc-0000-0000-0000-00000000000d"));
        QCOMPARE(notificationReadStateSyncKey(SearchResultDestination::dashboard(), workspace),
            QStringLiteral("aaaaaaaa-0000-0000-0000-00000000000b|dashboard"));
        QCOMPARE(notificationReadStateSyncKey(SearchResultDestination::settings(), workspace),
            QStringLiteral("aaaaaaaa-0000-0000-0000-00000000000b|settings"));
    }

    void ownErrorsReadAsTheUserSeesThem()
    {
        QCOMPARE(LiveUpdatesStreamEndedError(LiveUpdatesStream::chat).description(),
            QStringLiteral("Chat live updates disconnected."));
        QCOMPARE(LiveUpdatesStreamEndedError(LiveUpdatesStream::tasks).description(),
            QStringLiteral("Tasks live updates disconnected."));
        QCOMPARE(LiveUpdatesStreamEndedError(LiveUpdatesStream::notifications).description(),
            QStringLiteral("Notifications live updates disconnected."));
        QCOMPARE(MessageSendTimeoutError().description(),
            QStringLiteral("Message send timed out. Check your connection and retry."));
        // Goes through failureDescription with an exception pointer, so it also checks that the
        // text can be recovered from a caught error of this type.
        QCOMPARE(failureDescription(std::make_exception_ptr(NotificationRouteParseError())),
            QStringLiteral("Notification payload did not include a routable workspace destination."));
    }

    void valueTypesCompareEveryField()
    {
        const QUuid channel = *parseUUID(u"ABCDEF00-0000-0000-0000-000000000001");
        // The sheet's id includes the channel, so editing two different channels gives two
        // identities, while the sheets for new items have fixed ids.
        QCOMPARE(ChatComposerSheet::editChannel(channel).id(),
            QStringLiteral("editChannel-abcdef00-0000-0000-0000-000000000001"));
        QCOMPARE(ChatComposerSheet::newChannel().id(), QStringLiteral("newChannel"));
        QCOMPARE(ChatComposerSheet::newDirectMessage().id(), QStringLiteral("newDirectMessage"));

        // Having no load error differs from having one with no text. An equality that compared
        // only the text would treat these two states as the same.
        ConversationPaginationState absent;
        ConversationPaginationState empty;
        empty.loadErrorMessage = QString();
        QVERIFY(absent != empty);

        ChatRenderedMessageRow failedA;
        failedA.deliveryState = MessageDeliveryState::failed(QStringLiteral("a"));
        // Copying the first row leaves the failure reason as the sole difference, so the
        // inequality proves that the reason is compared and not just the failed state.
        ChatRenderedMessageRow failedB = failedA;
        failedB.deliveryState = MessageDeliveryState::failed(QStringLiteral("b"));
        QVERIFY(failedA != failedB);
        ChatRenderedMessageRow sending;
        sending.deliveryState = MessageDeliveryState::sending();
        QVERIFY(sending != ChatRenderedMessageRow());

        // Both groups use the same day, which is also the group's id. They can differ only through
        // their rows, so equality has to look inside them.
        const ChatRenderedMessageDayGroup group { at(0), { failedA } };
        QCOMPARE(group.id(), at(0));
        // The extra parentheses are needed because the preprocessor would otherwise split the
        // macro argument at the comma inside the braces.
        QVERIFY(group != (ChatRenderedMessageDayGroup { at(0), { failedB } }));
    }
};

KAVLO_TEST(ChatFailureClassifierTest)

} // namespace ChatFailureClassifierSuite
#include "ChatFailureClassifierTest.moc"
