#include "tests/KavloFeatures/Chat/Model/ChatEngineFixture.h"
#include "tests/support/KavloTest.h"

#include <QSignalSpy>
#include <QTest>

namespace ChatLiveUpdatesSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;
using namespace std::chrono_literals;

namespace {

//! Delivers `events` on the open stream, ends it, and returns the baseline of the stream opened
//! again after the resubscription delay.
std::optional<ConversationStreamBaseline> streamAgainAfter(ChatEngineFixture &f, const QList<ConversationEvent> &events)
{
    for (const ConversationEvent &event : events)
        f.host.conversations.eventStreams.last().yield(event);
    f.host.conversations.eventStreams.last().finish();
    settle();
    f.clock.advance(2s);
    settle();
    return f.host.conversations.streamBaselines.last();
}

} // namespace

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

    // Every stream opens from the conversations as shown and the newest backend time its consumer
    // was given: the installed snapshot's newest activity, then the newest time a stream delivered
    // (but no time far ahead of the rest, which one node's clock may give), so a stream opened again
    // reads what came since, not the whole session; a reinstall starts from its snapshot again.
    void eachStreamBeginsFromWhatItsConsumerWasGiven()
    {
        ChatEngineFixture f;
        f.engine->startLiveUpdates(f.workspace);
        settle();
        QCOMPARE(f.host.conversations.streamBaselines.size(), 1);
        const std::optional<ConversationStreamBaseline> first = f.host.conversations.streamBaselines.last();
        QVERIFY(first);
        QCOMPARE(first->messagesSince, at(10));
        QCOMPARE(first->conversations, f.engine->conversations()->conversations());

        const std::optional<ConversationStreamBaseline> again
            = streamAgainAfter(f, { ConversationEvent::messageCreated(message(f.random.id(), 40)) });
        QCOMPARE(f.host.conversations.streamBaselines.size(), 2);
        QVERIFY(again);
        QCOMPARE(again->messagesSince, at(40));
        QCOMPARE(again->conversations, f.engine->conversations()->conversations());
        QCOMPARE(f.listed(f.random.id()).unreadCount, 1);

        // An edit's time counts too, ten seconds on.
        f.clock.advance(10s);
        Message edited = message(f.general.id(), 5);
        edited.isEdited = true;
        edited.updatedAt = at(50);
        const std::optional<ConversationStreamBaseline> afterAnEdit
            = streamAgainAfter(f, { ConversationEvent::messageUpdated(edited) });
        QCOMPARE(afterAnEdit->messagesSince, at(50));
        // A node two hours ahead moves it no further than the backend's clock as the rest tell it.
        const std::optional<ConversationStreamBaseline> afterANodeAhead
            = streamAgainAfter(f, { ConversationEvent::messageCreated(message(f.random.id(), 50 + 7200)) });
        QVERIFY(at(50) <= afterANodeAhead->messagesSince && afterANodeAhead->messagesSince < at(60));

        ChatWorkspaceSnapshot snapshot;
        snapshot.workspaceID = f.workspace;
        snapshot.conversations = { f.general, f.random };
        f.engine->installWorkspace(snapshot);
        QCOMPARE(f.engine->liveUpdatesBaseline()->messagesSince, at(10));
        f.engine->clearWorkspace();
        QVERIFY(!f.engine->liveUpdatesBaseline());
    }

    // What a stream delivers while it is out of touch may lie past rows it has not read (a live
    // message that came while its catch-up failed): the baseline stays at the last point it had
    // delivered everything, until it says it caught up and how far; a new stream is whole from its
    // start, and after its word that it caught up it moves on with what it delivers again.
    void anOutageHoldsTheBaselineAtWhatWasDeliveredWhole()
    {
        ChatEngineFixture f;
        f.engine->startLiveUpdates(f.workspace);
        settle();
        const auto created
            = [&](int seconds) { return ConversationEvent::messageCreated(message(f.random.id(), seconds)); };
        const QList<ConversationEvent> outage { created(40), ConversationEvent::outOfTouch(), created(80),
            ConversationEvent::messageUpdated(message(f.general.id(), 85)) };
        QCOMPARE(streamAgainAfter(f, outage)->messagesSince, at(40));
        QCOMPARE(f.listed(f.random.id()).unreadCount, 2);

        QCOMPARE(streamAgainAfter(f, { created(90) })->messagesSince, at(90));
        // Caught up through a time of its own, then in touch again.
        QCOMPARE(
            streamAgainAfter(f, { ConversationEvent::outOfTouch(), created(120), ConversationEvent::caughtUp(at(100)) })
                ->messagesSince,
            at(100));
        QCOMPARE(streamAgainAfter(
                     f, { ConversationEvent::outOfTouch(), created(130), ConversationEvent::caughtUp(), created(140) })
                     ->messagesSince,
            at(140));
        // A word that it caught up through less than was delivered in touch moves nothing back.
        QCOMPARE(streamAgainAfter(f, { ConversationEvent::caughtUp(at(120)) })->messagesSince, at(140));
    }

    // Reinstalling the open workspace keeps what it showed since the look-back before the new
    // snapshot's newest activity that the pages lack (committed after a page was read); an older
    // one a page lacks was there to read, so the backend removed it, and one before the oldest
    // message of a page that left older ones is the older pages' to bring. Another workspace keeps
    // none.
    void aReinstallKeepsWhatShowedSinceTheBaselinesFloor_data()
    {
        QTest::addColumn<bool>("sameWorkspace");
        QTest::addColumn<bool>("pageLeavesOlder");
        QTest::newRow("the open workspace") << true << false;
        QTest::newRow("the open workspace, a page that leaves older messages") << true << true;
        QTest::newRow("another workspace") << false << false;
    }

    void aReinstallKeepsWhatShowedSinceTheBaselinesFloor()
    {
        QFETCH(bool, sameWorkspace);
        QFETCH(bool, pageLeavesOlder);
        ChatEngineFixture f;
        const Message late = message(f.general.id(), 30);
        const Message beforeThePage = message(f.general.id(), 15);
        const Message removed = message(f.general.id(), 4);
        f.apply({ ConversationEvent::messageCreated(late), ConversationEvent::messageCreated(beforeThePage),
            ConversationEvent::messageCreated(removed) });
        QVERIFY(f.engine->messages(f.general.id())->contains(late.id()));

        ChatWorkspaceSnapshot snapshot;
        snapshot.workspaceID = sameWorkspace ? f.workspace : QUuid::createUuid();
        Conversation general = f.general;
        general.lastActivityAt = at(40); // the floor is at 10 s
        snapshot.conversations = { general, f.random };
        const Message pageOldest = message(f.general.id(), 20);
        snapshot.messagesByConversation.insert(f.general.id(), { pageOldest });
        ConversationPaginationState paging;
        paging.hasOlderMessages = pageLeavesOlder;
        paging.oldestLoadedAt = pageOldest.createdAt;
        snapshot.paginationByConversation.insert(f.general.id(), paging);
        f.engine->installWorkspace(snapshot);

        const MessageTimeline *timeline = f.engine->messages(f.general.id());
        QVERIFY(timeline);
        QCOMPARE(timeline->contains(late.id()), sameWorkspace);
        QCOMPARE(timeline->contains(beforeThePage.id()), sameWorkspace && !pageLeavesOlder);
        QVERIFY(!timeline->contains(removed.id()));
        QVERIFY(timeline->contains(pageOldest.id()));
        // Announced again by the new stream, it shows once.
        const qsizetype shown = timeline->size();
        f.apply({ ConversationEvent::messageCreated(late) });
        QCOMPARE(f.engine->messages(f.general.id())->size(), sameWorkspace ? shown : shown + 1);
    }

    // What a stream begun from a baseline announces again counts once: a teammate's message the
    // snapshot's unread count covers, in a conversation whose page is not loaded, and a reply the
    // root's count covers, followed by its root as stored.
    void whatIsAnnouncedAgainCountsOnce()
    {
        ChatEngineFixture f;
        const QUuid rootID = QUuid::createUuid();
        const Message root = message(f.general.id(), 6, std::nullopt, QUuid::createUuid(), rootID, 1);
        const Message reply = message(f.general.id(), 7, rootID);
        const Message unseen = message(f.random.id(), 8);
        ChatWorkspaceSnapshot snapshot;
        snapshot.workspaceID = f.workspace;
        Conversation random = f.random;
        random.unreadCount = 1;
        snapshot.conversations = { f.general, random };
        snapshot.messagesByConversation.insert(f.general.id(), { f.welcome, root });
        f.engine->installWorkspace(snapshot);

        f.apply({ ConversationEvent::messageCreated(unseen), ConversationEvent::messageCreated(reply),
            ConversationEvent::messageUpdated(root) });
        QCOMPARE(f.listed(f.random.id()).unreadCount, 1);
        QCOMPARE(f.engine->messages(f.general.id())->find(rootID)->replyCount, 1);
        QCOMPARE(f.listed(f.general.id()).unreadCount, 0);
    }
};

KAVLO_TEST(ChatLiveUpdatesTest)

} // namespace ChatLiveUpdatesSuite
#include "ChatLiveUpdatesTest.moc"
