// The scaffold store's messages: pages and their cursor (on a clock that never moves, so every
// message is sent in the same instant), threads and reply counts with their events, read state,
// typing, and the refusals, each leaving the store as it was.

#include "tests/KavloData/LiveScaffold/ScaffoldFixture.h"
#include "tests/support/KavloTest.h"

#include <QTest>

#include <algorithm>
#include <chrono>
#include <functional>

namespace ScaffoldMessagesSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

using Store = LiveScaffoldWorkspaceStore;

// Max becomes a known user and a member in each Log, while Zoe's id is never added to the store,
// so a test can name somebody the store has no profile for. Both parse results are dereferenced
// directly, so the text must stay a well-formed UUID.
const QUuid maxID = *parseUUID(u"0B0B0B0B-0000-4000-8000-00000000000B");
const QUuid zoeID = *parseUUID(u"0E0E0E0E-0000-4000-8000-00000000000E");

// A workspace the signed-in user owns, with Max as a member and a channel "log" that holds
// `timelineCount` timeline messages "0", "1", ... and, after every tenth, a reply to "0". The
// clock never moves.
struct Log {
    // Must stay declared before `store`: members are initialised in declaration order, and the
    // reference binds to the store that `services` has just built.
    ScaffoldServices services;
    Store &store = *services.store;
    QUuid workspaceID;
    QUuid channelID;
    // Copies of the messages as `sendMessage` returned them. They do not follow later changes in
    // the store: timeline[0] keeps the reply count it was sent with, even after replies have
    // raised the stored one.
    QList<Message> timeline;
    QList<Message> replies;

    // The order matters: the workspace id is needed for Max's membership and for the channel, and
    // the channel must exist before anything can be sent to it. With the default of 0 the channel
    // is left without messages.
    explicit Log(int timelineCount = 0)
    {
        workspaceID = store.createWorkspace(WorkspaceSetupDraft(QStringLiteral("Log"), QStringLiteral("log"))).id();
        ScaffoldAccess::addUser(store, scaffoldPerson(maxID, QStringLiteral("Max")));
        ScaffoldAccess::addMembership(store, workspaceID, maxID, WorkspaceRole::member);
        channelID = store.createChannel(workspaceID, ChannelDraft(QStringLiteral("log"), QString(), false, {})).id();
        for (int i = 0; i < timelineCount; ++i) {
            // The body is the message's own index, so timeline[15] reads "15" and an expected page
            // can be written as a range of numbers.
            timeline.append(store.sendMessage(textDraft(QString::number(i)), channelID, me()));
            // True for i = 9, 19, 29 and so on, after the timeline message of that index is sent.
            // Log(3) therefore has no replies, Log(12) has one, Log(30) three and Log(45) four,
            // the last one sent after "39". The reply's time falls between those of its timeline
            // neighbours, which is what lets the page tests notice a reply that slips in.
            if (i % 10 == 9)
                replies.append(
                    store.sendMessage(textDraft(QStringLiteral("reply"), timeline[0].id()), channelID, me()));
        }
    }
};

// Keeps the order of the messages, so comparing the result checks sequence as well as content.
QStringList bodies(const QList<Message> &messages)
{
    QStringList texts;
    for (const Message &message : messages)
        texts.append(message.body);
    return texts;
}

// The bodies expected of `count` consecutive timeline messages, oldest first: range(15, 3) gives
// "15", "16", "17", and a count of 0 gives an empty list.
QStringList range(int first, int count)
{
    QStringList texts;
    for (int i = first; i < first + count; ++i)
        texts.append(QString::number(i));
    return texts;
}

// Reduces events to their kinds, for checks where the sequence matters and the payloads are
// compared separately or not at all.
QList<ConversationEvent::Kind> kinds(const QList<ConversationEvent> &events)
{
    QList<ConversationEvent::Kind> result;
    for (const ConversationEvent &event : events)
        result.append(event.kind());
    return result;
}

} // namespace

// QTest finds the private slots through the meta-object, and a slot named with the suffix _data
// supplies the rows for the test of the same name instead of running as a test. Because this
// Q_OBJECT class lives in a .cpp file, the .moc include at the end has to stay. Each test builds
// its own Log, so no state passes from one to another.
class ScaffoldMessagesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The page cursor is a bare time, so two messages with equal times could not be told apart by
    // it. The store has to step forward by a microsecond whenever the clock has not moved.
    void messagesSentInOneInstantStillGetDistinctIncreasingTimes()
    {
        // Twelve timeline messages plus the one reply sent after "9" make the 13 expected below.
        Log log(12);
        const QList<Message> all = log.store.messages(log.channelID);
        QCOMPARE(all.size(), 13);
        // The workspace's welcome message took the clock's instant itself.
        QCOMPARE(all.constFirst().createdAt, log.services.clock->now() + 1us);
        // Starts at 1 because each message is compared with its predecessor. The reply at index 10
        // takes a microsecond like any other message.
        for (qsizetype i = 1; i < all.size(); ++i)
            QCOMPARE(all[i].createdAt, all[i - 1].createdAt + 1us);
        // Replies come back with the timeline, in the order sent.
        QCOMPARE(all[10], log.replies[0]);
    }

    void aPageHoldsTheNewestTimelineMessagesBeforeTheCursor_data()
    {
        // `first` and `count` describe the expected page as a range of timeline indexes in a Log
        // of 45 messages.
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("cursor"); // index of the timeline message whose time is the cursor; -1: none
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("hasMore");

        // A limit below one is treated as one: 0 and -5 both give just the newest message, "44",
        // with more before it.
        QTest::newRow("limit 0") << 0 << -1 << 44 << 1 << true;
        QTest::newRow("limit 1") << 1 << -1 << 44 << 1 << true;
        QTest::newRow("limit -5") << -5 << -1 << 44 << 1 << true;
        // 45 - 30 = 15, so the newest page runs from "15" to "44" and fifteen older messages
        // remain.
        QTest::newRow("30 of 45") << 30 << -1 << 15 << 30 << true;
        // A full page is not by itself a sign of more: the limit is reached here, but nothing
        // older is left.
        QTest::newRow("exactly all") << 45 << -1 << 0 << 45 << false;
        // The cursor is exclusive. With the time of "40" the page ends at "39" and, at 30
        // messages, begins at "10"; "0" to "9" are still to come.
        QTest::newRow("cursor excludes its own message") << 30 << 40 << 10 << 30 << true;
        QTest::newRow("fewer than the limit remain") << 30 << 5 << 0 << 5 << false;
        // Nothing is older than "0", so the page is empty and `first` has no effect on the
        // expected list.
        QTest::newRow("nothing before the cursor") << 30 << 0 << 0 << 0 << false;
    }
    void aPageHoldsTheNewestTimelineMessagesBeforeTheCursor()
    {
        QFETCH(int, limit);
        QFETCH(int, cursor);
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(bool, hasMore);
        Log log(45);
        std::optional<Timestamp> before;
        // Left unset for -1, which asks for the newest page. Index 0 is a real cursor, hence the
        // comparison with >= 0.
        if (cursor >= 0)
            before = log.timeline[cursor].createdAt;

        const MessagePage page = log.store.messagesPage(log.channelID, before, limit);

        // Replies have the body "reply", so one that took a place in the page would break this
        // comparison.
        QCOMPARE(bodies(page.messages), range(first, count));
        QCOMPARE(page.hasMore, hasMore);
        // The next cursor is the time of the oldest message on the page, which the following call
        // excludes. It is set even when `hasMore` is false; only an empty page has none.
        if (count == 0)
            QCOMPARE(page.nextBefore, std::optional<Timestamp>());
        else
            QCOMPARE(page.nextBefore, std::optional<Timestamp>(page.messages.constFirst().createdAt));
    }

    // Walks from the newest page to the oldest, feeding each page's cursor to the next call. If
    // neighbouring messages shared a time, the exclusive cursor would skip those that fell just
    // beyond a page edge.
    void pagingBackLosesNothingWhenTheClockStandsStill()
    {
        Log log(45);
        QStringList seen;
        std::optional<Timestamp> before;
        int pages = 0;
        for (bool more = true; more; ++pages) {
            // Stops a cursor that makes no progress from looping forever. With at least one
            // message per page, 45 messages can't need more than 45 pages.
            QVERIFY(pages < 45);
            const MessagePage page = log.store.messagesPage(log.channelID, before, 7);
            // Pages arrive newest first but are ordered oldest first inside, so each older page
            // goes in front of what has been collected.
            seen = bodies(page.messages) + seen;
            before = page.nextBefore;
            more = page.hasMore;
        }
        QCOMPARE(seen, range(0, 45));
        // Six pages of seven cover "44" down to "3", and the seventh holds the remaining "0", "1"
        // and "2".
        QCOMPARE(pages, 7);
    }

    void aThreadPageHoldsOnlyTheRootsReplies()
    {
        Log log(45);
        // Log(45) has four replies to "0". A limit of 3 gives the newest three, replies[1] to
        // replies[3], and the cursor then leads to replies[0] alone.
        const MessagePage thread = log.store.threadMessagesPage(log.channelID, log.timeline[0].id(), std::nullopt, 3);
        QCOMPARE(thread.messages, log.replies.mid(1));
        QVERIFY(thread.hasMore);
        const MessagePage rest
            = log.store.threadMessagesPage(log.channelID, log.timeline[0].id(), thread.nextBefore, 3);
        QCOMPARE(rest.messages, log.replies.mid(0, 1));
        QVERIFY(!rest.hasMore);

        // "1" exists but has no replies; its thread is an empty page without a cursor, not an
        // error.
        const MessagePage none = log.store.threadMessagesPage(log.channelID, log.timeline[1].id(), std::nullopt, 30);
        QVERIFY(none.messages.isEmpty());
        QVERIFY(!none.hasMore);
        QCOMPARE(none.nextBefore, std::optional<Timestamp>());
        // The timeline still fills a page of 30 from its own messages, although there are replies
        // in between.
        QCOMPARE(log.store.messagesPage(log.channelID, std::nullopt, 30).messages.size(), 30);
    }

    // Each reply to a stored root causes four events: the recounted root, the conversation, the
    // new message and the conversation again. Listeners thus learn of the new count before they
    // see the reply.
    void aReplyRecountsItsRootAndAnnouncesItFirst()
    {
        Log log(1);
        const Message root = log.timeline[0];
        // Attached after the Log is built, so the events of its set-up are not recorded.
        EventRecorder<ConversationEvent> events(log.store.conversationEvents(log.workspaceID));
        log.store.sendMessage(textDraft(QStringLiteral("first reply"), root.id()), log.channelID, me());
        const Message reply
            = log.store.sendMessage(textDraft(QStringLiteral("second"), root.id()), log.channelID, me());

        const QList<ConversationEvent> &received = events.events();
        QCOMPARE(received.size(), 8);
        // Two replies give 2 x 4 = 8 events; skipping the first four leaves those of the second
        // reply.
        const QList<ConversationEvent> last = received.mid(4);
        QCOMPARE(kinds(last),
            QList<ConversationEvent::Kind>(
                { ConversationEvent::Kind::messageUpdated, ConversationEvent::Kind::conversationUpserted,
                    ConversationEvent::Kind::messageCreated, ConversationEvent::Kind::conversationUpserted }));
        // The copy was taken before either reply, so setting its count to 2 also proves that
        // nothing else about the root has changed.
        Message counted = root;
        counted.replyCount = 2;
        QCOMPARE(last[0], ConversationEvent::messageUpdated(counted));
        // The upsert ahead of `messageCreated` already carries the new reply's time as last
        // activity, and the one after it is identical.
        QCOMPARE(last[1].conversation().lastActivityAt, reply.createdAt);
        QCOMPARE(last[2], ConversationEvent::messageCreated(reply));
        QCOMPARE(last[3], last[1]);
        QCOMPARE(log.store.messages(log.channelID).constFirst().replyCount, 2);
    }

    // Compares the stored counts with a count made from scratch, and then with fixed numbers, so
    // that a mistake shared by both sides of the first check still shows.
    void replyCountsFollowEveryParentsRepliesInItsOwnConversation()
    {
        Log log(30); // replies to "0" after "9", "19" and "29"
        const QUuid otherID
            = log.store.createChannel(log.workspaceID, ChannelDraft(QStringLiteral("other"), QString(), false, {}))
                  .id();
        const Message otherRoot = log.store.sendMessage(textDraft(QStringLiteral("elsewhere")), otherID, me());
        // Each message's count is the number of messages of its own conversation replying to it.
        const auto checkCounts = [&](QUuid conversationID) {
            // Recounts within a single conversation's messages, so a reply sent elsewhere must not
            // be included in the stored number.
            const QList<Message> messages = log.store.messages(conversationID);
            for (const Message &message : messages) {
                const auto replies = std::count_if(messages.cbegin(), messages.cend(),
                    [&](const Message &other) { return other.parentMessageID == message.id(); });
                QCOMPARE(message.replyCount, qint64(replies));
            }
        };
        const auto countOf = [&](QUuid conversationID, QUuid messageID) {
            for (const Message &message : log.store.messages(conversationID)) {
                if (message.id() == messageID)
                    return message.replyCount;
            }
            // A missing message yields -1, which cannot be mistaken for a message with no replies.
            return qint64(-1);
        };
        const QUuid first = log.timeline[0].id();
        const QUuid fifth = log.timeline[5].id();

        log.store.sendMessage(textDraft(QStringLiteral("a"), fifth), log.channelID, me());
        log.store.sendMessage(textDraft(QStringLiteral("b"), first), log.channelID, me());
        const Message reply = log.store.sendMessage(textDraft(QStringLiteral("c"), fifth), log.channelID, me());
        // A reply to a reply counts for the reply it answers, not for the root above it.
        log.store.sendMessage(textDraft(QStringLiteral("d"), reply.id()), log.channelID, me());
        log.store.sendMessage(textDraft(QStringLiteral("e"), otherRoot.id()), otherID, me());
        // A reply in one conversation to a message of another recounts nothing.
        log.store.sendMessage(textDraft(QStringLiteral("f"), fifth), otherID, me());
        // The fixed numbers follow from the sends: "0" has three replies from the set-up plus "b",
        // making 4; "5" has "a" and "c", making 2, since "f" went to the other conversation; "c"
        // has "d", and the other root has "e".
        checkCounts(log.channelID);
        checkCounts(otherID);
        QCOMPARE(countOf(log.channelID, first), 4);
        QCOMPARE(countOf(log.channelID, fifth), 2);
        QCOMPARE(countOf(log.channelID, reply.id()), 1);
        QCOMPARE(countOf(otherID, otherRoot.id()), 1);

        // The last reply's announcement carries the count the store now holds.
        EventRecorder<ConversationEvent> events(log.store.conversationEvents(log.workspaceID));
        // The third reply to "5" within its own conversation, so the announced count goes from 2
        // to 3.
        log.store.sendMessage(textDraft(QStringLiteral("g"), fifth), log.channelID, me());
        QCOMPARE(events.events().constFirst().kind(), ConversationEvent::Kind::messageUpdated);
        QCOMPARE(events.events().constFirst().message().id(), fifth);
        QCOMPARE(events.events().constFirst().message().replyCount, 3);
        checkCounts(log.channelID);
    }

    // An unknown parent is accepted and kept on the message. With no root to recount, the leading
    // `messageUpdated` is left out and three events remain, and the thread can still be read by
    // the missing id.
    void aReplyToAMissingRootIsStoredWithoutARecount()
    {
        Log log(1);
        const QUuid missing = QUuid::createUuid();
        EventRecorder<ConversationEvent> events(log.store.conversationEvents(log.workspaceID));
        const Message reply = log.store.sendMessage(textDraft(QStringLiteral("orphan"), missing), log.channelID, me());
        QCOMPARE(reply.parentMessageID, std::optional<QUuid>(missing));
        QCOMPARE(kinds(events.events()),
            QList<ConversationEvent::Kind>({ ConversationEvent::Kind::conversationUpserted,
                ConversationEvent::Kind::messageCreated, ConversationEvent::Kind::conversationUpserted }));
        QCOMPARE(
            log.store.threadMessagesPage(log.channelID, missing, std::nullopt, 30).messages, QList<Message>({ reply }));
    }

    // The body is stored untrimmed, and an empty one is accepted too. Repeated mentions collapse
    // to the first occurrence in the original order, so Max, Zoe, Max becomes Max, Zoe. Zoe stays
    // although the store does not know her.
    void aMessageKeepsItsDraftButMentionsEachUserOnce()
    {
        Log log;
        const Message sent = log.store.sendMessage(
            MessageDraft(QStringLiteral("  as typed  "), {}, { maxID, zoeID, maxID }), log.channelID, me());
        QCOMPARE(sent.body, QStringLiteral("  as typed  "));
        QCOMPARE(sent.mentionedUserIDs, QList<QUuid>({ maxID, zoeID }));
        QCOMPARE(sent.authorID(), me());
        QCOMPARE(sent.replyCount, 0);
        QVERIFY(!sent.isEdited);
        QVERIFY(!sent.linkedTaskID);
        QCOMPARE(log.store.sendMessage(textDraft(QString()), log.channelID, me()).body, QString());
    }

    void markingReadReportsTheNewestTimeOrNow()
    {
        Log log(3);
        const QUuid empty
            = log.store.createChannel(log.workspaceID, ChannelDraft(QStringLiteral("quiet"), QString(), false, {}))
                  .id();
        EventRecorder<ConversationEvent> events(log.store.conversationEvents(log.workspaceID));
        // Moves the clock away from the last message's time; otherwise the newest message's time
        // and the current time would be too close to show clearly which one was reported.
        log.services.clock->advance(1min);
        // The channel with messages reports the time of "2", its newest, and the empty one falls
        // back to the clock.
        log.store.markConversationRead(log.channelID, me());
        log.store.markConversationRead(empty, me());
        QCOMPARE(events.events(),
            QList<ConversationEvent>({ ConversationEvent::readStateUpdated(log.channelID, 0, log.timeline[2].createdAt),
                ConversationEvent::readStateUpdated(empty, 0, log.services.clock->now()) }));
    }

    void typingExpiresSixSecondsOnAndStoppingAlwaysAnnouncesItself()
    {
        Log log;
        EventRecorder<ConversationEvent> events(log.store.conversationEvents(log.workspaceID));
        // Stopping before any start still produces an event, although there is no expiration to
        // remove.
        log.store.setTypingState(log.channelID, me(), false);
        log.store.setTypingState(log.channelID, me(), true);
        // A snapshot taken between start and stop. It is a copy, so the stop on the next line
        // cannot empty it.
        const auto typing = ScaffoldAccess::state(log.store).typingExpirations;
        log.store.setTypingState(log.channelID, me(), false);
        const Timestamp expiry = log.services.clock->now() + 6s;
        QCOMPARE(events.events(),
            QList<ConversationEvent>({ ConversationEvent::typingStateChanged(log.channelID, me(), false, std::nullopt),
                ConversationEvent::typingStateChanged(log.channelID, me(), true, expiry),
                ConversationEvent::typingStateChanged(log.channelID, me(), false, std::nullopt) }));
        QCOMPARE(typing.size(), 1);
        QCOMPARE(typing.constBegin().value(), expiry);
        // Stopping removes the entry at once rather than leaving it to run out.
        QVERIFY(ScaffoldAccess::state(log.store).typingExpirations.isEmpty());
    }

    void refusalsNameTheUserFirstThenTheConversation_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("conversation"); // "log", "unknown", "private", "archived"
        QTest::addColumn<bool>("asMax");
        QTest::addColumn<QString>("expected");

        const QString user = unavailable(notTheScaffoldUser);
        const QString conversation = unavailable(conversationNotAvailable);
        // Only these three operations take a user. The second row is wrong in both respects, and
        // expecting the user's refusal there pins down which check comes first.
        for (const char *operation : { "send", "mark read", "typing" }) {
            QTest::addRow("%s as someone else", operation)
                << QString::fromLatin1(operation) << QStringLiteral("log") << true << user;
            QTest::addRow("%s as someone else, unknown conversation", operation)
                << QString::fromLatin1(operation) << QStringLiteral("unknown") << true << user;
        }
        // Here the user is the right one, so the conversation alone causes the refusal. An
        // unknown, a private and an archived conversation give the same text, which does not
        // reveal which case applied.
        for (const char *operation : { "messages", "page", "thread page", "send", "mark read", "typing" }) {
            for (const char *target : { "unknown", "private", "archived" }) {
                QTest::addRow("%s in %s conversation", operation, target)
                    << QString::fromLatin1(operation) << QString::fromLatin1(target) << false << conversation;
            }
        }
    }
    void refusalsNameTheUserFirstThenTheConversation()
    {
        QFETCH(QString, operation);
        QFETCH(QString, conversation);
        QFETCH(bool, asMax);
        QFETCH(QString, expected);
        Log log(2);
        QUuid target = log.channelID;
        if (conversation == QStringLiteral("unknown")) {
            target = QUuid::createUuid();
        } else if (conversation == QStringLiteral("private")) {
            // Max is the sole member, so the conversation exists in the user's own workspace but
            // is closed to them. It is put into the store directly, as something another person
            // made.
            target = QUuid::createUuid();
            ScaffoldAccess::addConversation(log.store,
                Conversation(target, log.workspaceID, QStringLiteral("theirs"), QString(), ConversationKind::channel,
                    true, { maxID }, 0, log.services.clock->now()));
        } else if (conversation == QStringLiteral("archived")) {
            // Archived before the recorder and the snapshot below, so this change is not mistaken
            // for an effect of the refused operation.
            log.store.archiveChannel(log.channelID, log.workspaceID);
        }
        const QUuid userID = asMax ? maxID : me();
        EventRecorder<ConversationEvent> events(log.store.conversationEvents(log.workspaceID));
        // Taken last in the set-up, so any difference afterwards comes from the operation under
        // test. Stream registrations are not part of the state, so the recorder does not affect
        // it.
        const auto before = ScaffoldAccess::state(log.store);

        const QHash<QString, std::function<void()>> operations {
            { QStringLiteral("messages"), [&] { (void)log.store.messages(target); } },
            { QStringLiteral("page"), [&] { (void)log.store.messagesPage(target, std::nullopt, 30); } },
            { QStringLiteral("thread page"),
                [&] { (void)log.store.threadMessagesPage(target, log.timeline[0].id(), std::nullopt, 30); } },
            { QStringLiteral("send"), [&] { log.store.sendMessage(textDraft(QStringLiteral("x")), target, userID); } },
            { QStringLiteral("mark read"), [&] { log.store.markConversationRead(target, userID); } },
            { QStringLiteral("typing"), [&] { log.store.setTypingState(target, userID, true); } },
        };
        // A name missing from the table would give an empty function, whose call throws an
        // exception that `scaffoldOutcome` does not catch; a misspelt row therefore fails instead
        // of passing unnoticed.
        QCOMPARE(scaffoldOutcome(operations.value(operation)), expected);
        QVERIFY(ScaffoldAccess::state(log.store) == before);
        QVERIFY(events.events().isEmpty());
    }
};

KAVLO_TEST(ScaffoldMessagesTest)

} // namespace ScaffoldMessagesSuite
#include "ScaffoldMessagesTest.moc"
