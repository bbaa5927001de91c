// One round through the eight scaffold services the way the application drives them: restore the
// session, finish the profile, join the pilot workspace, load it, open "general", send a message and
// receive its events, then create a workspace of one's own.

#include "tests/KavloData/LiveScaffold/ScaffoldFixture.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace ScaffoldSmokeSuite {

using namespace kavlo;
using namespace kavlo::test;

// The round is one slot because each step builds on what the last one left behind: the user id
// comes from the session, the conversation id from the joined workspace, and the events from the
// calls made after the stream was opened. QCOMPARE and QVERIFY leave the slot on the first
// failure, so a broken early step shows up as itself and not as a string of later ones.
class ScaffoldSmokeTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aFullRoundThroughTheServices()
    {
        ScaffoldServices s;

        // Signed in at once, with a profile still to finish and no workspace.
        const AuthSession session = syncWait(s.auth->restoreSession());
        QCOMPARE(session.kind(), AuthSession::Kind::authenticated);
        // The kind check above guards this dereference. The copy predates the profile update, so
        // from here on only its id is used.
        const UserProfile user = *session.currentUser();
        QVERIFY(!user.isProfileComplete);
        QVERIFY(syncWait(s.workspaces->workspaces(user.id())).isEmpty());
        const UserProfile completed = syncWait(s.profiles->updateCurrentUserProfile(
            ProfileUpdateDraft(QStringLiteral("Phase One User"), QStringLiteral("phase1"), QStringLiteral("Pilot"))));
        QVERIFY(completed.isProfileComplete);

        // Join the pilot workspace by its link and load it as a snapshot.
        const Workspace joined
            = syncWait(s.workspaces->joinWorkspace(QStringLiteral("kavlo://join?invite=") + pilotToken()));
        QCOMPARE(syncWait(s.workspaces->workspaces(user.id())), QList<Workspace>({ joined }));
        QCOMPARE(syncWait(s.workspaces->memberships(user.id())).size(), 1);
        // The workspace's own owner plus the user who has just joined.
        QCOMPARE(syncWait(s.workspaces->members(joined.id())).size(), 2);
        QCOMPARE(syncWait(s.tasks->projects(joined.id())).size(), 1);
        QVERIFY(syncWait(s.tasks->tasks(joined.id())).isEmpty());
        QVERIFY(syncWait(s.notifications->notifications(joined.id())).isEmpty());
        QVERIFY(syncWait(s.search->recent(joined.id())).isEmpty());
        const QList<Conversation> conversations = syncWait(s.conversations->conversations(joined.id()));
        QCOMPARE(conversations.size(), 1);
        const Conversation general = conversations.constFirst();
        QCOMPARE(general.name, QStringLiteral("general"));
        // The seeded welcome message was written by someone else, so it counts as unread until the
        // user marks the channel read below.
        QCOMPARE(general.unreadCount, 1);
        // The limit of 30 is far above the single message there is, so nothing can be left over
        // for a second page.
        const MessagePage page = syncWait(s.conversations->messagesPage(general.id(), std::nullopt, 30));
        QCOMPARE(page.messages.size(), 1);
        QVERIFY(!page.hasMore);

        // The change stream first, then the chat.
        AsyncStream<ConversationEvent> events = s.conversations->conversationEvents(joined.id());
        // This call, the typing call and the send produce all the events read below. The stream
        // must already be open, as it does not replay what happened before.
        syncWait(s.conversations->markConversationRead(general.id(), user.id()));
        syncWait(s.conversations->setTypingState(general.id(), user.id(), true));
        const Message sent = syncWait(s.conversations->sendMessage(
            MessageDraft(QStringLiteral("Hello, pilot!"), {}, {}), general.id(), user.id()));
        QCOMPARE(taskOutcome(s.uploads->uploadMessageAttachment(
                     MessageAttachmentUploadDraft(QStringLiteral("a.png"), QString(), QByteArray("x")), joined.id(),
                     general.id(), user.id())),
            unavailable(QStringLiteral("Attachments are not connected in the live scaffold yet.")));

        QList<ConversationEvent::Kind> kinds;
        // Marking read gives one event, typing one and sending three, which makes five. A sixth
        // read would wait for an event that none of these calls sends.
        for (int i = 0; i < 5; ++i) {
            const StreamRead<ConversationEvent> read = readNext(events);
            // A stream that ended or failed yields a read without an event; stopping here keeps
            // the dereferences below valid.
            QVERIFY(read.event);
            kinds.append(read.event->kind());
            if (read.event->kind() == ConversationEvent::Kind::messageCreated)
                QCOMPARE(read.event->message(), sent);
        }
        QCOMPARE(kinds,
            QList<ConversationEvent::Kind>({ ConversationEvent::Kind::readStateUpdated,
                ConversationEvent::Kind::typingStateChanged, ConversationEvent::Kind::conversationUpserted,
                ConversationEvent::Kind::messageCreated, ConversationEvent::Kind::conversationUpserted }));
        const MessagePage newest = syncWait(s.conversations->messagesPage(general.id(), std::nullopt, 30));
        // Messages in a page run from oldest to newest, so the one just sent is last, after the
        // welcome.
        QCOMPARE(newest.messages.constLast(), sent);
        QCOMPARE(syncWait(s.conversations->conversations(joined.id())).constFirst().unreadCount, 0);

        // A workspace of one's own, listed beside the pilot's.
        const Workspace created = syncWait(s.workspaces->createWorkspace(
            WorkspaceSetupDraft(QStringLiteral("Launch Crew"), QStringLiteral("launch-crew"))));
        // The order counts too: the created workspace is listed ahead of the joined one.
        QCOMPARE(syncWait(s.workspaces->workspaces(user.id())), QList<Workspace>({ created, joined }));
        QCOMPARE(syncWait(s.workspaces->inviteToken(created.id()))->size(), 32);
        // The starter message here is the user's own and so not unread, unlike the pilot's
        // welcome.
        QCOMPARE(syncWait(s.conversations->conversations(created.id())).constFirst().unreadCount, 0);
    }
};

KAVLO_TEST(ScaffoldSmokeTest)

} // namespace ScaffoldSmokeSuite
#include "ScaffoldSmokeTest.moc"
