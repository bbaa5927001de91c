#include "tests/KavloFeatures/Chat/Model/ChatEngineFixture.h"
#include "tests/support/KavloTest.h"

#include <QSignalSpy>
#include <QTest>

namespace ChatLiveUpdatesSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;
using namespace std::chrono_literals;

class ChatLiveUpdatesTest final : public QObject {
    Q_OBJECT

private slots:
    void aFailingStreamPausesTellsAndResubscribes()
    {
        ChatEngineFixture f;
        QSignalSpy pauses(f.engine.get(), &ChatEngine::liveUpdatesPauseDetailChanged);
        f.engine->startLiveUpdates(f.workspace);
        settle();
        QCOMPARE(f.host.conversations.eventStreams.size(), 1);

        for (int round = 0; round < 2; ++round) {
            f.host.conversations.eventStreams.last().finish(backendError(QStringLiteral(" Socket closed.\n")));
            settle();
            QCOMPARE(f.engine->liveUpdatesPauseDetail(), std::optional<QString>(QStringLiteral("Socket closed.")));
            QCOMPARE(f.host.toasts.last(),
                (ToastState::after(QStringLiteral("Live updates paused"),
                    QStringLiteral(" Socket closed.\n Reconnecting..."), QStringLiteral("bolt.horizontal.circle"),
                    std::chrono::seconds(6))));
            QCOMPARE(f.host.captured.last().context, QStringLiteral("realtime_chat_stream_disconnected"));
            QCOMPARE(f.host.captured.last().properties.value(QStringLiteral("reason_code")),
                QStringLiteral("kavlo::test::backenderror_0"));
            f.clock.advance(2s);
            settle();
            QVERIFY(!f.engine->liveUpdatesPauseDetail());
        }
        QCOMPARE(f.host.conversations.eventStreams.size(), 3);
        const QStringList round { QStringLiteral("realtime_stream_disconnected"),
            QStringLiteral("realtime_fallback_started"), QStringLiteral("realtime_stream_resubscribe_attempt"),
            QStringLiteral("realtime_stream_resubscribed"), QStringLiteral("realtime_fallback_stopped") };
        QCOMPARE(f.host.trackedEvents(), round + round);
        QCOMPARE(f.host.tracked.first().properties.value(QStringLiteral("stream")), QStringLiteral("chat"));
        QCOMPARE(pauses.size(), 4);
    }

    // A source that fails while opening is a lost stream like one that fails later: paused, told,
    // and subscribed again after the delay.
    void aStreamThatFailsToOpenIsSubscribedAgain()
    {
        ChatEngineFixture f;
        f.host.conversations.openFailure = backendError(QStringLiteral("Realtime is unreachable."));
        f.engine->startLiveUpdates(f.workspace);
        settle();
        QVERIFY(f.host.conversations.eventStreams.isEmpty());
        QCOMPARE(
            f.engine->liveUpdatesPauseDetail(), std::optional<QString>(QStringLiteral("Realtime is unreachable.")));
        QCOMPARE(f.host.toasts.size(), 1);
        QCOMPARE(f.host.toasts.last().title, QStringLiteral("Live updates paused"));
        QCOMPARE(f.host.captured.last().context, QStringLiteral("realtime_chat_stream_disconnected"));
        f.clock.advance(2s);
        settle();
        QCOMPARE(f.host.conversations.eventStreams.size(), 1);
        QVERIFY(!f.engine->liveUpdatesPauseDetail());
    }

    void aFinishedStreamFlushesAndResubscribesQuietly()
    {
        ChatEngineFixture f;
        f.engine->startLiveUpdates(f.workspace);
        settle();
        f.host.conversations.eventStreams.last().yield(ConversationEvent::messageCreated(message(f.random.id(), 40)));
        f.host.conversations.eventStreams.last().finish();
        settle();
        QCOMPARE(f.listed(f.random.id()).unreadCount, 1); // applied without waiting for the window
        QVERIFY(f.host.toasts.isEmpty());
        QVERIFY(!f.engine->liveUpdatesPauseDetail());
        f.clock.advance(2s);
        settle();
        QCOMPARE(f.host.trackedEvents(), QStringList { QStringLiteral("realtime_stream_resubscribe_attempt") });
        QCOMPARE(f.host.conversations.eventStreams.size(), 2);
    }

    void eventsArriveInBatches()
    {
        ChatEngineFixture f;
        QSignalSpy listChanged(f.engine->conversations(), &ConversationListModel::conversationsChanged);
        f.engine->startLiveUpdates(f.workspace);
        settle();
        for (int i = 0; i < 3; ++i) {
            f.host.conversations.eventStreams.last().yield(
                ConversationEvent::messageCreated(message(f.random.id(), 40 + i)));
        }
        settle();
        QCOMPARE(f.engine->pendingConversationEvents().size(), 3);
        QCOMPARE(f.listed(f.random.id()).unreadCount, 0);
        f.clock.advance(80ms);
        QCOMPARE(f.listed(f.random.id()).unreadCount, 3);
        QCOMPARE(listChanged.size(), 1);
        QCOMPARE(f.engine->stateApplyBatchCount(), 1);
    }

    void aRetryReplacesTheWaitingResubscription()
    {
        ChatEngineFixture f;
        f.engine->startLiveUpdates(f.workspace);
        settle();
        f.host.conversations.eventStreams.last().finish(backendError(QStringLiteral("Socket closed.")));
        settle();
        f.host.tracked.clear();
        f.engine->retryChatLiveUpdates();
        settle();
        QCOMPARE(f.host.conversations.eventStreams.size(), 2);
        f.clock.advance(2s);
        settle();
        QCOMPARE(f.host.trackedEvents(),
            (QStringList { QStringLiteral("realtime_stream_manual_retry"),
                QStringLiteral("realtime_stream_resubscribed"), QStringLiteral("realtime_fallback_stopped") }));
        QCOMPARE(f.host.conversations.eventStreams.size(), 2);

        f.host.phase = KavloAppPhase::bootstrapping;
        f.engine->retryChatLiveUpdates();
        settle();
        QCOMPARE(f.host.conversations.eventStreams.size(), 2);
    }

    void aSwitchedWorkspaceEndsTheConsumerAndItsResubscription()
    {
        ChatEngineFixture f;
        f.engine->startLiveUpdates(f.workspace);
        settle();
        f.host.conversations.eventStreams.last().finish(backendError(QStringLiteral("Socket closed.")));
        settle();
        f.host.workspaceID = QUuid::createUuid();
        f.clock.advance(2s);
        settle();
        QCOMPARE(f.host.conversations.eventStreams.size(), 1);

        ChatEngineFixture g;
        g.engine->startLiveUpdates(g.workspace);
        settle();
        g.host.workspaceID = QUuid::createUuid();
        g.host.conversations.eventStreams.last().yield(ConversationEvent::conversationRemoved(g.general.id()));
        settle();
        QVERIFY(g.host.conversations.eventStreams.last().isTerminated()); // the stream was released
        QVERIFY(g.engine->conversations()->find(g.general.id()));
        g.clock.advance(2s);
        settle();
        QCOMPARE(g.host.conversations.eventStreams.size(), 1);
    }

    void clearingStopsEverything()
    {
        ChatEngineFixture f;
        f.engine->startLiveUpdates(f.workspace);
        settle();
        f.engine->clearWorkspace();
        settle();
        QVERIFY(f.host.conversations.eventStreams.last().isTerminated());
        QCOMPARE(f.engine->conversations()->rowCount(), 0);
    }
};

KAVLO_TEST(ChatLiveUpdatesTest)

} // namespace ChatLiveUpdatesSuite
#include "ChatLiveUpdatesTest.moc"
