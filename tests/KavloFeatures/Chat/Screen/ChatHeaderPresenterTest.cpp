/*
 * Checks the pure functions that decide what the chat header and composer show and how a file
 * import is answered. Each test builds plain input values from a data row, calls the functions and
 * compares the result as text or a count, so no window or engine is needed. The expected strings
 * include the wording users see, so a change of wording has to be made here too.
 */
#include "KavloFeatures/Chat/Screen/ChatHeaderPresenter.h"

#include "tests/support/KavloTest.h"

#include <QTest>

namespace ChatHeaderPresenterSuite {

using namespace Qt::StringLiterals;

using namespace kavlo;

namespace {

// "symbol:on|off:help" per action, in order.
QStringList describe(const QList<ChatHeaderAction> &actions)
{
    // Joins symbol, state and help into one string per action, so a single list comparison covers
    // the order, the number of actions and all three fields, and a failure prints readable text.
    QStringList result;
    for (const ChatHeaderAction &action : actions)
        result.append(
            action.symbol + (action.isEnabled ? QStringLiteral(":on:") : QStringLiteral(":off:")) + action.help);
    return result;
}

} // namespace

class ChatHeaderPresenterTest : public QObject {
    Q_OBJECT

private slots:
    void actions_data()
    {
        QTest::addColumn<int>("kind");
        // Enums are passed as int and cast back in the test, which leaves -1 free to stand for a
        // missing role.
        QTest::addColumn<int>("role"); // -1: no membership
        QTest::addColumn<bool>("search");
        QTest::addColumn<bool>("relatedTask");
        QTest::addColumn<QStringList>("expected");

        const int channel = int(ConversationKind::channel);
        const int dm = int(ConversationKind::directMessage);
        QTest::newRow("channel, owner, everything available")
            << channel << int(WorkspaceRole::owner) << true << true
            << QStringList { u"pencil:on:Edit channel details"_s, u"magnifyingglass:on:Search this workspace"_s,
                   u"paperclip:on:Attach files"_s, u"sidebar.right:on:Open related task"_s };
        QTest::newRow("channel, admin") << channel << int(WorkspaceRole::admin) << true << true
                                        << QStringList { u"pencil:on:Edit channel details"_s,
                                               u"magnifyingglass:on:Search this workspace"_s,
                                               u"paperclip:on:Attach files"_s,
                                               u"sidebar.right:on:Open related task"_s };
        // A missing right or feature turns the action off and changes its help to the reason, but
        // the action stays in its place. Attaching files is on in every row.
        QTest::newRow("channel, member, nothing connected")
            << channel << int(WorkspaceRole::member) << false << false
            << QStringList { u"pencil:off:Owner/admin only"_s,
                   u"magnifyingglass:off:Search is not connected in this live build yet"_s,
                   u"paperclip:on:Attach files"_s, u"sidebar.right:off:No related task in this thread"_s };
        // Without a role the edit action is off just as for a plain member, while search and the
        // related task follow their own flags.
        QTest::newRow("channel, no membership")
            << channel << -1 << true << true
            << QStringList { u"pencil:off:Owner/admin only"_s, u"magnifyingglass:on:Search this workspace"_s,
                   u"paperclip:on:Attach files"_s, u"sidebar.right:on:Open related task"_s };
        // The role is owner, so the missing pencil comes from the conversation kind alone. It is
        // left out entirely, not shown disabled, and three actions remain.
        QTest::newRow("direct message: no edit action")
            << dm << int(WorkspaceRole::owner) << true << false
            << QStringList { u"magnifyingglass:on:Search this workspace"_s, u"paperclip:on:Attach files"_s,
                   u"sidebar.right:off:No related task in this thread"_s };
    }

    void actions()
    {
        QFETCH(int, kind);
        QFETCH(int, role);
        QFETCH(bool, search);
        QFETCH(bool, relatedTask);
        QFETCH(QStringList, expected);

        ChatHeaderFacts facts;
        facts.kind = ConversationKind(kind);
        // For -1 the role is left unset; casting it would produce a value that is not a
        // WorkspaceRole.
        if (role >= 0)
            facts.role = WorkspaceRole(role);
        facts.supportsWorkspaceSearch = search;
        facts.hasRelatedTask = relatedTask;
        QCOMPARE(describe(chatHeaderActions(facts)), expected);
    }

    void eyebrowAndPlaceholder_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("threadOpen");
        QTest::addColumn<QString>("eyebrow");
        QTest::addColumn<QString>("placeholder");

        // The # goes before the name for a channel only; a direct message uses the bare name.
        QTest::newRow("channel") << int(ConversationKind::channel) << false << u"Channel"_s << u"Message #general"_s;
        QTest::newRow("direct message") << int(ConversationKind::directMessage) << false << u"Direct Message"_s
                                        << u"Message general"_s;
        // An open thread changes the placeholder, which then no longer contains the name, but
        // leaves the eyebrow as it was.
        QTest::newRow("thread open") << int(ConversationKind::channel) << true << u"Channel"_s << u"Reply in thread"_s;
    }

    void eyebrowAndPlaceholder()
    {
        QFETCH(int, kind);
        QFETCH(bool, threadOpen);
        QFETCH(QString, eyebrow);
        QFETCH(QString, placeholder);
        QCOMPARE(chatHeaderEyebrow(ConversationKind(kind)), eyebrow);
        // The name is fixed to "general", so the placeholder texts in the rows have to contain
        // exactly that.
        QCOMPARE(composerPlaceholder(ConversationKind(kind), QStringLiteral("general"), threadOpen), placeholder);
    }

    void fileImportOutcome_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("filesImported");
        // Holds title, detail and seconds joined by |, so the failed row expects a toast of 6
        // seconds.
        QTest::addColumn<QString>("toast"); // empty: none

        QTest::newRow("chosen files are staged") << int(FileImportOutcome::Kind::chosen) << 2 << u""_s;
        // Cancelling must stay silent: no files and no toast, unlike a failure, which also imports
        // nothing but gives its reason.
        QTest::newRow("cancelled: nothing") << int(FileImportOutcome::Kind::cancelled) << 0 << u""_s;
        QTest::newRow("failed: toast with the reason")
            << int(FileImportOutcome::Kind::failed) << 0 << u"Attachment import failed|Permission denied|6"_s;
    }

    void fileImportOutcome()
    {
        QFETCH(int, kind);
        QFETCH(int, filesImported);
        QFETCH(QString, toast);

        FileImportOutcome outcome;
        outcome.kind = FileImportOutcome::Kind(kind);
        // Only the fields that belong to the kind are filled in. The two paths here must match the
        // 2 in the chosen row.
        if (outcome.kind == FileImportOutcome::Kind::chosen)
            outcome.filePaths = { QStringLiteral("/tmp/a.txt"), QStringLiteral("/tmp/b.png") };
        else if (outcome.kind == FileImportOutcome::Kind::failed)
            outcome.errorDescription = QStringLiteral("Permission denied");
        const FileImportReaction reaction = reactToFileImport(outcome);
        QCOMPARE(reaction.filesToImport.size(), filesImported);
        // A toast exists only if the title is set, so detail and seconds are read only then.
        // Otherwise the null QString compares equal to the empty text in the row.
        QCOMPARE(reaction.toastTitle
                ? *reaction.toastTitle + u'|' + reaction.toastDetail + u'|' + QString::number(reaction.toastSeconds)
                : QString(),
            toast);
    }
};

KAVLO_TEST(ChatHeaderPresenterTest)

} // namespace ChatHeaderPresenterSuite
#include "ChatHeaderPresenterTest.moc"
