// One catch-up pass on its own, over the chat tables double: priming, the order of what it yields,
// and edits made before a new message of the same pass.

#include "tests/KavloData/Supabase/Chat/ConversationStreamFixture.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace ConversationCatchUpSuite {

using namespace kavlo;
using namespace kavlo::test;
using Kind = ConversationEvent::Kind;

namespace {

class PassFixture {
public:
    PassFixture()
        : tables(chat.backend, ConversationStreamFixture::me())
        , state(ConversationStreamFixture::me())
    {
        tables.workspaceMemberships.push_back(membershipRowJSON(std::nullopt, 1, 91));
        tables.workspaceMemberships.push_back(membershipRowJSON(std::nullopt, 1, 90));
        tables.conversations.push_back(conversationRowJSON(10, 1, "general"));
    }

    //! One pass; the events it yielded, in order.
    QList<ConversationEvent> pass(bool emitChanges)
    {
        auto made = AsyncStream<ConversationEvent>::makeStream();
        syncWait(SupabaseConversationRepository::pollForConversationChanges(
            chat.chat, ConversationStreamFixture::workspace(), state, made.second, emitChanges, telemetry));
        made.second.finish();
        QList<ConversationEvent> events;
        while (std::optional<ConversationEvent> event = syncWait(made.first.next()))
            events.append(std::move(*event));
        return events;
    }

    ChatDataCallFixture chat;
    ChatTablesDouble tables;
    ConversationEventStreamState state;
    ConversationRealtimeTelemetry telemetry;
};

} // namespace

class ConversationCatchUpTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void primingRemembersWithoutAnnouncing()
    {
        PassFixture fixture;
        fixture.tables.messages = { messageRow(100, 10, 1, 4), messageRow(101, 10, 3), messageRow(102, 10, 3) };
        fixture.tables.unreadCounts[rowID(10)] = 2;
        QVERIFY(fixture.pass(false).isEmpty());

        const ConversationEventStreamState &state = fixture.state;
        QCOMPARE(state.latestDeliveredMessageTimestamp, timeAt(3));
        // Every message within the look-back window is remembered: the first pass reads it again.
        QCOMPARE(state.deliveredMessageIDs.size(), 3);
        QVERIFY(state.deliveredMessageIDs.contains(testID(100)));
        QCOMPARE(state.latestObservedMessageUpdateTimestamp, timeAt(4));
        QCOMPARE(state.primedMessageUpdateTimestamp, timeAt(4));
        QCOMPARE(state.messageIDsAtPrimedUpdateTimestamp, QSet<QUuid> { testID(100) });
        QCOMPARE(state.knownConversations.constFind(testID(10))->unreadCount, 2);
        // A public channel: every workspace member, sorted.
        QCOMPARE(
            state.knownConversations.constFind(testID(10))->participantIDs, (QList<QUuid> { testID(90), testID(91) }));
        QVERIFY(state.knownMessageRowsByID.isEmpty());
    }

    void catchingUpYieldsRemovalsThenConversationsThenMessages()
    {
        PassFixture fixture;
        fixture.tables.conversations.push_back(conversationRowJSON(11, 1, "random"));
        fixture.tables.messages = { messageRow(100, 10, 1) };
        QVERIFY(fixture.pass(false).isEmpty());

        // Meanwhile: "random" went, "design" came, "general" got unread messages and a read marker,
        // a new message arrived and the old one was edited.
        fixture.tables.conversations.erase(fixture.tables.conversations.begin() + 1);
        nlohmann::json design = conversationRowJSON(12, 1, "design");
        design["is_private"] = true;
        fixture.tables.conversations.push_back(design);
        fixture.tables.conversationMemberships.push_back({ { "id", rowID(300) }, { "conversation_id", rowID(12) },
            { "user_id", rowID(91) }, { "created_at", timeText(0) } });
        fixture.tables.conversationReads.push_back(
            { { "conversation_id", rowID(10) }, { "user_id", rowID(90) }, { "last_read_at", timeText(2) } });
        fixture.tables.unreadCounts[rowID(10)] = 3;
        fixture.tables.messages = { messageRow(100, 10, 1, 8), messageRow(101, 10, 10) };

        const QList<ConversationEvent> events = fixture.pass(true);
        QCOMPARE(events.size(), 5);
        QCOMPARE(events.at(0), ConversationEvent::conversationRemoved(testID(11)));
        QCOMPARE(events.at(1), ConversationEvent::readStateUpdated(testID(10), 3, timeAt(2)));
        QCOMPARE(events.at(2).kind(), Kind::conversationUpserted);
        QCOMPARE(events.at(2).conversation().id(), testID(12));
        QCOMPARE(events.at(2).conversation().participantIDs, QList<QUuid> { testID(91) });
        QCOMPARE(events.at(3).kind(), Kind::messageCreated);
        QCOMPARE(events.at(3).message().id(), testID(101));
        // The edit (at 8 s) is older than the new message (10 s) that moved the update boundary
        // during this very pass; it still counts as an edit.
        QCOMPARE(events.at(4).kind(), Kind::messageUpdated);
        QCOMPARE(events.at(4).message().id(), testID(100));
        QCOMPARE(fixture.telemetry.duplicateEventDropCount, 1); // message 100 at the boundary

        // The new message by someone else raised the count silently; the pass after reads 4.
        QCOMPARE(fixture.state.knownConversations.constFind(testID(10))->unreadCount, 4);
        fixture.tables.unreadCounts[rowID(10)] = 4;
        QVERIFY(fixture.pass(true).isEmpty());
    }

    // Replies found by a pass are followed by their roots as stored: a root new in the same pass was
    // read counting its reply already, and shown on top of that count the reply would count twice;
    // an older root's count is the backend's too. Each root goes out once, after its replies.
    void aPassFollowsTheRepliesItFindsWithTheirRoots()
    {
        PassFixture fixture;
        fixture.tables.messages = { messageRow(100, 10, 1) };
        QVERIFY(fixture.pass(false).isEmpty());

        // While the socket was down: a reply to the old message, a new message and two replies to it.
        const auto replyTo = [](int id, int root, int created) {
            nlohmann::json row = messageRow(id, 10, created);
            row["parent_message_id"] = rowID(root);
            return row;
        };
        fixture.tables.messages[0]["reply_count"] = 1;
        nlohmann::json root = messageRow(101, 10, 3);
        root["reply_count"] = 2;
        fixture.tables.messages.push_back(root);
        fixture.tables.messages.push_back(replyTo(102, 100, 2));
        fixture.tables.messages.push_back(replyTo(103, 101, 4));
        fixture.tables.messages.push_back(replyTo(104, 101, 5));

        QStringList said;
        for (const ConversationEvent &event : fixture.pass(true)) {
            if (event.kind() == Kind::messageCreated || event.kind() == Kind::messageUpdated)
                said.append(QStringLiteral("%1 %2 (%3)")
                                .arg(event.kind() == Kind::messageCreated ? QStringLiteral("created")
                                                                          : QStringLiteral("updated"))
                                .arg(uppercaseUUIDString(event.message().id()).right(3))
                                .arg(event.message().replyCount));
        }
        QCOMPARE(said,
            (QStringList { QStringLiteral("created 102 (0)"), QStringLiteral("created 101 (2)"),
                QStringLiteral("created 103 (0)"), QStringLiteral("created 104 (0)"), QStringLiteral("updated 101 (2)"),
                QStringLiteral("updated 100 (1)") }));
    }

    void updatesAtTheBoundaryNeedAStoredRow()
    {
        PassFixture fixture;
        fixture.tables.messages = { messageRow(100, 10, 1, 5) };
        QVERIFY(fixture.pass(false).isEmpty());
        // At exactly the update boundary, among its ids, never reported: not an edit of ours.
        QVERIFY(fixture.pass(true).isEmpty());
        // Once reported, a real change at a later time is.
        fixture.state.knownMessageRowsByID.insert(testID(100), MessageRow::fromJson(messageRow(100, 10, 1, 5)));
        fixture.tables.messages = { messageRow(100, 10, 1, 6) };
        const QList<ConversationEvent> events = fixture.pass(true);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.at(0).kind(), Kind::messageUpdated);
        // An unchanged row is no update.
        QVERIFY(fixture.pass(true).isEmpty());
    }

    void workspaceWithoutConversationsRemovesWhatWasKnown()
    {
        PassFixture fixture;
        QVERIFY(fixture.pass(false).isEmpty());
        fixture.tables.conversations.clear();
        fixture.chat.backend.clearRequests();
        const QList<ConversationEvent> events = fixture.pass(true);
        QCOMPARE(events, QList<ConversationEvent> { ConversationEvent::conversationRemoved(testID(10)) });
        // No per-conversation read, no count and no message read for an empty list.
        for (const RecordedRequest &request : fixture.chat.backend.requests()) {
            QVERIFY2(request.path != u"/rest/v1/messages" && request.path != u"/rest/v1/conversation_reads"
                    && request.path != u"/rest/v1/rpc/unread_message_counts",
                qPrintable(request.path));
        }
    }
};

KAVLO_TEST(ConversationCatchUpTest)

} // namespace ConversationCatchUpSuite
#include "ConversationCatchUpTest.moc"
