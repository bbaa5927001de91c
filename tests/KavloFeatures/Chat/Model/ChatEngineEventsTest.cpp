#include "tests/KavloFeatures/Chat/Model/ChatEngineFixture.h"
#include "tests/support/KavloTest.h"

#include <QSignalSpy>
#include <QTest>

namespace ChatEngineEventsSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;
using namespace std::chrono_literals;

namespace {

// A row of the user's still being sent in #general, dated by this machine, and the user gone from it.
void sendInGeneralAndLeave(ChatEngineFixture &f)
{
    f.select(f.general);
    QVERIFY(f.engine->sendComposedMessage(QStringLiteral("ok"), {}, {}));
    settle();
    f.host.selectedConversation.reset();
}

} // namespace

class ChatEngineEventsTest final : public QObject {
    Q_OBJECT

private slots:
    // The unread rules of a created message: coverage time, own messages, the selection, and
    // duplicates in one batch.
    void createdMessageCounts_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("own");
        QTest::addColumn<double>("createdAt");
        QTest::addColumn<int>("copies");
        QTest::addColumn<qint64>("unread");
        QTest::addColumn<int>("readMarks");
        QTest::newRow("later, someone else") << false << false << 11.0 << 1 << qint64(1) << 0;
        QTest::newRow("at the coverage time") << false << false << 10.0 << 1 << qint64(0) << 0;
        QTest::newRow("own") << false << true << 11.0 << 1 << qint64(0) << 0;
        QTest::newRow("selected: read mark instead") << true << false << 11.0 << 1 << qint64(0) << 1;
        QTest::newRow("selected, own: nothing") << true << true << 11.0 << 1 << qint64(0) << 0;
        QTest::newRow("twice in one batch") << false << false << 11.0 << 2 << qint64(1) << 0;
    }
    void createdMessageCounts()
    {
        QFETCH(bool, selected);
        QFETCH(bool, own);
        QFETCH(double, createdAt);
        QFETCH(int, copies);
        QFETCH(qint64, unread);
        QFETCH(int, readMarks);
        ChatEngineFixture f;
        if (selected)
            f.select(f.general);
        const Message m = message(f.general.id(), createdAt, std::nullopt, own ? *f.host.userID : QUuid::createUuid());
        f.apply(QList<ConversationEvent>(copies, ConversationEvent::messageCreated(m)));
        settle();
        QCOMPARE(f.listed(f.general.id()).unreadCount, unread);
        QCOMPARE(f.engine->messages(f.general.id())->size(), 2);
        QCOMPARE(f.host.conversations.readMarkRequests.size(), readMarks);
    }

    void readStateEvents_data()
    {
        QTest::addColumn<qint64>("localCount");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("suppressed");
        QTest::addColumn<qint64>("incoming");
        QTest::addColumn<std::optional<double>>("lastReadAt");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<int>("readMarks");
        const std::optional<double> none;
        QTest::newRow("stale zero without a read time")
            << qint64(3) << false << false << qint64(0) << none << qint64(3) << 0;
        QTest::newRow("stale zero read before the newest")
            << qint64(3) << false << false << qint64(0) << std::optional<double>(9.0) << qint64(3) << 0;
        QTest::newRow("zero read at the newest")
            << qint64(3) << false << false << qint64(0) << std::optional<double>(10.0) << qint64(0) << 0;
        QTest::newRow("a positive count is taken")
            << qint64(3) << false << false << qint64(1) << none << qint64(1) << 0;
        QTest::newRow("zero over zero") << qint64(0) << false << false << qint64(0) << none << qint64(0) << 0;
        QTest::newRow("selected: zero and a read mark")
            << qint64(0) << true << false << qint64(4) << none << qint64(0) << 1;
        QTest::newRow("selected, zero arrives: no mark")
            << qint64(0) << true << false << qint64(0) << none << qint64(0) << 0;
        QTest::newRow("suppressed") << qint64(0) << false << true << qint64(4) << none << qint64(0) << 0;
    }
    void readStateEvents()
    {
        QFETCH(qint64, localCount);
        QFETCH(bool, selected);
        QFETCH(bool, suppressed);
        QFETCH(qint64, incoming);
        QFETCH(std::optional<double>, lastReadAt);
        QFETCH(qint64, expected);
        QFETCH(int, readMarks);
        ChatEngineFixture f;
        if (localCount > 0)
            f.apply({ ConversationEvent::readStateUpdated(f.general.id(), localCount, std::nullopt) });
        if (suppressed) {
            f.engine->syncConversationReadState(f.general.id(), false);
            settle();
            f.host.conversations.readMarks.fail(
                backendError(QStringLiteral("conversation_reads: row-level security policy")));
            settle();
            QVERIFY(f.engine->readStateSyncSuppressedConversationIDs().contains(f.general.id()));
            f.host.conversations.readMarkRequests.clear();
        }
        if (selected)
            f.select(f.general);
        std::optional<Timestamp> readTime;
        if (lastReadAt)
            readTime = at(*lastReadAt);
        f.apply({ ConversationEvent::readStateUpdated(f.general.id(), incoming, readTime) });
        settle();
        QCOMPARE(f.listed(f.general.id()).unreadCount, expected);
        QCOMPARE(f.host.conversations.readMarkRequests.size(), readMarks);
    }

    // The backend's zero, read up to its newest message, is taken while a row of the user's is still
    // being sent: that row is dated by this machine and stands after everything the backend counted.
    void aZeroReadBeforeARowStillBeingSentIsTaken()
    {
        ChatEngineFixture f;
        sendInGeneralAndLeave(f);
        if (QTest::currentTestFailed())
            return;
        f.apply({ ConversationEvent::readStateUpdated(f.general.id(), 3, std::nullopt) });
        QCOMPARE(f.listed(f.general.id()).unreadCount, qint64(3));
        QVERIFY(at(10.0) < f.engine->messages(f.general.id())->last().createdAt);
        f.apply({ ConversationEvent::readStateUpdated(f.general.id(), 0, at(10.0)) });
        settle();
        QCOMPARE(f.listed(f.general.id()).unreadCount, qint64(0));
        f.host.conversations.sends.fail(liveSendFailure(QStringLiteral("refused")));
        settle();
    }

    // A send dates its row, and its conversation's last activity, by this machine's clock, here far
    // ahead of the backend's: the backend's count, once taken, covers no teammate's message stamped
    // after it by the backend's clock.
    void aCountTakenAfterASendCoversOnlyTheBackendsTimes()
    {
        ChatEngineFixture f;
        sendInGeneralAndLeave(f);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(at(20.0) < f.listed(f.general.id()).lastActivityAt);
        f.apply({ ConversationEvent::readStateUpdated(f.general.id(), 2, at(10.0)) });
        f.apply({ ConversationEvent::messageCreated(message(f.general.id(), 20)) });
        QCOMPARE(f.listed(f.general.id()).unreadCount, qint64(3));
        f.host.conversations.sends.fail(liveSendFailure(QStringLiteral("refused")));
        settle();
    }

    // A row of the user's is being sent in #general (dated by this machine, far ahead of the
    // backend), a teammate posts there, and a teammate's message in #random tells a newer time of
    // the backend's clock before the backend's zero for #general comes. Only #general's own messages
    // can show that zero stale: read after the teammate's message there, it is taken; read before,
    // it is not.
    void aLowerCountIsJudgedByItsConversationsOwnMessages_data()
    {
        QTest::addColumn<double>("readAt");
        QTest::addColumn<qint64>("unread");
        QTest::newRow("read after the teammate's message") << 30.0 << qint64(0);
        QTest::newRow("read before the teammate's message") << 15.0 << qint64(1);
    }
    void aLowerCountIsJudgedByItsConversationsOwnMessages()
    {
        QFETCH(double, readAt);
        QFETCH(qint64, unread);
        ChatEngineFixture f;
        f.select(f.general);
        const auto local = f.engine->sendComposedMessage(QStringLiteral("ok"), {}, {});
        QVERIFY(local);
        settle();
        f.host.selectedConversation.reset();
        f.apply({ ConversationEvent::messageCreated(message(f.general.id(), 20)) });
        QCOMPARE(f.listed(f.general.id()).unreadCount, qint64(1));
        f.apply({ ConversationEvent::messageCreated(message(f.random.id(), 40)) });
        f.apply({ ConversationEvent::readStateUpdated(f.general.id(), 0, at(readAt)) });
        QCOMPARE(f.listed(f.general.id()).unreadCount, unread);
        f.host.conversations.sends.fail(liveSendFailure(QStringLiteral("refused")));
        settle();
    }

    // A read mark of #general fails (the network) and is owed, up to the conversation's last activity
    // (10 s). A reload's snapshot reads the backend's count, which lacks the mark: what it counts of
    // the messages stored after the mark is what is unread, whether or not the old stream brought them.
    void aReloadWhileAMarkIsOwedCountsWhatCameAfterIt_data()
    {
        QTest::addColumn<QList<double>>("teammates"); // the teammates' messages of the page, by time
        QTest::addColumn<bool>("pageReachesTheMark");
        QTest::addColumn<qint64>("unread");
        QTest::newRow("one after the mark") << QList<double> { 8.0, 20.0 } << true << qint64(1);
        QTest::newRow("two after the mark") << QList<double> { 20.0, 21.0 } << true << qint64(2);
        QTest::newRow("none after the mark") << QList<double> { 8.0 } << true << qint64(0);
        // The page stops after the mark's time: nothing tells what lies between, and the count
        // shown stands.
        QTest::newRow("a page that stops short of the mark") << QList<double> { 20.0, 21.0 } << false << qint64(0);
    }
    void aReloadWhileAMarkIsOwedCountsWhatCameAfterIt()
    {
        QFETCH(QList<double>, teammates);
        QFETCH(bool, pageReachesTheMark);
        QFETCH(qint64, unread);
        ChatEngineFixture f;
        f.engine->syncConversationReadState(f.general.id(), false);
        settle();
        f.host.conversations.readMarks.fail(backendError(QStringLiteral("The network connection was lost.")));
        settle();
        QCOMPARE(f.listed(f.general.id()).unreadCount, qint64(0));

        ChatWorkspaceSnapshot snapshot;
        snapshot.workspaceID = f.workspace;
        Conversation general = f.general;
        general.unreadCount = 3;
        general.lastActivityAt = at(teammates.constLast());
        snapshot.conversations = { general, f.random };
        QList<Message> page { f.welcome };
        for (const double time : std::as_const(teammates))
            page.append(message(f.general.id(), time));
        snapshot.messagesByConversation.insert(f.general.id(), page);
        ConversationPaginationState paging;
        paging.hasOlderMessages = !pageReachesTheMark;
        paging.oldestLoadedAt = pageReachesTheMark ? at(5.0) : at(teammates.constFirst());
        snapshot.paginationByConversation.insert(f.general.id(), paging);
        f.engine->installWorkspace(snapshot);
        QCOMPARE(f.listed(f.general.id()).unreadCount, unread);
    }

    // A read mark of #general fails and is owed up to 10 s; the backend then tells of a read of the
    // conversation (the user's, on another device). A mark it covers is never sent again: the
    // backend keeps what it is sent, and the read position would move back to 10 s.
    void aMarkOwedIsSentAgainOnlyWhileNewerThanAReadTold_data()
    {
        QTest::addColumn<std::optional<double>>("toldReadAt");
        QTest::addColumn<int>("marks");
        QTest::newRow("no read told") << std::optional<double>() << 2;
        QTest::newRow("an older read told") << std::optional<double>(8.0) << 2;
        QTest::newRow("a read at the mark's time told") << std::optional<double>(10.0) << 1;
        QTest::newRow("a later read told") << std::optional<double>(30.0) << 1;
    }
    void aMarkOwedIsSentAgainOnlyWhileNewerThanAReadTold()
    {
        QFETCH(std::optional<double>, toldReadAt);
        QFETCH(int, marks);
        ChatEngineFixture f;
        f.engine->syncConversationReadState(f.general.id(), false);
        settle();
        f.host.conversations.readMarks.fail(backendError(QStringLiteral("The network connection was lost.")));
        settle();
        if (toldReadAt)
            f.apply({ ConversationEvent::readStateUpdated(f.general.id(), 0, at(*toldReadAt)) });
        f.clock.advance(std::chrono::seconds(5));
        f.engine->noteBackendReached();
        settle();
        QCOMPARE(f.host.conversations.readMarkRequests.size(), marks);
        if (marks == 2) {
            f.host.conversations.readMarks.open({});
            settle();
        }
    }

    void repliesMarkThreadsUnseen_data()
    {
        QTest::addColumn<bool>("selectGeneral");
        QTest::addColumn<bool>("openRoot");
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("inThreadList");
        QTest::addColumn<bool>("unseen");
        QTest::newRow("open thread of the selected conversation") << true << true << false << true << false;
        QTest::newRow("thread not open") << true << false << false << false << true;
        QTest::newRow("own reply, thread not open") << true << false << true << false << false;
        QTest::newRow("open root, other conversation selected") << false << true << false << true << true;
    }
    void repliesMarkThreadsUnseen()
    {
        QFETCH(bool, selectGeneral);
        QFETCH(bool, openRoot);
        QFETCH(bool, own);
        QFETCH(bool, inThreadList);
        QFETCH(bool, unseen);
        ChatEngineFixture f;
        if (openRoot) {
            f.select(f.general);
            f.engine->openThread(f.welcome.id());
        }
        if (selectGeneral)
            f.select(f.general);
        else
            f.select(f.random);
        const Message reply = message(f.general.id(), 20, f.welcome.id(), own ? *f.host.userID : QUuid::createUuid());
        f.apply({ ConversationEvent::messageCreated(reply) });
        const MessageTimeline *thread = f.engine->threadMessages(f.welcome.id());
        QCOMPARE(thread && thread->contains(reply.id()), inThreadList);
        QCOMPARE(f.engine->unreadThreadReplyRootMessageIDs(f.general.id()).contains(f.welcome.id()), unseen);
        QCOMPARE(f.engine->messages(f.general.id())->find(f.welcome.id())->replyCount, 1);
        QVERIFY(f.engine->dirtyThreadRenderRootMessageIDs().contains(f.welcome.id()));
        // A reply moves activity like a top-level message.
        QCOMPARE(f.listed(f.general.id()).lastActivityAt, at(20));
    }

    void upsertedConversationCounts_data()
    {
        QTest::addColumn<qint64>("local");
        QTest::addColumn<qint64>("incoming");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("higher local count kept") << qint64(5) << qint64(2) << false << qint64(5);
        QTest::newRow("higher incoming count taken") << qint64(5) << qint64(7) << false << qint64(7);
        QTest::newRow("selected takes the incoming") << qint64(5) << qint64(2) << true << qint64(2);
    }
    void upsertedConversationCounts()
    {
        QFETCH(qint64, local);
        QFETCH(qint64, incoming);
        QFETCH(bool, selected);
        QFETCH(qint64, expected);
        ChatEngineFixture f;
        f.apply({ ConversationEvent::readStateUpdated(f.general.id(), local, std::nullopt) });
        if (selected)
            f.select(f.general);
        Conversation changed = f.general;
        changed.unreadCount = incoming;
        f.apply({ ConversationEvent::conversationUpserted(changed) });
        QCOMPARE(f.listed(f.general.id()).unreadCount, expected);
    }

    void aRemovedConversationComesBackRead()
    {
        ChatEngineFixture f;
        f.apply({ ConversationEvent::conversationRemoved(f.random.id()) });
        QVERIFY(!f.engine->conversations()->find(f.random.id()));
        Conversation back = f.random;
        back.unreadCount = 3;
        f.apply({ ConversationEvent::conversationUpserted(back) });
        settle();
        QCOMPARE(f.listed(f.random.id()).unreadCount, 0);
        QCOMPARE(f.host.conversations.readMarkRequests, QList<QUuid> { f.random.id() });

        const Conversation fresh = conversation(f.workspace, QStringLiteral("fresh"), 30, 3);
        f.apply({ ConversationEvent::conversationUpserted(fresh) });
        QCOMPARE(f.listed(fresh.id()).unreadCount, 3);
    }

    // A live message into a conversation whose history was never loaded must not stand for its
    // history: the first page is still requested and merged with what the event brought.
    void aLiveMessageDoesNotHideTheHistory()
    {
        ChatEngineFixture f;
        const Message live = message(f.random.id(), 50);
        f.apply({ ConversationEvent::messageCreated(live) });
        QCOMPARE(f.engine->messages(f.random.id())->size(), 1);
        QVERIFY(!f.engine->isFirstPageLoaded(f.random.id()));

        f.apply({ ConversationEvent::conversationUpserted(f.random) });
        settle();
        QCOMPARE(f.host.conversations.pageRequests.size(), 1);
        const Message older = message(f.random.id(), 4);
        f.host.conversations.pages.open(MessagePage({ older }, true));
        settle();
        QCOMPARE(f.engine->messagesByConversation(f.random.id()), (QList<Message> { older, live }));
        QVERIFY(f.engine->isFirstPageLoaded(f.random.id()));
        QCOMPARE(f.engine->messagePagination(f.random.id()).oldestLoadedAt, std::optional<Timestamp>(at(4)));

        // Loaded now: a further upsert asks for nothing.
        f.apply({ ConversationEvent::conversationUpserted(f.random) });
        settle();
        QCOMPARE(f.host.conversations.pageRequests.size(), 1);
    }

    void aBatchReachesTheViewsOnce()
    {
        ChatEngineFixture f;
        QSignalSpy listChanged(f.engine->conversations(), &ConversationListModel::conversationsChanged);
        QSignalSpy rowsChanged(f.engine->conversations(), &QAbstractItemModel::dataChanged);
        QSignalSpy layout(f.engine->conversations(), &QAbstractItemModel::layoutChanged);
        QSignalSpy timelines(f.engine.get(), &ChatEngine::messagesChanged);
        QList<ConversationEvent> batch;
        for (int i = 0; i < 10; ++i)
            batch.append(ConversationEvent::messageCreated(message(f.random.id(), 20 + i)));
        batch.append(ConversationEvent::messageCreated(message(f.general.id(), 15)));
        f.apply(batch);
        QCOMPARE(listChanged.size(), 1);
        QCOMPARE(rowsChanged.size(), 2); // one per touched row
        QCOMPARE(layout.size(), 1); // random moved above general, sorted once
        QCOMPARE(timelines.size(), 2);
        QCOMPARE(f.engine->conversations()->conversations().first().id(), f.random.id());
        QCOMPARE(f.listed(f.random.id()).unreadCount, 10);
    }

    void anOlderMessageLeavesActivityAndOrder()
    {
        ChatEngineFixture f;
        QSignalSpy layout(f.engine->conversations(), &QAbstractItemModel::layoutChanged);
        f.apply({ ConversationEvent::messageCreated(message(f.random.id(), 2)) });
        QCOMPARE(f.listed(f.random.id()).lastActivityAt, at(8));
        QCOMPARE(layout.size(), 0);
    }

    void anUpdateOfAnUnloadedMessageIsInserted()
    {
        ChatEngineFixture f;
        const Message older = message(f.general.id(), 1);
        f.apply({ ConversationEvent::messageUpdated(older) });
        QCOMPARE(f.engine->messagesByConversation(f.general.id()), (QList<Message> { older, f.welcome }));
        QCOMPARE(f.listed(f.general.id()).lastActivityAt, at(10));
    }

    void removingTheSelectedConversationCleansUp()
    {
        ChatEngineFixture f;
        f.select(f.general);
        f.engine->openThread(f.welcome.id());
        const PendingComposerAttachmentDraft composerFile = stagedFile(QStringLiteral("/tmp/a"), QStringLiteral("a"));
        const PendingComposerAttachmentDraft sendFile = stagedFile(QStringLiteral("/tmp/b"), QStringLiteral("b"));
        f.host.composerFiles.insert(f.general.id(), { composerFile });
        const auto local = f.engine->sendComposedMessage(QStringLiteral("hi"), { sendFile }, {});
        QVERIFY(local);
        settle(); // the staged copy is missing, so the send fails reading it
        QCOMPARE(f.engine->messageDeliveryStates().constFind(*local)->kind(), MessageDeliveryState::Kind::failed);

        f.apply({ ConversationEvent::conversationRemoved(f.general.id()) });
        QVERIFY(!f.host.selectedConversation);
        QVERIFY(!f.engine->activeThreadRootMessageID());
        QVERIFY(!f.engine->messages(f.general.id()));
        QVERIFY(f.engine->pendingMessageSends().isEmpty());
        QVERIFY(f.engine->messageDeliveryStates().isEmpty());
        QCOMPARE(f.host.deletedFiles, (QList<PendingComposerAttachmentDraft> { composerFile, sendFile }));
    }

    void localUpsertKeepsTheLaterActivity_data()
    {
        QTest::addColumn<double>("activity");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sort");
        QTest::addColumn<double>("expectedActivity");
        QTest::addColumn<bool>("moved");
        QTest::newRow("older activity, same name") << 1.0 << QStringLiteral("random") << true << 8.0 << false;
        QTest::newRow("older activity, renamed") << 1.0 << QStringLiteral("aaa") << true << 8.0 << false;
        QTest::newRow("newer activity") << 20.0 << QStringLiteral("random") << true << 20.0 << true;
        QTest::newRow("newer activity, no sorting") << 20.0 << QStringLiteral("random") << false << 20.0 << false;
    }
    void localUpsertKeepsTheLaterActivity()
    {
        QFETCH(double, activity);
        QFETCH(QString, name);
        QFETCH(bool, sort);
        QFETCH(double, expectedActivity);
        QFETCH(bool, moved);
        ChatEngineFixture f;
        Conversation changed = conversation(f.workspace, name, activity, 0, f.random.id());
        f.engine->upsertConversationLocally(changed, sort);
        QCOMPARE(f.listed(f.random.id()).lastActivityAt, at(expectedActivity));
        QCOMPARE(f.listed(f.random.id()).name, name);
        QCOMPARE(f.engine->conversations()->conversations().first().id(), moved ? f.random.id() : f.general.id());
    }

    void aNewConversationIsAppendedUnsortedWithoutTheFlag()
    {
        ChatEngineFixture f;
        const Conversation fresh = conversation(f.workspace, QStringLiteral("fresh"), 99);
        f.engine->upsertConversationLocally(fresh, false);
        QCOMPARE(f.engine->conversations()->conversations().last().id(), fresh.id());
        QCOMPARE(f.engine->conversations()->rowCount(), 3);
    }

    void removingAnUnlistedConversationRemembersItsLastMessage()
    {
        ChatEngineFixture f;
        const QUuid unlisted = QUuid::createUuid();
        f.apply({ ConversationEvent::messageCreated(message(unlisted, 30)) });
        f.engine->removeConversationLocally(unlisted);
        QVERIFY(!f.engine->messages(unlisted));
        // It comes back listed with unread messages it has no newer activity for: read.
        Conversation back = conversation(f.workspace, QStringLiteral("back"), 30, 2, unlisted);
        f.apply({ ConversationEvent::conversationUpserted(back) });
        QCOMPARE(f.listed(unlisted).unreadCount, 0);
    }

    void typingIndicatorsExpire()
    {
        ChatEngineFixture f;
        const QUuid ana = QUuid::createUuid();
        const QUuid ben = QUuid::createUuid();
        f.apply({ ConversationEvent::typingStateChanged(f.general.id(), ana, true, std::nullopt),
            ConversationEvent::typingStateChanged(f.general.id(), ben, true, f.clock.now() + 10s) });
        settle();
        QCOMPARE(f.engine->typingExpirations(f.general.id()).value(ana), f.clock.now() + 6s);
        f.clock.advance(6s);
        QCOMPARE(f.engine->typingExpirations(f.general.id()).keys(), QList<QUuid> { ben });
        settle();
        f.apply({ ConversationEvent::typingStateChanged(f.general.id(), ben, false, std::nullopt) });
        QVERIFY(f.engine->typingExpirations(f.general.id()).isEmpty());
        f.clock.advance(10s);
    }
};

KAVLO_TEST(ChatEngineEventsTest)

} // namespace ChatEngineEventsSuite
#include "ChatEngineEventsTest.moc"
