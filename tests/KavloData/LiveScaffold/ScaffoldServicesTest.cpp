// The eight scaffold services as the application model sees them: the sign-in that is always
// signed in, the refusals with their exact texts, the empty answers and the silent streams, and
// the conversation service's lookups.

#include "tests/KavloData/LiveScaffold/ScaffoldFixture.h"
#include "tests/support/KavloTest.h"

#include <QTest>

#include <functional>

namespace ScaffoldServicesSuite {

using namespace kavlo;
using namespace kavlo::test;

namespace {

// One id stands in wherever the value does not matter, and as the id of a message that the pilot's
// channel does not hold.
const QUuid anyID = *parseUUID(u"0D0D0D0D-0000-4000-8000-00000000000D");

// Complete enough to be passed to `update`; the refusal must come whatever it contains, so the
// same id serves for all its id fields.
Task someTask()
{
    return Task(anyID, anyID, anyID, anyID, QStringLiteral("Task"), QString(), TaskStatus::todo, TaskPriority::medium,
        std::nullopt, std::nullopt, 0, Timestamp(), std::nullopt, std::nullopt, {});
}

// Used both for persisting an attachment and for asking for its download URL.
TaskAttachment someTaskAttachment()
{
    return TaskAttachment(anyID, anyID, anyID, AttachmentKind::document, QStringLiteral("a.pdf"), QString(), 1,
        QStringLiteral("task-attachments"), QStringLiteral("a.pdf"), QStringLiteral("application/pdf"), anyID,
        Timestamp());
}

// The message counterpart, which selects the other `downloadURL` overload.
MessageAttachment someMessageAttachment()
{
    return MessageAttachment(anyID, AttachmentKind::image, QStringLiteral("a.png"), QString(), 1,
        QStringLiteral("message-attachments"), QStringLiteral("a.png"), QStringLiteral("image/png"), anyID,
        Timestamp());
}

} // namespace

// Each test builds its own ScaffoldServices, so a join or a profile edit in one cannot be seen by
// another.
class ScaffoldServicesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The texts are written out here instead of being taken from the services, so a changed
    // wording fails the test. Operations that share a text use the same variable: three for
    // projects, two for task files and four for uploads and downloads.
    void refusalsCarryTheirExactTexts_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("message");
        const QString project = QStringLiteral("Project management is not connected in the live scaffold yet.");
        const QString taskFiles = QStringLiteral("Task attachments are not connected in the live scaffold yet.");
        const QString files = QStringLiteral("Attachments are not connected in the live scaffold yet.");
        // Uses the operation's name both as the row's label and as the key into the table of
        // calls, so the two cannot drift apart.
        const auto row = [](const char *operation, const QString &message) {
            QTest::newRow(operation) << QString::fromLatin1(operation) << message;
        };
        row("signIn", QStringLiteral("Live sign-in is not configured for this build yet."));
        row("signUp", QStringLiteral("Live sign-up is not configured for this build yet."));
        row("resendSignUpConfirmation",
            QStringLiteral("Live sign-up confirmation email is not configured for this build yet."));
        row("completeAuthentication", QStringLiteral("Open the packaged live build to finish email confirmation."));
        row("createProject", project);
        row("updateProject", project);
        row("deleteProject", project);
        row("update", QStringLiteral("Task persistence is not connected in the live scaffold yet."));
        row("createTask", QStringLiteral("Task creation is not connected in the live scaffold yet."));
        row("deleteTask", QStringLiteral("Task deletion is not connected in the live scaffold yet."));
        row("taskAttachments", taskFiles);
        row("persistTaskAttachment", taskFiles);
        row("taskActivityEntries", QStringLiteral("Task activity is not connected in the live scaffold yet."));
        // The overload without a limit gets its own row, because a default argument or a
        // forwarding call is a separate path to the refusal.
        row("taskActivityEntries (default limit)",
            QStringLiteral("Task activity is not connected in the live scaffold yet."));
        row("uploadMessageAttachment", files);
        row("uploadTaskAttachment", files);
        row("downloadURL (message)", files);
        row("downloadURL (task)", files);
    }
    void refusalsCarryTheirExactTexts()
    {
        QFETCH(QString, operation);
        QFETCH(QString, message);
        // Built afresh for each row, so the join below happens once per operation.
        ScaffoldServices s;
        // The pilot's own ids, where the user could act if anything were connected.
        syncWait(s.workspaces->joinWorkspace(pilotToken()));
        // With the pilot joined, a refusal cannot be put down to missing access: its text has to
        // be the one for a feature that is not connected.
        const QUuid ws = pilot();
        // The calls are wrapped in functions so that a service task is created only when its row
        // is run. The lambdas capture by reference and must not outlive this test.
        const QHash<QString, std::function<QString()>> operations {
            { QStringLiteral("signIn"),
                [&] { return taskOutcome(s.auth->signIn(QStringLiteral("a@b.c"), QStringLiteral("password1"))); } },
            { QStringLiteral("signUp"),
                [&] { return taskOutcome(s.auth->signUp(QStringLiteral("a@b.c"), QStringLiteral("password1"))); } },
            { QStringLiteral("resendSignUpConfirmation"),
                [&] { return taskOutcome(s.auth->resendSignUpConfirmation(QStringLiteral("a@b.c"))); } },
            { QStringLiteral("completeAuthentication"),
                [&] {
                    // A link that carries a code is refused like the rest; no session comes of it.
                    return taskOutcome(s.auth->completeAuthentication(QUrl(QStringLiteral("kavlo://auth?code=1"))));
                } },
            { QStringLiteral("createProject"),
                [&] {
                    return taskOutcome(
                        s.tasks->createProject(ws, ProjectDraft(QStringLiteral("P"), QString(), QString())));
                } },
            { QStringLiteral("updateProject"),
                [&] {
                    // Names the pilot's starter project instead of a random id, so the expected
                    // text cannot be confused with that of a project that was not found.
                    return taskOutcome(s.tasks->updateProject(LiveScaffoldWorkspaceStore::pilotStarterProjectID, ws,
                        ProjectDraft(QStringLiteral("P"), QString(), QString())));
                } },
            { QStringLiteral("deleteProject"),
                [&] {
                    return taskOutcome(s.tasks->deleteProject(LiveScaffoldWorkspaceStore::pilotStarterProjectID, ws));
                } },
            { QStringLiteral("update"), [&] { return taskOutcome(s.tasks->update(someTask())); } },
            { QStringLiteral("createTask"),
                [&] {
                    return taskOutcome(
                        s.tasks->createTask(TaskDraft(ws, anyID, QStringLiteral("T"), QString(), std::nullopt,
                            std::nullopt, TaskPriority::low, TaskStatus::todo, {}, std::nullopt, std::nullopt)));
                } },
            { QStringLiteral("deleteTask"), [&] { return taskOutcome(s.tasks->deleteTask(anyID, ws)); } },
            { QStringLiteral("taskAttachments"), [&] { return taskOutcome(s.tasks->taskAttachments(anyID, ws)); } },
            { QStringLiteral("persistTaskAttachment"),
                [&] { return taskOutcome(s.tasks->persistTaskAttachment(someTaskAttachment(), anyID, ws)); } },
            { QStringLiteral("taskActivityEntries"),
                [&] { return taskOutcome(s.tasks->taskActivityEntries(anyID, ws, 10)); } },
            { QStringLiteral("taskActivityEntries (default limit)"),
                [&] { return taskOutcome(s.tasks->taskActivityEntries(anyID, ws)); } },
            { QStringLiteral("uploadMessageAttachment"),
                [&] {
                    // The draft has content and goes to the pilot's general channel as the
                    // signed-in user, so neither an empty file nor a wrong user can be the reason
                    // for the refusal.
                    return taskOutcome(s.uploads->uploadMessageAttachment(
                        MessageAttachmentUploadDraft(QStringLiteral("a.png"), QString(), QByteArray("x")), ws,
                        pilotGeneral(), me()));
                } },
            { QStringLiteral("uploadTaskAttachment"),
                [&] {
                    return taskOutcome(s.uploads->uploadTaskAttachment(
                        TaskAttachmentUploadDraft(QStringLiteral("a.pdf"), QString(), QByteArray("x")), ws, anyID,
                        me()));
                } },
            { QStringLiteral("downloadURL (message)"),
                [&] { return taskOutcome(s.uploads->downloadURL(someMessageAttachment(), ws)); } },
            { QStringLiteral("downloadURL (task)"),
                [&] { return taskOutcome(s.uploads->downloadURL(someTaskAttachment(), ws)); } },
        };
        // Reports the name of a row without a matching call. Without this check `value` would
        // return an empty function, and calling it would throw something the outcome helper does
        // not handle.
        QVERIFY2(operations.contains(operation), qPrintable(operation));
        // Taken after the join, which itself changes the store, so the comparison covers the
        // refused call alone.
        const auto before = ScaffoldAccess::state(*s.store);
        // The expected text includes the error's type, so the right message thrown as a different
        // error would fail as well.
        QCOMPARE(operations.value(operation)(), unavailable(message));
        QVERIFY(ScaffoldAccess::state(*s.store) == before);
    }

    // The auth and profile services share one user store. An edit made through the profiles
    // therefore shows up in the next restored session, and clearing the saved session neither
    // signs the user out nor undoes the edit.
    void theSessionIsAlwaysTheScaffoldUserWithTheirEdits()
    {
        ScaffoldServices s;
        AuthSession session = syncWait(s.auth->restoreSession());
        QCOMPARE(session.kind(), AuthSession::Kind::authenticated);
        QCOMPARE(*session.currentUser(), ScaffoldWorkspaceSeed::currentUser());

        // The spaces around " Mira " are trimmed from the display name, and the returned profile
        // counts as complete.
        const UserProfile edited = syncWait(
            s.profiles->updateCurrentUserProfile(ProfileUpdateDraft(QStringLiteral(" Mira "), QStringLiteral("mira"))));
        QCOMPARE(edited.displayName, QStringLiteral("Mira"));
        QVERIFY(edited.isProfileComplete);
        // Restoring straight after clearing is the point here: the session must come back
        // authenticated and with the edited profile, not with the seed's.
        syncWait(s.auth->clearSavedSession());
        session = syncWait(s.auth->restoreSession());
        QCOMPARE(session.kind(), AuthSession::Kind::authenticated);
        QCOMPARE(*session.currentUser(), edited);
    }

    void tasksSearchAndNotificationsAreEmpty()
    {
        // The pilot is deliberately not joined. The calls for tasks, search and notifications
        // answer regardless, and only the one for projects refuses.
        ScaffoldServices s;
        // No access check for tasks, while projects refuse a workspace the user is not in.
        QVERIFY(syncWait(s.tasks->tasks(pilot())).isEmpty());
        // The text is that of an unavailable workspace, not the "not connected" one that creating
        // or changing a project gives.
        QCOMPARE(taskOutcome(s.tasks->projects(pilot())), unavailable(workspaceNotAvailable));
        QVERIFY(syncWait(s.search->recent(pilot())).isEmpty());
        // The query matches the name of a channel in the pilot, and the result is empty all the
        // same: the search repository is built without the store.
        QVERIFY(syncWait(s.search->search(QStringLiteral("general"), pilot())).isEmpty());
        QVERIFY(syncWait(s.notifications->notifications(pilot())).isEmpty());
        // There is nothing to mark, but the call has to finish normally and not refuse.
        QCOMPARE(taskOutcome(s.notifications->markAllRead(pilot())), QStringLiteral("ok"));
    }

    // Nothing to report, and yet open: a stream that ended would look like a dropped connection,
    // and the model would open it again every few seconds for the whole run.
    void theTaskAndNotificationStreamsStayOpenUntilTheConsumerGoes()
    {
        // Again without joining: both streams open for a workspace the user does not belong to.
        ScaffoldServices s;
        AsyncStream<TaskEvent> taskEvents = s.tasks->taskEvents(pilot());
        AsyncStream<NotificationEvent> notificationEvents = s.notifications->notificationEvents(pilot());
        // Ten minutes of scaffold time pass before the first read, so a stream that ended or
        // reported something after a delay would be caught.
        s.clock->advance(std::chrono::minutes(10));
        // Each read waits in vain and is then cancelled, which ends the stream for its consumer.
        QVERIFY(!readNext(taskEvents, 50).arrived);
        QVERIFY(!readNext(notificationEvents, 50).arrived);
        // The second read must return at once with neither an event nor an error, which is how the
        // end of a stream looks to its reader. Checking all three parts tells this apart from a
        // read that is still waiting and from one that failed.
        const StreamRead<TaskEvent> taskRead = readNext(taskEvents);
        const StreamRead<NotificationEvent> notificationRead = readNext(notificationEvents);
        QVERIFY(taskRead.arrived && !taskRead.event && !taskRead.error);
        QVERIFY(notificationRead.arrived && !notificationRead.event && !notificationRead.error);

        // A stream dropped without a read ends its producer side too (the sanitizer's leak check
        // sees a producer kept alive by its own stream).
        {
            // The inner scope destroys the stream before the services go, so its producer has to
            // finish on the consumer's departure alone.
            AsyncStream<TaskEvent> dropped = s.tasks->taskEvents(pilot());
        }
    }

    // The lookup goes through the same access rule as reading the conversation. Before the join,
    // even the id of the welcome message gives the refusal, not an empty answer.
    void aMessageIsLookedUpAmongTheConversationsMessages()
    {
        ScaffoldServices s;
        QCOMPARE(
            taskOutcome(s.conversations->message(pilotGeneral(), LiveScaffoldWorkspaceStore::pilotWelcomeMessageID)),
            unavailable(conversationNotAvailable));
        // Joining is what opens the general channel; the same lookup that was refused above now
        // finds the message.
        syncWait(s.workspaces->joinWorkspace(pilotToken()));
        const std::optional<Message> welcome
            = syncWait(s.conversations->message(pilotGeneral(), LiveScaffoldWorkspaceStore::pilotWelcomeMessageID));
        QVERIFY(welcome);
        QCOMPARE(welcome->authorID(), pilotOwner());
        // The welcome message is dated three hours before the moment the scaffold was built.
        // Comparing with the fixed start time works because the clock is not moved in this test.
        QCOMPARE(welcome->createdAt, scaffoldStart - std::chrono::hours(3));
        // In a conversation the user can read, an unknown message id gives an empty optional and
        // no error, so callers have to tell "not found" from "refused".
        QCOMPARE(syncWait(s.conversations->sourceLookupMessage(pilotGeneral(), anyID)), std::optional<Message>());
    }
};

KAVLO_TEST(ScaffoldServicesTest)

} // namespace ScaffoldServicesSuite
#include "ScaffoldServicesTest.moc"
