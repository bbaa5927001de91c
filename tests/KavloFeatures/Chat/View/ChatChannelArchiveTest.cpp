// Archiving and restoring channels: the right, the busy flag, leaving the open channel, the
// reloads and the toasts.

#include "KavloFeatures/Chat/View/ChatChannelArchive.h"

#include "tests/KavloFeatures/Chat/View/ChatViewFixture.h"
#include "tests/support/KavloTest.h"

#include <QTemporaryDir>
#include <QTest>

namespace ChatChannelArchiveSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;

namespace {

// The administration side's state, as the archive changes it.
class FakeAdministration final : public ChatChannelArchiveHost {
public:
    // Tests may set this field directly to pose as a change already running. The override reads
    // the same field, so the archive sees either source as busy.
    bool mutatingAdmin = false;
    // Filled by the setter alone, so a flag preset through the field leaves this list empty and
    // any entry comes from a call to the setter.
    QList<bool> mutatingChanges;
    std::optional<QString> adminError;
    QList<QUuid> adminDataLoads;

    bool isMutatingWorkspaceAdmin() const override { return mutatingAdmin; }
    void setMutatingWorkspaceAdmin(bool mutating) override
    {
        mutatingAdmin = mutating;
        mutatingChanges.append(mutating);
    }
    void setWorkspaceAdminErrorMessage(std::optional<QString> message) override { adminError = std::move(message); }
    // Finishes without suspending and reports success, so this reload needs no answer from the
    // test.
    QCoro::Task<bool> loadWorkspaceAdminData(QUuid workspaceID) override
    {
        adminDataLoads.append(workspaceID);
        co_return true;
    }
};

// Member order matters: the composer needs the directory's path, and the archive takes the
// composer and the administration, so it is declared last and destroyed first. The base supplies
// the engine, view and clock before any of them.
struct ArchiveFixture : ChatViewFixture {
    QTemporaryDir files;
    FakeAdministration administration;
    ChatComposerState composer { *engine, view, clock, {}, files.path() };
    ChatChannelArchive archive { *engine, composer, view, administration };
};

} // namespace

class ChatChannelArchiveTest final : public QObject {
    Q_OBJECT

private slots:
    void archivingTheOpenChannelLeavesIt()
    {
        ArchiveFixture f;
        const Message root = message(f.general.id(), 5);
        f.apply({ ConversationEvent::messageCreated(root) });
        f.engine->openThread(root.id());
        f.composer.setComposerText(u"typing"_qs);
        settle();
        f.archive.archiveChannel(f.general.id());
        // Checked before settle(), so archiveChannel() has to raise the flag itself, not leave it
        // to a task that runs later. A second call in the same turn then already finds it raised.
        QVERIFY(f.administration.mutatingAdmin);
        settle();
        QCOMPARE(f.channels.requests.last().kind, u"archive"_qs);
        // The backend answers with the changed channel, so the reply is a copy of the fixture's
        // channel with the archive time filled in.
        Conversation archived = f.general;
        archived.archivedAt = at(60);
        // The request stays pending until this answer, which is why the busy flag could be seen
        // raised above.
        f.channels.answers.open(archived);
        settle();
        QCOMPARE(f.host.selectedConversation, std::nullopt);
        QCOMPARE(f.engine->activeThreadRootMessageID(), std::nullopt);
        // The text typed earlier had started a typing announcement. Leaving the channel has to end
        // it locally and also send a last call with false, or others would go on seeing the user
        // type.
        QVERIFY(!f.composer.localTypingState(f.general.id()));
        QCOMPARE(f.channels.typingCalls.last().isTyping, false);
        QCOMPARE(f.view.workspaceLoads, QList<std::optional<QUuid>> { f.workspace });
        QCOMPARE(f.administration.adminDataLoads, QList<QUuid> { f.workspace });
        QCOMPARE(f.view.toasts.size(), 1);
        QCOMPARE(f.view.toasts[0].title, u"Channel archived"_qs);
        QCOMPARE(f.view.toasts[0].detail, u"#general moved to archived channels."_qs);
        QCOMPARE(f.view.toasts[0].dismissBehavior, ToastDismissBehavior::after(std::chrono::milliseconds(4000)));
        // One raise and one lowering, in that order: the flag is neither set twice nor left up
        // after success.
        QCOMPARE(f.administration.mutatingChanges, (QList<bool> { true, false }));
    }

    void archivingAnotherChannelOrRestoringKeepsTheSelection()
    {
        ArchiveFixture f;
        f.archive.archiveChannel(f.random.id());
        settle();
        f.channels.answers.open(f.random);
        settle();
        // The archived channel was not the selected one, so the selection stays on the general
        // channel.
        QCOMPARE(f.host.selectedConversation, f.general.id());
        // This call gets through because the archive before it has finished and lowered the busy
        // flag; a call made while the flag is up is refused.
        f.archive.restoreArchivedChannel(f.random.id());
        settle();
        QCOMPARE(f.channels.requests.last().kind, u"restore"_qs);
        f.channels.answers.open(f.random);
        settle();
        QCOMPARE(f.host.selectedConversation, f.general.id());
        QCOMPARE(f.view.toasts.last().title, u"Channel restored"_qs);
        QCOMPARE(f.view.toasts.last().detail, u"#random is active again."_qs);
        QCOMPARE(f.view.toasts.last().symbol, u"arrow.uturn.backward.circle"_qs);
    }

    void refusedCallsChangeNothing_data()
    {
        QTest::addColumn<bool>("manager");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("workspace");
        // Each row breaks a single condition and meets the other two, so a refusal can be traced
        // to that condition.
        QTest::newRow("member") << false << false << true;
        QTest::newRow("another change running") << true << true << true;
        QTest::newRow("no workspace") << true << false << false;
    }

    void refusedCallsChangeNothing()
    {
        QFETCH(bool, manager);
        QFETCH(bool, busy);
        QFETCH(bool, workspace);
        ArchiveFixture f;
        f.view.manager = manager;
        // Written past the setter on purpose: mutatingChanges stays empty unless the archive
        // itself touches the flag.
        f.administration.mutatingAdmin = busy;
        if (!workspace)
            f.host.workspaceID.reset();
        // Archiving and restoring must obey the same conditions, so both are called before the
        // checks.
        f.archive.archiveChannel(f.general.id());
        f.archive.restoreArchivedChannel(f.general.id());
        settle();
        QVERIFY(f.channels.requests.isEmpty());
        QVERIFY(f.administration.mutatingChanges.isEmpty());
        QVERIFY(f.view.toasts.isEmpty());
    }

    void aFailureIsShownTwiceAndReloadsNothing()
    {
        ArchiveFixture f;
        f.archive.restoreArchivedChannel(f.random.id());
        settle();
        f.channels.answers.fail(backendError(u"permission denied"_qs));
        settle();
        // The backend's text goes unchanged both to the administration side's error and to the
        // toast's detail.
        QCOMPARE(f.administration.adminError, u"permission denied"_qs);
        QCOMPARE(f.view.toasts.size(), 1);
        QCOMPARE(f.view.toasts[0].title, u"Unable to restore channel"_qs);
        QCOMPARE(f.view.toasts[0].detail, u"permission denied"_qs);
        // A failure stays up for 8 s, twice as long as the 4 s of a successful archive.
        QCOMPARE(f.view.toasts[0].dismissBehavior, ToastDismissBehavior::after(std::chrono::milliseconds(8000)));
        QVERIFY(f.view.workspaceLoads.isEmpty());
        // The flag has to come down after a failure too; left up, it would have later archive and
        // restore calls refused.
        QVERIFY(!f.administration.mutatingAdmin);
    }
};

KAVLO_TEST(ChatChannelArchiveTest)

} // namespace ChatChannelArchiveSuite
#include "ChatChannelArchiveTest.moc"
