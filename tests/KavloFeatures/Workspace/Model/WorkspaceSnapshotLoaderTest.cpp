/*
 * Tests how a workspace is loaded in stages: the paging state worked out from loaded pages, the
 * first snapshot, and the lists that follow later. The paging test is a pure table over messages.
 * The other two wrap the harness's conversation repository in one that records page requests and
 * can hold them, then start the load with observe and let it advance with runPendingTurns. Results
 * are read only after the load has been seen to finish.
 */
#include "KavloFeatures/Workspace/Model/WorkspaceSnapshotLoader.h"

#include "KavloCore/Foundation/KavloError.h"
#include "tests/KavloFeatures/Support/HeldConversationRepository.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/support/CoroutineRun.h"
#include "tests/support/KavloTest.h"
#include "tests/support/SyncWait.h"

#include <QTest>

#include <algorithm>

namespace WorkspaceSnapshotLoaderSuite {

using namespace kavlo;
using namespace kavlo::test;

namespace {

const QUuid conversation = QUuid::fromString(QStringLiteral("{5c1d7a10-0000-4000-8000-000000000001}"));

// Builds a message sent the given number of minutes after 1970, so 3 becomes 180000 milliseconds.
// A reply is marked by a random parent id, which need not belong to a message in the page.
Message message(int minute, bool reply)
{
    const QUuid id = QUuid::createUuid();
    return Message(id, conversation, Seed::tovhalID, QStringLiteral("m%1").arg(minute),
        Timestamp::fromMillisecondsSinceEpoch(std::int64_t(minute) * 60'000), 0, false, {}, std::nullopt,
        reply ? std::optional(QUuid::createUuid()) : std::nullopt, {});
}

} // namespace

class WorkspaceSnapshotLoaderTest : public QObject {
    Q_OBJECT

private slots:
    // The next older page starts before the oldest top-level message: a reply older than every
    // top-level message must not move the cursor back, or the messages in between never load.
    void thePagingStateStartsBeforeTheOldestTopLevelMessage_data()
    {
        QTest::addColumn<QList<Message>>("messages");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<std::optional<int>>("oldestMinute");
        // Even an empty page yields a state for its conversation, with no oldest moment.
        QTest::newRow("an empty last page") << QList<Message> {} << false << std::optional<int>();
        // The oldest is found by time and not by position: 3 stands in the middle of 7, 3 and 5.
        QTest::newRow("top-level messages out of order") << QList<Message> { message(7, false), message(3, false),
            message(5, false) } << true << std::optional<int>(3);
        QTest::newRow("an older reply is not the cursor") << QList<Message> { message(1, true), message(4, false),
            message(6, false) } << true << std::optional<int>(4);
        // The page is not empty, yet there is no cursor, since a reply does not count as a
        // starting point.
        QTest::newRow("only replies") << QList<Message> { message(2, true) } << false << std::optional<int>();
    }
    void thePagingStateStartsBeforeTheOldestTopLevelMessage()
    {
        QFETCH(QList<Message>, messages);
        QFETCH(bool, hasMore);
        QFETCH(std::optional<int>, oldestMinute);
        QHash<QUuid, MessagePage> pages;
        pages.insert(conversation, MessagePage(messages, hasMore));

        const QHash<QUuid, ConversationPaginationState> states
            = WorkspaceSnapshotLoader::conversationPaginationMap(pages);

        // Checked first, because value() on a missing key returns a default state that could pass
        // for a real one.
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.value(conversation).hasOlderMessages, hasMore);
        std::optional<Timestamp> expected;
        if (oldestMinute)
            expected = Timestamp::fromMillisecondsSinceEpoch(std::int64_t(*oldestMinute) * 60'000);
        QCOMPARE(states.value(conversation).oldestLoadedAt, expected);
    }

    // The conversation on screen is asked for once the list is known, and only its page loads; a
    // load whose owner went meanwhile stops there with the error the callback threw.
    void aPrimarySnapshotAsksForTheShownConversationOnceTheListIsKnown()
    {
        ModelHarness harness;
        const auto held = std::make_shared<HeldConversationRepository>(harness.conversations);
        // Put in place before the container is made, so that the services built from the harness
        // use the recording repository.
        harness.conversations = held;
        const KavloServiceContainer services = harness.container(KavloServiceMode::preview, std::nullopt);
        int asked = 0;

        // The callback counts its calls through a reference to asked, so asked has to outlive the
        // load.
        const auto shown = observe(WorkspaceSnapshotLoader::primarySnapshot(services, Seed::kavloWorkspaceID, [&] {
            ++asked;
            return std::optional(Seed::designConversationID);
        }));
        runPendingTurns();
        QVERIFY(shown->finished);
        QCOMPARE(asked, 1);
        // A single request, for the shown conversation, proves that no other conversation's page
        // was loaded along the way.
        QCOMPARE(held->pageRequests, QList<QUuid> { Seed::designConversationID });
        QCOMPARE(shown->value->messagesByConversation.keys(), QList<QUuid> { Seed::designConversationID });
        QVERIFY(shown->value->paginationByConversation.contains(Seed::designConversationID));
        QVERIFY(!shown->value->workspaceMembers.isEmpty());
        QVERIFY(shown->value->tasks.isEmpty()); // the heavy lists follow later

        // Forgets the first load's request, so that the empty list checked at the end speaks for
        // the second load alone.
        held->pageRequests.clear();
        // Here the callback throws instead of naming a conversation. The load must end with that
        // same kind of error and must not have asked for a page.
        const auto gone = observe(WorkspaceSnapshotLoader::primarySnapshot(services, Seed::kavloWorkspaceID,
            []() -> std::optional<QUuid> { throw KavloError(QStringLiteral("The model went.")); }));
        runPendingTurns();
        QVERIFY(gone->finished);
        QVERIFY(gone->threw<KavloError>());
        QVERIFY(held->pageRequests.isEmpty());
    }

    // Each deferred list arrives or fails on its own: a failed page request leaves the pages out
    // and nothing else.
    void theDeferredDataFailsPerList()
    {
        ModelHarness harness;
        const auto held = std::make_shared<HeldConversationRepository>(harness.conversations);
        harness.conversations = held;
        const KavloServiceContainer services = harness.container(KavloServiceMode::preview, std::nullopt);
        // Fetched before page requests are held, so the list is complete when the deferred load
        // starts.
        const QList<Conversation> conversations
            = syncWait(harness.conversations->conversations(Seed::kavloWorkspaceID));
        // Only page requests wait at a gate; the other lists can finish on their own.
        held->holds.held.insert(QStringLiteral("messagesPage"));

        const auto data
            = observe(WorkspaceSnapshotLoader::deferredData(services, Seed::kavloWorkspaceID, conversations, {}));
        runPendingTurns();
        // Guards the index below: without a held request there would be no first call to fail.
        QVERIFY(!held->holds.calls.isEmpty());
        // Just the first request fails and the others are answered with empty pages. One failure
        // is thus enough to leave out the pages of all conversations.
        held->holds.calls[0].gate->fail(KavloError(QStringLiteral("The page is gone.")));
        for (qsizetype i = 1; i < held->holds.calls.size(); ++i)
            held->holds.calls[i].gate->open({});
        // Lets the load resume after its gates were answered; until then it cannot finish.
        runPendingTurns();

        QVERIFY(data->finished);
        // Absent, not empty: the caller can tell a failed list from one that has no entries.
        QVERIFY(!data->value->pages);
        QVERIFY(data->value->projects && !data->value->projects->isEmpty());
        QVERIFY(data->value->tasks && !data->value->tasks->isEmpty());
        // Notifications and recent searches need only have arrived; unlike projects and tasks,
        // they may be empty.
        QVERIFY(data->value->notifications);
        QVERIFY(data->value->recentSearchResults);
    }
};

KAVLO_TEST(WorkspaceSnapshotLoaderTest)

} // namespace WorkspaceSnapshotLoaderSuite
#include "WorkspaceSnapshotLoaderTest.moc"
