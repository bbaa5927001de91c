/*
 * Checks how the chat engine loads message history: a conversation's first page, older pages
 * behind a cursor, thread replies and the conversation list behind an access check. Each test
 * makes a call on the engine, settles so that the request reaches the fake host, then opens or
 * fails the waiting answer by hand and settles again before reading the engine's state. Between
 * those two points the request is still under way, and that is where the tests put sends, repeated
 * calls and reinstalls. Answers waiting at the same gate are released in the order the requests
 * were made, so the order of the open calls decides which request gets which page.
 */
#include "KavloCore/Async/CancellationError.h"
#include "tests/KavloFeatures/Chat/Model/ChatEngineFixture.h"
#include "tests/support/KavloTest.h"

#include <QSignalSpy>
#include <QTest>

namespace ChatEnginePagesSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;

// Every slot builds its own fixture, so the counts of page requests below belong to that test
// alone. The fixture's destructor adds a check to each test: a write that no fake served fails it.
class ChatEnginePagesTest final : public QObject {
    Q_OBJECT

private slots:
    void firstPageMergesWhatIsHeld()
    {
        ChatEngineFixture f;
        f.select(f.random);
        f.engine->hydrateConversationMessagesIfNeeded(f.random.id());
        // Repeated before the first call has an answer. The single request counted below shows
        // that a conversation whose first page is under way is not asked for again.
        f.engine->hydrateConversationMessagesIfNeeded(f.random.id());
        settle();
        QCOMPARE(f.host.conversations.pageRequests.size(), 1);
        // The page size is pinned here, and a first page carries no cursor, so it starts from the
        // newest messages.
        QCOMPARE(f.host.conversations.pageRequests.at(0).limit, 30);
        QVERIFY(!f.host.conversations.pageRequests.at(0).before);

        // An own send while the page loads stays beside the page's messages.
        const auto local = f.engine->sendComposedMessage(QStringLiteral("hello"), {}, {});
        QVERIFY(local);
        Message fetched = message(f.random.id(), 3);
        // The page brings messages at 2 s and 3 s and says that older ones exist. The own send has
        // had no answer released by the test, so it is still held under its local id.
        f.host.conversations.pages.open(MessagePage({ message(f.random.id(), 2), fetched }, true));
        settle();
        const QList<Message> held = f.engine->messagesByConversation(f.random.id());
        // Two messages from the page plus the own send. A page that replaced the timeline instead
        // of merging into it would leave two and lose the message just written.
        QCOMPARE(held.size(), 3);
        QCOMPARE(held.last().id(), *local);
        const ConversationPaginationState state = f.engine->messagePagination(f.random.id());
        QVERIFY(state.hasOlderMessages);
        // The cursor is the older of the page's two times, 2 s, and the next older page would be
        // asked for from there.
        QCOMPARE(state.oldestLoadedAt, std::optional<Timestamp>(at(2)));
        QVERIFY(!state.loadErrorMessage);
    }

    // A failed first page leaves only its error text behind. The conversation must not count as
    // loaded, or the second hydrate call would be skipped and the timeline would stay empty for
    // good.
    void aFailedFirstPageCanBeRepeated()
    {
        ChatEngineFixture f;
        f.engine->hydrateConversationMessagesIfNeeded(f.random.id());
        settle();
        f.host.conversations.pages.fail(backendError(QStringLiteral("Offline.")));
        settle();
        ConversationPaginationState state = f.engine->messagePagination(f.random.id());
        QCOMPARE(state.loadErrorMessage, std::optional<QString>(QStringLiteral("Offline.")));
        QVERIFY(!state.hasOlderMessages && !state.oldestLoadedAt);
        QVERIFY(!f.engine->isFirstPageLoaded(f.random.id()));
        f.engine->hydrateConversationMessagesIfNeeded(f.random.id());
        settle();
        // An empty page is still an answer: it clears the error and marks the conversation as
        // loaded, though it has no messages.
        f.host.conversations.pages.open(MessagePage({}, false));
        settle();
        QVERIFY(!f.engine->messagePagination(f.random.id()).loadErrorMessage);
        QVERIFY(f.engine->isFirstPageLoaded(f.random.id()));
    }

    // A request cancelled underneath (the live client aborts on shutdown) is not shown as an error.
    void aCancelledPageIsNoError()
    {
        ChatEngineFixture f;
        f.engine->hydrateConversationMessagesIfNeeded(f.random.id());
        settle();
        f.host.conversations.pages.fail(std::make_exception_ptr(CancellationError()));
        settle();
        const ConversationPaginationState state = f.engine->messagePagination(f.random.id());
        // The cancelled request still has to end properly: no error text, no loading flag left on,
        // and no toast.
        QVERIFY(!state.loadErrorMessage);
        QVERIFY(!state.isLoadingOlderMessages);
        QVERIFY(f.host.toasts.isEmpty());
    }

    // A page asked for before the workspace was installed again belongs to the state that install
    // replaced: it is dropped, and the request made since is the one that loads.
    void aFirstPageOvertakenByAReinstallIsDropped()
    {
        ChatEngineFixture f;
        f.engine->hydrateConversationMessagesIfNeeded(f.random.id());
        settle();
        // This snapshot holds nothing for the second conversation, so after the install it is not
        // loaded and the next hydrate call has to send a request of its own, the second in all.
        ChatWorkspaceSnapshot again;
        again.workspaceID = f.workspace;
        again.conversations = { f.general, f.random };
        again.messagesByConversation.insert(f.general.id(), { f.welcome });
        f.engine->installWorkspace(again);
        f.engine->hydrateConversationMessagesIfNeeded(f.random.id());
        settle();
        QCOMPARE(f.host.conversations.pageRequests.size(), 2);

        f.host.conversations.pages.open(MessagePage({ message(f.random.id(), 1) }, true)); // the old request
        settle();
        // The late page may neither mark the conversation as loaded nor put its message at 1 s
        // into the new timeline.
        QVERIFY(!f.engine->isFirstPageLoaded(f.random.id()));
        QVERIFY(f.engine->messagesByConversation(f.random.id()).isEmpty());
        f.engine->hydrateConversationMessagesIfNeeded(f.random.id()); // the newer one still runs
        settle();
        // Still two: dropping the old answer must not clear the record of the newer request. If it
        // did, the call above would have sent a third.
        QCOMPARE(f.host.conversations.pageRequests.size(), 2);

        const Message current = message(f.random.id(), 2);
        f.host.conversations.pages.open(MessagePage({ current }, false));
        settle();
        QVERIFY(f.engine->isFirstPageLoaded(f.random.id()));
        // Only the message at 2 s is held, and the older-messages flag is the newer page's false,
        // not the true that the dropped page carried.
        QCOMPARE(f.engine->messagesByConversation(f.random.id()), QList<Message> { current });
        QVERIFY(!f.engine->messagePagination(f.random.id()).hasOlderMessages);
    }

    // The same for an access check: the list it asked for is older than the install's.
    void anAccessCheckOvertakenByAReinstallChangesNothing()
    {
        ChatEngineFixture f;
        f.engine->refreshConversationAccessIfNeeded(f.random.id());
        settle();
        ChatWorkspaceSnapshot again;
        again.workspaceID = f.workspace;
        again.conversations = { f.general, f.random };
        f.engine->installWorkspace(again);
        // This list lacks the second conversation, so applying it would remove that conversation.
        f.host.conversations.conversationLists.open({ f.general });
        settle();
        QVERIFY(f.engine->conversations()->find(f.random.id()));
        f.engine->refreshConversationAccessIfNeeded(f.random.id());
        settle();
        // The answer to the old check has been used up, so the one now waiting belongs to the
        // check made after the install.
        QCOMPARE(f.host.conversations.conversationLists.waiting(), 1);
        f.host.conversations.conversationLists.open({ f.general });
        settle();
        // The same list now takes effect, which shows that the earlier one was ignored for its age
        // and not for its content.
        QVERIFY(!f.engine->conversations()->find(f.random.id()));
    }

    // Three ways to need no request: the first page came with the snapshot, the id is not in the
    // list, or the conversation was marked as loaded.
    void loadedOrUnknownConversationsAreNotFetched()
    {
        ChatEngineFixture f;
        f.engine->hydrateConversationMessagesIfNeeded(f.general.id());
        f.engine->hydrateConversationMessagesIfNeeded(QUuid::createUuid());
        const QUuid created = QUuid::createUuid();
        // Listed first, so that the missing request below is due to the loaded mark and not to an
        // unknown id.
        f.engine->upsertConversationLocally(conversation(f.workspace, QStringLiteral("new"), 1, 0, created), true);
        f.engine->markConversationLoaded(created);
        f.engine->hydrateConversationMessagesIfNeeded(created);
        settle();
        QVERIFY(f.host.conversations.pageRequests.isEmpty());
    }

    // A conversation created here starts empty, even when something was held under its id: its
    // timeline shows no rows, nothing older is offered, and its rows render again.
    void aConversationMarkedLoadedIsEmpty()
    {
        ChatEngineFixture f;
        ConversationPaginationState paging;
        paging.hasOlderMessages = true;
        paging.oldestLoadedAt = at(5);
        ChatWorkspaceSnapshot snapshot;
        snapshot.workspaceID = f.workspace;
        snapshot.conversations = { f.general };
        snapshot.messagesByConversation.insert(f.general.id(), { f.welcome });
        snapshot.paginationByConversation.insert(f.general.id(), paging);
        f.engine->installWorkspace(snapshot);
        QSet<QUuid> dirty;
        QSet<QUuid> threads;
        // Takes the marks left by the installs, so that the mark found below can only come from
        // the call under test. The spy is created after the installs for the same reason.
        f.engine->takeDirtyRenderMarks(&dirty, &threads);
        QSignalSpy changes(f.engine.get(), &ChatEngine::messagesChanged);

        f.engine->markConversationLoaded(f.general.id());
        QVERIFY(f.engine->isFirstPageLoaded(f.general.id()));
        QVERIFY(f.engine->messages(f.general.id())->isEmpty());
        // Back to the default state: the flag and the 5 s cursor that the snapshot brought are
        // gone.
        QCOMPARE(f.engine->messagePagination(f.general.id()), ConversationPaginationState());
        QVERIFY(f.engine->dirtyConversationRenderConversationIDs().contains(f.general.id()));
        QCOMPARE(changes.count(), 1);
    }

    // The cursor is the oldest message a page brought: a very old message that a lookup put into
    // the timeline must not make the next request skip everything in between.
    void theCursorMovesOnlyWithPages()
    {
        ChatEngineFixture f;
        ChatWorkspaceSnapshot snapshot;
        snapshot.workspaceID = f.workspace;
        snapshot.conversations = { f.general };
        snapshot.messagesByConversation.insert(f.general.id(), { f.welcome });
        ConversationPaginationState paging;
        paging.hasOlderMessages = true;
        paging.oldestLoadedAt = at(5);
        snapshot.paginationByConversation.insert(f.general.id(), paging);
        f.engine->installWorkspace(snapshot);
        f.select(f.general);

        // Two ways for an old message to get in without a page: a lookup at -500 s and an update
        // event at -400 s.
        f.engine->insertLookedUpMessage(message(f.general.id(), -500)); // a task's source, long ago
        f.apply({ ConversationEvent::messageUpdated(message(f.general.id(), -400)) });
        f.engine->loadOlderMessages();
        f.engine->loadOlderMessages(); // one request at a time
        settle();
        QCOMPARE(f.host.conversations.pageRequests.size(), 1);
        // With the timeline's oldest message as cursor this would be -500 s, and nothing between
        // that and 5 s would ever be fetched.
        QCOMPARE(f.host.conversations.pageRequests.at(0).before, std::optional<Timestamp>(at(5)));
        QVERIFY(f.engine->messagePagination(f.general.id()).isLoadingOlderMessages);

        f.host.conversations.pages.open(MessagePage({ message(f.general.id(), 3), message(f.general.id(), 4) }, true));
        settle();
        ConversationPaginationState state = f.engine->messagePagination(f.general.id());
        QCOMPARE(state.oldestLoadedAt, std::optional<Timestamp>(at(3)));
        QVERIFY(!state.isLoadingOlderMessages);
        // The welcome message at 5 s, the two old ones at -500 s and -400 s, and the page's two at
        // 3 s and 4 s.
        QCOMPARE(f.engine->messages(f.general.id())->size(), 5);

        // A failure keeps the cursor and the flag, so the same request can be repeated.
        f.engine->loadOlderMessages();
        settle();
        f.host.conversations.pages.fail(backendError(QStringLiteral("Timed out.")));
        settle();
        state = f.engine->messagePagination(f.general.id());
        QVERIFY(state.hasOlderMessages);
        QCOMPARE(state.oldestLoadedAt, std::optional<Timestamp>(at(3)));
        QCOMPARE(state.loadErrorMessage, std::optional<QString>(QStringLiteral("Timed out.")));
        f.engine->loadOlderMessages();
        // Read before settling: the error goes away as soon as the retry starts, not when it is
        // answered.
        QVERIFY(!f.engine->messagePagination(f.general.id()).loadErrorMessage);
        settle();
        QCOMPARE(f.host.conversations.pageRequests.last().before, std::optional<Timestamp>(at(3)));

        // An empty last page ends paging and leaves the cursor.
        f.host.conversations.pages.open(MessagePage({}, false));
        settle();
        state = f.engine->messagePagination(f.general.id());
        QVERIFY(!state.hasOlderMessages);
        QCOMPARE(state.oldestLoadedAt, std::optional<Timestamp>(at(3)));
    }

    // A page can be older than a live edit. Here it brings the welcome message with its first body
    // while the timeline holds an edited copy under the same id, and the held copy wins.
    void anOlderPageKeepsTheCopiesInMemory()
    {
        ChatEngineFixture f;
        ChatWorkspaceSnapshot snapshot;
        snapshot.workspaceID = f.workspace;
        snapshot.conversations = { f.general };
        Message held = f.welcome;
        held.body = QStringLiteral("edited live");
        snapshot.messagesByConversation.insert(f.general.id(), { held });
        // Without an entry that says older messages exist, the load call below would send no
        // request.
        snapshot.paginationByConversation.insert(f.general.id(), { true, false, at(5), std::nullopt });
        f.engine->installWorkspace(snapshot);
        f.select(f.general);
        f.engine->loadOlderMessages();
        settle();
        f.host.conversations.pages.open(MessagePage({ f.welcome }, false));
        settle();
        QCOMPARE(f.engine->messages(f.general.id())->find(f.welcome.id())->body, QStringLiteral("edited live"));
    }

    void noPagingWithoutAnEntryOrOutsideReady()
    {
        // The fixture's snapshot gives this conversation messages but no pagination entry, so
        // there is no cursor to ask from.
        ChatEngineFixture f;
        f.select(f.general);
        f.engine->loadOlderMessages(); // no paging state: nothing older is known
        f.host.phase = KavloAppPhase::bootstrapping;
        f.engine->loadOlderMessages(f.general.id());
        settle();
        QVERIFY(f.host.conversations.pageRequests.isEmpty());
    }

    void threadsLoadOnEveryOpeningAndDropLatePages()
    {
        ChatEngineFixture f;
        f.select(f.general);
        const QUuid rootA = f.welcome.id();
        const QUuid rootB = QUuid::createUuid();
        // A live reply to a thread that is not open marks its root as unread.
        f.apply({ ConversationEvent::messageCreated(message(f.general.id(), 30, rootA)) });
        QVERIFY(f.engine->unreadThreadReplyRootMessageIDs(f.general.id()).contains(rootA));

        f.engine->openThread(rootA);
        // Opening the thread clears the mark at once, before its page has been answered.
        QVERIFY(f.engine->unreadThreadReplyRootMessageIDs(f.general.id()).isEmpty());
        f.engine->openThread(rootB);
        settle();
        // One request for each opening. Moving on to the second thread does not take back the
        // first request, so its late answer has to be dropped on arrival.
        QCOMPARE(f.host.conversations.pageRequests.size(), 2);
        QCOMPARE(f.host.conversations.pageRequests.at(0).rootMessageID, std::optional<QUuid>(rootA));
        f.host.conversations.threadPages.open(MessagePage({ message(f.general.id(), 11, rootA) }, false));
        settle();
        QVERIFY(!f.engine->threadMessages(rootA)); // A is no longer open
        const Message replyB = message(f.general.id(), 12, rootB);
        f.host.conversations.threadPages.open(MessagePage({ replyB }, true));
        settle();
        QCOMPARE(f.engine->threadMessages(rootB)->toList(), QList<Message> { replyB });
        QCOMPARE(f.engine->threadPagination(rootB).oldestLoadedAt, std::optional<Timestamp>(at(12)));

        // Older replies, then a re-opening: the cursor stays at the oldest reply loaded.
        f.engine->loadOlderThreadMessages();
        settle();
        QCOMPARE(f.host.conversations.pageRequests.last().before, std::optional<Timestamp>(at(12)));
        f.host.conversations.threadPages.open(MessagePage({ message(f.general.id(), 7, rootB) }, false));
        settle();
        f.engine->closeThread();
        QVERIFY(!f.engine->activeThreadRootMessageID());
        // Asks for the newest page again although two replies are already held.
        f.engine->openThread(rootB);
        settle();
        f.host.conversations.threadPages.open(MessagePage({ replyB }, true));
        settle();
        // The reply at 12 s came twice and is kept once, next to the one at 7 s.
        QCOMPARE(f.engine->threadMessages(rootB)->size(), 2);
        // The reopening page reaches back only to 12 s. Taking that as the cursor would fetch the
        // reply at 7 s again, so the earlier time stays.
        QCOMPARE(f.engine->threadPagination(rootB).oldestLoadedAt, std::optional<Timestamp>(at(7)));
        // The flag, unlike the cursor, follows the latest page: true, although the older page had
        // said false.
        QVERIFY(f.engine->threadPagination(rootB).hasOlderMessages);
    }
};

KAVLO_TEST(ChatEnginePagesTest)

} // namespace ChatEnginePagesSuite
#include "ChatEnginePagesTest.moc"
