#include "KavloCore/Foundation/KavloError.h"
#include "tests/KavloFeatures/Support/HeldConversationRepository.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/support/CoroutineRun.h"
#include "tests/support/KavloTest.h"
#include "tests/support/SyncWait.h"

#include <QTest>

#include <algorithm>

namespace ModelSnapshotPagesSuite {

using namespace kavlo;
using namespace kavlo::test;

namespace {

const QString page = QStringLiteral("messagesPage");

// A harness whose page requests pass a held repository (not held yet).
std::shared_ptr<HeldConversationRepository> holdPages(ModelHarness &harness)
{
    auto held = std::make_shared<HeldConversationRepository>(harness.conversations);
    harness.conversations = held;
    return held;
}

} // namespace

class ModelSnapshotPagesTest : public QObject {
    Q_OBJECT

private slots:
    void aFullSnapshotLoadsSixPagesAtOnceAndFailsAsOneWhenAPageFails()
    {
        ModelHarness harness;
        const auto held = holdPages(harness);
        for (int i = 0; i < 5; ++i) // eight conversations in all
            harness.store->createChannel(
                Seed::kavloWorkspaceID, ChannelDraft(QStringLiteral("room-%1").arg(i), QString(), false, {}));
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        QCOMPARE(model.chat().conversations()->conversations().size(), 8);
        const QList<Conversation> before = model.chat().conversations()->conversations();
        held->holds.held.insert(page);
        held->pageRequests.clear();

        const auto reload = observe(model.loadWorkspace(Seed::kavloWorkspaceID, false, false));
        runPendingTurns();
        QCOMPARE(held->pageRequests.size(), 6);
        held->holds.calls[0].gate->open({});
        QCOMPARE(held->pageRequests.size(), 7); // the answer starts the next request
        held->holds.calls[1].gate->fail(KavloError(QStringLiteral("The page is gone.")));
        runPendingTurns();
        // The eighth never starts, and the five requests still running are stopped: the load
        // fails at once, without their answers.
        QCOMPARE(held->pageRequests.size(), 7);
        for (int i = 2; i < 7; ++i)
            QVERIFY(held->holds.calls[i].gate->isAnswered());

        QVERIFY(reload->finished);
        QCOMPARE(reload->value, std::optional(false));
        QCOMPARE(held->pageRequests.size(), 7);
        QCOMPARE(model.bootstrapErrorMessage(), std::optional(QStringLiteral("The page is gone.")));
        QCOMPARE(model.toasts()->toast().value_or(ToastState {}).title, QStringLiteral("Workspace reload failed"));
        QCOMPARE(model.chat().conversations()->conversations(), before);
    }

    // A snapshot's reads go out together: while the members are still on their way, the
    // conversations have come and their first pages are asked for, in the full load as in the
    // fast first one.
    void aSnapshotsReadsRunSideBySide_data()
    {
        QTest::addColumn<bool>("deferHeavyHydration");
        QTest::newRow("full") << false;
        QTest::newRow("primary") << true;
    }

    void aSnapshotsReadsRunSideBySide()
    {
        QFETCH(bool, deferHeavyHydration);
        ModelHarness harness;
        const auto held = holdPages(harness);
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        model.setSelection(SidebarSelection::conversation(Seed::engineeringConversationID));
        held->pageRequests.clear();
        harness.workspaces->holds.held.insert(QStringLiteral("workspaceMembers"));

        const auto reload = observe(model.loadWorkspace(Seed::kavloWorkspaceID, false, deferHeavyHydration));
        runPendingTurns();
        QCOMPARE(harness.workspaces->holds.waiting(), 1);
        QVERIFY(!held->pageRequests.isEmpty());
        QVERIFY(!reload->finished);
        harness.workspaces->holds.next(QStringLiteral("workspaceMembers"))->open({});
        runPendingTurns();
        QCOMPARE(reload->value, std::optional(true));
    }

    // The members fail at once while the first pages never answer: the load fails at once, its
    // other reads stopped rather than waited out, in the full load as in the fast first one.
    void aFailedReadStopsTheSnapshotsOtherReads_data()
    {
        QTest::addColumn<bool>("deferHeavyHydration");
        QTest::newRow("full") << false;
        QTest::newRow("primary") << true;
    }

    void aFailedReadStopsTheSnapshotsOtherReads()
    {
        QFETCH(bool, deferHeavyHydration);
        ModelHarness harness;
        const auto held = holdPages(harness);
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        model.setSelection(SidebarSelection::conversation(Seed::engineeringConversationID));
        held->holds.held.insert(page);
        harness.workspaces->holds.held.insert(QStringLiteral("workspaceMembers"));
        const Timestamp start = harness.clock->now();

        const auto reload = observe(model.loadWorkspace(Seed::kavloWorkspaceID, false, deferHeavyHydration));
        runPendingTurns();
        QVERIFY(!held->holds.calls.isEmpty());
        QCOMPARE(held->holds.waiting(), held->holds.total());
        QVERIFY(!reload->finished);

        harness.workspaces->holds.next(QStringLiteral("workspaceMembers"))
            ->fail(KavloError(QStringLiteral("Members are unavailable.")));
        runPendingTurns();
        QVERIFY(reload->finished);
        QCOMPARE(reload->value, std::optional(false));
        QCOMPARE(held->holds.waiting(), 0); // stopped, never answered by the test
        QCOMPARE(model.toasts()->toast().value_or(ToastState {}).detail, QStringLiteral("Members are unavailable."));
        QCOMPARE(harness.clock->now(), start);
    }

    void aPrimarySnapshotLoadsOnlyTheSelectedConversationsPage_data()
    {
        QTest::addColumn<bool>("conversationSelected");
        QTest::newRow("a conversation") << true;
        QTest::newRow("the dashboard") << false;
    }
    void aPrimarySnapshotLoadsOnlyTheSelectedConversationsPage()
    {
        QFETCH(bool, conversationSelected);
        ModelHarness harness;
        const auto held = holdPages(harness);
        KavloAppModel &model = harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings());
        if (conversationSelected)
            model.setSelection(SidebarSelection::conversation(Seed::engineeringConversationID));
        held->holds.held.insert(page);

        const auto load = observe(model.loadWorkspace(Seed::kavloWorkspaceID, true, true));
        runPendingTurns();
        if (conversationSelected) {
            QCOMPARE(held->pageRequests, QList<QUuid> { Seed::engineeringConversationID });
            held->holds.calls[0].gate->open({});
            runPendingTurns();
        }
        QVERIFY(load->finished);
        QCOMPARE(load->value, std::optional(true));
        QCOMPARE(model.chat().isFirstPageLoaded(Seed::engineeringConversationID), conversationSelected);
        QVERIFY(model.tasksController()->tasks().isEmpty()); // the heavy part follows
        // The hydration then asks for every other conversation's first page.
        runPendingTurns();
        QList<QUuid> deferred = held->pageRequests.mid(conversationSelected ? 1 : 0);
        std::sort(deferred.begin(), deferred.end());
        QList<QUuid> expected { Seed::designConversationID, Seed::lennaDMID };
        if (!conversationSelected)
            expected.append(Seed::engineeringConversationID);
        std::sort(expected.begin(), expected.end());
        QCOMPARE(deferred, expected);
    }

    void theHydrationMergesTheDeferredPagesWithoutClobberingOneTheChatLoadedMeanwhile()
    {
        ModelHarness harness;
        const auto held = holdPages(harness);
        KavloAppModel &model = harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings());
        held->holds.held.insert(page);
        QVERIFY(syncWait(model.loadWorkspace(Seed::kavloWorkspaceID, true, true)));
        runPendingTurns();
        QCOMPARE(held->pageRequests.size(), 3); // the hydration's pages, read and held
        const QUuid design = Seed::designConversationID;
        const Message root = harness.store->messagesPage(design, std::nullopt, 30).messages.last();

        // A reply arrives after the hydration read the design page; then the user opens the
        // conversation and the chat loads a fresh first page, with the root's new reply count.
        harness.store->sendMessage(MessageDraft(QStringLiteral("On it."), {}, root.id(), {}), design, Seed::tovhalID);
        model.chat().hydrateConversationMessagesIfNeeded(design);
        runPendingTurns();
        QCOMPARE(held->pageRequests.size(), 4);
        held->holds.calls[3].gate->open({});
        runPendingTurns();
        const auto heldRoot = [&] {
            const QList<Message> messages = model.chat().messagesByConversation(design);
            const auto it = std::find_if(
                messages.cbegin(), messages.cend(), [&](const Message &message) { return message.id() == root.id(); });
            return it == messages.cend() ? std::optional<Message>() : std::optional(*it);
        };
        QCOMPARE(heldRoot().value_or(root).replyCount, root.replyCount + 1);

        for (int i = 0; i < 3; ++i)
            held->holds.calls[i].gate->open({});
        runPendingTurns();

        QCOMPARE(heldRoot().value_or(root).replyCount, root.replyCount + 1);
        for (const QUuid &id : { Seed::engineeringConversationID, Seed::lennaDMID }) {
            QVERIFY(model.chat().isFirstPageLoaded(id));
            QCOMPARE(
                model.chat().messagesByConversation(id), harness.store->messagesPage(id, std::nullopt, 30).messages);
        }
        QVERIFY(!model.tasksController()->tasks().isEmpty());
    }

    // An older page asked for before the open workspace was installed again (an archive, a
    // restore, an access recovery) belongs to the timeline that install replaced: merging it would
    // move the cursor past the pages between, which then never load.
    void anOlderPageOvertakenByAReinstallIsDropped()
    {
        ModelHarness harness;
        const auto held = holdPages(harness);
        const Conversation history = harness.store->createChannel(
            Seed::kavloWorkspaceID, ChannelDraft(QStringLiteral("history"), QString(), false, {}));
        for (int i = 1; i <= 122; ++i) {
            harness.clock->advance(std::chrono::seconds(1));
            harness.store->sendMessage(
                MessageDraft(QStringLiteral("Message %1").arg(i), {}, {}), history.id(), Seed::tovhalID);
        }
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        model.selectConversation(history.id());
        runPendingTurns();
        QCOMPARE(model.chat().messagesByConversation(history.id()).size(), 30);
        model.chat().loadOlderMessages(); // page 2
        runPendingTurns();
        QCOMPARE(model.chat().messagesByConversation(history.id()).size(), 60);

        held->holds.held.insert(page);
        model.chat().loadOlderMessages(); // page 3, read and held
        runPendingTurns();
        QCOMPARE(held->holds.count(page), 1);
        const std::shared_ptr<Gate<Done>> pageThree = held->holds.calls[0].gate;
        held->holds.held.remove(page); // the reload's own pages go through

        QVERIFY(syncWait(model.loadWorkspace(Seed::kavloWorkspaceID, false, false)));
        runPendingTurns();
        QCOMPARE(model.chat().messagesByConversation(history.id()).size(), 30);

        pageThree->open({});
        runPendingTurns();
        QCOMPARE(model.chat().messagesByConversation(history.id()).size(), 30);
        QVERIFY(!model.chat().messagePagination(history.id()).isLoadingOlderMessages);

        // Scrolling to the top brings every message, each page once.
        for (int i = 0; i < 10 && model.chat().messagePagination(history.id()).hasOlderMessages; ++i) {
            model.chat().loadOlderMessages();
            runPendingTurns();
        }
        QVERIFY(!model.chat().messagePagination(history.id()).hasOlderMessages);
        QCOMPARE(model.chat().messagesByConversation(history.id()).size(), 122);
    }

    void aFailedHydrationPageTriesOnceMoreInTheBackground_data()
    {
        QTest::addColumn<bool>("overtaken");
        QTest::newRow("still current") << false;
        QTest::newRow("another workspace meanwhile") << true;
    }
    void aFailedHydrationPageTriesOnceMoreInTheBackground()
    {
        QFETCH(bool, overtaken);
        ModelHarness harness;
        const auto held = holdPages(harness);
        KavloAppModel &model = harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings());
        held->holds.held.insert(page);
        QVERIFY(syncWait(model.loadWorkspace(Seed::kavloWorkspaceID, true, true)));
        runPendingTurns();
        QCOMPARE(held->pageRequests.size(), 3);
        held->holds.calls[0].gate->fail(KavloError(QStringLiteral("Busy.")));
        held->holds.calls[1].gate->open({});
        held->holds.calls[2].gate->open({});
        runPendingTurns();
        // The lists came in; no page did, and the retry asks for all three again.
        QVERIFY(!model.tasksController()->tasks().isEmpty());
        QVERIFY(!model.chat().isFirstPageLoaded(Seed::designConversationID));
        QCOMPARE(held->pageRequests.size(), 6);
        if (overtaken) {
            held->holds.held.clear();
            QVERIFY(syncWait(model.loadWorkspace(Seed::orrinWorkspaceID, true, false)));
        }
        for (int i = 3; i < 6; ++i)
            held->holds.calls[i].gate->open({});
        runPendingTurns();

        if (overtaken) {
            QCOMPARE(model.selectedWorkspaceID(), std::optional(Seed::orrinWorkspaceID));
            QVERIFY(!model.chat().isFirstPageLoaded(Seed::designConversationID));
        } else {
            for (const QUuid &id : { Seed::designConversationID, Seed::engineeringConversationID, Seed::lennaDMID })
                QVERIFY(model.chat().isFirstPageLoaded(id));
        }
        QCOMPARE(held->holds.count(page), 6); // no further retry
    }

    void aHydrationOvertakenByASwitchWritesNothingAndStartsNoRetry()
    {
        ModelHarness harness;
        const auto held = holdPages(harness);
        KavloAppModel &model = harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings());
        held->holds.held.insert(page);
        QVERIFY(syncWait(model.loadWorkspace(Seed::kavloWorkspaceID, true, true)));
        runPendingTurns();
        QCOMPARE(held->pageRequests.size(), 3);
        // The user switches by selection alone, so the generation stays and only the workspace
        // check can drop the outcome.
        model.setSelectedWorkspaceID(Seed::orrinWorkspaceID);
        held->holds.calls[0].gate->fail(KavloError(QStringLiteral("Busy.")));
        held->holds.calls[1].gate->open({});
        held->holds.calls[2].gate->open({});
        runPendingTurns();

        QVERIFY(model.tasksController()->tasks().isEmpty());
        QVERIFY(model.workspaceNotifications()->list()->values().isEmpty());
        QCOMPARE(held->pageRequests.size(), 3);
    }
};

KAVLO_TEST(ModelSnapshotPagesTest)

} // namespace ModelSnapshotPagesSuite
#include "ModelSnapshotPagesTest.moc"
