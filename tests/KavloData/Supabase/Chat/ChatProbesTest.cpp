// The probes that recognise an older backend from a refused request.

#include "KavloData/Supabase/Chat/SupabaseChatClient.h"
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace ChatProbesSuite {

using namespace kavlo;

namespace {

// The answers of the six probes, in this order: send, mentions, attachments, read marker, typing,
// counts.
struct ProbeAnswers {
    bool send;
    bool mentions;
    bool attachments;
    bool marker;
    bool typing;
    bool counts;
};

} // namespace

} // namespace ChatProbesSuite

Q_DECLARE_METATYPE(ChatProbesSuite::ProbeAnswers)

namespace ChatProbesSuite {

class ChatProbesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void probes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<ProbeAnswers>("answers");
        const auto row = [](const char *name, int status, const char *message, ProbeAnswers answers) {
            QTest::newRow(name) << status << QString::fromUtf8(message) << answers;
        };
        row("404 without a message", 404, "", { true, true, true, true, true, true });
        row("404 with blanks only", 404, " \n\t", { true, true, true, true, true, true });
        row("400 without a message", 400, "", { false, false, false, false, false, false });
        row("500 without a message", 500, "", { false, false, false, false, false, false });
        row("403 naming a missing procedure", 403, "function unread_message_counts does not exist",
            { false, false, false, false, false, false });
        row("409", 409, "set_typing_state not found", { false, false, false, false, false, false });
        row("422", 422, "message_mentions does not exist", { false, false, false, false, false, false });
        row("send procedure missing, 500", 500, "Could not find the function public.send_message_and_mark_read",
            { true, false, false, false, false, false });
        row("send procedure missing, upper case", 404, "  FUNCTION SEND_MESSAGE_AND_MARK_READ NOT FOUND ",
            { true, false, false, false, false, false });
        row("mentions table missing", 404, "relation \"public.message_mentions\" does not exist",
            { true, true, false, false, false, false });
        row("attachments table missing", 400, "relation message_attachments does not exist",
            { true, false, true, false, false, false });
        row("read marker procedure missing", 404, "Could not find the function mark_conversation_read",
            { false, false, false, true, false, false });
        row("typing procedure missing", 400, "function set_typing_state(uuid) does not exist",
            { false, false, false, false, true, false });
        row("counts procedure missing", 404, "unread_message_counts not found",
            { false, false, false, false, false, true });
        row("counts named without a missing phrase", 404, "unread_message_counts failed",
            { false, false, false, false, false, false });
        row("ambiguous conversation id", 400, "column reference \"conversation_id\" is ambiguous",
            { true, false, false, false, true, true });
        row("ambiguous conversation id, 500", 500, "column reference \"conversation_id\" is ambiguous",
            { true, false, false, false, false, false });
        row("ambiguous message id", 400, "column reference \"message_id\" is ambiguous",
            { true, false, false, false, false, false });
        row("missing phrase without a name", 404, "not found", { false, false, false, false, false, false });
        row("the send's own metadata refusal", 400, "Attachment storage metadata is missing.",
            { false, false, false, false, false, false });
    }
    void probes()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(ProbeAnswers, answers);
        const SupabaseLiveError error = SupabaseLiveError::requestFailed(status, message);
        QCOMPARE(SupabaseChatClient::shouldFallbackToLegacySendMessageRPC(error), answers.send);
        QCOMPARE(SupabaseChatClient::isMessageMentionsRelationUnavailable(error), answers.mentions);
        QCOMPARE(SupabaseChatClient::isMessageAttachmentsRelationUnavailable(error), answers.attachments);
        QCOMPARE(SupabaseChatClient::isMarkConversationReadRPCUnavailable(error), answers.marker);
        QCOMPARE(SupabaseChatClient::isSetTypingStateRPCUnavailable(error), answers.typing);
        QCOMPARE(SupabaseChatClient::isUnreadMessageCountsRPCUnavailable(error), answers.counts);
    }

    // Only a refusal can mean a missing procedure, whatever the other errors say.
    void otherErrorsNeverMeanAMissingProcedure_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("unauthorized with a 404-like message") << 0;
        QTest::newRow("invalid response") << 1;
        QTest::newRow("missing session") << 2;
        QTest::newRow("missing configuration") << 3;
        QTest::newRow("invalid URL") << 4;
    }
    void otherErrorsNeverMeanAMissingProcedure()
    {
        QFETCH(int, which);
        const SupabaseLiveError errors[]
            = { SupabaseLiveError::unauthorized(QStringLiteral("function send_message_and_mark_read not found")),
                  SupabaseLiveError::invalidResponse(), SupabaseLiveError::missingSession(),
                  SupabaseLiveError::missingConfiguration(), SupabaseLiveError::invalidURL() };
        const SupabaseLiveError &error = errors[which];
        QVERIFY(!SupabaseChatClient::shouldFallbackToLegacySendMessageRPC(error));
        QVERIFY(!SupabaseChatClient::isMessageMentionsRelationUnavailable(error));
        QVERIFY(!SupabaseChatClient::isMessageAttachmentsRelationUnavailable(error));
        QVERIFY(!SupabaseChatClient::isMarkConversationReadRPCUnavailable(error));
        QVERIFY(!SupabaseChatClient::isSetTypingStateRPCUnavailable(error));
        QVERIFY(!SupabaseChatClient::isUnreadMessageCountsRPCUnavailable(error));
    }
};

KAVLO_TEST(ChatProbesTest)

} // namespace ChatProbesSuite
#include "ChatProbesTest.moc"
