// The live conversation stream begun from a consumer's baseline: its first pass, before the socket
// joins, announces what the backend holds beyond what the consumer read, however it came there
// (committed after the consumer's reads, stamped before them, an edit, a reply whose root the
// consumer counts), and a first pass that fails ends the stream as a failed priming does.

#include "tests/KavloData/Supabase/Chat/ConversationStreamFixture.h"
#include "tests/support/KavloTest.h"
#include "tests/support/SyncWait.h"

#include <QTest>

namespace ConversationStreamBaselineSuite {

using namespace kavlo;
using namespace kavlo::test;
using Kind = ConversationEvent::Kind;

namespace {

nlohmann::json replyRow(int id, int conversation, int root, int created)
{
    nlohmann::json row = messageRow(id, conversation, created);
    row["parent_message_id"] = rowID(root);
    return row;
}

//! "created 101", "updated 100 (1 reply)", "read 10: 2", "upserted 11", "removed 12", "in touch",
//! "out of touch".
QStringList described(const QList<ConversationEvent> &events)
{
    const auto number = [](const QUuid &id) { return uppercaseUUIDString(id).right(12).toInt(); };
    QStringList result;
    for (const ConversationEvent &event : events) {
        switch (event.kind()) {
        case Kind::messageCreated:
            result.append(QStringLiteral("created %1").arg(number(event.message().id())));
            break;
        case Kind::messageUpdated:
            result.append(QStringLiteral("updated %1 (%2 replies)")
                              .arg(number(event.message().id()))
                              .arg(event.message().replyCount));
            break;
        case Kind::readStateUpdated:
            result.append(QStringLiteral("read %1: %2").arg(number(event.conversationID())).arg(event.unreadCount()));
            break;
        case Kind::conversationUpserted:
            result.append(QStringLiteral("upserted %1").arg(number(event.conversation().id())));
            break;
        case Kind::conversationRemoved:
            result.append(QStringLiteral("removed %1").arg(number(event.conversationID())));
            break;
        case Kind::caughtUp:
            result.append(QStringLiteral("in touch"));
            break;
        case Kind::outOfTouch:
            result.append(QStringLiteral("out of touch"));
            break;
        case Kind::typingStateChanged:
            break;
        }
    }
    return result;
}

} // namespace

class ConversationStreamBaselineTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theFirstPassAnnouncesWhatTheBaselineLacks()
    {
        ConversationStreamFixture fixture;
        fixture.tables.conversations.push_back(conversationRowJSON(11, 1, "random"));
        fixture.tables.messages.push_back(messageRow(100, 10, 300));
        fixture.tables.messages.push_back(messageRow(104, 10, 200));
        // What the consumer read: both conversations, the general channel's last activity at 400 s.
        const QList<Conversation> read
            = syncWait(fixture.repository->conversations(ConversationStreamFixture::workspace()));
        QCOMPARE(read.size(), 2);
        ConversationStreamBaseline baseline = ConversationStreamBaseline::readBefore(read);
        baseline.messagesSince = timeAt(400);
        // A conversation that went meanwhile, and one that came.
        baseline.conversations.removeIf([](const Conversation &c) { return c.id() == testID(11); });
        const Conversation &general = baseline.conversations.constFirst();
        baseline.conversations.append(Conversation(testID(12), general.workspaceID(), QStringLiteral("gone"), QString(),
            general.kind, false, general.participantIDs, 0, general.lastActivityAt));

        // After the consumer's reads: a teammate's message stamped before them, one after, a reply to
        // an older message (whose reply count the backend raises), an edit of an old message.
        fixture.tables.messages.push_back(messageRow(101, 10, 380));
        fixture.tables.messages.push_back(messageRow(102, 10, 410));
        fixture.tables.messages.push_back(replyRow(103, 10, 100, 420));
        fixture.tables.messages[0]["reply_count"] = 1;
        fixture.tables.messages[1] = messageRow(104, 10, 200, 405);
        fixture.tables.unreadCounts[rowID(10)] = 3;
        // Older than the look-back before the baseline: the consumer read it.
        fixture.tables.messages.push_back(messageRow(99, 10, 360));

        auto events = fixture.open(baseline);
        QVERIFY(events);
        // Before the socket joins: the pass has run and the stream says it read the backend.
        QTRY_VERIFY(described(events->values()).contains(QStringLiteral("in touch")));
        const QStringList said = described(events->values());
        QVERIFY2(said.contains(QStringLiteral("removed 12")), qPrintable(said.join(u", ")));
        QVERIFY(said.contains(QStringLiteral("upserted 11")));
        QVERIFY(said.contains(QStringLiteral("read 10: 3")));
        QCOMPARE(createdMessageIDs(events->values()), (QList<QUuid> { testID(101), testID(102), testID(103) }));
        QVERIFY(said.contains(QStringLiteral("updated 104 (0 replies)")));
        // The root follows its reply, with the count that covers it.
        QCOMPARE(said.indexOf(QStringLiteral("updated 100 (1 replies)")), said.indexOf(QStringLiteral("in touch")) - 1);
        QVERIFY(said.indexOf(QStringLiteral("created 103")) < said.indexOf(QStringLiteral("updated 100 (1 replies)")));

        // What it announced counts as delivered: the socket's catch-up repeats none of it.
        const qsizetype before = events->values().size();
        fixture.send(RealtimeEvent::connected());
        QVERIFY(fixture.barrier(*events));
        const QStringList later = described(events->values().mid(before));
        QVERIFY2(later.filter(QStringLiteral("created")).isEmpty() && later.filter(QStringLiteral("updated")).isEmpty(),
            qPrintable(later.join(u", ")));
        QCOMPARE(later.constLast(), QStringLiteral("in touch"));
    }

    void aFailedFirstPassEndsTheStreamWithItsError()
    {
        ConversationStreamFixture fixture;
        const QList<Conversation> read
            = syncWait(fixture.repository->conversations(ConversationStreamFixture::workspace()));
        fixture.tables.failMessageReads = true;
        StreamCollector<ConversationEvent> events(fixture.repository->conversationEvents(
            ConversationStreamFixture::workspace(), ConversationStreamBaseline::readBefore(read)));
        QTRY_VERIFY(events.isFinished());
        QVERIFY(events.error().has_value());
        QVERIFY(fixture.feeds->isEmpty());
    }
};

KAVLO_TEST(ConversationStreamBaselineTest)

} // namespace ConversationStreamBaselineSuite

#include "ConversationStreamBaselineTest.moc"
