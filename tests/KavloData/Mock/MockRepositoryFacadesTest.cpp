// The preview repositories over one store: their change streams (subscribed before they are
// returned, ended by the consumer, failing with the store's error), errors passed through as the
// store raised them, and the interface defaults the conversation repository relies on.

#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/LiveScaffold/WorkspaceSetupRepositoryError.h"
#include "KavloData/Mock/MockAccessError.h"
#include "KavloData/Mock/MockConversationRepositoryError.h"
#include "KavloData/Mock/MockDemoData.h"
#include "KavloData/Mock/MockTaskRepositoryError.h"
#include "tests/KavloData/Mock/MockServicesFixture.h"
#include "tests/KavloData/Mock/MockStoreFixture.h"
#include "tests/support/KavloTest.h"

#include <QTest>

#include <functional>
#include <typeinfo>

namespace MockRepositoryFacadesSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

using Seed = MockDemoData::Seed;

// MockAccessError and MockTaskRepositoryError both carry this text, so a comparison with it shows
// that access was refused but not which type was thrown.
const QString workspaceNotAvailable = QStringLiteral("This workspace is not available to the preview user.");

// With replyTo set the draft becomes a reply in that message's thread, which makes the store emit
// one more event than a plain message does. The other fields stay empty.
MessageDraft textDraft(const QString &body, std::optional<QUuid> replyTo = std::nullopt)
{
    return MessageDraft(body, {}, replyTo, {});
}

// Returns a copy, so a caller can edit it freely and the store sees nothing until update() is
// called. The workspace must hold at least one task, because first() may not be called on an empty
// list.
Task storedTask(PreviewServices &services, QUuid workspaceID)
{
    return syncWait(services.tasks->tasks(workspaceID)).first();
}

// Which error type a failure was, and its text: "Type: description", or "ok".
template <typename T> QString typedFailureOf(QCoro::Task<T> task)
{
    // The wait happens inside the lambda so that the task's exception is rethrown where outcome
    // can turn it into text. The task is moved because QCoro tasks cannot be copied.
    return outcome([&] { syncWait(std::move(task)); });
}

} // namespace

// Every test builds its own PreviewServices, so subscriber counts, sent messages and archived
// workspaces do not carry over from one test or data row to the next.
class MockRepositoryFacadesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The store's events from the moment the stream is asked for reach it, even those emitted
    // before anything reads it or the relay has had a turn to run.
    void streamsMissNothingEmittedRightAfterTheyAreOpened()
    {
        PreviewServices services;
        const QUuid kavlo = Seed::kavloWorkspaceID;

        // The streams must be opened before the operations below, as they are expected to carry
        // what is emitted from this point on.
        AsyncStream<ConversationEvent> conversations = services.conversations->conversationEvents(kavlo);
        AsyncStream<TaskEvent> tasks = services.tasks->taskEvents(kavlo);
        AsyncStream<NotificationEvent> notifications = services.notifications->notificationEvents(kavlo);
        // Nothing has been read yet, so a count of 1 proves that the call itself subscribed. A
        // subscription made on the first read would still show 0 here and would lose the events
        // emitted below.
        QCOMPARE(services.store->conversationEventSubscriberCount(kavlo), 1);
        QCOMPARE(services.store->taskEventSubscriberCount(kavlo), 1);
        QCOMPARE(services.store->notificationEventSubscriberCount(kavlo), 1);

        // Each operation completes without letting the event loop turn.
        const Message sent = syncWait(services.conversations->sendMessage(
            textDraft(QStringLiteral("Right away")), Seed::engineeringConversationID, Seed::tovhalID));
        Task edited = storedTask(services, kavlo);
        edited.title = QStringLiteral("Renamed at once");
        // The event is later compared with the task that update() returned, not with the local
        // edited copy, so the test holds whatever the store itself sets while saving.
        const Task stored = syncWait(services.tasks->update(edited));
        syncWait(services.notifications->markAllRead(kavlo));

        // Sending a top-level message yields two events: the conversation with its new activity,
        // then the message. They have to be read in that order.
        const StreamRead<ConversationEvent> upserted = readNext(conversations);
        QVERIFY(upserted.event);
        QCOMPARE(upserted.event->kind(), ConversationEvent::Kind::conversationUpserted);
        QCOMPARE(upserted.event->conversation().id(), Seed::engineeringConversationID);
        const StreamRead<ConversationEvent> created = readNext(conversations);
        QVERIFY(created.event);
        QCOMPARE(*created.event, ConversationEvent::messageCreated(sent));

        const StreamRead<TaskEvent> taskRead = readNext(tasks);
        QVERIFY(taskRead.event);
        QCOMPARE(*taskRead.event, TaskEvent::taskUpserted(stored));

        // This size check backs the loop below: markAllRead is expected to emit an event per item,
        // so two items mean two reads. If the demo data gains a notification, both numbers must
        // change.
        const QList<NotificationItem> items = syncWait(services.notifications->notifications(kavlo));
        QCOMPARE(items.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const StreamRead<NotificationEvent> read = readNext(notifications);
            QVERIFY(read.event);
            QVERIFY(read.event->notification());
            QVERIFY(!read.event->notification()->isUnread);
        }
    }

    // Three calls give five events. The reply accounts for the first three, as a message in a
    // thread also updates an existing message, and marking read and typing add one apiece.
    void eventsKeepTheStoresOrder()
    {
        PreviewServices services;
        AsyncStream<ConversationEvent> stream = services.conversations->conversationEvents(Seed::kavloWorkspaceID);
        // This is the id of a demo message in the design conversation, and the reply below needs
        // it to exist there. The parse result is dereferenced unchecked, so the literal must stay
        // a well-formed UUID.
        const QUuid root = *parseUUID(u"ABABABAB-ABAB-ABAB-ABAB-ABABABABABAB");
        const Message reply = syncWait(services.conversations->sendMessage(
            textDraft(QStringLiteral("In the thread"), root), Seed::designConversationID, Seed::tovhalID));
        syncWait(services.conversations->markConversationRead(Seed::designConversationID, Seed::tovhalID));
        // Typing happens in a different conversation from the other two calls, which shows that
        // one workspace stream carries the events of several conversations in a single order.
        syncWait(services.conversations->setTypingState(Seed::lennaDMID, Seed::tovhalID, true));

        QList<ConversationEvent::Kind> kinds;
        for (int i = 0; i < 5; ++i) {
            const StreamRead<ConversationEvent> read = readNext(stream);
            QVERIFY(read.event);
            kinds.append(read.event->kind());
            // Index 2 is the messageCreated event, after messageUpdated (0) and
            // conversationUpserted (1), so it is the one that must hold the reply itself.
            if (i == 2)
                QCOMPARE(read.event->message(), reply);
        }
        QCOMPARE(kinds,
            QList<ConversationEvent::Kind>({ ConversationEvent::Kind::messageUpdated,
                ConversationEvent::Kind::conversationUpserted, ConversationEvent::Kind::messageCreated,
                ConversationEvent::Kind::readStateUpdated, ConversationEvent::Kind::typingStateChanged }));
    }

    // The expected type is a column of its own because all three streams fail with the same text,
    // while the task stream raises a different error type from the other two.
    void aStreamOfAWorkspaceNotAvailableFailsAtOnce_data()
    {
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QString>("errorType");
        QTest::newRow("conversations") << QStringLiteral("conversations") << QStringLiteral("MockAccessError");
        QTest::newRow("tasks") << QStringLiteral("tasks") << QStringLiteral("MockTaskRepositoryError");
        QTest::newRow("notifications") << QStringLiteral("notifications") << QStringLiteral("MockAccessError");
    }
    void aStreamOfAWorkspaceNotAvailableFailsAtOnce()
    {
        QFETCH(QString, stream);
        QFETCH(QString, errorType);
        PreviewServices services;
        const QUuid unknown = *parseUUID(u"0B0B0B0B-0000-4000-8000-00000000000B");
        std::exception_ptr error;
        // Generic because the three streams have different event types. The stream is taken by
        // value and so is destroyed on return, before the subscriber counts are checked. If the
        // first read does not throw, error stays null and the check below fails.
        const auto firstError = [&](auto events) {
            try {
                (void)syncWait(events.next());
            } catch (...) {
                error = std::current_exception();
            }
            // Finished with the error: nothing follows.
            return syncWait(events.next()).has_value();
        };
        bool more = true;
        // The argument is evaluated before firstError is entered, outside its try block. Asking
        // for the stream must therefore succeed, with the refusal arriving on the first read.
        if (stream == u"conversations")
            more = firstError(services.conversations->conversationEvents(unknown));
        else if (stream == u"tasks")
            more = firstError(services.tasks->taskEvents(unknown));
        else
            more = firstError(services.notifications->notificationEvents(unknown));
        QVERIFY(!more);
        QVERIFY(error);
        QCOMPARE(errorText(error), workspaceNotAvailable);
        // Rethrowing is how the type behind the exception_ptr is found, and the pointer must not
        // be null, which the check above ensures. An error of some third type is caught by neither
        // handler and leaves the test function.
        try {
            std::rethrow_exception(error);
        } catch (const MockTaskRepositoryError &) {
            QCOMPARE(errorType, QStringLiteral("MockTaskRepositoryError"));
        } catch (const MockAccessError &) {
            QCOMPARE(errorType, QStringLiteral("MockAccessError"));
        }
        // A refused stream must leave no registration behind in the store, whichever of the three
        // kinds this row asked for.
        QCOMPARE(services.store->conversationEventSubscriberCount(unknown), 0);
        QCOMPARE(services.store->taskEventSubscriberCount(unknown), 0);
        QCOMPARE(services.store->notificationEventSubscriberCount(unknown), 0);
    }

    void anArchivedWorkspacesStreamFailsUntilItIsRestored()
    {
        PreviewServices services;
        syncWait(services.workspaces->archiveWorkspace(Seed::kavloWorkspaceID));
        // Asking for the stream still works while the workspace is archived; the refusal shows up
        // in the read that follows.
        AsyncStream<TaskEvent> denied = services.tasks->taskEvents(Seed::kavloWorkspaceID);
        QCOMPARE(readNext(denied).error, std::optional(workspaceNotAvailable));

        syncWait(services.workspaces->restoreWorkspace(Seed::kavloWorkspaceID));
        // A new stream is opened after the restore, since one that has failed is finished and
        // delivers nothing more.
        AsyncStream<TaskEvent> open = services.tasks->taskEvents(Seed::kavloWorkspaceID);
        // The task is written back unchanged, and an event is still expected: update() announces
        // the write without regard to whether a field differs.
        const Task stored = syncWait(services.tasks->update(storedTask(services, Seed::kavloWorkspaceID)));
        QCOMPARE(readNext(open).event, std::optional(TaskEvent::taskUpserted(stored)));
    }

    // The two rows end the stream at different stages: before its relay has had a turn, and after
    // it has delivered an event and had a waiting read cancelled.
    void endingTheConsumerEndsTheStoresRegistration_data()
    {
        QTest::addColumn<bool>("afterFirstEvent");
        QTest::newRow("before the relay ran") << false;
        QTest::newRow("while reading") << true;
    }
    void endingTheConsumerEndsTheStoresRegistration()
    {
        QFETCH(bool, afterFirstEvent);
        PreviewServices services;
        const QUuid kavlo = Seed::kavloWorkspaceID;
        AsyncStream<ConversationEvent> kept = services.conversations->conversationEvents(kavlo);
        // Held by pointer so that reset() can destroy the stream at a chosen moment in the middle
        // of the test. The stream named kept is the control that must survive it.
        auto dropped
            = std::make_unique<AsyncStream<ConversationEvent>>(services.conversations->conversationEvents(kavlo));
        QCOMPARE(services.store->conversationEventSubscriberCount(kavlo), 2);

        if (afterFirstEvent) {
            // Both streams receive this event and both must be read here. Left unread in kept, it
            // would be the first thing the later read finds, with typing true instead of false.
            syncWait(services.conversations->setTypingState(Seed::lennaDMID, Seed::tovhalID, true));
            QVERIFY(readNext(*dropped).event);
            QVERIFY(readNext(kept).event);
            // A read cancelled while it waits ends the stream, as dropping it does.
            QVERIFY(!readNext(*dropped, 3).arrived);
        }
        dropped.reset();
        // The count goes from 2 to 1 in both rows. In the second one the cancelled read has
        // already ended the stream, so destroying it afterwards must not take away the other
        // registration as well.
        QCOMPARE(services.store->conversationEventSubscriberCount(kavlo), 1);
        // Runs whatever is still queued for the event loop, so that a late turn of the dropped
        // stream's relay would show up as a changed count in the next check.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(services.store->conversationEventSubscriberCount(kavlo), 1);

        // The other stream is untouched.
        syncWait(services.conversations->setTypingState(Seed::lennaDMID, Seed::tovhalID, false));
        const StreamRead<ConversationEvent> read = readNext(kept);
        QVERIFY(read.event);
        QCOMPARE(read.event->isTyping(), false);
        // Assigning an empty stream destroys the one held until now, which must end the last
        // registration.
        kept = AsyncStream<ConversationEvent>();
        QCOMPARE(services.store->conversationEventSubscriberCount(kavlo), 0);
    }

    // Expected texts have the form "Type: description". An operation that wrongly succeeds gives
    // "ok" and so fails the comparison too.
    void storeErrorsReachTheCallerUnchanged_data()
    {
        // The operations are stored as functions because the rows are built before any
        // PreviewServices exists; the test passes in a new one for each row.
        QTest::addColumn<std::function<QString(PreviewServices &)>>("operation");
        QTest::addColumn<QString>("expected");
        const QUuid unknown = *parseUUID(u"0B0B0B0B-0000-4000-8000-00000000000B");
        // The id is captured by value, as this function has returned by the time the operation
        // runs and a reference to its local would dangle.
        QTest::newRow("conversations of an unknown workspace") << std::function([=](PreviewServices &s) {
            return typedFailureOf(s.conversations->conversations(unknown));
        }) << QStringLiteral("MockAccessError: ") + workspaceNotAvailable;
        // The signed-in demo user belongs to this workspace without being an owner or admin, so
        // the refusal comes from the role and not from missing access.
        QTest::newRow("channel by a plain member") << std::function([](PreviewServices &s) {
            return typedFailureOf(s.conversations->createChannel(
                Seed::orrinWorkspaceID, ChannelDraft(QStringLiteral("pilots"), QString(), false, {})));
        }) << QStringLiteral("MockConversationRepositoryError: Only workspace owners and admins can create channels.");
        // The sender given is Lenna while the session belongs to Tovhal, and that mismatch is what
        // gets refused; the conversation itself is one Tovhal can use.
        QTest::newRow("someone else's message") << std::function([](PreviewServices &s) {
            return typedFailureOf(
                s.conversations->sendMessage(textDraft(QStringLiteral("hi")), Seed::lennaDMID, Seed::lennaID));
        }) << QStringLiteral("MockAccessError: Preview actions must use the signed-in preview user.");
        QTest::newRow("a task the store does not hold") << std::function([](PreviewServices &s) {
            Task missing = storedTask(s, Seed::kavloWorkspaceID);
            // Copies a stored task's fields under a random id. The workspace and project stay
            // valid, so the unknown id is what makes update() fail.
            missing = Task(QUuid::createUuid(), missing.workspaceID(), missing.projectID, missing.createdByID,
                missing.title, missing.detail, missing.status, missing.priority, missing.assigneeID, missing.dueDate,
                missing.attachmentCount, missing.updatedAt, std::nullopt, std::nullopt, {});
            return typedFailureOf(s.tasks->update(missing));
        }) << QStringLiteral("MockTaskRepositoryError: Select a task to continue.");
        QTest::newRow("taken workspace address") << std::function([](PreviewServices &s) {
            return typedFailureOf(s.workspaces->createWorkspace(
                WorkspaceSetupDraft(QStringLiteral("Kavlo"), QStringLiteral("Kavlo Studio"), {}, {})));
        }) << QStringLiteral("WorkspaceSetupRepositoryError: That workspace URL is already taken.");
        QTest::newRow("invite token of a plain member")
            << std::function(
                   [](PreviewServices &s) { return typedFailureOf(s.workspaces->inviteToken(Seed::orrinWorkspaceID)); })
            << QStringLiteral(
                   "WorkspaceSetupRepositoryError: Only workspace owners and admins can manage invite access.");
        QTest::newRow("notifications of an unknown workspace")
            << std::function([=](PreviewServices &s) { return typedFailureOf(s.notifications->markAllRead(unknown)); })
            << QStringLiteral("MockAccessError: ") + workspaceNotAvailable;
    }
    void storeErrorsReachTheCallerUnchanged()
    {
        QFETCH(std::function<QString(PreviewServices &)>, operation);
        QFETCH(QString, expected);
        PreviewServices services;
        // Taken before the operation runs, so that the comparisons below can show that a refused
        // call left memberships and tasks as they were.
        const KavloMockStore::Contents before = services.store->snapshot();
        QCOMPARE(operation(services), expected);
        QCOMPARE(services.store->snapshot().memberships, before.memberships);
        QCOMPARE(services.store->snapshot().tasksByWorkspace, before.tasksByWorkspace);
    }

    // Dalio is not the signed-in user. The demo member has two workspaces, so a repository that
    // put the current user's id in place of the given one would return two here instead of one.
    void userIDsArePassedAsGiven()
    {
        PreviewServices services;
        const QList<Workspace> dalios = syncWait(services.workspaces->workspaces(Seed::dalioID));
        QCOMPARE(dalios.size(), 1);
        QCOMPARE(dalios.first().id(), Seed::orrinWorkspaceID);
        QCOMPARE(syncWait(services.workspaces->memberships(Seed::lennaID)).size(), 1);
    }

    // Covers three outcomes: a message that exists is found, even as a reply in a thread; an
    // unknown message gives an empty optional; an unknown conversation is an error.
    void messageLookupUsesTheWholeConversation()
    {
        PreviewServices services;
        const QUuid root = *parseUUID(u"ABABABAB-ABAB-ABAB-ABAB-ABABABABABAB");
        const Message reply = syncWait(services.conversations->sendMessage(
            textDraft(QStringLiteral("A reply"), root), Seed::designConversationID, Seed::tovhalID));
        QCOMPARE(
            syncWait(services.conversations->message(Seed::designConversationID, reply.id())), std::optional(reply));
        QCOMPARE(syncWait(services.conversations->sourceLookupMessage(Seed::designConversationID, root))->id(), root);
        QCOMPARE(syncWait(services.conversations->message(Seed::designConversationID, QUuid::createUuid())),
            std::optional<Message>());
        // The message id is a real one, so the failure comes from the conversation: access to it
        // is refused instead of the lookup giving an empty result.
        QCOMPARE(typedFailureOf(services.conversations->message(QUuid::createUuid(), root)),
            QStringLiteral("MockAccessError: This conversation is not available to the preview user."));
    }

    // Writes through one service and reads through another: a channel created by the conversation
    // repository turns up in search, and a profile change shows in the member list. Services with
    // separate stores would fail both.
    void theServicesShareOneStore()
    {
        PreviewServices services;
        const Conversation channel = syncWait(services.conversations->createChannel(
            Seed::kavloWorkspaceID, ChannelDraft(QStringLiteral("launch-room"), QStringLiteral("Go time"), false, {})));
        // The query has spaces around it on purpose, and the channel must still be found.
        const QList<SearchResult> found
            = syncWait(services.search->search(QStringLiteral("  launch-room "), Seed::kavloWorkspaceID));
        // Looks for the channel among all results by its destination, so other hits and their
        // order do not matter.
        QVERIFY(std::any_of(found.cbegin(), found.cend(), [&](const SearchResult &result) {
            return result.destination == SearchResultDestination::conversation(channel.id());
        }));
        const UserProfile renamed = syncWait(services.profiles->updateCurrentUserProfile(
            ProfileUpdateDraft(QStringLiteral("Pelan T."), QStringLiteral("@pelan"))));
        const QList<UserProfile> members = syncWait(services.workspaces->members(Seed::kavloWorkspaceID));
        QVERIFY(std::any_of(members.cbegin(), members.cend(),
            [&](const UserProfile &member) { return member.displayName == renamed.displayName; }));
    }
};

KAVLO_TEST(MockRepositoryFacadesTest)

} // namespace MockRepositoryFacadesSuite
#include "MockRepositoryFacadesTest.moc"
