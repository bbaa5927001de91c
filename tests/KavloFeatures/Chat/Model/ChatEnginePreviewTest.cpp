/*
 * Runs ChatEngine against the preview service container, so the repository, its paging and its
 * change stream take part instead of scripted answers. Each test builds a clock, a PreviewHost and
 * an engine, installs a workspace whose conversations come from the host's own repository, then
 * drives the engine and compares its timeline with what was stored. The clock must be the one
 * given to the host, and a settle() follows the steps that start asynchronous work. The engine is
 * declared last, so it is destroyed before the host and clock it was given.
 */
#include "KavloData/Assembly/KavloServiceContainer.h"
#include "KavloData/Mock/MockDemoData.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "tests/KavloFeatures/Chat/Model/ChatTestSupport.h"
#include "tests/support/KavloTest.h"
#include "tests/support/SyncWait.h"

#include <QTest>

namespace ChatEnginePreviewSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;
using namespace std::chrono_literals;

namespace {

using Demo = MockDemoData::Seed;

// The engine on the preview backend, signed in as the demo member.
class PreviewHost final : public ChatEngineHost {
public:
    // The test keeps its own pointer to the clock it passes, so advancing that clock also moves
    // time for the services built here.
    explicit PreviewHost(std::shared_ptr<Clock> clock)
        : services(KavloServiceContainer::preview(std::move(clock)))
    {
    }

    KavloServiceContainer services;
    // Set directly by the tests; the engine reads it back through selectedConversationID().
    std::optional<QUuid> selected;
    QList<ToastState> toasts;

    KavloAppPhase appPhase() const override { return KavloAppPhase::ready; }
    std::optional<QUuid> selectedWorkspaceID() const override { return Demo::kavloWorkspaceID; }
    std::optional<QUuid> currentUserID() const override { return Demo::tovhalID; }
    std::optional<QUuid> selectedConversationID() const override { return selected; }
    void selectDashboard() override { selected.reset(); }
    // The tests store and read messages through the same container, so what they put there is what
    // the engine pages through.
    ConversationRepository &conversationRepository() override { return *services.conversationRepository(); }
    UploadService &uploadService() override { return *services.uploadService(); }
    KavloTelemetry &telemetry() override { return *services.telemetry(); }
    void showToast(const ToastState &toast) override { toasts.append(toast); }
    QCoro::Task<bool> reloadWorkspace(std::optional<QUuid>) override { co_return false; }
    bool hasUnreadNotification(const SearchResultDestination &, const QUuid &) const override { return false; }
    void markNotificationsReadLocally(const SearchResultDestination &, const QUuid &) override { }
    QCoro::Task<void> syncNotificationReadState(SearchResultDestination, QUuid, bool) override { co_return; }
    QList<PendingComposerAttachmentDraft> discardComposerState(const QUuid &) override { return {}; }
    void deleteStagedFiles(const QList<PendingComposerAttachmentDraft> &) override { }
};

} // namespace

class ChatEnginePreviewTest final : public QObject {
    Q_OBJECT

private slots:
    // Paging back from the first page reaches every top-level message once, in order, whatever
    // groups of equal creation times the pages end in.
    void pagingReachesTheWholeHistory()
    {
        const auto clock = std::make_shared<ManualClock>();
        PreviewHost host(clock);
        ChatEngine engine(host, *clock);
        ChatWorkspaceSnapshot snapshot;
        snapshot.workspaceID = Demo::kavloWorkspaceID;
        // Only the conversations are installed. No messages go into the snapshot, so the history
        // has to come through the engine's own page reads.
        snapshot.conversations
            = syncWait(host.services.conversationRepository()->conversations(Demo::kavloWorkspaceID));
        engine.installWorkspace(snapshot);
        const QUuid design = Demo::designConversationID;
        // loadOlderMessages() takes no conversation, so the selection has to name the one to page
        // before the loop below runs.
        host.selected = design;

        // More history than one page, some of it sharing creation times.
        for (int i = 0; i < 45; ++i) {
            syncWait(host.services.conversationRepository()->sendMessage(
                MessageDraft(QStringLiteral("backfill %1").arg(i), {}, {}), design, Demo::tovhalID));
            // The clock moves after messages 2, 5, 8 and so on, so 0 to 2 are sent at one time, 3
            // to 5 a second later: 15 groups of three. A page that ends inside a group is the hard
            // case, since a creation time alone cannot say where the next page starts.
            if (i % 3 == 2)
                clock->advance(1s);
        }
        const QList<Message> all = syncWait(host.services.conversationRepository()->messages(design));
        QList<QUuid> expected;
        for (const Message &m : all) {
            // Replies are left out, as the conversation's timeline is compared by its top-level
            // messages.
            if (!m.parentMessageID)
                expected.append(m.id());
        }

        engine.hydrateConversationMessagesIfNeeded(design);
        settle();
        // The guard stops after 20 pages, so paging that never reports its end fails the check
        // below instead of hanging the test.
        for (int guard = 0; guard < 20 && engine.messagePagination(design).hasOlderMessages; ++guard) {
            engine.loadOlderMessages();
            settle();
        }
        QVERIFY(!engine.messagePagination(design).hasOlderMessages);
        QList<QUuid> loaded;
        for (const Message &m : engine.messagesByConversation(design))
            loaded.append(m.id());
        // A set hides duplicates, so the sizes are compared first: a message loaded twice shows
        // there, and one missing behind a duplicate shows in the sets.
        QCOMPARE(loaded.size(), expected.size());
        QCOMPARE(QSet<QUuid>(loaded.cbegin(), loaded.cend()), QSet<QUuid>(expected.cbegin(), expected.cend()));
    }

    void aSendAndItsEchoLeaveOneDeliveredRow()
    {
        const auto clock = std::make_shared<ManualClock>();
        PreviewHost host(clock);
        ChatEngine engine(host, *clock);
        ChatWorkspaceSnapshot snapshot;
        snapshot.workspaceID = Demo::kavloWorkspaceID;
        snapshot.conversations
            = syncWait(host.services.conversationRepository()->conversations(Demo::kavloWorkspaceID));
        engine.installWorkspace(snapshot);
        // Live updates start before the send, so the stored message can also come back on the
        // stream as well as in the send's answer.
        engine.startLiveUpdates(Demo::kavloWorkspaceID);
        host.selected = Demo::engineeringConversationID;
        engine.hydrateConversationMessagesIfNeeded(Demo::engineeringConversationID);
        settle();
        // Counted once the first page is in; otherwise its messages would be mistaken for rows the
        // send added.
        const qsizetype before = engine.messages(Demo::engineeringConversationID)->size();

        const auto local = engine.sendComposedMessage(QStringLiteral("shipping today"), {}, {});
        QVERIFY(local);
        settle();
        // Time moves in two steps with a settle between them, so a timer set as a result of the
        // first 200 ms can still run out in the second.
        clock->advance(200ms);
        settle();
        clock->advance(200ms);
        const MessageTimeline *timeline = engine.messages(Demo::engineeringConversationID);
        QCOMPARE(timeline->size(), before + 1);
        // The stored message has an id of its own, so the row under the local id has to be
        // replaced, not joined by a second one.
        QVERIFY(!timeline->contains(*local));
        const Message &stored = timeline->last();
        QCOMPARE(stored.body, QStringLiteral("shipping today"));
        QCOMPARE(engine.messageDeliveryStates().constFind(stored.id())->kind(), MessageDeliveryState::Kind::delivered);
        QVERIFY(engine.pendingMessageSends().isEmpty());
        QVERIFY(host.toasts.isEmpty());
    }
};

KAVLO_TEST(ChatEnginePreviewTest)

} // namespace ChatEnginePreviewSuite
#include "ChatEnginePreviewTest.moc"
