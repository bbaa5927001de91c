// The preview store's messages: paging backwards in time (equal timestamps included), threads, and
// the order and content of the events that sending, reading and typing emit. Access rules are in
// MockStoreAccessTest.

#include "KavloData/Mock/KavloMockStore.h"
#include "tests/KavloData/Mock/MockStoreFixture.h"
#include "tests/support/KavloTest.h"

#include <QTest>

#include <algorithm>

namespace MockStoreMessagesSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Fixed ids let the expected events and lists be written out in advance. `me` is both the user the
// world is built for and the sender, reader and typist in the tests below.
const QUuid me = fixedID("a1");
const QUuid alice = fixedID("b2");
const QUuid bob = fixedID("c3");
const QUuid atlas = fixedID("11");
const QUuid general = fixedID("21");
const QUuid archivedChannel = fixedID("22");
const QUuid quiet = fixedID("23");

// Returns the builder rather than a finished store, so that a test can still add messages, or keep
// hold of the shared clock, before it calls build().
WorldBuilder messageWorld()
{
    WorldBuilder world(me);
    world.addPerson(alice, QStringLiteral("Alice"));
    world.addPerson(bob, QStringLiteral("Bob"));
    world.addWorkspace(atlas, QStringLiteral("Atlas"), QStringLiteral("atlas"));
    world.addMembership(atlas, me, WorkspaceRole::member);
    world.addMembership(atlas, alice, WorkspaceRole::owner);
    world.addMembership(atlas, bob, WorkspaceRole::member);
    // Public; its stored participants are not the member list.
    world.addConversation(general, atlas, QStringLiteral("general"), ConversationKind::channel, false, { alice });
    // Archived one hour before the clock's start, for the test that sends to an archived channel.
    world.addConversation(archivedChannel, atlas, QStringLiteral("old"), ConversationKind::channel, false, { me },
        world.clock->now() - 1h);
    world.addConversation(quiet, atlas, QStringLiteral("quiet"), ConversationKind::channel, false, { me });
    // `general` was added first, hence index 0. It starts with old activity and four unread
    // messages so that sending and reading have something to change: without these values, a store
    // that left both fields alone could pass.
    world.contents.conversationsByWorkspace[atlas][0].lastActivityAt = world.clock->now() - 3h;
    world.contents.conversationsByWorkspace[atlas][0].unreadCount = 4;
    return world;
}

// Root messages of `general` created at the given offsets (seconds after the clock's start),
// stored in the given order; their bodies are their positions in that list ("0", "1", ...).
std::shared_ptr<KavloMockStore> storeWithRoots(const QList<int> &offsets, WorldBuilder world = messageWorld())
{
    // Offsets count from the clock's start, which is also what at() counts from, so an offset of
    // 40 here and at(40) in an expectation are the same moment.
    const Timestamp t0 = world.clock->now();
    for (qsizetype i = 0; i < offsets.size(); ++i) {
        // The ids are random, so the tests recognise a message by its body. An order of equal
        // times that rested on ids would vary from run to run and fail the rows with ties.
        world.addMessage(Message(QUuid::createUuid(), general, alice, QString::number(i),
            t0 + std::chrono::seconds(offsets[i]), 0, false, {}, {}));
    }
    return world.build();
}

// Reduces messages to their bodies, keeping their order, so that a page can be compared with a
// short list of strings.
QStringList bodies(const QList<Message> &messages)
{
    QStringList result;
    for (const Message &message : messages)
        result.append(message.body);
    return result;
}

// Makes a new clock for each call and relies on every ManualClock starting at the same time. If
// the start were the machine's time, these values would no longer match those stored by
// storeWithRoots().
Timestamp at(int offset)
{
    return ManualClock().now() + std::chrono::seconds(offset);
}

} // namespace

// Each test builds its own store, so none depends on what another sent or read. Qt runs a function
// once for each row added by the function of the same name ending in `_data`. The class is
// declared in a .cpp file, which is why the moc output is included at the end.
class MockStoreMessagesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One page request against root messages at the given times.
    void messagesPage_data()
    {
        // Times are written as offsets in seconds and turned into timestamps in the test. `before`
        // is the cursor, absent for the newest page, and `nextBefore` is the cursor the page
        // should hand back.
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<std::optional<int>>("before");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("page");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<std::optional<int>>("nextBefore");

        // Bodies "0" to "4" stand at 10 to 50 seconds, so body n has the time 10 * (n + 1).
        const QList<int> five { 10, 20, 30, 40, 50 };
        const std::optional<int> none;
        QTest::newRow("no messages") << QList<int> {} << none << 30 << QStringList {} << false << none;
        // Bodies 3 and 4 are at 40 and 50. Three older ones remain, so there is more, and the next
        // cursor is 40, the time of the oldest message on the page.
        QTest::newRow("newest two") << five << none << 2 << QStringList { u"3"_s, u"4"_s } << true << std::optional(40);
        // The cursor is exclusive: 40 leaves out body 3 itself, and the two before it are at 20
        // and 30. An inclusive cursor would show body 3 twice.
        QTest::newRow("the two before") << five << std::optional(40) << 2 << QStringList { u"1"_s, u"2"_s } << true
                                        << std::optional(20);
        // The last page still carries a cursor, 10, although nothing is older. Callers have to
        // stop on `hasMore`, not on a missing cursor.
        QTest::newRow("the oldest") << five << std::optional(20) << 2 << QStringList { u"0"_s } << false
                                    << std::optional(10);
        QTest::newRow("cursor between messages")
            << five << std::optional(35) << 2 << QStringList { u"1"_s, u"2"_s } << true << std::optional(20);
        // The message at 10 is excluded by its own time and nothing is older, so the page is empty
        // and has no cursor to give.
        QTest::newRow("cursor before everything") << five << std::optional(10) << 2 << QStringList {} << false << none;
        // A limit below one is raised to one, so that a page can make progress: an empty page with
        // more to come would give the caller no new cursor.
        QTest::newRow("limit zero gives one")
            << five << none << 0 << QStringList { u"4"_s } << true << std::optional(50);
        QTest::newRow("negative limit gives one")
            << five << none << -7 << QStringList { u"4"_s } << true << std::optional(50);
        QTest::newRow("limit beyond the count")
            << five << none << 30 << QStringList { u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s } << false
            << std::optional(10);
        // Stored out of time order: pages follow time; equal times keep arrival order.
        QTest::newRow("arrival out of order")
            << QList<int> { 30, 10, 20, 10, 5 } << none << 4 << QStringList { u"1"_s, u"3"_s, u"2"_s, u"0"_s } << true
            << std::optional(10);
        // The cursor excludes every message at its time, so a page never ends inside a run of
        // equal times: it takes the whole run.
        QTest::newRow("run of equal times at the page's edge")
            << QList<int> { 0, 10, 10, 10, 20 } << none << 2 << QStringList { u"1"_s, u"2"_s, u"3"_s, u"4"_s } << true
            << std::optional(10);
        // Cutting at two would leave three messages at time 5 that a cursor of 5 could never
        // reach. The page therefore takes five, and nothing is left over.
        QTest::newRow("all at one time") << QList<int> { 5, 5, 5, 5, 5 } << none << 2
                                         << QStringList { u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s } << false
                                         << std::optional(5);
        // The two messages at 20 fill the limit exactly and the next older one is at 10. No run is
        // cut, so the page isn't extended.
        QTest::newRow("run that fits the page") << QList<int> { 0, 10, 10, 20, 20 } << none << 2
                                                << QStringList { u"3"_s, u"4"_s } << true << std::optional(20);
    }
    void messagesPage()
    {
        QFETCH(QList<int>, offsets);
        QFETCH(std::optional<int>, before);
        QFETCH(int, limit);
        QFETCH(QStringList, page);
        QFETCH(bool, hasMore);
        QFETCH(std::optional<int>, nextBefore);
        const auto store = storeWithRoots(offsets);
        // An absent offset stays an absent cursor. Turning it into offset 0 would ask for messages
        // before the clock's start and find none.
        const MessagePage result
            = store->messagesPage(general, before ? std::optional(at(*before)) : std::nullopt, limit);
        QCOMPARE(bodies(result.messages), page);
        QCOMPARE(result.hasMore, hasMore);
        QCOMPARE(result.nextBefore, nextBefore ? std::optional(at(*nextBefore)) : std::nullopt);
    }

    // Following `nextBefore` from the newest page reaches every root message exactly once, in
    // time order, whatever the ties.
    void pagingBackwardsReachesEveryMessageOnce_data()
    {
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<int>("limit");
        // Without ties the pages hold 5 to 7, then 2 to 4, then 1.
        QTest::newRow("distinct times") << QList<int> { 1, 2, 3, 4, 5, 6, 7 } << 3;
        // A limit of three would split the pair at 3, so the first page grows to four messages, 3,
        // 3, 4, 4, and the second holds 1, 1, 2, 2.
        QTest::newRow("pairs of equal times") << QList<int> { 1, 1, 2, 2, 3, 3, 4, 4 } << 3;
        // The newest page wants the message at 3 and one at 2, and so has to take the whole run of
        // six: seven messages for a limit of two. The one at 1 follows alone.
        QTest::newRow("long run in the middle") << QList<int> { 1, 2, 2, 2, 2, 2, 2, 3 } << 2;
        QTest::newRow("everything at once") << QList<int>(40, 7) << 5;
        QTest::newRow("limit of one over ties") << QList<int> { 1, 1, 1, 2, 3, 3 } << 1;
        // In time order these are 1, 3, 3, 3, 9, 9. The pages are the two at 9, the three at 3,
        // and the one at 1.
        QTest::newRow("out of order with ties") << QList<int> { 9, 3, 3, 9, 1, 3 } << 2;
    }
    void pagingBackwardsReachesEveryMessageOnce()
    {
        QFETCH(QList<int>, offsets);
        QFETCH(int, limit);
        const auto store = storeWithRoots(offsets);

        QList<Message> collected;
        std::optional<Timestamp> cursor;
        // Each page must bring at least one message, so there can't be more pages than messages.
        // The bound turns a cursor that stops moving into a failed test instead of an endless
        // loop.
        for (int pages = 0;; ++pages) {
            QVERIFY2(pages <= offsets.size(), "paging does not end");
            const MessagePage page = store->messagesPage(general, cursor, limit);
            // Holds for the first page because no row is without messages, and for later ones
            // because the page before promised more.
            QVERIFY(!page.messages.isEmpty());
            // A page holds more than `limit` messages only to keep a run of equal times whole.
            if (page.messages.size() > limit)
                QCOMPARE(page.messages.constFirst().createdAt, page.messages[page.messages.size() - limit].createdAt);
            // Pages arrive newest first, but each is oldest first inside, so an older page goes in
            // front as a whole.
            collected = page.messages + collected;
            if (!page.hasMore)
                break;
            cursor = page.nextBefore;
        }
        // There are no replies here, so the full listing is the list of roots. Equality shows at
        // once that nothing was skipped, repeated or put out of order, ties included.
        QCOMPARE(bodies(collected), bodies(store->messages(general)));
    }

    void messagesAreOldestFirstWithRepliesIncluded()
    {
        const auto store = storeWithRoots({ 30, 10, 20 });
        // The first message in time order is body "1", at 10 seconds. The clock hasn't moved, so
        // the reply is stamped at offset 0, earlier than the message it answers.
        const Message reply = store->sendMessage(
            MessageDraft(QStringLiteral("r"), {}, store->messages(general).constFirst().id(), {}), general, me);
        QCOMPARE(bodies(store->messages(general)), (QStringList { u"r"_s, u"1"_s, u"2"_s, u"0"_s }));
        // The reply was sent "now", before every seeded message; it stays out of the root pages.
        QCOMPARE(
            bodies(store->messagesPage(general, std::nullopt, 10).messages), (QStringList { u"1"_s, u"2"_s, u"0"_s }));
        // A conversation without messages gives an empty list, not a failure.
        QCOMPARE(store->messages(quiet), QList<Message> {});
        Q_UNUSED(reply);
    }

    void threadPages()
    {
        WorldBuilder world = messageWorld();
        const Timestamp t0 = world.clock->now();
        const QUuid root = fixedID("31");
        // The root goes through the shorter constructor, without a parent. The replies below use
        // the longer one, where the id after std::nullopt names the parent.
        world.addMessage(Message(root, general, alice, u"root"_s, t0, 0, false, {}, {}));
        for (int i = 0; i < 5; ++i) {
            world.addMessage(Message(QUuid::createUuid(), general, bob, QString::number(i),
                t0 + std::chrono::seconds(i + 1), 0, false, {}, std::nullopt, root, {}));
        }
        // Answers a different root, one that isn't stored at all. It must not turn up in the pages
        // of the thread under test.
        world.addMessage(Message(
            QUuid::createUuid(), general, bob, u"other thread"_s, t0, 0, false, {}, std::nullopt, fixedID("32"), {}));
        const auto store = world.build();

        const MessagePage newest = store->threadMessagesPage(general, root, std::nullopt, 2);
        QCOMPARE(bodies(newest.messages), (QStringList { u"3"_s, u"4"_s }));
        QVERIFY(newest.hasMore);
        // The cursor is the time of reply "3", four seconds in, so replies 0 to 2 are left. The
        // limit of 10 has room to spare, yet the root isn't added to the page.
        const MessagePage older = store->threadMessagesPage(general, root, newest.nextBefore, 10);
        QCOMPARE(bodies(older.messages), (QStringList { u"0"_s, u"1"_s, u"2"_s }));
        QVERIFY(!older.hasMore);

        // No root of its own, no replies in the timeline.
        QCOMPARE(bodies(store->messagesPage(general, std::nullopt, 10).messages), QStringList { u"root"_s });
        // A thread nobody has answered, or whose root is unknown, is an empty last page rather
        // than an error.
        const MessagePage unknown = store->threadMessagesPage(general, fixedID("99"), std::nullopt, 10);
        QCOMPARE(unknown, MessagePage({}, false));
        // The root exists, but in `general`: a thread is found only through the conversation that
        // holds it.
        QCOMPARE(store->threadMessagesPage(quiet, root, std::nullopt, 10), MessagePage({}, false));
    }

    // --- Events ------------------------------------------------------------------------------------

    void sendingARootMessage()
    {
        WorldBuilder world = messageWorld();
        const auto clock = world.clock;
        const auto store = world.build();
        // The store shares this clock. Moving it first makes the send time differ from the time
        // the world was seeded with.
        clock->advance(90s);
        EventRecorder<ConversationEvent> events(store->conversationEvents(atlas));

        const QList<MessageAttachment> attachments { MessageAttachment(fixedID("41"), AttachmentKind::image,
            u"shot.png"_s, u"Shot"_s, 12, u"message-attachments"_s, u"a/b"_s, u"image/png"_s, me, clock->now()) };
        // The spaces and line break check that the body isn't trimmed, and the repeated mentions
        // that duplicates are dropped.
        const Message sent
            = store->sendMessage(MessageDraft(u"  hello \n"_s, attachments, { bob, alice, bob, bob }), general, me);

        QCOMPARE(sent.conversationID(), general);
        QCOMPARE(sent.authorID(), me);
        QCOMPARE(sent.body, u"  hello \n"_s); // unchanged
        QCOMPARE(sent.createdAt, clock->now());
        QCOMPARE(sent.replyCount, 0);
        QVERIFY(!sent.isEdited);
        QCOMPARE(sent.attachments, attachments);
        QCOMPARE(sent.linkedTaskID, std::nullopt);
        QCOMPARE(sent.parentMessageID, std::nullopt);
        // Each person is mentioned once, in order of first appearance: bob, alice, bob, bob
        // becomes bob, alice.
        QCOMPARE(sent.mentionedUserIDs, (QList<QUuid> { bob, alice }));

        // The conversation as the listing shows it (a public channel lists every member, not the
        // one participant stored with it), now read and active at the message's time; then the
        // message.
        Conversation expected = world.contents.conversationsByWorkspace[atlas][0];
        expected.lastActivityAt = sent.createdAt;
        expected.unreadCount = 0;
        // Read back for its participants alone. The id and size checks come before the copy, since
        // copying the list unchecked would let the stored single participant pass as the expected
        // value.
        const Conversation listed = store->conversations(atlas).constFirst();
        QCOMPARE(listed.id(), general);
        QVERIFY(listed.participantIDs.size() > expected.participantIDs.size());
        expected.participantIDs = listed.participantIDs;
        QCOMPARE(events.events(),
            (QList { ConversationEvent::conversationUpserted(expected), ConversationEvent::messageCreated(sent) }));
        QCOMPARE(store->messages(general).constLast(), sent);
    }

    void sendingAThreadReply()
    {
        WorldBuilder world = messageWorld();
        const Timestamp t0 = world.clock->now();
        // Dated an hour back so that it sorts before its replies, which are stamped with the
        // clock's time.
        Message root(fixedID("31"), general, alice, u"root"_s, t0 - 1h, 7, false, {}, {}); // a stale count
        world.addMessage(root);
        const auto store = world.build();
        EventRecorder<ConversationEvent> events(store->conversationEvents(atlas));

        const Message reply = store->sendMessage(MessageDraft(u"reply"_s, {}, root.id(), {}), general, me);
        QCOMPARE(reply.parentMessageID, std::optional(root.id()));

        root.replyCount = 1; // recounted from the replies, not incremented
        const auto received = events.events();
        QCOMPARE(received.size(), 3);
        QCOMPARE(received[0], ConversationEvent::messageUpdated(root));
        QCOMPARE(received[1].kind(), ConversationEvent::Kind::conversationUpserted);
        QCOMPARE(received[1].conversation().lastActivityAt, reply.createdAt);
        QCOMPARE(received[1].conversation().unreadCount, 0);
        QCOMPARE(received[2], ConversationEvent::messageCreated(reply));

        // The second reply brings its own three events, so index 3 is the root's update again, now
        // counting two replies. The stored root, the oldest message, must carry the same count.
        store->sendMessage(MessageDraft(u"again"_s, {}, root.id(), {}), general, me);
        QCOMPARE(events.events()[3].message().replyCount, 2);
        QCOMPARE(store->messages(general).constFirst().replyCount, 2);
    }

    void replyingToAMessageTheConversationDoesNotHold()
    {
        const auto store = messageWorld().build();
        EventRecorder<ConversationEvent> events(store->conversationEvents(atlas));
        // A parent that can't be found doesn't stop the send: the reply is stored and announced.
        const Message orphan = store->sendMessage(MessageDraft(u"orphan"_s, {}, fixedID("99"), {}), general, me);
        QCOMPARE(events.events().size(), 2); // no root to update
        QCOMPARE(events.events()[0].kind(), ConversationEvent::Kind::conversationUpserted);
        QCOMPARE(events.events()[1], ConversationEvent::messageCreated(orphan));
        QCOMPARE(store->messages(general), QList { orphan });
    }

    void sendingToAnArchivedChannelWorks()
    {
        const auto store = messageWorld().build();
        // outcome() gives "ok" when the call raises no failure, so this checks that archiving
        // doesn't block sending.
        QCOMPARE(outcome([&] { store->sendMessage(MessageDraft(u"x"_s, {}, {}), archivedChannel, me); }), u"ok"_s);
    }

    void markingRead()
    {
        WorldBuilder world = messageWorld();
        const auto clock = world.clock;
        const auto store = world.build();
        EventRecorder<ConversationEvent> events(store->conversationEvents(atlas));

        // `general` starts with four unread messages, so this call has something to clear and the
        // second one hasn't.
        store->markConversationRead(general, me);
        const Timestamp first = clock->now();
        clock->advance(5s);
        store->markConversationRead(general, me); // nothing unread: announced all the same

        // Reading announces just the read state, with the count and the time of the call, and no
        // conversationUpserted as sending does.
        QCOMPARE(events.events(),
            (QList { ConversationEvent::readStateUpdated(general, 0, first),
                ConversationEvent::readStateUpdated(general, 0, clock->now()) }));
        QCOMPARE(store->snapshot().conversationsByWorkspace.value(atlas).constFirst().unreadCount, 0);
    }

    void typing()
    {
        WorldBuilder world = messageWorld();
        const auto clock = world.clock;
        const auto store = world.build();
        EventRecorder<ConversationEvent> events(store->conversationEvents(atlas));

        store->setTypingState(general, me, true);
        // A typing state expires six seconds after the call that set it. The second call comes two
        // seconds later, so its expiry is two seconds later too.
        const Timestamp firstExpiry = clock->now() + 6s;
        clock->advance(2s);
        store->setTypingState(general, me, true); // each call announces, with a new expiry
        const Timestamp secondExpiry = clock->now() + 6s;
        // Stopping is announced as well, without an expiry, as there is nothing left to run out.
        store->setTypingState(general, me, false);

        QCOMPARE(events.events(),
            (QList { ConversationEvent::typingStateChanged(general, me, true, firstExpiry),
                ConversationEvent::typingStateChanged(general, me, true, secondExpiry),
                ConversationEvent::typingStateChanged(general, me, false, std::nullopt) }));
    }

    void eventsOfSuccessiveOperationsArriveInOrder()
    {
        const auto store = messageWorld().build();
        EventRecorder<ConversationEvent> events(store->conversationEvents(atlas));
        store->setTypingState(general, me, true);
        store->sendMessage(MessageDraft(u"x"_s, {}, {}), general, me);
        store->setTypingState(general, me, false);
        store->markConversationRead(general, me);
        // Four calls give five events because sending emits two. Just the kinds are compared, as
        // the tests above check the content.
        QList<ConversationEvent::Kind> kinds;
        for (const ConversationEvent &event : events.events())
            kinds.append(event.kind());
        using K = ConversationEvent::Kind;
        QCOMPARE(kinds,
            (QList { K::typingStateChanged, K::conversationUpserted, K::messageCreated, K::typingStateChanged,
                K::readStateUpdated }));
    }
};

KAVLO_TEST(MockStoreMessagesTest)

} // namespace MockStoreMessagesSuite
#include "MockStoreMessagesTest.moc"
