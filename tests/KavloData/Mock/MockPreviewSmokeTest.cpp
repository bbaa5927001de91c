// A whole offline round through the service interfaces only, as the application drives them in
// preview mode: restore the session, list the workspaces, open a conversation, send a message with
// an attachment and receive its events on the workspace's stream. Time is a ManualClock.

#include "KavloData/Mock/MockDemoData.h"
#include "tests/KavloData/Mock/MockServicesFixture.h"
#include "tests/support/KavloTest.h"
#include "tests/support/PinnedLocale.h"

#include <QLocale>
#include <QTest>

namespace MockPreviewSmokeSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

template <typename T, typename Name> QStringList namesOf(const QList<T> &values, Name name)
{
    QStringList result;
    for (const T &value : values)
        result.append(name(value));
    return result;
}

} // namespace

class MockPreviewSmokeTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void offlineRound()
    {
        PreviewServices services;

        // Start-up: already signed in as the demo member.
        const AuthSession session = syncWait(services.auth->restoreSession());
        QCOMPARE(session.kind(), AuthSession::Kind::authenticated);
        const UserProfile me = *session.currentUser();
        QCOMPARE(me.displayName, QStringLiteral("Pelan Tovhal"));

        // The workspace switcher and the sidebar.
        const QList<Workspace> workspaces = syncWait(services.workspaces->workspaces(me.id()));
        QCOMPARE(namesOf(workspaces, [](const Workspace &w) { return w.name; }),
            QStringList({ QStringLiteral("Kavlo Studio"), QStringLiteral("Orrin IT") }));
        const QUuid workspaceID = workspaces.first().id();
        const QList<Conversation> sidebar = syncWait(services.conversations->conversations(workspaceID));
        QCOMPARE(namesOf(sidebar, [](const Conversation &c) { return c.name; }),
            QStringList(
                { QStringLiteral("design-review"), QStringLiteral("Lenna Varsk"), QStringLiteral("engineering") }));

        // The workspace's change stream is open before the conversation is.
        AsyncStream<ConversationEvent> events = services.conversations->conversationEvents(workspaceID);

        // Opening design-review: its newest page, then it counts as read.
        const Conversation design = sidebar.first();
        const MessagePage page = syncWait(services.conversations->messagesPage(design.id(), std::nullopt, 30));
        QCOMPARE(page.messages.size(), 3);
        QCOMPARE(page.hasMore, false);
        QCOMPARE(page.messages.last().attachments.first().name, QStringLiteral("beta-checklist.pdf"));
        services.clock->advance(2s);
        syncWait(services.conversations->markConversationRead(design.id(), me.id()));
        const StreamRead<ConversationEvent> read = readNext(events);
        QVERIFY(read.event);
        QCOMPARE(*read.event, ConversationEvent::readStateUpdated(design.id(), 0, buildMoment + 2s));

        // Typing, then a message with an uploaded file, five minutes after the build.
        services.clock->advance(5min - 2s);
        syncWait(services.conversations->setTypingState(design.id(), me.id(), true));
        const StreamRead<ConversationEvent> typing = readNext(events);
        QVERIFY(typing.event);
        QCOMPARE(
            *typing.event, ConversationEvent::typingStateChanged(design.id(), me.id(), true, buildMoment + 5min + 6s));

        const MessageAttachment file = syncWait(services.uploads->uploadMessageAttachment(
            MessageAttachmentUploadDraft(QStringLiteral("shell-v4.png"), QStringLiteral("image/png"),
                QStringLiteral("Denser timeline"), QByteArray(4096, 'x')),
            workspaceID, design.id(), me.id()));
        const Message sent = syncWait(services.conversations->sendMessage(
            MessageDraft(QStringLiteral("Timeline pass is up."), { file }, QList<QUuid>()), design.id(), me.id()));
        QCOMPARE(sent.createdAt, buildMoment + 5min);
        QCOMPARE(sent.attachments, QList<MessageAttachment>({ file }));

        const StreamRead<ConversationEvent> upserted = readNext(events);
        QVERIFY(upserted.event);
        QCOMPARE(upserted.event->kind(), ConversationEvent::Kind::conversationUpserted);
        QCOMPARE(upserted.event->conversation().id(), design.id());
        QCOMPARE(upserted.event->conversation().lastActivityAt, buildMoment + 5min);
        const StreamRead<ConversationEvent> created = readNext(events);
        QVERIFY(created.event);
        QCOMPARE(*created.event, ConversationEvent::messageCreated(sent));

        // What the timeline reloads shows it last, and the file can be fetched.
        const MessagePage reloaded = syncWait(services.conversations->messagesPage(design.id(), std::nullopt, 30));
        QCOMPARE(reloaded.messages.size(), 4);
        QCOMPARE(reloaded.messages.last(), sent);
        const QUrl link = syncWait(services.uploads->downloadURL(sent.attachments.first(), workspaceID));
        QVERIFY(link.isValid());
        QVERIFY(link.path().endsWith(*file.storageObjectPath));
    }

private:
    // Workspace names are ordered by the locale's collation; fix one.
    const PinnedLocale m_locale;
};

KAVLO_TEST(MockPreviewSmokeTest)

} // namespace MockPreviewSmokeSuite
#include "MockPreviewSmokeTest.moc"
