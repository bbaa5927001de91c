#include "KavloFeatures/Chat/Model/ChatFailureClassifier.h"

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloFeatures/Chat/Model/ChatComposerSheet.h"
#include "KavloFeatures/Chat/Model/ChatEngineErrors.h"
#include "KavloFeatures/Chat/Model/ChatRenderedMessageDayGroup.h"
#include "KavloFeatures/Chat/Model/ConversationPaginationState.h"
#include "tests/KavloFeatures/Chat/Model/ChatTestSupport.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace ChatFailureClassifierSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;

class ChatFailureClassifierTest final : public QObject {
    Q_OBJECT

private slots:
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
        QTest::newRow("mixed case with table") << QStringLiteral("conversation_reads: Not Authorized") << true << true;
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

    void reasonCodes_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("url loading") << false << QStringLiteral("NSURLErrorDomain") << qint64(-1009)
                                     << QStringLiteral("nsurlerrordomain_-1009");
        QTest::newRow("punctuation and spaces")
            << false << QStringLiteral("Some-Domain.Name x") << qint64(7) << QStringLiteral("some_domain_name_x_7");
        QTest::newRow("empty domain") << false << QString() << qint64(3) << QStringLiteral("unknown_error");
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

    void cancellationIsRecognised()
    {
        QVERIFY(isCancellation(std::make_exception_ptr(CancellationError())));
        QVERIFY(!isCancellation(backendError(QStringLiteral("cancelled"))));
    }

    void syncKeysUseLowerCaseIds()
    {
        const QUuid workspace = *parseUUID(u"AAAAAAAA-0000-0000-0000-00000000000B");
        const QUuid conversation = *parseUUID(u"CCCCCCCC-0000-0000-0000-00000000000D");
        QCOMPARE(notificationReadStateSyncKey(SearchResultDestination::conversation(conversation), workspace),
            QStringLiteral("aaaaaaaa-0000-0000-0000-00000000000b|conversation|cccccccc-0000-0000-0000-00000000000d"));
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
        QCOMPARE(errorDescription(std::make_exception_ptr(NotificationRouteParseError())),
            QStringLiteral("Notification payload did not include a routable workspace destination."));
    }

    void valueTypesCompareEveryField()
    {
        const QUuid channel = *parseUUID(u"ABCDEF00-0000-0000-0000-000000000001");
        QCOMPARE(ChatComposerSheet::editChannel(channel).id(),
            QStringLiteral("editChannel-abcdef00-0000-0000-0000-000000000001"));
        QCOMPARE(ChatComposerSheet::newChannel().id(), QStringLiteral("newChannel"));
        QCOMPARE(ChatComposerSheet::newDirectMessage().id(), QStringLiteral("newDirectMessage"));

        ConversationPaginationState absent;
        ConversationPaginationState empty;
        empty.loadErrorMessage = QString();
        QVERIFY(absent != empty);

        ChatRenderedMessageRow failedA;
        failedA.deliveryState = MessageDeliveryState::failed(QStringLiteral("a"));
        ChatRenderedMessageRow failedB = failedA;
        failedB.deliveryState = MessageDeliveryState::failed(QStringLiteral("b"));
        QVERIFY(failedA != failedB);
        ChatRenderedMessageRow sending;
        sending.deliveryState = MessageDeliveryState::sending();
        QVERIFY(sending != ChatRenderedMessageRow());

        const ChatRenderedMessageDayGroup group { at(0), { failedA } };
        QCOMPARE(group.id(), at(0));
        QVERIFY(group != (ChatRenderedMessageDayGroup { at(0), { failedB } }));
    }
};

KAVLO_TEST(ChatFailureClassifierTest)

} // namespace ChatFailureClassifierSuite
#include "ChatFailureClassifierTest.moc"
