// The scaffold's conversation change streams: every stream of a workspace gets each event and
// other workspaces' streams none; a workspace the user may not see gives a stream that fails at
// its first wait; a dropped stream unregisters; and the conversation service's stream, registered
// before it is returned, misses nothing sent right after it was asked for.

#include "tests/KavloData/LiveScaffold/ScaffoldFixture.h"
#include "tests/support/KavloTest.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>

namespace ScaffoldStreamsSuite {

using namespace kavlo;
using namespace kavlo::test;

namespace {

using Store = LiveScaffoldWorkspaceStore;

// The name also serves as the slug, so names must differ within one store: a second "north" would
// be refused as a taken slug.
QUuid createWorkspace(Store &store, const QString &name)
{
    return store.createWorkspace(WorkspaceSetupDraft(name, name)).id();
}

// Only the name matters to these tests; the remaining values are the same for each channel.
ChannelDraft channel(const QString &name)
{
    return ChannelDraft(name, QString(), false, {});
}

// Delivers events already posted to the main thread's objects without waiting for timers or input.
// Several passes leave room for a relay that needs more than one hand-off.
void letTurnsRun(int turns = 10)
{
    for (int turn = 0; turn < turns; ++turn)
        QCoreApplication::sendPostedEvents();
}

} // namespace

// Streams taken straight from the store are checked right after the emitting call, with no turn of
// the event loop in between. Streams taken from the conversation service pass through a relay, so
// those tests read with readNext or let turns run first. The subscriber count of the store shows
// in both cases whether a stream is still registered.
class ScaffoldStreamsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyStreamOfTheWorkspaceGetsEachEventAndOthersNone()
    {
        ScaffoldServices services;
        Store &store = *services.store;
        const QUuid north = createWorkspace(store, QStringLiteral("north"));
        const QUuid south = createWorkspace(store, QStringLiteral("south"));
        // All three recorders must be in place before the channel is made, because a stream gets
        // only what happens after it was opened.
        EventRecorder<ConversationEvent> first(store.conversationEvents(north));
        EventRecorder<ConversationEvent> second(store.conversationEvents(north));
        EventRecorder<ConversationEvent> elsewhere(store.conversationEvents(south));
        // Subscribers are counted by workspace, so the recorder on south does not show up here.
        QCOMPARE(store.conversationEventSubscriberCount(north), 2);

        const Conversation made = store.createChannel(north, channel(QStringLiteral("design")));
        const Message sent = store.sendMessage(textDraft(QStringLiteral("hello")), made.id(), me());

        // Creating the channel gives one upsert at index 0. Sending gives an upsert, the message
        // and another upsert at indexes 1 to 3, which is why the message is looked for at index 2.
        QCOMPARE(first.events().size(), 4);
        QCOMPARE(first.events()[0], ConversationEvent::conversationUpserted(made));
        QCOMPARE(first.events()[2], ConversationEvent::messageCreated(sent));
        QCOMPARE(second.events(), first.events());
        QVERIFY(elsewhere.events().isEmpty());
        // Delivering events leaves the stream open; only an error or the end of its source
        // finishes it.
        QVERIFY(!first.ended());
    }

    void aStreamOnlyGetsWhatCameAfterItWasOpened()
    {
        ScaffoldServices services;
        Store &store = *services.store;
        const QUuid north = createWorkspace(store, QStringLiteral("north"));
        store.createChannel(north, channel(QStringLiteral("before")));
        EventRecorder<ConversationEvent> late(store.conversationEvents(north));
        const Conversation after = store.createChannel(north, channel(QStringLiteral("after")));
        // Creating "before" also emitted an upsert, but ahead of the subscription, so a single
        // event is left.
        QCOMPARE(late.events(), QList<ConversationEvent>({ ConversationEvent::conversationUpserted(after) }));
    }

    void aWorkspaceTheUserMayNotSeeGivesAFailingStream_data()
    {
        QTest::addColumn<QString>("workspace");
        QTest::newRow("not joined") << QStringLiteral("pilot");
        QTest::newRow("left") << QStringLiteral("left");
        QTest::newRow("archived") << QStringLiteral("archived");
        QTest::newRow("unknown") << QStringLiteral("unknown");
    }
    void aWorkspaceTheUserMayNotSeeGivesAFailingStream()
    {
        QFETCH(QString, workspace);
        ScaffoldServices services;
        Store &store = *services.store;
        // The "not joined" row uses the pilot id as it is, since a fresh user has no membership
        // there.
        QUuid id = pilot();
        if (workspace == QStringLiteral("left")) {
            // Joining has to come first, as leaving a workspace one does not belong to is itself
            // refused.
            store.joinWorkspace(pilotToken());
            store.leaveWorkspace(pilot());
        } else if (workspace == QStringLiteral("archived")) {
            id = createWorkspace(store, QStringLiteral("vault"));
            // Archiving hides the workspace even from the owner who made it.
            store.archiveWorkspace(id);
        } else if (workspace == QStringLiteral("unknown")) {
            id = QUuid::createUuid();
        }

        // Asking for the stream does not throw. The refusal is kept and handed out at the first
        // read, so both calls can be made before either stream is looked at.
        AsyncStream<ConversationEvent> direct = store.conversationEvents(id);
        AsyncStream<ConversationEvent> relayed = services.conversations->conversationEvents(id);
        // Neither the direct nor the relayed stream has registered, so a refused request leaves no
        // subscriber behind.
        QCOMPARE(store.conversationEventSubscriberCount(id), 0);
        for (AsyncStream<ConversationEvent> *stream : { &direct, &relayed }) {
            const StreamRead<ConversationEvent> read = readNext(*stream);
            // The read did finish, but with an error in place of an event. A quiet end would also
            // lack the event; the error text is what tells the two apart.
            QVERIFY(read.arrived);
            QVERIFY(!read.event);
            QCOMPARE(read.error, std::optional<QString>(workspaceNotAvailable));
        }
    }

    void aDroppedStreamUnregisters()
    {
        ScaffoldServices services;
        Store &store = *services.store;
        const QUuid north = createWorkspace(store, QStringLiteral("north"));
        // Held by pointer so that the test can destroy the recorder at a chosen moment and still
        // use the store afterwards.
        auto kept = std::make_unique<EventRecorder<ConversationEvent>>(store.conversationEvents(north));
        {
            AsyncStream<ConversationEvent> dropped = store.conversationEvents(north);
            // The stream counts as registered as soon as it exists, although nobody has read from
            // it.
            QCOMPARE(store.conversationEventSubscriberCount(north), 2);
        }
        QCOMPARE(store.conversationEventSubscriberCount(north), 1);
        const Conversation made = store.createChannel(north, channel(QStringLiteral("design")));
        // Dropping one stream must not disturb the other: the kept one still receives the event.
        QCOMPARE(kept->events(), QList<ConversationEvent>({ ConversationEvent::conversationUpserted(made) }));
        kept.reset(); // stops reading
        QCOMPARE(store.conversationEventSubscriberCount(north), 0);
        store.createChannel(north, channel(QStringLiteral("later"))); // reaches nobody
    }

    void theServiceStreamMissesNothingSentRightAfterItWasAskedFor()
    {
        ScaffoldServices services;
        syncWait(services.workspaces->joinWorkspace(pilotToken()));
        AsyncStream<ConversationEvent> stream = services.conversations->conversationEvents(pilot());
        // The count is already one with no turn of the event loop since the call. If the service
        // registered only when first read, the message sent next would be lost.
        QCOMPARE(services.store->conversationEventSubscriberCount(pilot()), 1);
        // Sent before the event loop has turned once.
        const Message sent
            = syncWait(services.conversations->sendMessage(textDraft(QStringLiteral("now")), pilotGeneral(), me()));

        QList<ConversationEvent::Kind> kinds;
        // Joining happened before the stream was opened, so only the three events of the send are
        // expected.
        for (int i = 0; i < 3; ++i) {
            const StreamRead<ConversationEvent> read = readNext(stream);
            QVERIFY(read.event);
            kinds.append(read.event->kind());
            // The message sits between two upserts of its channel, hence index 1.
            if (i == 1)
                QCOMPARE(*read.event, ConversationEvent::messageCreated(sent));
        }
        QCOMPARE(kinds,
            QList<ConversationEvent::Kind>({ ConversationEvent::Kind::conversationUpserted,
                ConversationEvent::Kind::messageCreated, ConversationEvent::Kind::conversationUpserted }));
    }

    void aServiceStreamWhoseConsumerStopsUnregistersFromTheStore()
    {
        ScaffoldServices services;
        syncWait(services.workspaces->joinWorkspace(pilotToken()));
        {
            EventRecorder<ConversationEvent> first(services.conversations->conversationEvents(pilot()));
            EventRecorder<ConversationEvent> second(services.conversations->conversationEvents(pilot()));
            // Each call to the service opens a subscription of its own; two consumers of one
            // workspace do not share one.
            QCOMPARE(services.store->conversationEventSubscriberCount(pilot()), 2);
            syncWait(services.conversations->setTypingState(pilotGeneral(), me(), true));
            letTurnsRun(); // the relay hands the event on a turn later
            QCOMPARE(first.events().size(), 1);
            QCOMPARE(second.events(), first.events());
            first.stop();
            // Stopping the consumer reaches the store by way of the relay, so the count is checked
            // only after some turns have run.
            letTurnsRun();
            QCOMPARE(services.store->conversationEventSubscriberCount(pilot()), 1);
        }
        // The end of the scope destroyed the second recorder, and its subscription too needs turns
        // to be released.
        letTurnsRun();
        QCOMPARE(services.store->conversationEventSubscriberCount(pilot()), 0);
    }

    void aStreamOutlivingItsStoreEndsQuietly()
    {
        // Owned by pointer so that the store can be destroyed while the recorder is still alive.
        auto services = std::make_unique<ScaffoldServices>();
        const QUuid north = createWorkspace(*services->store, QStringLiteral("north"));
        EventRecorder<ConversationEvent> orphan(services->store->conversationEvents(north));
        services.reset();
        // Destroying the store finishes the stream at once; no turn is run before this check.
        QVERIFY(orphan.ended());
        // No error text means a normal end, in contrast to the workspaceNotAvailable failure of a
        // refused stream.
        QCOMPARE(orphan.error(), std::optional<QString>());
    }
};

KAVLO_TEST(ScaffoldStreamsTest)

} // namespace ScaffoldStreamsSuite
#include "ScaffoldStreamsTest.moc"
